/*
 * Looks up interface texts by key in the text tables or, without them, widens the key itself.
 */
#include "UiText.h"

#ifdef SETUP_HAVE_TEXT_TABLES
#include "config/CharacterMgr.h"

CString UiText(const char* key)
{
    return SetUp::CCharacterMgr::GetInstance()->GetCString(key);
}

std::wstring UiString(const char* key)
{
    return SetUp::CCharacterMgr::GetInstance()->GetString(key);
}
#else
CString UiText(const char* key)
{
    return CString(UiString(key));
}

std::wstring UiString(const char* key)
{
    std::wstring text;
    // A null key gives an empty text. The step through unsigned char keeps bytes from 0x80 up from
    // being sign-extended.
    for (const char* p = key; p && *p; ++p)
        text += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return text;
}
#endif
