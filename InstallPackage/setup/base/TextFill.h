#pragma once
// Filling the placeholders of a UI text without reading the text as a format (OS-free). A translation
// may name its values in another order than English: a placeholder takes a value of its own kind, a
// name for "%s" and a number for the integer conversions, so that each value lands in its place
// whatever the order of the language.
#include <initializer_list>
#include <string>
#include <type_traits>

namespace Base {

// A value for a placeholder: a text (for "%s") or a number (for "%d", "%u", "%i").
class FillValue {
public:
    FillValue(const std::wstring& text) : m_text(text) {}
    FillValue(const wchar_t* text) : m_text(text ? text : L"") {}
    template <typename Number,
              typename = std::enable_if_t<std::is_integral<Number>::value && !std::is_same<Number, bool>::value &&
                                          !std::is_same<Number, wchar_t>::value>>
    FillValue(Number number) : m_text(std::to_wstring(number)), m_number(true)
    {}

    const std::wstring& Text() const { return m_text; }
    bool IsNumber() const { return m_number; }

private:
    std::wstring m_text;
    bool m_number = false;
};

// The pattern with its placeholders replaced by the values. "%s" takes the first value not yet used
// that is a text, the integer conversions ("%d", "%u", "%i", also with "h"/"l") the first unused
// number; when none of its kind is left, a placeholder takes the first unused value of either kind (a
// number given as text fills "%d" as before). "%%" is a percent sign and any other '%' stays. A
// placeholder without a value stays as it is, values without a placeholder are dropped, and a '%'
// inside a value is never filled again.
std::wstring FillText(const std::wstring& pattern, std::initializer_list<FillValue> values);

} // namespace Base
