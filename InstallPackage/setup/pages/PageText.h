#pragma once
// The texts of the pages and the start-up: a UI text by key in the run's language, and the one way
// its placeholders are filled.
#include <initializer_list>

#include "base/TextFill.h"
#include "winui/CString.h"

namespace Pages {

// The UI text of the key in the run's language.
CString Text(const char* key);

// A value for a placeholder: a name or other text for "%s", a number (given as a number) for "%d".
using FillValue = Base::FillValue;

// The pattern with its placeholders filled (Base::FillText). A text is data, never a format: "%s"
// takes the next text and the integer conversions ("%d", "%u", "%i", also with "h"/"l") the next
// number, so that a translation may name them in its own order; "%%" is a percent sign, and any other
// '%' stays. A placeholder without a value stays as it is, values without a placeholder are dropped,
// and a '%' inside a value is never filled again.
CString Fill(const CString& pattern, std::initializer_list<FillValue> values);

// Text(key) filled with the values.
CString Text(const char* key, std::initializer_list<FillValue> values);

} // namespace Pages
