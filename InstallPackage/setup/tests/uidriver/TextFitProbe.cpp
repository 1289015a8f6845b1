// The UI driver's probe: a library the driver hooks into the thread of another process's window, so
// that the texts of that window's controls are measured there, with that process's fonts (TextFit.h).
#include "TextFit.h"

#include <cwchar>

extern "C" __declspec(dllexport) LRESULT CALLBACK TextFitHook(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == UiDriver::TextFitRequest()) {
        const std::wstring name = UiDriver::TextFitMappingName(GetCurrentProcessId());
        if (HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name.c_str())) {
            const size_t bytes = UiDriver::kTextFitMappingChars * sizeof(wchar_t);
            if (auto* out = static_cast<wchar_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, bytes))) {
                std::wstring lines;
                for (const std::wstring& line : UiDriver::MeasureTextsThatDoNotFit(sent->hwnd))
                    lines += line + L"\n";
                // The first character says that the answer is complete.
                const size_t room = UiDriver::kTextFitMappingChars - 2;
                wmemcpy(out + 1, lines.c_str(), lines.size() < room ? lines.size() : room);
                out[1 + (lines.size() < room ? lines.size() : room)] = L'\0';
                out[0] = L'1';
                UnmapViewOfFile(out);
            }
            CloseHandle(mapping);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
