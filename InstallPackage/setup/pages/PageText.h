#pragma once
// The texts of the pages and the start-up: a UI text by key in the run's language, and the one way
// its placeholders are filled.
#include <initializer_list>

#include "winui/CString.h"

namespace Pages {

// The UI text of the key in the run's language.
CString Text(const char* key);

// The pattern with its placeholders replaced in order by the values. A text is data, never a format:
// "%s" and the integer conversions ("%d", "%u", "%i", also with "h"/"l") each take the next value as
// it is, "%%" is a percent sign, and any other '%' stays. A placeholder without a value stays as it
// is, values without a placeholder are dropped, and a '%' inside a value is never filled again.
CString Fill(const CString& pattern, std::initializer_list<CString> values);

// Text(key) filled with the values.
CString Text(const char* key, std::initializer_list<CString> values);

} // namespace Pages
