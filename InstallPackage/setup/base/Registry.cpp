// Registry keys and text values (Registry.h).
#include "Registry.h"

#include "Log.h"
#include "StringUtils.h"

namespace Base {

// RegCreateKeyW also creates missing parent keys along the path, so one call is enough for a
// nested path.
bool CreateRegKey(const std::string& keyPath, HKEY root)
{
    HKEY key = nullptr;
    const LONG status = RegCreateKeyW(root, StringToWString(keyPath).c_str(), &key);
    if (status != ERROR_SUCCESS) {
        LOG("create registry key '%s' failed: %ld", keyPath.c_str(), static_cast<long>(status));
        return false;
    }
    // Only the key's presence matters here; closing the handle leaves the key in place.
    RegCloseKey(key);
    return true;
}

bool SetRegStringValue(const std::string& keyPath, const std::string& valueName, const std::string& text, HKEY root)
{
    HKEY key = nullptr;
    // A missing key fails here, so CreateRegKey has to come first for a new path.
    LONG status = RegOpenKeyExW(root, StringToWString(keyPath).c_str(), 0, KEY_SET_VALUE, &key);
    if (status != ERROR_SUCCESS) {
        LOG("open registry key '%s' failed: %ld; value '%s' not written", keyPath.c_str(), static_cast<long>(status),
            valueName.c_str());
        return false;
    }
    // The size is in bytes: "abc" is written as 4, an empty text as 1. An existing value of this
    // name is replaced.
    status = RegSetValueExA(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
    // Closed before the check so that a failed write releases the handle too; status still holds
    // the write's result.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        LOG("write registry value '%s' of '%s' failed: %ld", valueName.c_str(), keyPath.c_str(),
            static_cast<long>(status));
        return false;
    }
    return true;
}

} // namespace Base
