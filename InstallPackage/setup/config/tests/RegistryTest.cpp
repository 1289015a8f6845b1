// Uninstall entries in the prefix's registry, written and read as a 32-bit installer on 64-bit
// Windows would.
#include <gtest/gtest.h>

#include "InstallState.h"
#include "RegeditInfo.h"
#include "Codes.h"
#include "base/FileUtils.h"
#include "base/StringUtils.h"

#include <algorithm>
#include <vector>

using namespace SetUp;

namespace {
// The desktop client of the language pack's brand (type 1 under brand 1: row 11).
const char kClientGuid[] = "{2EEC3128-4975-40AD-ACD6-E60258AA4A15}";
// Both roots end in a backslash, so a GUID can be appended directly to get a product's key.
const char kPlain[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char kWow[] = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Raw view of a value in the 64-bit registry: type and byte size, or false when absent.
bool RawValue(HKEY hive, const std::string& path, const wchar_t* name, DWORD& type, DWORD& size,
              std::wstring* text = nullptr)
{
    // The 64-bit view switches redirection off for this handle. A path with Wow6432Node and one
    // without it are then two different keys, which lets the tests see where a value really
    // landed.
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, Base::StringToWString(path).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    // Zeroed beforehand, so a short string stored without a terminator still ends properly when
    // copied into text.
    wchar_t buffer[512] = {};
    // Capacity in bytes on the way in, 512 * 2 = 1024; the stored size in bytes on the way out. A
    // value larger than that makes the query fail and counts as absent.
    size = sizeof(buffer);
    const bool found =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (text)
        *text = buffer;
    return found;
}

// The names of the values of a key of the hive (64-bit view), sorted: the registry keeps no order.
std::vector<std::string> ValueNames(HKEY hive, const std::string& path)
{
    // A key that cannot be opened gives the same empty list as a key without values, so an empty
    // result means "nothing written here" in either case.
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, Base::StringToWString(path).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        // The call overwrites the length with that of the name it returned, so the full capacity
        // has to be set again in each round; otherwise a longer name after a short one would fail
        // and end the loop early.
        DWORD length = 256;
        if (RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(Base::WStringToString(name));
    }
    RegCloseKey(key);
    std::sort(names.begin(), names.end());
    return names;
}

// Takes a copy and sorts it in the same order as ValueNames, so that expected and found names can
// be compared as whole vectors.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// One set of facts for an installation run. Callers vary the install type, and the expected
// strings further down repeat these literals, so a change here has to be made there too.
CRegeditInfo::EntryValues EntryValuesOfARun(int installType = kInstallTypeNormal)
{
    CRegeditInfo::EntryValues values;
    values.version = "2.4.1";
    values.installRoot = "C:\\Program Files (x86)\\Brand";
    values.displayName = "Brand Platform";
    values.publisher = "Brand";
    values.agentServerType = kAgentServerCentral;
    values.databaseSetSelected = true;
    values.installType = installType;
    return values;
}

// The install scope is a singleton that outlives a test. Resetting it in a destructor also covers
// the case where a failed ASSERT leaves the test early, which would otherwise hand the per-user
// scope to the tests that follow.
struct ScopeGuard {
    ~ScopeGuard() { CInstallScope::GetInstance()->SetAllUsers(true); }
};
} // namespace

// Walks one client entry through both scopes: write, inspect through the raw 64-bit view, read
// back through the class, delete. The machine entry is deleted before the scope changes, so the
// later "installed" result can only come from the entry in the user's hive.
TEST(Registry, EntryOfTheMachineAndOfTheUser)
{
    ScopeGuard restore;
    CRegeditInfo registry;
    registry.SetProductType(kProductClient);
    ASSERT_EQ(std::string(kWow), registry.GetUninstallRoot(HKEY_LOCAL_MACHINE));
    EXPECT_EQ(std::string(kPlain), registry.GetUninstallRoot(HKEY_CURRENT_USER));

    // All users: the 32-bit program's machine key, reached explicitly through Wow6432Node.
    ASSERT_TRUE(registry.WriteDisplayVersion("2.4.1"));
    ASSERT_TRUE(registry.WriteInstallLocation(""));
    DWORD type = 0, size = 0;
    std::wstring text;
    ASSERT_TRUE(RawValue(HKEY_LOCAL_MACHINE, std::string(kWow) + kClientGuid, L"DisplayVersion", type, size, &text));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(6u * sizeof(wchar_t), size); // five characters and the terminating null
    EXPECT_EQ(L"2.4.1", text);
    // The same GUID under the plain root must stay empty: the value lies in one place, not in both
    // views.
    EXPECT_FALSE(RawValue(HKEY_LOCAL_MACHINE, std::string(kPlain) + kClientGuid, L"DisplayVersion", type, size));
    EXPECT_EQ("", registry.ReadUninstallValue("InstallLocation", 1, HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(
        registry.KeyExists(registry.GetUninstallKeyPath(kProductClient, HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(registry.IsProductInstalled(kProductClient)) << "an entry without ProductGuid does not count";
    ASSERT_TRUE(registry.WriteProductGuid());
    EXPECT_TRUE(registry.IsProductInstalled(kProductClient));
    registry.DeleteProductKey(kProductClient);
    EXPECT_FALSE(registry.IsProductInstalled(kProductClient));

    // Current user only: the plain root of the user's hive; the machine root becomes the plain one
    // too, which the 32-bit view redirects to the same Wow6432Node key.
    CInstallScope::GetInstance()->SetAllUsers(false);
    EXPECT_EQ(std::string(kPlain), registry.GetUninstallRoot(HKEY_LOCAL_MACHINE));
    // The scope is set in two places. The singleton alone already changed the root checked above,
    // while this object, created before the switch, has a setting of its own that decides where
    // its writes go.
    registry.SetAllUsers(false);
    ASSERT_TRUE(registry.WriteProductGuid());
    ASSERT_TRUE(registry.WriteDisplayVersion("2.3.0"));
    EXPECT_TRUE(RawValue(HKEY_CURRENT_USER, std::string(kPlain) + kClientGuid, L"DisplayVersion", type, size));
    EXPECT_TRUE(registry.IsProductInstalled(kProductClient));
    EXPECT_EQ("2.3.0", registry.ReadUninstallValue("DisplayVersion", 1, HKEY_CURRENT_USER));
    registry.DeleteProductKey(kProductClient);
    EXPECT_FALSE(registry.KeyExists(std::string(kPlain) + kClientGuid, HKEY_CURRENT_USER));
}

// Calls the same writers for each product type and expects the writers themselves to leave out
// what does not belong to the type. The client, for instance, ends up with InstallMode only,
// although data path, agent type and database manager were offered to it as well.
TEST(Registry, WhatEachProductTypeWrites)
{
    // Both paths have to be non-empty, because an empty value could not be told from a missing one
    // below.
    CInstallState::GetInstance()->SetDBDataPath("D:\\data");
    CInstallState::GetInstance()->SetClusterSharePath("\\\\share\\x");
    const struct {
        int type;
        bool data, agent, dbManager;
    } cases[] = {{kProductFull, true, true, true},
                 {kProductClient, false, false, false},
                 {kProductAds, true, false, false},
                 {kProductSac, false, true, false}};
    for (const auto& c : cases) {
        CRegeditInfo registry;
        registry.SetProductType(c.type);
        registry.WriteDataInstallString();
        registry.WriteAgentServerType(kAgentServerCentral);
        registry.WriteDataBaseServiceManager(true);
        // Only the full product runs in the shared-storage mode here, so it alone is expected to
        // have a ClusterSharePath, even though the path is set in the install state for all rows.
        registry.WriteInstallMode(c.type == kProductFull ? kInstallTypeSharedStorageHotSpare : kInstallTypeNormal);
        // Presence is judged by a non-empty string. A stored "0", as for the central agent type,
        // therefore still counts as written.
        auto has = [&](const char* name) {
            return !registry.ReadUninstallValue(name, c.type, HKEY_LOCAL_MACHINE).empty();
        };
        EXPECT_EQ(c.data, has("DataInstallString")) << c.type;
        EXPECT_EQ(c.agent, has("TuvoAgentServerType")) << c.type;
        EXPECT_EQ(c.dbManager, has("DataBaseServiceManager")) << c.type;
        EXPECT_TRUE(has("InstallMode")) << c.type;
        EXPECT_EQ(c.type == kProductFull, has("ClusterSharePath")) << c.type;
        registry.DeleteProductKey(c.type);
    }
}

// Plants damaged values with raw registry calls, as the class's own writers take no type or
// length, and then reads them through the class.
TEST(Registry, ValuesOfTheWrongTypeOrLength)
{
    CRegeditInfo registry;
    registry.SetProductType(kProductAds);
    // Writing the GUID creates the key; the raw open that follows opens existing keys only and
    // would fail without it.
    ASSERT_TRUE(registry.WriteProductGuid());
    const std::string path = registry.GetUninstallKeyPath(kProductAds, HKEY_LOCAL_MACHINE);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, Base::StringToWString(path).c_str(), 0,
                                           KEY_WRITE | KEY_WOW64_64KEY, &key));
    // A number where the reader expects text: the result has to be empty, not the four bytes taken
    // as characters.
    const DWORD number = 3;
    RegSetValueExW(key, L"InstallMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    // 5000 characters make 10000 bytes, and size() leaves out the terminator. The reader has to
    // give up with an empty string and not return a cut-off version.
    const std::wstring huge(5000, L'9');
    RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(huge.c_str()),
                   static_cast<DWORD>(huge.size() * sizeof(wchar_t)));
    // Four characters, 8 bytes, no terminating null. The reader has to take the length from the
    // stored size: "2.4." must come back whole and with nothing after it.
    const wchar_t unterminated[4] = {L'2', L'.', L'4', L'.'};
    RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated),
                   sizeof(unterminated));
    RegCloseKey(key);
    EXPECT_EQ("", registry.ReadUninstallValue("InstallMode", 2, HKEY_LOCAL_MACHINE));
    EXPECT_EQ("", registry.ReadUninstallValue("DisplayVersion", 2, HKEY_LOCAL_MACHINE));
    EXPECT_EQ("2.4.", registry.ReadUninstallValue("InstallLocation", 2, HKEY_LOCAL_MACHINE));
    registry.DeleteProductKey(kProductAds);
}

// The Uninstall key is shared by all installed programs, so these cases check that an empty GUID
// never reaches it and that a deletion stops at a key that still has children.
TEST(Registry, DeletionAndKeysWithoutGuid)
{
    CRegeditInfo registry;
    registry.SetProductType(kProductLanguage);
    EXPECT_FALSE(registry.WriteDisplayVersion("1")) << "no GUID: nothing may land on the Uninstall key";
    EXPECT_EQ("", registry.GetUninstallKeyPath(kProductLanguage, HKEY_LOCAL_MACHINE));
    // Root plus an empty GUID is the Uninstall key itself. The call has to do nothing, which the
    // check on the next line confirms.
    registry.DeleteKeyByGuid("");
    EXPECT_TRUE(registry.KeyExists(kWow, HKEY_LOCAL_MACHINE));

    // A key with sub-keys is not deleted.
    registry.SetProductType(kProductOpenApi);
    ASSERT_TRUE(registry.WriteProductGuid());
    const std::string path = registry.GetUninstallKeyPath(kProductOpenApi, HKEY_LOCAL_MACHINE);
    // The child is made with the raw API below the 64-bit view's path, the same place the class's
    // machine path names.
    HKEY sub = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, Base::StringToWString(path + "\\child").c_str(), 0, nullptr, 0,
                    KEY_WRITE | KEY_WOW64_64KEY, nullptr, &sub, nullptr);
    RegCloseKey(sub);
    std::string parent = registry.GetUninstallRoot(HKEY_LOCAL_MACHINE);
    // The root ends in a backslash; removing it gives the parent key's own path, with the GUID
    // passed separately as the name of the sub-key to delete.
    parent.pop_back();
    // The order matters: with the child present the deletion is refused, after the child is gone
    // the same call succeeds, and an empty list of names is a success with nothing to do.
    EXPECT_FALSE(registry.DeleteRegByKey(parent, {registry.GetProductGUID(kProductOpenApi)}, HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(registry.DeleteRegByKey(path + "\\child", HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(registry.DeleteRegByKey(parent, {registry.GetProductGUID(kProductOpenApi)}, HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(registry.DeleteRegByKey(parent, {}, HKEY_LOCAL_MACHINE));
}

TEST(Registry, OtherRecordsInThe64BitView)
{
    CRegeditInfo registry;
    EXPECT_TRUE(registry.WriteStreamServiceSettings());
    DWORD type = 0, size = 0;
    std::wstring text;
    // The path has no Wow6432Node and is read in the 64-bit view. Settings written through the
    // 32-bit view would be redirected and not be found here.
    ASSERT_TRUE(RawValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Client\\YH", L"HN", type, size));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    ASSERT_TRUE(RawValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Client\\YH", L"KR", type, size, &text));
    EXPECT_EQ(L"Wq4tLm+8bRz2kVcX", text);
    // The desktop client's Run value is its step's own action: its view is checked where the client's
    // unit writes it (PreloadValue).
}

// The entry an installation writes (WriteUninstallEntry): which values each product's entry holds, what
// they carry, where a per-user client's lies, and nothing at all for a product without a GUID.
TEST(Registry, TheUninstallEntryOfEachProduct)
{
    ScopeGuard restore;
    CInstallState::GetInstance()->SetDBDataPath("D:\\PGData");
    CInstallState::GetInstance()->SetClusterSharePath("\\\\share\\cluster");
    const std::vector<std::string> common = {"DisplayVersion", "InstallLocation", "ProductGuid", "DisplayName",
                                             "Publisher",      "UninstallString", "DisplayIcon"};
    // Adds a product's own values to the common ones and sorts the result, as ValueNames does. The
    // client's single InstallMode thus becomes a list of 8 names, the hot spare's five extras a
    // list of 12.
    auto with = [&common](std::vector<std::string> more) {
        more.insert(more.end(), common.begin(), common.end());
        return Sorted(more);
    };
    const struct {
        const char* name;
        int type;
        int installType;
        std::vector<std::string> values;
    } cases[] = {
        {"full", kProductFull, kInstallTypeNormal,
         with({"DataInstallString", "TuvoAgentServerType", "DataBaseServiceManager", "InstallMode"})},
        {"full shared-storage hot spare", kProductFull, kInstallTypeSharedStorageHotSpare,
         with({"DataInstallString", "TuvoAgentServerType", "DataBaseServiceManager", "InstallMode", "ClusterSharePath"})},
        {"ADS", kProductAds, kInstallTypeNormal, with({"DataInstallString", "InstallMode"})},
        {"open API", kProductOpenApi, kInstallTypeNormal, with({"DataInstallString", "TuvoAgentServerType", "InstallMode"})},
        {"storage access", kProductSac, kInstallTypeNormal, with({"TuvoAgentServerType", "InstallMode"})},
        {"client", kProductClient, kInstallTypeNormal, with({"InstallMode"})},
    };
    for (const auto& c : cases) {
        CRegeditInfo registry;
        registry.SetProductType(c.type);
        // Removes what an earlier run or test may have left, since the comparison below is exact
        // and a single stale value would fail it.
        registry.DeleteProductKey(c.type);
        EXPECT_TRUE(registry.WriteUninstallEntry(EntryValuesOfARun(c.installType))) << c.name;
        // Comparing the complete list catches a value too many as well as one missing.
        EXPECT_EQ(c.values, ValueNames(HKEY_LOCAL_MACHINE, registry.GetUninstallKeyPath(c.type, HKEY_LOCAL_MACHINE)))
            << c.name;
        registry.DeleteProductKey(c.type);
    }

    // What the values carry: the run's facts, the product's GUID, the uninstaller, the install state's paths.
    CRegeditInfo registry;
    registry.SetProductType(kProductFull);
    CRegeditInfo::EntryValues values = EntryValuesOfARun(kInstallTypeSharedStorageHotSpare);
    // Turned off here so that DataBaseServiceManager has to read "0"; the rows above only checked
    // that the value exists.
    values.databaseSetSelected = false;
    ASSERT_TRUE(registry.WriteUninstallEntry(values));
    // The quotes belong to the stored value: the path may contain blanks and is used as a command
    // line. UninstallString and DisplayIcon carry the same text.
    const std::string uninstaller = "\"" + Base::CFileUtils::GetProductPublicDir(-1) + "\\uninstall.exe\"";
    const struct {
        const char* name;
        std::string data;
    } carried[] = {{"DisplayVersion", "2.4.1"},
                   {"InstallLocation", "C:\\Program Files (x86)\\Brand"},
                   {"ProductGuid", registry.GetProductGUID(kProductFull)},
                   {"DisplayName", "Brand Platform"},
                   {"Publisher", "Brand"},
                   {"UninstallString", uninstaller},
                   {"DisplayIcon", uninstaller},
                   {"DataInstallString", "D:\\PGData"},
                   {"TuvoAgentServerType", "0"},
                   {"DataBaseServiceManager", "0"},
                   {"InstallMode", "1"},
                   {"ClusterSharePath", "\\\\share\\cluster"}};
    for (const auto& value : carried)
        EXPECT_EQ(value.data, registry.ReadUninstallValue(value.name, kProductFull, HKEY_LOCAL_MACHINE)) << value.name;
    registry.DeleteProductKey(kProductFull);

    // A per-user client's entry lies below this user's root, and nothing of it on the machine.
    CRegeditInfo client;
    client.SetProductType(kProductClient);
    // Done while the scope is still the machine's, so that a leftover machine entry cannot spoil
    // the check that the per-user write leaves nothing there.
    client.DeleteProductKey(kProductClient);
    CInstallScope::GetInstance()->SetAllUsers(false);
    client.SetAllUsers(false);
    ASSERT_TRUE(client.WriteUninstallEntry(EntryValuesOfARun()));
    EXPECT_EQ(with({"InstallMode"}), ValueNames(HKEY_CURRENT_USER, std::string(kPlain) + kClientGuid));
    EXPECT_TRUE(ValueNames(HKEY_LOCAL_MACHINE, std::string(kWow) + kClientGuid).empty());
    client.DeleteProductKey(kProductClient);

    // Without a GUID nothing is written: the values would land on the Uninstall key itself.
    CInstallScope::GetInstance()->SetAllUsers(true);
    // A snapshot and not an expectation of emptiness, because the Uninstall key may already hold
    // values of its own. Back in the all-users scope, a write without a GUID would show up exactly
    // here.
    const std::vector<std::string> before = ValueNames(HKEY_LOCAL_MACHINE, kWow);
    CRegeditInfo language;
    language.SetProductType(kProductLanguage);
    EXPECT_FALSE(language.WriteUninstallEntry(EntryValuesOfARun()));
    EXPECT_EQ(before, ValueNames(HKEY_LOCAL_MACHINE, kWow));
}
