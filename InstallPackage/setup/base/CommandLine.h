#pragma once
// The one place where command lines for the command interpreter are put together, checked and run.
//
// Every value that comes from outside the program (paths read from the registry, the command line,
// configuration files) goes into a cmd line in double quotes. Inside quotes cmd still expands
// %VARIABLES% and cannot carry a double quote or a line break, so a value holding a double quote, a
// percent sign or a control character is refused: the line is not run and the refusal is logged.
#include <string>

namespace Base {

// Whether a value can stand between double quotes on a cmd line.
bool IsCmdQuotable(const std::string& value);
// Whether a value can stand bare on a cmd line (a batch file name after ".\"): quotable, not empty,
// and free of blanks and of everything cmd reads as an operator or a separator.
bool IsCmdWord(const std::string& value);
// Whether a text of arguments composed by a caller can be appended to a cmd line: bare words and
// complete "quoted values", none of which carries a percent sign, a control character or, outside
// the quotes, an operator of cmd (& | < > ^ ( )).
bool IsCmdArgumentText(const std::string& text);

// A cmd line under construction. Fixed text of the program goes in with Text; values from outside
// with Quoted, Word or Arguments, which check them. Once one value has been refused, the line is
// not valid and Refused() names the value.
class CCmdLine {
public:
    CCmdLine& Text(const std::string& fixedText);
    CCmdLine& Quoted(const std::string& value);
    CCmdLine& Word(const std::string& value);
    CCmdLine& Arguments(const std::string& text);

    bool IsValid() const { return m_valid; }
    const std::string& Str() const { return m_line; }
    const std::string& Refused() const { return m_refused; }

private:
    void Refuse(const std::string& value);

    std::string m_line;
    std::string m_refused;
    bool m_valid = true;
};

// What became of a child program.
struct ChildResult {
    bool started = false;       // the process was created
    bool finished = false;      // it ended within the time-out (always false when not waited for)
    bool timedOut = false;      // it outlived the time-out; its whole process tree was ended
    bool leftRunning = false;   // it outlived the time-out and was left running (RunHiddenCmdUncut)
    unsigned long exitCode = 0; // valid when finished
    unsigned long error = 0;    // the system's error code when it could not be started
};

// Starts the command interpreter of the system folder, hidden, with the parameters ("/c ..."), in a
// job of its own. With wait set it waits up to timeoutMs (0xFFFFFFFF: no limit); a child that is
// still running then is ended together with every process it started. The exit code is read.
// Nothing is logged here; the callers log their own lines.
ChildResult RunHiddenCmd(const std::string& parameters, unsigned long timeoutMs, bool wait);
// Starts it as RunHiddenCmd does and waits up to timeoutMs; a child still running then is left running,
// nothing of it ended: for work on the user's data that must never be cut off half-way. The caller
// learns it from leftRunning and decides what the unfinished work means.
ChildResult RunHiddenCmdUncut(const std::string& parameters, unsigned long timeoutMs);
// Starts it as RunHiddenCmd does without waiting, and hands over the child's process handle (a HANDLE,
// nullptr when it did not start; the caller closes it) for a caller that waits in its own way.
ChildResult StartHiddenCmd(const std::string& parameters, void** process);

// Starts the program itself (no interpreter), hidden, with the arguments after its quoted path, in
// the folder ("" for this program's), in a job of its own, and waits up to timeoutMs as RunHiddenCmd
// does. With an output file its output and errors are appended to that file.
ChildResult RunHiddenProgram(const std::string& program, const std::string& arguments, const std::string& folder,
                             const std::string& outputFile, unsigned long timeoutMs);
// A program started by StartHiddenProgramInJob and not waited for yet: it runs beside its caller until
// Wait (up to a time-out, at which it is ended with everything it started) or End (ended now, with
// everything it started). One that is dropped without either is ended as by End.
class StartedChild {
public:
    StartedChild() = default;
    StartedChild(StartedChild&& other) noexcept;
    StartedChild& operator=(StartedChild&& other) noexcept;
    StartedChild(const StartedChild&) = delete;
    StartedChild& operator=(const StartedChild&) = delete;
    ~StartedChild();

    // Whether it was created (and the system's error when not), before any wait.
    const ChildResult& Started() const { return m_result; }
    // Waits up to timeoutMs as RunHiddenProgram does; a second call answers what the first learnt.
    ChildResult Wait(unsigned long timeoutMs);
    void End();

private:
    friend StartedChild StartHiddenProgramInJob(const std::string&, const std::string&, const std::string&,
                                                const std::string&);
    void Release();

    void* m_process = nullptr;
    void* m_job = nullptr;
    ChildResult m_result;
};
// Starts the program as RunHiddenProgram does, in a job of its own, without waiting for it.
StartedChild StartHiddenProgramInJob(const std::string& program, const std::string& arguments,
                                     const std::string& folder, const std::string& outputFile);
// Logs what became of a waited child ("exit code", "no end after", "left running", "cannot start") and answers
// whether it ran to its end with exit code 0.
bool LogChildOutcome(const ChildResult& result, unsigned long timeoutMs);

} // namespace Base
