#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#if defined(__GNUC__)
// The offscreen platform plug-in does not free its screen at exit; keep the
// leak checker quiet about it. Qt is built without frame pointers, so the
// full unwinder is needed to see the plug-in in the allocation stacks.
// Settings given in the environment take precedence.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
