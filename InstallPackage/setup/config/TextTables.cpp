// UI text files, language numbers and format checks. Nothing here needs the operating system
// beyond the UTF-8 conversion, so these readers also build (and are fuzzed) natively.
#include "TextTables.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>
#include <cwchar>

#include <tinyxml2.h>

#include "CharacterMgr.h"
#include "base/Log.h"

namespace SetUp {

namespace {

// The position of a row in kLanguages is its language number; the row itself doesn't store it.
// Both members point to string literals, so the accessors below can hand them out without any
// question of ownership.
struct LanguageRow {
    const char* code;
    const char* collation;
};

// The order is fixed by numbers used elsewhere: LanguageFromLangId returns these positions as
// plain integers, and text files declare them in their "language" element. A row inserted in the
// middle would shift every language after it, so a new one belongs at the end, together with a
// higher kLanguageCount. With too few rows the remaining entries would hold null pointers.
const LanguageRow kLanguages[kLanguageCount] = {
    {"en", "en-x-icu"}, {"zh_CN", "zh-x-icu"}, {"bg", "bg-x-icu"},
    {"cs", "cs-x-icu"}, {"da", "da-x-icu"},    {"de", "de-x-icu"},
    {"es", "es-x-icu"}, {"fi", "fi-x-icu"},    {"fr", "fr-x-icu"},
    {"hu", "hu-x-icu"}, {"it", "it-x-icu"},    {"ja", "ja-x-icu"},
    {"ko", "ko-x-icu"}, {"nl", "nl-x-icu"},    {"pl", "pl-x-icu"},
    {"pt", "pt-x-icu"}, {"ru", "ru-x-icu"},    {"th", "th-x-icu"},
    {"tr", "tr-x-icu"}, {"vi", "vi-x-icu"},    {"zh_TW", "zh-Hant-TW-x-icu"},
    {"ar", "ar-x-icu"}, {"he", "he-x-icu"},    {"uk", "uk-x-icu"},
    {"sv", "sv-x-icu"}, {"sr", "sr-x-icu"},    {"pt_BR", "pt-BR-x-icu"},
    {"id", "id-x-icu"}, {"sk", "sk-x-icu"},    {"ro", "ro-x-icu"},
};

// Success is judged by the presence of a root element, not by the parser's error code.
// ReadLanguageNumber is stricter and loads its document itself, because it also requires
// XML_SUCCESS.
bool LoadDocument(tinyxml2::XMLDocument& document, const std::string& path)
{
    document.LoadFile(path.c_str());
    return document.RootElement() != nullptr;
}

#ifndef _WIN32
// UTF-8 to wide text outside Windows; a malformed sequence gives U+FFFD for its first byte.
std::wstring DecodeUtf8(const unsigned char* text, size_t length)
{
    std::wstring wide;
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = text[i];
        // The lead byte tells how many continuation bytes follow and contributes its own low bits
        // to the code.
        size_t extra;
        unsigned long code;
        if (lead < 0x80) {
            extra = 0;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            // A continuation byte without a lead (0x80 to 0xBF) or a byte from 0xF8 up can't start
            // a sequence.
            wide.push_back(static_cast<wchar_t>(0xFFFD));
            ++i;
            continue;
        }
        // The last continuation byte must lie inside the text. This is tested first and stops the
        // loop below, so a sequence cut off at the end is never read past length.
        bool valid = i + extra < length;
        for (size_t k = 1; valid && k <= extra; ++k) {
            valid = (text[i + k] & 0xC0) == 0x80;
            // Each continuation byte adds six bits. E2 82 AC starts with 0x2, becomes 0x82 and
            // ends as 0x20AC, the euro sign.
            code = (code << 6) | (text[i + k] & 0x3F);
        }
        if (!valid) {
            wide.push_back(static_cast<wchar_t>(0xFFFD));
            // Only the lead byte is consumed, so the bytes after it are decoded afresh: C3 41
            // gives U+FFFD and then "A".
            ++i;
            continue;
        }
        wide.push_back(static_cast<wchar_t>(code));
        i += extra + 1;
    }
    return wide;
}
#endif

} // namespace

const char* LanguageCode(int number)
{
    // The range check must come before the indexing, since callers may pass -1, the failure result
    // of ReadLanguageNumber.
    return number >= 0 && number < kLanguageCount ? kLanguages[number].code : nullptr;
}

const char* LanguageCollation(int number)
{
    return number >= 0 && number < kLanguageCount ? kLanguages[number].collation : nullptr;
}

