#pragma once
// Writing registry keys and text values for the component steps (the web service's service
// parameters, the open-API stack's environment), in the registry view of the installer's own bitness.
#include <windows.h>

#include <string>

namespace Base {

// Creates the key below the root (or opens it when it is there). True when the key is there.
bool CreateRegKey(const std::string& keyPath, HKEY root);

// Writes the text as the REG_SZ value of an existing key (the terminating zero counted in its size).
// A key that does not open is not created. True only when the value was written: a caller that needs
// the value must not go on as if it were there.
bool SetRegStringValue(const std::string& keyPath, const std::string& valueName, const std::string& text, HKEY root);

} // namespace Base
