#pragma once
// Wide (UTF-16 on Windows) text of the window layer. A std::wstring with the few conveniences the
// installer's code uses; it converts to const wchar_t* only through GetString().
#include <cstdarg>
#include <string>

class CString : public std::wstring {
public:
    CString() = default;
    CString(const wchar_t* text) : std::wstring(text ? text : L"") {}
    CString(const std::wstring& text) : std::wstring(text) {}
    CString(std::wstring&& text) : std::wstring(std::move(text)) {}
    CString(const wchar_t* text, size_t length) : std::wstring(text, length) {}

    const wchar_t* GetString() const { return c_str(); }
    int GetLength() const { return static_cast<int>(size()); }
    bool IsEmpty() const { return empty(); }
    void Empty() { clear(); }
};
