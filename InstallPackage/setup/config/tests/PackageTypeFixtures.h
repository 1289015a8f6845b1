#pragma once
// Machine state for the tests of one product type: uninstall entries of the family's products with
// values of their own, and Windows services that exist only by name (never started). Both are
// removed again when the object goes.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "ConfigXmlHandler.h"
#include "RegeditInfo.h"
#include "base/StringUtils.h"

class MachineState {
public:
    MachineState() = default;
    MachineState(const MachineState&) = delete;
    MachineState& operator=(const MachineState&) = delete;
    ~MachineState()
    {
        for (const std::string& guid : m_entries) {
            SetUp::CRegeditInfo registry;
            std::string root = registry.GetUninstallRoot(HKEY_LOCAL_MACHINE);
            root.pop_back();
            registry.DeleteRegByKey(root, {guid}, HKEY_LOCAL_MACHINE);
        }
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        for (const std::wstring& name : m_services) {
            if (SC_HANDLE service = manager ? OpenServiceW(manager, name.c_str(), DELETE) : nullptr) {
                DeleteService(service);
                CloseServiceHandle(service);
            }
        }
        if (manager)
            CloseServiceHandle(manager);
    }

    // The uninstall entry of a product type (under the GUID this package gives it), version 2.4.1,
    // with further string values.
    void Register(int productType, const std::vector<std::pair<std::string, std::string>>& values = {})
    {
        const std::string guid = SetUp::CConfigXmlHandler::GetInstance()->ResolveProductGUID(productType);
        SetUp::CRegeditInfo registry;
        const std::string path = registry.GetUninstallRoot(HKEY_LOCAL_MACHINE) + guid;
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Base::StringToWString(path).c_str(), 0, nullptr, 0,
                            KEY_WRITE | SetUp::CRegeditInfo::ViewOf(HKEY_LOCAL_MACHINE, path), nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return;
        Set(key, "ProductGuid", guid);
        Set(key, "DisplayVersion", "2.4.1");
        for (const auto& value : values)
            Set(key, value.first, value.second);
        RegCloseKey(key);
        m_entries.push_back(guid);
    }

    // A service of that name; true when it exists afterwards.
    bool AddService(const std::string& name)
    {
        const std::wstring wide = Base::StringToWString(name);
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (!manager)
            return false;
        SC_HANDLE service = CreateServiceW(
            manager, wide.c_str(), wide.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
            SERVICE_ERROR_IGNORE, L"C:\\windows\\system32\\cmd.exe", nullptr, nullptr, nullptr, nullptr, nullptr);
        if (service) {
            CloseServiceHandle(service);
            m_services.push_back(wide);
        }
        CloseServiceHandle(manager);
        return service != nullptr;
    }

private:
    static void Set(HKEY key, const std::string& name, const std::string& value)
    {
        const std::wstring wideName = Base::StringToWString(name);
        const std::wstring wide = Base::StringToWString(value);
        RegSetValueExW(key, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                       static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    }
    std::vector<std::string> m_entries;
    std::vector<std::wstring> m_services;
};
