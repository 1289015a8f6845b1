// The component steps' registry writers and the package's version file, for real under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "Registry.h"
#include "TestFolder.h"
#include "VersionFile.h"

namespace {

// Lies under HKEY_CURRENT_USER, as the tests pass that root to each registry call.
const char kTestKey[] = "Software\\InstallPackageTests\\Registry";

void DeleteTestKey()
{
    // Deletes from the parent of kTestKey, so that the level above it is gone too and a test can
    // see whether it gets made. A key that is not there is no problem, as the result is ignored.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\InstallPackageTests");
}

bool KeyExists(const std::string& path)
{
    HKEY key = nullptr;
    // Any failure to open counts as absent, not only a missing key.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The value's type and its bytes as stored.
std::string StoredValue(const std::string& path, const std::string& name, DWORD& type)
{
    char data[256] = {};
    DWORD size = sizeof data;
    type = REG_NONE;
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) !=
        ERROR_SUCCESS)
        return "<none>";
    // Built from the size, not up to the first zero byte, so a terminator stays part of the result
    // and can be compared.
    return std::string(data, size);
}

void WriteAll(const std::string& path, const std::string& text)
{
    // The unnamed stream is closed at the end of the statement, so the file is complete for the
    // read that follows. Binary mode keeps "\r\n" and "\n" as given.
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(Registry, KeyMadeWithItsParentsThenTextValueWrittenWithItsTerminator)
{
    // A failed ASSERT leaves the test before its last clean-up, so leftovers are cleared at the
    // start as well.
    DeleteTestKey();
    const std::string key = std::string(kTestKey) + "\\Parameters";
    // None of the three levels InstallPackageTests, Registry and Parameters exists here; one call
    // has to make them all.
    ASSERT_TRUE(Base::CreateRegKey(key, HKEY_CURRENT_USER));
    EXPECT_TRUE(KeyExists(key));
    EXPECT_TRUE(Base::CreateRegKey(key, HKEY_CURRENT_USER)) << "an existing key is opened";

    ASSERT_TRUE(Base::SetRegStringValue(key, "AppDirectory", "C:\\Program Files\\Web Service\\Nginx", HKEY_CURRENT_USER));
    ASSERT_TRUE(Base::SetRegStringValue(key, "", "default text", HKEY_CURRENT_USER));
    DWORD type = REG_NONE;
    // The literal's own terminator is dropped by std::string, so the expected one is added by
    // hand.
    EXPECT_EQ(StoredValue(key, "AppDirectory", type), std::string("C:\\Program Files\\Web Service\\Nginx") + '\0');
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(StoredValue(key, "", type), std::string("default text") + '\0');
    DeleteTestKey();
}

// A value that could not be written is a failure the caller sees, and no key is made for it.
TEST(Registry, TextValueOfAMissingKeyFailsAndMakesNothing)
{
    DeleteTestKey();
    const std::string key = std::string(kTestKey) + "\\Missing";
    EXPECT_FALSE(Base::SetRegStringValue(key, "Application", "nginx.exe", HKEY_CURRENT_USER));
    EXPECT_FALSE(KeyExists(key));
    // The parent is checked too: a writer that made only part of the path would otherwise pass.
    EXPECT_FALSE(KeyExists(kTestKey));
}

TEST(VersionFile, ReadsVersionAndJknOfAnyRoot)
{
    const struct {
        const char* label;
        const char* content;
        bool read;
        const char* version;
        const char* jkn;
    } cases[] = {
        {"both", "<V><Version>3.2.104</Version><JKN>B7</JKN></V>", true, "3.2.104", "B7"},
        {"another root name, CRLF", "<?xml version=\"1.0\"?>\r\n<Info>\r\n<JKN>x</JKN>\r\n<Version>1.0</Version>\r\n</Info>\r\n",
         true, "1.0", "x"},
        {"JKN missing", "<V><Version>2.0</Version></V>", true, "2.0", ""},
        {"empty elements", "<V><Version/><JKN></JKN></V>", true, "", ""},
        {"only deeper elements", "<V><A><Version>9</Version></A></V>", true, "", ""},
        {"no root element", "<?xml version=\"1.0\"?>\r\n", false, "kept", "kept"},
        {"not XML", "Version=3.2", false, "kept", "kept"},
        {"empty file", "", false, "kept", "kept"},
    };
    TestFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder.path() + "\\Version.v";
        WriteAll(path, c.content);
        // Both start as "kept" to tell assigned from untouched: a successful read sets both, even
        // for an absent element, while a failed one changes neither. In the row with
        // <Version>9</Version> inside <A>, the 9 is not taken, as only direct children of the root
        // count.
        std::string version = "kept", jkn = "kept";
        EXPECT_EQ(Base::ReadVersionFile(path, version, jkn), c.read);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(jkn, c.jkn);
    }
    std::string version = "kept", jkn = "kept";
    EXPECT_FALSE(Base::ReadVersionFile(folder.path() + "\\missing.v", version, jkn));
    EXPECT_EQ(version, "kept");
}

// The package's own version file, written from its resource over whatever an earlier run left.
TEST(VersionFile, PackageVersionFromItsResource)
{
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    CreateDirectoryA((std::string(temp) + "InstallationTempFile").c_str(), nullptr);
    // Plants a stale file: if it were read instead of being replaced, the version would come out
    // as 0.0.1.
    WriteAll(std::string(temp) + "InstallationTempFile\\Version.v", "<V><Version>0.0.1</Version><JKN>old</JKN></V>");
    std::string version, jkn;
    ASSERT_TRUE(Base::GetVersionInfo(version, jkn));
    // These values mirror the package's resource and have to change along with it.
    EXPECT_EQ(version, "3.2.104");
    EXPECT_EQ(jkn, "Build 20261213");
}
