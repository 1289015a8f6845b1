// Which process images are this product's: paths compared as Windows compares file names, a
// program given by its file, and a program given by name inside a folder.
#include <gtest/gtest.h>

#include "ProcessImages.h"

using SetUp::PathInFolder;
using SetUp::ProcessImage;
using SetUp::SamePath;

namespace {

// Checks path equality, containment in a folder and the ProcessImage selectors, each from a table
// of named rows. PathCase rows go to SamePath, FolderCase rows to PathInFolder, and each
// SelectCase row carries a ready-built selector whose Selects method is asked about one image
// path. A failing row prints its name and the loop goes on, so one run shows all the rows that are
// wrong. The rows share no state and can stand in any order. The last test fixes the text and the
// executable name that a selector reports.
struct PathCase {
    const char* name;
    const wchar_t* a;
    const wchar_t* b;
    bool same;
};

TEST(ProcessImages, PathsCompareAsWindowsComparesFileNames)
{
    // Two spellings are the same path when they differ only in letter case, slash direction, a
    // trailing separator or the long-path prefix. Folders count as much as the file name, so
    // CrashServerDamon.exe under SWMS and under ADS stay different. Two empty paths are unequal,
    // so one unset path cannot match another.
    const PathCase cases[] = {
        {"identical", L"C:\\R\\VRX Servers\\ADS\\ADS.exe", L"C:\\R\\VRX Servers\\ADS\\ADS.exe", true},
        {"case differs", L"C:\\R\\VRX Servers\\ADS\\ADS.exe", L"c:\\r\\vrx servers\\ads\\ads.EXE", true},
        {"forward slashes", L"C:/R/VRX Servers/ADS/ADS.exe", L"C:\\R\\VRX Servers\\ADS\\ADS.exe", true},
        {"trailing separator", L"C:\\R\\VRX Servers\\", L"C:\\R\\VRX Servers", true},
        {"long-path prefix", L"\\\\?\\C:\\R\\ADS.exe", L"C:\\R\\ADS.exe", true},
        {"another folder", L"C:\\R\\VRX Servers\\SWMS\\CrashServerDamon.exe",
         L"C:\\R\\VRX Servers\\ADS\\CrashServerDamon.exe", false},
        {"another drive", L"D:\\R\\ADS.exe", L"C:\\R\\ADS.exe", false},
        {"a longer name", L"C:\\R\\ADS.exe", L"C:\\R\\ADS.exe2", false},
        {"empty is nothing", L"", L"", false},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(SamePath(c.a, c.b), c.same) << c.name;
        // Equality has to hold in both directions. Stripping a trailing separator from the first
        // argument only, for instance, would pass the line above and fail here.
        EXPECT_EQ(SamePath(c.b, c.a), c.same) << c.name << " (reversed)";
    }
}

// The folder may be written with or without its trailing separator; inside is true only for a path
// strictly below it.
struct FolderCase {
    const char* name;
    const wchar_t* path;
    const wchar_t* folder;
    bool inside;
};

TEST(ProcessImages, PathInFolderAtAnyDepthAndNowhereElse)
{
    const FolderCase cases[] = {
        {"directly inside", L"C:\\R\\SYS\\SYS.exe", L"C:\\R\\SYS", true},
        {"deeper", L"C:\\R\\SYS\\META_INFO\\bin\\varnet.s.exe", L"C:\\R\\SYS", true},
        {"folder with trailing separator", L"C:\\R\\SYS\\SYS.exe", L"C:\\R\\SYS\\", true},
        {"case differs", L"c:\\r\\sys\\SYS.exe", L"C:\\R\\SYS", true},
        {"drive root", L"C:\\SYS.exe", L"C:\\", true},
        {"sibling with the folder's name as prefix", L"C:\\R\\SYS2\\SYS.exe", L"C:\\R\\SYS", false},
        {"the folder itself", L"C:\\R\\SYS", L"C:\\R\\SYS", false},
        {"outside", L"C:\\Other\\SYS.exe", L"C:\\R\\SYS", false},
        {"parent", L"C:\\R\\SYS.exe", L"C:\\R\\SYS", false},
        {"empty folder is nothing", L"C:\\R\\SYS.exe", L"", false},
    };
    for (const FolderCase& c : cases)
        EXPECT_EQ(PathInFolder(c.path, c.folder), c.inside) << c.name;
}

// The selector comes from ProcessImage::File, which fixes one full path, from NamedIn, which fixes
// a file name and a folder, or from the default constructor, which must match nothing.
struct SelectCase {
    const char* name;
    ProcessImage which;
    const wchar_t* image;
    bool selected;
};

TEST(ProcessImages, AProgramIsSelectedByItsFileOrByNameInsideAFolder)
{
    // Neither folder ends in a separator, so the rows add one where they need it: to build a full
    // file path, or to pass a folder that has one.
    const std::string ads = "C:\\R\\VRX Servers\\ADS";
    const std::string sys = "C:\\R\\VRX Servers\\SYS";
    const SelectCase cases[] = {
        // By file: the crash monitor of this component's folder, not another's or another product's.
        {"own crash monitor", ProcessImage::File(ads + "\\CrashServerDamon.exe"),
         L"C:\\R\\VRX Servers\\ADS\\CrashServerDamon.exe", true},
        {"own, case differs", ProcessImage::File(ads + "\\CrashServerDamon.exe"),
         L"C:\\r\\vrx servers\\ads\\crashserverdamon.exe", true},
        {"another server's crash monitor", ProcessImage::File(ads + "\\CrashServerDamon.exe"),
         L"C:\\R\\VRX Servers\\SWMS\\CrashServerDamon.exe", false},
        {"a copy below the own folder", ProcessImage::File(ads + "\\CrashServerDamon.exe"),
         L"C:\\R\\VRX Servers\\ADS\\bin\\CrashServerDamon.exe", false},
        {"another product", ProcessImage::File(ads + "\\CrashServerDamon.exe"), L"D:\\Other\\CrashServerDamon.exe",
         false},
        // By name inside a folder: anywhere below it, nowhere else.
        {"named, directly inside", ProcessImage::NamedIn("SYS.exe", sys), L"C:\\R\\VRX Servers\\SYS\\SYS.exe", true},
        {"named, deeper", ProcessImage::NamedIn("varnet.s.exe", sys),
         L"C:\\R\\VRX Servers\\SYS\\META_INFO\\varnet.s.exe", true},
        {"named, case differs", ProcessImage::NamedIn("crashserverdamon.exe", sys + "\\"),
         L"C:\\R\\VRX Servers\\SYS\\CrashServerDamon.exe", true},
        {"named, another server's folder", ProcessImage::NamedIn("CrashServerDamon.exe", sys),
         L"C:\\R\\VRX Servers\\QuavServer\\CrashServerDamon.exe", false},
        {"named, a folder that only starts like ours", ProcessImage::NamedIn("SYS.exe", sys),
         L"C:\\R\\VRX Servers\\SYS old\\SYS.exe", false},
        {"named, a name that only ends like ours", ProcessImage::NamedIn("SYS.exe", sys),
         L"C:\\R\\VRX Servers\\SYS\\OldSYS.exe", false},
        {"no folder selects nothing", ProcessImage::NamedIn("SYS.exe", ""), L"C:\\R\\VRX Servers\\SYS\\SYS.exe",
         false},
        {"nothing selects nothing", ProcessImage(), L"C:\\R\\VRX Servers\\SYS\\SYS.exe", false},
    };
    for (const SelectCase& c : cases)
        EXPECT_EQ(c.which.Selects(c.image), c.selected) << c.name;
}

// A selector made from a file reports the part after the last separator as its executable name,
// here media.exe, while one made by name reports that name unchanged. The quotes in the
// description keep paths with blanks, such as Streaming Gateway, recognisable as one path.
TEST(ProcessImages, DescriptionAndSnapshotName)
{
    const ProcessImage file = ProcessImage::File("C:\\R\\Streaming Gateway\\bin\\media.exe");
    EXPECT_EQ(file.Describe(), "\"C:\\R\\Streaming Gateway\\bin\\media.exe\"");
    EXPECT_EQ(file.ExeName(), "media.exe");
    const ProcessImage named = ProcessImage::NamedIn("SYS.exe", "C:\\R\\SYS");
    EXPECT_EQ(named.Describe(), "\"SYS.exe\" below \"C:\\R\\SYS\"");
    EXPECT_EQ(named.ExeName(), "SYS.exe");
}

} // namespace
