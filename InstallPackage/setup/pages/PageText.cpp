// UI texts of the pages, read from the package's text tables.
#include "PageText.h"

#include "config/CharacterMgr.h"

namespace Pages {

CString Text(const char* key)
{
    return SetUp::CCharacterMgr::GetInstance()->GetCString(key);
}

CString Text(const char* key, std::initializer_list<FillValue> values)
{
    return Fill(Text(key), values);
}

} // namespace Pages
