/*
 * Gives a test a real file on disk for the length of one scope. The constructor picks a unique
 * name and writes the given text, the test hands path() to the reader it exercises, and the
 * destructor deletes the file.
 */
#pragma once
// Small XML files written for one test, removed when it ends.
#include <cstdio>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#include <cstdlib>
#endif

class TempXml {
public:
    explicit TempXml(const std::string& content)
    {
#ifdef _WIN32
        char folder[MAX_PATH + 1] = {};
        GetTempPathA(MAX_PATH, folder);
        static int counter = 0;
        m_path = std::string(folder) + "configtest_" + std::to_string(GetCurrentProcessId()) + "_" +
                 std::to_string(++counter) + ".xml";
#else
        char pattern[] = "/tmp/configtest_XXXXXX";
        const int fd = mkstemp(pattern);
        // mkstemp has already created the file; only its name is needed, so the descriptor is
        // closed at once.
        if (fd >= 0)
            close(fd);
        m_path = pattern;
#endif
        // The unnamed stream closes at the end of this statement, so the content is complete
        // before a reader opens it.
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TempXml()
    {
        std::remove(m_path.c_str());
    }
    const std::string& path() const
    {
        return m_path;
    }

private:
    std::string m_path;
};
