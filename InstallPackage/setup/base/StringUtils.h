#pragma once
// Text, number and encoding helpers. Narrow strings are in the ANSI code page of the machine, wide
// strings are UTF-16; conversions go through the Windows conversion functions.
#include <cstdarg>
#include <string>
#include <vector>

#include "../winui/CString.h"

#if defined(__GNUC__)
#define BASE_PRINTF_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define BASE_PRINTF_FORMAT(fmt, args)
#endif

namespace Base {

// printf-style formatting of any length.
std::string FormatString(const char* format, ...) BASE_PRINTF_FORMAT(1, 2);
std::string FormatStringV(const char* format, va_list args);

#ifdef _WIN32
// printf-style formatting into a wide string, with the Windows runtime's conventions for wide
// formats (%s takes a wide string). A null format gives an empty string.
std::wstring FormatWString(const wchar_t* format, ...);

// ANSI code page <-> UTF-16. Characters that the code page cannot represent become its default
// character; nothing is cut short.
std::wstring StringToWString(std::string narrow);
std::string WStringToString(std::wstring wide);
std::string CStringToString(const CString& wide);
#endif

// UTF-8 (the package's XML files) to the ANSI code page. Outside Windows the "ANSI" code page is
// UTF-8 itself and the text is returned unchanged.
std::string Utf8ToAnsi(const char* utf8);

std::string IntToString(int value);
// Stream extraction: leading blanks, sign and digits; 0 for an empty or non-numeric text.
int StringToInt(const std::string& text);
void JoinString(std::string& out, const std::vector<std::string>& items, char separator);

// Whole seconds of wall-clock time, for the run times that install steps log.
class CStopWatch {
public:
    CStopWatch();
    void Start();
    void Restart();
    int ElapsedSeconds() const;

private:
    long m_start;
};

// Whether the program of a registered command line (quoted or not, arguments after it) lies inside the
// folder; case and the kind of slash are ignored. An empty folder holds nothing.
bool ProgramLiesIn(const std::string& commandLine, const std::string& folder);

} // namespace Base
