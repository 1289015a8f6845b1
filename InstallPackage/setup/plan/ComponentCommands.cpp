// The command lines of the component helpers. OS-free: the plans compose them in the native build too.
#include "ComponentCommands.h"

namespace SetUp {
namespace commands {

// Composes the argument text for the Windows command interpreter, one function per kind of
// command; nothing is run here, and the caller gets the line back to check and pass on. Paths go
// through Quoted, so blanks in them do not split them, while caller-written text goes through
// Arguments and gets no quotes. Where the text after /c begins with a quote, cmd drops that quote
// and the last one on the line, so /c "tool "a" "b"" runs tool "a" "b".
Base::CCmdLine WaitForCmd(const std::string& command, const std::string& first, const std::string& second)
{
    Base::CCmdLine line;
    line.Text("/c \"").Arguments(command).Text(" ").Quoted(first).Text(" ").Quoted(second).Text("\"");
    return line;
}

Base::CCmdLine WaitForCmdExec(const std::string& command, const std::string& parameter)
{
    Base::CCmdLine line;
    line.Text("/c \"").Arguments(command).Text("\"");
    // An empty parameter adds nothing, so the command does not receive an empty "" as an extra
    // argument.
    if (!parameter.empty())
        line.Text(" ").Quoted(parameter);
    return line;
}

Base::CCmdLine CmdMoveDir(const std::string& source, const std::string& target)
{
    Base::CCmdLine line;
    line.Text("/c \"move /Y ").Quoted(source).Text(" ").Quoted(target).Text("\"");
    return line;
}

Base::CCmdLine BatchWithParam(const std::string& folder, const std::string& program, const std::string& parameter)
{
    Base::CCmdLine line;
    line.Text("/c cd /d ").Quoted(folder).Text(" && .\\").Word(program).Text(" ").Quoted(parameter);
    return line;
}

Base::CCmdLine BatchWithParams(const std::string& folder, const std::string& program, const std::string& parameters)
{
    Base::CCmdLine line;
    line.Text("/c cd /d ").Quoted(folder).Text(" && .\\").Word(program).Text(" ").Arguments(parameters);
    return line;
}

Base::CCmdLine BatchWithParamsToLog(const std::string& folder, const std::string& program,
                                    const std::string& parameters, const std::string& logFile)
{
    Base::CCmdLine line = BatchWithParams(folder, program, parameters);
    // The blank before >> matters: parameters ending in 2 would otherwise read as 2>>, which
    // redirects the error output and loses the argument.
    line.Text(" >>").Quoted(logFile);
    return line;
}

Base::CCmdLine WaitForDeleteDir(const std::string& folder)
{
    Base::CCmdLine line;
    line.Text("/c rd /s/q ").Quoted(folder);
    return line;
}

Base::CCmdLine WaitForCmdCopyFile(const std::string& source, const std::string& target)
{
    Base::CCmdLine line;
    line.Text("/c \"copy /y ").Quoted(source).Text(" ").Quoted(target).Text("\"");
    return line;
}

Base::CCmdLine KillProcess(const std::string& batch, const std::string& exeName, const std::string& exePath,
                           const std::string& logFile)
{
    Base::CCmdLine line;
    // The batch path is itself quoted, so without the outer pair cmd would strip its opening quote
    // and the closing one of the log file.
    line.Text("/c \"")
        .Quoted(batch)
        .Text(" ")
        .Arguments(exeName)
        .Text(" ")
        .Quoted(exePath)
        .Text(" >> ")
        .Quoted(logFile)
        .Text("\"");
    return line;
}

Base::CCmdLine DeleteDir(const std::string& folder)
{
    Base::CCmdLine line;
    line.Text("/c rd /s/q ").Quoted(folder);
    return line;
}

Base::CCmdLine CmdCopyFile(const std::string& source, const std::string& target)
{
    Base::CCmdLine line;
    line.Text("/c copy /y ").Quoted(source).Text(" ").Quoted(target);
    return line;
}

Base::CCmdLine CmdDelFile(const std::string& file)
{
    Base::CCmdLine line;
    line.Text("/c del /q ").Quoted(file);
    return line;
}

Base::CCmdLine XcopyDir(const std::string& source, const std::string& target)
{
    Base::CCmdLine line;
    // /E copies empty subfolders too, and /I takes a missing target for a folder, where xcopy
    // would otherwise ask and wait.
    line.Text("/c xcopy /E /Y /I ").Quoted(source).Text(" ").Quoted(target);
    return line;
}

Base::CCmdLine ExecInDir(const std::string& folder, const std::string& program)
{
    Base::CCmdLine line;
    line.Text("/c cd /d ").Quoted(folder).Text(" && .\\").Word(program);
    return line;
}

} // namespace commands
} // namespace SetUp
