#pragma once
// UI texts by key in the user's language, with English as the fallback and the key itself as the
// last resort. The texts come from the package_<code>.xml files of the text archive.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../winui/CString.h"

namespace SetUp {

using LanguageType = int;

// The installer's UI language number (0 English, 1 Simplified Chinese, ...) of the user's default
// Windows language.
int GetSystemDefaultLanguage();

void ReadTranslateFromXml(std::map<std::string, std::wstring>& table, const std::string& path);
void ReadLanguageFromXml(std::map<std::string, std::wstring>& table, const std::string& path);
std::wstring Utf8ToWide(const char* text);

class CCharacterMgr {
public:
    static CCharacterMgr* GetInstance();

    void init();
    std::wstring GetString(const std::string& key);
    CString GetCString(const std::string& key);
    std::string GetCollationName(int number);
    CString GetLanguageDisplayName(int number);
    std::wstring GetLanguageName(const std::string& code);
    std::pair<int, std::string> FindLanguage(const CString& displayName);
    void LoadMultipleLanguage();
    // Reads the text tables from a set of text files: the file of the given language (else the
    // English one) and, for any language but English, the English file as the fallback. False when
    // there is no file to read.
    bool LoadFromFiles(const std::vector<std::string>& files, int language);

private:
    CCharacterMgr();

    std::map<std::string, std::wstring> m_texts;
    std::map<std::string, std::wstring> m_fallbackTexts;
    std::map<std::string, std::wstring> m_languageNames;
};

} // namespace SetUp
