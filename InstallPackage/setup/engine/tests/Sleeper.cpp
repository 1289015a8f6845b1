// A process for the runner tests to end: it sleeps for a minute, then exits.
#include <windows.h>

int main()
{
    Sleep(60000);
    return 0;
}
