// Filling a text's placeholders without reading the text as a format (portable; tested natively).
#include "PageText.h"

namespace Pages {

CString Fill(const CString& pattern, std::initializer_list<FillValue> values)
{
    return CString(Base::FillText(pattern, values));
}

} // namespace Pages
