// setup.exe end to end: the real program in the prefix, with a sample installed platform registered
// the way its own installer does it, a web service configuration whose upstreams are listeners of
// this program, and the wizard driven through its pages.
//
//   setup_e2e_tests --setup <setup.exe> --translations <Language source folder>
//                   [--keep-going] [gtest options]
//
// The refresh requests come from the curl.exe that setup.exe unpacks with the refresher. This file
// reads the command line; the tests are in the <Road>Test.cpp files beside it.
#include "E2eSupport.h"

#include <cstdio>
#include <string>

using namespace e2e;

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--idle") {
        // A stand-in for a running program of the platform (IdleProgram); the test ends it.
        Sleep(5 * 60 * 1000);
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--opened") {
        // The machine's browser during a test (BrowserStandin): records the address it was to open.
        FILE* record = std::fopen(argv[2], "ab");
        if (!record)
            return 1;
        std::fprintf(record, "%s\n", argv[3]);
        std::fclose(record);
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--setup")
            g_setup = Base::StringToWString(argv[++i]);
        else if (option == "--translations")
            g_translations = argv[++i];
    }
    if (g_setup.empty() || g_translations.empty()) {
        std::fprintf(stderr, "usage: setup_e2e_tests --setup <exe> --translations <folder>\n");
        return 2;
    }
    // The test program's own use of the configuration unpacks into its temporary folder, not setup's.
    return RUN_ALL_TESTS();
}
