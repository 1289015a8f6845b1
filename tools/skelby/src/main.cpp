// Skelby: asks the platform's running web service to reload its list of languages.
//   Skelby <folder of the platform's nginx configuration>
#include <cstdio>

#include "refresh.hpp"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
#else
int main(int argc, char** argv)
#endif
{
    if (argc != 2) {
        std::fputs("fail\n", stdout);
        std::fflush(stdout);
        return skelby::kExitNotFound;
    }
    return skelby::refresh(argv[1], skelby::kDefaultLimits, stdout);
}