int LanguageFromLangId(unsigned int langId)
{
    // A LANGID holds the primary language in its low ten bits and the sub-language above them:
    // 0x080A splits into primary 0x0A and sub 2, which the Spanish rule below turns into 6.
    const unsigned int primary = langId & 0x3FF;
    const unsigned int sub = langId >> 10;
    // Whole identifiers are matched first because the primary language alone can't decide some
    // cases: 0x0804 is simplified Chinese (1) but 0x0404 traditional (20), and 0x0816 is
    // Portuguese (15) but 0x0416 Brazilian (26).
    switch (langId) {
    case 0x0804:
    case 0x1004: return 1;
    case 0x0402: return 2;
    case 0x0405: return 3;
    case 0x0406: return 4;
    case 0x0407:
    case 0x0807:
    case 0x0C07:
    case 0x1007:
    case 0x1407: return 5;
    case 0x040B: return 7;
    case 0x040C:
    case 0x080C:
    case 0x0C0C:
    case 0x100C:
    case 0x140C: return 8;
    case 0x040E: return 9;
    case 0x0410:
    case 0x0810: return 10;
    case 0x0411: return 11;
    case 0x0412:
    case 0x0812: return 12;
    case 0x0413:
    case 0x0813: return 13;
    case 0x0415: return 14;
    case 0x0816: return 15;
    case 0x0419: return 16;
    case 0x041E: return 17;
    case 0x041F: return 18;
    case 0x042A: return 19;
    case 0x0404:
    case 0x0C04: return 20;
    case 0x040D: return 22;
    case 0x0422: return 23;
    case 0x041D:
    case 0x081D: return 24;
    case 0x081A:
    case 0x0C1A: return 25;
    case 0x0416: return 26;
    case 0x0421: return 27;
    case 0x041B: return 28;
    case 0x0418: return 29;
    default: break;
    }
    // Every Spanish sub-language from 1 to 20, every Arabic one from 1 to 16.
    if (primary == 0x0A && sub >= 1 && sub <= 20)
        return 6;
    if (primary == 0x01 && sub >= 1 && sub <= 16)
        return 21;
    return 0;
}

std::wstring Utf8ToWide(const char* text)
{
    // The XML readers pass GetText() straight in, and that is null for an element without text;
    // such an entry becomes an empty string.
    if (!text || !*text)
        return std::wstring();
#ifdef _WIN32
    // With -1 as the input length the count includes the terminating null: "en" gives 3. The
    // buffer is therefore filled with three characters and then cut back to two, or the string
    // would carry a null at its end.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length) - 1);
    return wide;
#else
    return DecodeUtf8(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
#endif
}

// Merges the file into table: a key already present is overwritten, other entries stay, and a file
// that can't be loaded leaves the table as it was.
void ReadTranslateFromXml(std::map<std::string, std::wstring>& table, const std::string& path)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!LoadDocument(document, path)) {
        LOG("Open Xml File [%s] failed", path.c_str());
        return;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    // The number is only logged here; it has no influence on which texts are read, and -1 in the
    // log means that none was found.
    int language = -1;
    if (const tinyxml2::XMLElement* element = root->FirstChildElement("language"))
        element->QueryIntText(&language);
    LOG("read language type is %d", language);
    // The search starts at the first "character" element, but from there on every sibling element
    // is visited whatever its name. That is why a missing key is reported with the element's name.
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("character"); element;
         element = element->NextSiblingElement()) {
        const char* key = element->Attribute("key");
        if (!key) {
            LOG("%s: element <%s> on line %d has no key, skipped", path.c_str(), element->Name(),
                element->GetLineNum());
            continue;
        }
        table[key] = Utf8ToWide(element->GetText());
    }
}

// Fills table with language names by language code, under the same merging rules as
// ReadTranslateFromXml.
void ReadLanguageFromXml(std::map<std::string, std::wstring>& table, const std::string& path)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!LoadDocument(document, path)) {
        LOG("Open Xml File [%s] failed", path.c_str());
        return;
    }
    for (const tinyxml2::XMLElement* element = document.RootElement()->FirstChildElement("Language"); element;
         element = element->NextSiblingElement()) {
        const tinyxml2::XMLElement* type = element->FirstChildElement("Type");
        const tinyxml2::XMLElement* name = element->FirstChildElement("Name");
        if (!type || !name)
            continue;
        // The code becomes the map key, so a null or empty one is refused; an empty name is
        // accepted and stored as an empty text.
        const char* code = type->GetText();
        if (!code || !*code) {
            LOG("%s: a Language element without a language code, skipped", path.c_str());
            continue;
        }
        table[code] = Utf8ToWide(name->GetText());
    }
}

int ReadLanguageNumber(const std::string& path)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLError error = document.LoadFile(path.c_str());
    if (error != tinyxml2::XML_SUCCESS) {
        LOG("parse xml failed. filename is %s, error is %d", path.c_str(), static_cast<int>(error));
        return -1;
    }
    if (!document.RootElement()) {
        LOG("Open Xml File [%s] failed", path.c_str());
        return -1;
    }
    const tinyxml2::XMLElement* element = document.RootElement()->FirstChildElement("language");
    int number = -1;
    // The range check ensures that a number returned from here has a row in kLanguages, so
    // LanguageCode gives no null for it.
    if (!element || element->QueryIntText(&number) != tinyxml2::XML_SUCCESS || number < 0 || number >= kLanguageCount) {
        LOG("%s declares no language number, skipped", path.c_str());
        return -1;
    }
    return number;
}

