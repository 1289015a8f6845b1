#pragma once
// Unpacking 7z archives with the 7-Zip console program that the installer carries (resource EXE 326,
// written once per run into the temporary folder as "7za.exe"). Each unpack appends the program's
// output to a numbered log of its own in the temporary folder's "unzip_info".
#include <string>

#include "CommandLine.h"

namespace Base {

// The largest archive (the platform's central server, a few GB unpacked) takes minutes on a slow
// disk; half an hour still ends an unpack that hangs (a file held open by a program that never lets
// go), so that the installation can report it instead of waiting for ever.
constexpr unsigned long kUnpackTimeoutMs = 30 * 60 * 1000;

class C7Zaexe {
public:
    // Unpacks the archive into the folder (created when missing), replacing existing files, within
    // the time-out (at its end 7-Zip is ended). False when the interpreter could not start, the
    // unpack failed or ran out of time; a failure leaves a line holding "ERROR" in the unpack's log.
    bool uncompress7zFile(const std::string& outputDir, const std::string& archive,
                          unsigned long timeoutMs = kUnpackTimeoutMs);
};

// The 7-Zip program of the folder (its "7za.exe", run in that folder, without the interpreter)
// unpacking the archive into outputDir, replacing existing files; its output and errors are appended
// to the log file. Ended with everything it started at the time-out.
ChildResult Run7za(const std::string& folder, const std::string& archive, const std::string& outputDir,
                   const std::string& logPath, unsigned long timeoutMs);

// Run7za without waiting: the caller waits for it (or ends it) through the handle.
StartedChild Start7za(const std::string& folder, const std::string& archive, const std::string& outputDir,
                      const std::string& logPath);
// The path of the next numbered unpack log in the temporary folder's "unzip_info" (the name is logged).
std::string NextUnpackLogPath();

// The program's one archiver runner.
extern C7Zaexe g_7zaexe;

} // namespace Base
