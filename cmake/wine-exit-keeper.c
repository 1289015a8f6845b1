/* Runs one Windows program under Wine and keeps its exit code in a file (see wine-run.sh).
 *
 *   wine-exit-keeper.exe <code file> <program> [arguments...]
 *   wine-exit-keeper.exe --start
 *
 * --start does nothing and ends with 0: the harness starts a machine's system processes with it
 * (Wine starts them for the first program of a machine), and it is the cheapest program at hand
 * (cmd.exe cost three times the processor time).
 * The program's command line is this program's own, less its first two words, exactly as Wine
 * built it; the program inherits the standard handles. When the program has ended, its exit code is
 * written to <code file> as a decimal number, and this program ends with the same code.
 *
 * Why: Wine's server sends SIGKILL to a program's Unix process that is still there about half a
 * second after the program's last thread has ended. On a loaded host a program that returned 0
 * can take that long to leave, and the shell that started it then sees "Killed" (137) instead of
 * 0. The exit code Windows gives the program is known long before that; the file keeps it, even
 * when this process itself meets the same fate on its way out. */
#include <windows.h>
#include <stdio.h>

/* The first word of a command line and the blanks after it, by the rules that Wine's command
 * lines follow: a double quote opens or closes a quoted part; a blank outside one ends the word. */
static const wchar_t *skip_word(const wchar_t *p)
{
    int quoted = 0;
    while (*p == L' ' || *p == L'\t') ++p;
    for (; *p; ++p) {
        if (*p == L'\\' && p[1] == L'"') { ++p; continue; }
        if (*p == L'"') { quoted = !quoted; continue; }
        if (!quoted && (*p == L' ' || *p == L'\t')) break;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

int wmain(int argc, wchar_t **argv)
{
    if (argc == 2 && wcscmp(argv[1], L"--start") == 0)
        return 0;
    if (argc < 3) {
        fwprintf(stderr, L"usage: wine-exit-keeper <code file> <program> [arguments...]\n");
        return 2;
    }
    const wchar_t *rest = skip_word(skip_word(GetCommandLineW()));
    size_t n = wcslen(rest) + 1;
    wchar_t *line = (wchar_t *)HeapAlloc(GetProcessHeap(), 0, n * sizeof(wchar_t));
    if (!line) return 2;
    memcpy(line, rest, n * sizeof(wchar_t));

    STARTUPINFOW si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    if (!CreateProcessW(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
        fwprintf(stderr, L"wine-exit-keeper: cannot start %ls (error %lu)\n", argv[2], GetLastError());
        return 2;
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);

    HANDLE f = CreateFileW(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f != INVALID_HANDLE_VALUE) {
        char text[16];
        int len = snprintf(text, sizeof text, "%lu\n", (unsigned long)code);
        DWORD written = 0;
        WriteFile(f, text, (DWORD)len, &written, NULL);
        CloseHandle(f);
    }
    return (int)code;
}
