/*
 * Puts uninstall entries into the registry for as long as one object lives. Add creates or opens
 * the key under the hive's uninstall root, writes its values and notes GUID and hive; the
 * destructor goes through those notes and deletes each key from the hive it was written to. A test
 * therefore sets the installed products by scope.
 */
#pragma once
// Installed products written into the prefix's registry, removed again when the fixture ends.
#include <string>
#include <vector>

#include "RegeditInfo.h"
#include "base/StringUtils.h"

class RegisteredProducts {
public:
    ~RegisteredProducts()
    {
        for (const auto& entry : m_entries) {
            SetUp::CRegeditInfo registry;
            std::string root = registry.GetUninstallRoot(entry.second);
            // Add appends the GUID straight to this root, so its last character is the separator,
            // dropped here to name the parent key.
            root.pop_back();
            registry.DeleteRegByKey(root, {entry.first}, entry.second);
        }
    }
    // An entry named by the GUID, with ProductGuid and, when given, DisplayVersion.
    void Add(const std::string& guid, const std::string& version, HKEY hive = HKEY_LOCAL_MACHINE)
    {
        SetUp::CRegeditInfo registry;
        const std::string path = registry.GetUninstallRoot(hive) + guid;
        HKEY key = nullptr;
        RegCreateKeyExW(hive, Base::StringToWString(path).c_str(), 0, nullptr, 0,
                        KEY_WRITE | SetUp::CRegeditInfo::ViewOf(hive, path), nullptr, &key, nullptr);
        Set(key, L"ProductGuid", guid);
        if (!version.empty())
            Set(key, L"DisplayVersion", version);
        RegCloseKey(key);
        m_entries.push_back({guid, hive});
    }

private:
    static void Set(HKEY key, const wchar_t* name, const std::string& value)
    {
        const std::wstring wide = Base::StringToWString(value);
        // The size is in bytes and counts the terminating null: "2.4.1" gives (5 + 1) * 2 = 12.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                       static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    }
    std::vector<std::pair<std::string, HKEY>> m_entries;
};
