#pragma once
// Unpacking 7z archives with the 7-Zip console program that the installer carries (resource EXE 326,
// written once per run into the temporary folder as "7za.exe"). Each unpack appends the program's
// output to a numbered log of its own in the temporary folder's "unzip_info".
#include <string>

namespace Base {

class C7Zaexe {
public:
    // Unpacks the archive into the folder (created when missing), replacing existing files. False
    // when the interpreter could not start or the unpack failed; a failure leaves a line holding
    // "ERROR" in the unpack's log.
    bool uncompress7zFile(const std::string& outputDir, const std::string& archive);
};

// The program's one archiver runner.
extern C7Zaexe g_7zaexe;

} // namespace Base
