// Filling a text's placeholders by the kind of their values (portable; tested natively).
#include "TextFill.h"

#include <vector>

namespace Base {

// Scans the pattern once and appends to a separate output. With "%d of %s" and the values "Brand"
// and 8080, "%d" passes over the text and takes 8080, then "%s" takes "Brand".
std::wstring FillText(const std::wstring& pattern, std::initializer_list<FillValue> values)
{
    std::vector<bool> used(values.size(), false);
    // The first unused value of the kind, else the first unused value at all; nullptr when none is left.
    auto take = [&](bool number) -> const FillValue* {
        size_t fallback = values.size();
        size_t index = 0;
        for (const FillValue& value : values) {
            if (!used[index]) {
                if (value.IsNumber() == number) {
                    used[index] = true;
                    return &value;
                }
                if (fallback == values.size())
                    fallback = index;
            }
            ++index;
        }
        // The list's size serves as the mark for "no unused value seen".
        if (fallback == values.size())
            return nullptr;
        used[fallback] = true;
        return values.begin() + fallback;
    };

    std::wstring out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A '%' at the very end has nothing to select a conversion and is copied like an ordinary
        // character.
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
        const bool text = end < pattern.size() && pattern[end] == L's';
        const bool number =
            end < pattern.size() && (pattern[end] == L'd' || pattern[end] == L'u' || pattern[end] == L'i');
        if (text || number) {
            if (const FillValue* value = take(number)) {
                out += value->Text();
                // Moves to the conversion letter; the loop's own step then passes it, so "%ld" is
                // consumed whole.
                i = end;
                continue;
            }
        }
        // Only the '%' is copied here; the characters after it follow in later rounds, which
        // leaves "%5d" unchanged.
        out += pattern[i];
    }
    return out;
}

} // namespace Base
