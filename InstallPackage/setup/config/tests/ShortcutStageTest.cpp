// The shortcut stage of an installation for the product type the program runs as (PACKAGE_TYPE):
// which shortcuts it makes on the desktop and in the start menu, by whether the agent was deployed
// and whether the servers part was selected. Shortcuts are told apart by their English names.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>

#include "Codes.h"
#include "ConfigXmlHandler.h"
#include "InstallState.h"
#include "MenuAndDesk.h"
#include "ModeMgr.h"

using namespace SetUp;

namespace {
// Runs the shortcut stage once for each table row of the program's own product type and compares
// what appeared on the desktop and in the start menu with that row. Links lists the link files of
// a folder and KindOf reduces each name to a kind, so the rows need no brand or product names. The
// selected-servers flag lives in the mode manager singleton and has to be set before the stage
// runs, while the agent flag is passed as an argument. Each round deletes the shortcuts it made,
// since the next one starts by requiring an empty start-menu folder.
bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "client", "manager", "uninstall" or "web" for a shortcut file name; the name itself otherwise.
std::string KindOf(std::wstring name)
{
    // The names come from Links, which lists *.lnk files only, so the last four characters are the
    // extension.
    name = name.substr(0, name.size() - 4); // ".lnk"
    // The prefix is tested before the endings, so an uninstall shortcut whose product name ends
    // in, say, " Web Client" is still counted as "uninstall".
    if (name.rfind(L"Uninstall ", 0) == 0)
        return "uninstall";
    if (EndsWith(name, L" Control Client"))
        return "client";
    if (EndsWith(name, L" Service Manager"))
        return "manager";
    if (EndsWith(name, L" Web Client"))
        return "web";
    // A name that fits no kind is returned as it is, matches no row and so appears in the failure
    // message.
    return std::string(name.begin(), name.end());
}

std::set<std::wstring> Links(const std::wstring& folder)
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*.lnk").c_str(), &entry);
    // No link files and no folder both end here, with an empty set.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // The first entry is already filled in by FindFirstFileW, so it has to be stored before the
    // search moves on.
    do
        names.insert(entry.cFileName);
    while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// Multisets keep duplicates: two "web" shortcuts in one place do not equal an expected single one.
struct Stage {
    int productType;
    bool agentDeployed;
    bool serverSelected;
    std::multiset<std::string> desktop;
    std::multiset<std::string> startMenu;
};

const Stage kStages[] = {
    {kProductFull, false, false, {}, {}},
    {kProductFull, false, true, {"web"}, {"web"}},
    {kProductFull, true, false, {"manager"}, {"manager", "uninstall"}},
    {kProductFull, true, true, {"manager", "web"}, {"manager", "uninstall", "web"}},
    {kProductVarnetPro, false, false, {}, {"uninstall"}},
    {kProductVarnetPro, true, true, {"manager", "web"}, {"manager", "uninstall", "web"}},
    {kProductWyfeVarnet, false, true, {"web"}, {"uninstall", "web"}},
    {kProductClient, false, true, {"client"}, {"client", "uninstall"}},
    {kProductClient, true, true, {"client"}, {"client", "uninstall"}},
    {kProductAds, false, true, {}, {"uninstall"}},
    {kProductAds, true, false, {"manager"}, {"manager", "uninstall"}},
    {kProductOpenApi, false, true, {}, {"uninstall"}},
    {kProductSac, false, false, {"web"}, {"uninstall"}},
    {kProductCalderin, false, true, {"web"}, {"uninstall"}},
};
} // namespace

TEST(ShortcutStage, ShortcutsByProductType)
{
    const int type = CConfigXmlHandler::GetInstance()->GetProductType();
    int rows = 0;
    for (const Stage& stage : kStages) {
        if (stage.productType != type)
            continue;
        ++rows;
        CModeMgr::GetInstance()->SetServerSelected(stage.serverSelected);
        CMenuAndDesk shortcuts("C:\\Program Files\\Tavlin");
        shortcuts.SetWebClientAddress("http://127.0.0.1:8080");
        const std::wstring desktop = shortcuts.GetShortcutFolder(true);
        const std::wstring menu = shortcuts.GetShortcutFolder(false);
        // The desktop may hold shortcuts of other origin; they are remembered by name and left out
        // of the count. The start-menu folder belongs to the product and has to be empty instead.
        const std::set<std::wstring> desktopBefore = Links(desktop);
        ASSERT_TRUE(Links(menu).empty());

        shortcuts.CreateUninstallShortcuts(stage.agentDeployed);

        std::multiset<std::string> madeOnDesktop, madeInMenu;
        for (const std::wstring& name : Links(desktop)) {
            if (desktopBefore.count(name))
                continue;
            madeOnDesktop.insert(KindOf(name));
            DeleteFileW((desktop + L"\\" + name).c_str());
        }
        for (const std::wstring& name : Links(menu)) {
            madeInMenu.insert(KindOf(name));
            DeleteFileW((menu + L"\\" + name).c_str());
        }
        // Called after the links are deleted, because a folder that still holds shortcuts is kept.
        shortcuts.DelShortcutFolders();
        const std::string what = "type " + std::to_string(type) + ", agent " + std::to_string(stage.agentDeployed) +
                                 ", servers " + std::to_string(stage.serverSelected);
        EXPECT_EQ(stage.desktop, madeOnDesktop) << what;
        EXPECT_EQ(stage.startMenu, madeInMenu) << what;
    }
    CModeMgr::GetInstance()->SetServerSelected(false);
    // Without this, a product type that has no row would pass although nothing was checked.
    if (rows == 0)
        GTEST_SKIP() << "no shortcut case for product type " << type;
}
