#pragma once
// Whether the texts of a window's controls fit them, measured in the process that owns the window
// (a font handle means something only there). Used by the UI driver for its own process's windows and
// by its probe library inside another process.
#include <windows.h>

#include <string>
#include <vector>

namespace UiDriver {

// One line per visible static text or button caption of the window (its children at any depth) that
// its control cannot show whole.
std::vector<std::wstring> MeasureTextsThatDoNotFit(HWND window);

// The probe's request, registered once by name: sent to a window of another process, with the probe
// hooked into that window's thread, it writes what MeasureTextsThatDoNotFit finds, lines separated by
// "\n", into the file mapping named TextFitMappingName(that process's id) and returns 1.
UINT TextFitRequest();
std::wstring TextFitMappingName(DWORD processId);
constexpr DWORD kTextFitMappingChars = 32768;

} // namespace UiDriver
