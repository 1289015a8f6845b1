// A program that links every object of the library below the engine (plan/, run/, components/) and
// nothing of the engine: a source there that names an engine symbol leaves it unresolved, and this link,
// and so the build, fails. It runs nothing.
#include <cstdio>

int main()
{
    std::puts("plan/, run/ and components/ link without the engine");
    return 0;
}
