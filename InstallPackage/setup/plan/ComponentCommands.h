#pragma once
// The command lines of the component helpers, composed and checked by Base::CCmdLine. "Parameters"
// are what follows "cmd " on the interpreter's command line. A line that is not valid names the
// refused value (Refused()) and must not be run.
#include <string>

#include "base/CommandLine.h"

namespace SetUp {
namespace commands {

// Every line below is run through a plan (Plan.h) and waited for.
// /c "<command> "<first>" "<second>""
Base::CCmdLine WaitForCmd(const std::string& command, const std::string& first, const std::string& second);
// /c "<command>", then  "<parameter>" when the parameter is not empty
Base::CCmdLine WaitForCmdExec(const std::string& command, const std::string& parameter);
// /c "move /Y "<source>" "<target>""
Base::CCmdLine CmdMoveDir(const std::string& source, const std::string& target);
// /c cd /d "<folder>" && .\<program> "<parameter>"
Base::CCmdLine BatchWithParam(const std::string& folder, const std::string& program, const std::string& parameter);
// /c cd /d "<folder>" && .\<program> <parameters>   (the caller's text, checked, not quoted)
Base::CCmdLine BatchWithParams(const std::string& folder, const std::string& program, const std::string& parameters);
// /c cd /d "<folder>" && .\<program> <parameters> >>"<log file>"   (its output appended to the log file)
Base::CCmdLine BatchWithParamsToLog(const std::string& folder, const std::string& program,
                                    const std::string& parameters, const std::string& logFile);
// /c rd /s/q "<folder>"
Base::CCmdLine WaitForDeleteDir(const std::string& folder);
// /c "copy /y "<source>" "<target>""
Base::CCmdLine WaitForCmdCopyFile(const std::string& source, const std::string& target);
// /c ""<batch>" <exe name> "<exe path>" >> "<log file>""   (the exe name comes quoted by its caller)
Base::CCmdLine KillProcess(const std::string& batch, const std::string& exeName, const std::string& exePath,
                           const std::string& logFile);

// /c rd /s/q "<folder>"
Base::CCmdLine DeleteDir(const std::string& folder);
// /c copy /y "<source>" "<target>"
Base::CCmdLine CmdCopyFile(const std::string& source, const std::string& target);
// /c del /q "<file>"
Base::CCmdLine CmdDelFile(const std::string& file);
// /c xcopy /E /Y /I "<source>" "<target>"
Base::CCmdLine XcopyDir(const std::string& source, const std::string& target);
// /c cd /d "<folder>" && .\<program>
Base::CCmdLine ExecInDir(const std::string& folder, const std::string& program);

} // namespace commands
} // namespace SetUp
