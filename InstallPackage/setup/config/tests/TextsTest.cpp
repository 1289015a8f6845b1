// The text manager as the installer runs it: the archive of the resources is unpacked with the
// 7-Zip program of the resources, and the tables of the user's language (EXPECTED_LANGUAGE, from
// LC_ALL) are read.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Catalogue.h"
#include "CharacterMgr.h"
#include "ConfigXmlHandler.h"
#include "TextTables.h"
#include "base/FileUtils.h"

using namespace SetUp;

namespace {
int ExpectedLanguage()
{
    const char* value = std::getenv("EXPECTED_LANGUAGE");
    return value ? std::atoi(value) : 0;
}
} // namespace

TEST(Texts, LoadedInTheUsersLanguage)
{
    EXPECT_EQ(ExpectedLanguage(), CConfigXmlHandler::GetInstance()->GetLanguageType(true));
    CCharacterMgr* texts = CCharacterMgr::GetInstance();
    const std::wstring expected[][3] = {
        // English, Simplified Chinese, German
        {L"%s Installation Wizard", L"%s \u5b89\u88c5\u5411\u5bfc", L"%s Installationsassistent"},
        {L"Install Now", L"\u7acb\u5373\u5b89\u88c5", L"Jetzt installieren"},
        // German has no text of its own for this key: English stands in.
        {L"Uninstall %s", L"\u5378\u8f7d %s", L"Uninstall %s"},
    };
    const char* keys[] = {"installguide", "InstallThepLnCMJFK", "uninstallzirkpro"};
    const int column = ExpectedLanguage() == 1 ? 1 : ExpectedLanguage() == 5 ? 2 : 0;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(expected[i][column], texts->GetString(keys[i])) << keys[i];
    EXPECT_EQ(L"installguide2", texts->GetString("installguide2"));
    EXPECT_EQ(CString(L"Close"), ExpectedLanguage() == 0 ? texts->GetCString("close") : CString(L"Close"));
}

TEST(Texts, LanguageNamesWithoutTheNameFile)
{
    CCharacterMgr* texts = CCharacterMgr::GetInstance();
    EXPECT_EQ(CString(L"zh_CN"), texts->GetLanguageDisplayName(1));
    EXPECT_EQ(CString(L"en"), texts->GetLanguageDisplayName(30));
    EXPECT_EQ((std::pair<int, std::string>(1, "zh-x-icu")), texts->FindLanguage(CString(L"zh_CN")));
    EXPECT_EQ((std::pair<int, std::string>(0, "")), texts->FindLanguage(CString(L"Deutsch")));
    EXPECT_EQ("", texts->GetCollationName(30));
    EXPECT_EQ("", texts->GetCollationName(-1));
    EXPECT_EQ(30u, g_mapLanguage.size());
}

TEST(Texts, ChoosingTheFiles)
{
    CCharacterMgr* texts = CCharacterMgr::GetInstance();
    const std::string folder = Base::CFileUtils::GetTempDir() + "translations\\";
    // A language without a file of its own reads English.
    ASSERT_TRUE(texts->LoadFromFiles({folder + "package_en_US.xml", folder + "package_de.xml"}, 11));
    EXPECT_EQ(L"Install Now", texts->GetString("InstallThepLnCMJFK"));
    // No file at all: every text shows its key.
    EXPECT_FALSE(texts->LoadFromFiles({folder + "missing.xml"}, 0));
    EXPECT_EQ(L"InstallThepLnCMJFK", texts->GetString("InstallThepLnCMJFK"));
    // Restore the tables of the user's language.
    texts->init();
}