// Flags and the digits of width and precision are dropped, because they don't change which
// arguments are taken; length prefixes and '*' stay. "%-5.2lf" is listed as "%lf", "%*d" as "%*d".
std::vector<std::string> PrintfConversions(const std::wstring& text)
{
    std::vector<std::string> conversions;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%')
            continue;
        size_t pos = i + 1;
        if (pos < text.size() && text[pos] == L'%') {
            i = pos;
            continue;
        }
        // wcschr also finds the terminator of its search string, so a null inside the text has to
        // be excluded separately. A space is a flag: "100% done" therefore lists "%d".
        while (pos < text.size() && std::wcschr(L"-+ #0'", text[pos]) && text[pos] != L'\0')
            ++pos;
        std::string conversion = "%";
        auto digitsOrStar = [&] {
            if (pos < text.size() && text[pos] == L'*') {
                conversion += '*'; // a width or precision argument is an argument too
                ++pos;
                return;
            }
            while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9')
                ++pos;
        };
        digitsOrStar();
        if (pos < text.size() && text[pos] == L'.') {
            ++pos;
            digitsOrStar();
        }
        // Longer prefixes stand before the shorter ones they begin with. If "I" were tried before
        // "I64", "%I64d" would stop at the 6 and be listed as "%?".
        static const wchar_t* const lengths[] = {L"hh", L"ll", L"I64", L"I32", L"h", L"l",
                                                 L"L",  L"j",  L"z",   L"t",   L"I", L"w"};
        for (const wchar_t* length : lengths) {
            const size_t n = std::wcslen(length);
            if (text.compare(pos, n, length) == 0) {
                for (size_t k = 0; k < n; ++k)
                    conversion += static_cast<char>(length[k]);
                pos += n;
                break;
            }
        }
        if (pos < text.size() && text[pos] != L'\0' && std::wcschr(L"diouxXeEfFgGaAcCsSpn", text[pos])) {
            conversion += static_cast<char>(text[pos]);
            i = pos;
        } else {
            // i stays on the '%', so the scan resumes right behind it and finds a conversion that
            // follows: "%5%d" gives "%?" and then "%d".
            conversion = "%?";
        }
        conversions.push_back(conversion);
    }
    return conversions;
}

namespace {

enum class PlaceholderKind { kText, kNumber, kOther };

// The last character decides, so "%ls" is a text and "%lld" a number. A '*' takes an additional
// argument, which ties the conversion to its place, and "%?" also ends up as kOther.
PlaceholderKind KindOf(const std::string& conversion)
{
    const char type = conversion.empty() ? '?' : conversion.back();
    if (type == 's' && conversion.find('*') == std::string::npos)
        return PlaceholderKind::kText;
    if (std::strchr("diu", type) && conversion.find('*') == std::string::npos)
        return PlaceholderKind::kNumber;
    return PlaceholderKind::kOther;
}

} // namespace

bool SamePlaceholders(const std::wstring& translated, const std::wstring& reference)
{
    const std::vector<std::string> mine = PrintfConversions(translated);
    const std::vector<std::string> theirs = PrintfConversions(reference);
    if (mine.size() != theirs.size())
        return false;
    for (size_t i = 0; i < mine.size(); ++i) {
        // Any other conversion stays where it is, and only texts and numbers move around it.
        if ((KindOf(mine[i]) == PlaceholderKind::kOther || KindOf(theirs[i]) == PlaceholderKind::kOther) &&
            mine[i] != theirs[i])
            return false;
    }
    // Each kind is compared as its own sequence: "%s: %d" matches "%d of %s", while "%d" against
    // "%u" fails, as does "%s %ls" against "%ls %s".
    for (PlaceholderKind kind : {PlaceholderKind::kText, PlaceholderKind::kNumber}) {
        std::vector<std::string> a, b;
        for (const std::string& conversion : mine)
            if (KindOf(conversion) == kind)
                a.push_back(conversion);
        for (const std::string& conversion : theirs)
            if (KindOf(conversion) == kind)
                b.push_back(conversion);
        if (a != b)
            return false;
    }
    return true;
}

std::vector<std::string> ReplaceMismatchedFormats(std::map<std::string, std::wstring>& table,
                                                  const std::map<std::string, std::wstring>& reference)
{
    std::vector<std::string> replaced;
    for (auto& entry : table) {
        const auto english = reference.find(entry.first);
        // A key that the reference lacks has nothing to be compared with and keeps its text.
        if (english == reference.end())
            continue;
        if (!SamePlaceholders(entry.second, english->second)) {
            LOG("text of key %s has other placeholders than English, the English text is used", entry.first.c_str());
            // Only the value changes, never the key, so the iteration over the map stays valid.
            entry.second = english->second;
            replaced.push_back(entry.first);
        }
    }
    return replaced;
}

} // namespace SetUp
