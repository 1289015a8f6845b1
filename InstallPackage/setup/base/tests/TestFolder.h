/*
 * The constructor makes a folder under a name of its own, tests build paths below it with
 * operator/, and the destructor deletes the whole tree. Programs running from the folder must end
 * before that, so their owner is declared after the folder.
 */
#pragma once
// A fresh, empty folder for one test; removed again when the test ends.
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <cstdlib>
#include <filesystem>
#endif

class TestFolder {
public:
    TestFolder()
    {
#ifdef _WIN32
        char temp[MAX_PATH + 1] = {};
        GetTempPathA(MAX_PATH, temp);
        // The process id separates test programs that run at once, the counter separates folders
        // within one of them: the second in process 812 ends in "_812_2".
        static int counter = 0;
        m_path =
            std::string(temp) + "basetest_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
        CreateDirectoryA(m_path.c_str(), nullptr);
#else
        char pattern[] = "/tmp/basetest_XXXXXX";
        m_path = mkdtemp(pattern);
#endif
    }
    ~TestFolder()
    {
#ifdef _WIN32
        std::wstring from(m_path.begin(), m_path.end());
        // The shell expects a list of names closed by an extra null; c_str() supplies the other
        // one.
        from.push_back(L'\0');
        SHFILEOPSTRUCTW op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
        SHFileOperationW(&op);
#else
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
#endif
    }
    const std::string& path() const
    {
        return m_path;
    }
    std::string operator/(const std::string& name) const
    {
#ifdef _WIN32
        return m_path + "\\" + name;
#else
        return m_path + "/" + name;
#endif
    }

private:
    std::string m_path;
};
