/*
 * Formats text, converts it between code pages and UTF-16, parses and joins small values, measures
 * run times and tests whether a command line's program lies in a folder. Both formatters work in
 * two passes, measuring on a copy of the arguments and then writing into storage of that size. On
 * Windows the encoding functions share a wide and a narrow converter that measure first in the
 * same way, and UTF-8 reaches the ANSI code page through UTF-16. Failed or empty conversions give
 * an empty string rather than an error.
 */
#include "StringUtils.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace Base {

std::string FormatStringV(const char* format, va_list args)
{
    if (!format)
        return std::string();
    va_list measure;
    // The measuring pass consumes its argument list, so it runs on a copy and leaves args intact
    // for the writing pass.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    // The size passed includes the terminator, which lands on the string's own closing zero.
    std::vsnprintf(&text[0], text.size() + 1, format, args);
    return text;
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

#ifdef _WIN32
std::wstring FormatWString(const wchar_t* format, ...)
{
    if (!format)
        return std::wstring();
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    // The runtime's own wide formatter: %s and %c take wide arguments in a wide format.
    const int length = _vscwprintf(format, measure);
    va_end(measure);
    std::wstring text;
    if (length > 0) {
        std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
        const int written = _vsnwprintf(buffer.data(), buffer.size(), format, args);
        // The count excludes the terminator, so the extra buffer element never becomes part of the
        // text.
        if (written > 0)
            text.assign(buffer.data(), static_cast<size_t>(written));
    }
    va_end(args);
    return text;
}

namespace {
std::wstring ToWide(const std::string& text, UINT codePage)
{
    if (text.empty())
        return std::wstring();
    // With an explicit length, the result counts no terminator, and zeros inside the text are
    // converted like other characters.
    const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string ToNarrow(const std::wstring& text, UINT codePage)
{
    if (text.empty())
        return std::string();
    const int length =
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &narrow[0], length, nullptr, nullptr);
    return narrow;
}
} // namespace

std::wstring StringToWString(std::string narrow)
{
    return ToWide(narrow, CP_ACP);
}
std::string WStringToString(std::wstring wide)
{
    return ToNarrow(wide, CP_ACP);
}
std::string CStringToString(const CString& wide)
{
    return ToNarrow(wide, CP_ACP);
}

std::string Utf8ToAnsi(const char* utf8)
{
    if (!utf8)
        return std::string();
    return ToNarrow(ToWide(utf8, CP_UTF8), CP_ACP);
}
#else
std::string Utf8ToAnsi(const char* utf8)
{
    return utf8 ? std::string(utf8) : std::string();
}
#endif

std::string IntToString(int value)
{
    std::stringstream stream;
    stream << value;
    return stream.str();
}

int StringToInt(const std::string& text)
{
    if (text.empty())
        return 0;
    std::stringstream stream(text);
    int value = 0;
    stream >> value;
    // Trailing text is ignored, so "12abc" gives 12; a number outside the range of int fails the
    // extraction and gives 0.
    return stream.fail() ? 0 : value;
}

void JoinString(std::string& out, const std::vector<std::string>& items, char separator)
{
    // The output is emptied before the items are read, so it must not be one of them.
    out.clear();
    out.reserve(items.size() * 3);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += separator;
        out += items[i];
    }
}

namespace {
// Milliseconds of wall-clock time. On Windows the runtime's clock() is exactly that (time since the
// process started); elsewhere clock() counts processor time, so a steady clock stands in.
long NowMs()
{
#ifdef _WIN32
    return static_cast<long>(clock());
#else
    using namespace std::chrono;
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
#endif
}
} // namespace

CStopWatch::CStopWatch() : m_start(NowMs())
{}
void CStopWatch::Start()
{
    m_start = NowMs();
}
void CStopWatch::Restart()
{
    Start();
}
int CStopWatch::ElapsedSeconds() const
{
    // Part seconds are dropped: 1999 ms count as 1.
    return static_cast<int>((NowMs() - m_start) / 1000);
}

bool ProgramLiesIn(const std::string& commandLine, const std::string& folder)
{
    std::string program = commandLine;
    if (!program.empty() && program.front() == '"') {
        // Without a closing quote, the rest of the line is taken as the program.
        const std::string::size_type close = program.find('"', 1);
        program = program.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    std::string root = folder;
    while (!root.empty() && (root.back() == '\\' || root.back() == '/'))
        root.pop_back();
    // The folder itself, with or without its slash, is not inside itself; at least one character
    // must follow.
    if (root.empty() || program.size() <= root.size() + 1)
        return false;
    auto lower = [](std::string text) {
        for (char& c : text)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : (c == '/' ? '\\' : c);
        return text;
    };
    // Comparing with the slash included keeps similarly named folders apart: for "C:\App" the
    // first seven characters must equal "c:\app\", which "C:\Apple\x.exe" fails. Arguments after
    // an unquoted program do not matter, since only this prefix is read.
    return lower(program.substr(0, root.size() + 1)) == lower(root + "\\");
}

} // namespace Base
