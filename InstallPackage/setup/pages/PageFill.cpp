// Filling a text's placeholders without reading the text as a format (portable; tested natively).
#include "PageText.h"

namespace Pages {

CString Fill(const CString& pattern, std::initializer_list<CString> values)
{
    CString out;
    out.reserve(pattern.size());
    auto next = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != L'%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        if (pattern[i + 1] == L'%') {
            out += L'%';
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < pattern.size() && (pattern[end] == L'h' || pattern[end] == L'l'))
            ++end;
        const bool placeholder = end < pattern.size() && (pattern[end] == L's' || pattern[end] == L'd' ||
                                                          pattern[end] == L'u' || pattern[end] == L'i');
        if (placeholder && next != values.end()) {
            out += *next++;
            i = end;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

} // namespace Pages
