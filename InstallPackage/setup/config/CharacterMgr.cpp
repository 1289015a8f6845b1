// UI texts: the text archive of the resources is unpacked into the temporary working folder and
// the file of the user's language is read, with English behind it.
#include "CharacterMgr.h"

#include <windows.h>

#include "Catalogue.h"
#include "ConfigXmlHandler.h"
#include "TextTables.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"

namespace SetUp {

// Despite its name this asks for the language of the current user, so two accounts on one machine
// can get different results.
int GetSystemDefaultLanguage()
{
    const LANGID langId = GetUserDefaultLangID();
    LOG("System language is 0X%x\n", static_cast<unsigned>(langId));
    return LanguageFromLangId(langId);
}

CCharacterMgr::CCharacterMgr()
{
    init();
}

CCharacterMgr* CCharacterMgr::GetInstance()
{
    // The object is never deleted, so it stays usable while other statics are destroyed. Its
    // constructor runs init, so nothing called from there may come back to GetInstance before this
    // line has finished.
    static CCharacterMgr* instance = new CCharacterMgr();
    return instance;
}

void CCharacterMgr::init()
{
    const int language = CConfigXmlHandler::GetInstance()->GetLanguageType(true);
    const std::string folder = Base::CFileUtils::GetTempDir() + "translations";
    const std::string archive = Base::CFileUtils::GetTempDir() + "translations.7z";

    // Leftovers of an earlier run go first: every file found in the folder is offered to
    // LoadFromFiles, so a stale one could be picked. A failed delete is only logged.
    if (Base::CFileUtils::IsFileExist(folder) &&
        !Base::CFileUtils::delFolder(CString(Base::StringToWString(folder)), true))
        LOG("%s delete failed", folder.c_str());
    if (Base::CFileUtils::IsFileExist(archive) &&
        !Base::CFileUtils::delFolder(CString(Base::StringToWString(archive)), false))
        LOG("%s delete failed", archive.c_str());

    // The archive and the unpacking tool must both be on disk before unrarFile is called.
    Base::CFileUtils::liberateFileToTempDir("translations.7z", kTextArchiveResourceId, "ZIP");
    Base::CFileUtils::liberate7zaExe();
    Base::CFileUtils::unrarFile(folder, archive);

    // The result is not checked: without any text file, GetString still answers with the keys.
    LoadFromFiles(Base::CFileUtils::GetFilesInDir(folder), language);
    LoadMultipleLanguage();
}

// Files are indexed by language number first; a negative number drops the file, and of two files
// with the same number the later one wins. With files for 0 and 1 and language 5, the English file
// is chosen.
bool CCharacterMgr::LoadFromFiles(const std::vector<std::string>& files, int language)
{
    m_texts.clear();
    m_fallbackTexts.clear();
    std::map<int, std::string> index;
    for (const std::string& file : files) {
        const int number = ReadLanguageNumber(file);
        if (number >= 0)
            index[number] = file;
    }
    std::string chosen;
    if (index.count(language))
        chosen = index[language];
    else if (index.count(0))
        chosen = index[0];
    if (chosen.empty()) {
        LOG("not find translate package..");
        return false;
    }
    ReadTranslateFromXml(m_texts, chosen);
    // For English the main table is already the fallback, so the second one stays empty.
    if (language != 0) {
        ReadTranslateFromXml(m_fallbackTexts, index.count(0) ? index[0] : std::string());
        // A translated text is handed to printf-style formatting by its callers: it must take the
        // same arguments as the English one.
        ReplaceMismatchedFormats(m_texts, m_fallbackTexts);
    }
    return true;
}

// A text that is present but empty is returned as it is; only a missing key moves on to the next
// source.
std::wstring CCharacterMgr::GetString(const std::string& key)
{
    auto text = m_texts.find(key);
    if (text != m_texts.end())
        return text->second;
    text = m_fallbackTexts.find(key);
    if (text != m_fallbackTexts.end())
        return text->second;
    return Base::StringToWString(key);
}

CString CCharacterMgr::GetCString(const std::string& key)
{
    return CString(GetString(key));
}

std::string CCharacterMgr::GetCollationName(int number)
{
    const char* collation = LanguageCollation(number);
    return collation ? collation : "";
}

// A number without a code gets the name of English.
CString CCharacterMgr::GetLanguageDisplayName(int number)
{
    const char* code = LanguageCode(number);
    return CString(GetLanguageName(code ? code : "en"));
}

std::wstring CCharacterMgr::GetLanguageName(const std::string& code)
{
    const auto name = m_languageNames.find(code);
    if (name != m_languageNames.end())
        return name->second;
    return Base::StringToWString(code);
}

// An unknown name gives number 0, which is also English, so the number alone does not show a miss.
std::pair<int, std::string> CCharacterMgr::FindLanguage(const CString& displayName)
{
    const auto row = g_mapLanguage.find(displayName);
    if (row == g_mapLanguage.end())
        return {0, ""};
    return row->second;
}

// The names must be read before the loop, because GetLanguageDisplayName would otherwise yield
// bare codes as the keys of g_mapLanguage.
void CCharacterMgr::LoadMultipleLanguage()
{
    Base::CFileUtils::liberateFileToTempDir("MultipleLanguage.xml", kLanguageNamesResourceId, "XML");
    ReadLanguageFromXml(m_languageNames, Base::CFileUtils::GetTempDir() + "MultipleLanguage.xml");
    // Insert leaves an existing row alone, so of two languages with equal display names the lower
    // number stays.
    for (int number = 0; number < kLanguageCount; ++number)
        g_mapLanguage.insert({GetLanguageDisplayName(number), {number, GetCollationName(number)}});
}

} // namespace SetUp
