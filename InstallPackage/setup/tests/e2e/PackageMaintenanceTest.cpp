// The maintenance page of the ADS, open-API, storage-access and Calderin packages, one body for all four:
// the package installed (silently, the Calderin package, which has no silent road, through the wizard),
// then run again without a command line: the page opens with the rows of its product type, then one
// action runs to its end: Repair through the progress page (the finish page, the open-API package's
// restart page) bringing back a deleted file; the storage-access product, whose page offers only Remove,
// removed through the uninstall pages.
#include "E2eSupport.h"

#include <string>
#include <vector>

#include "ExitCodes.h"
#include "MaintenanceIds.h"
#include "RestartIds.h"

using namespace e2e;

namespace {

// What the page shows for a product type.
struct PageRows {
    int productType;
    const char* name;
    bool repairShown;
    std::wstring repairLine;
    std::wstring removeLine;
};

const std::vector<PageRows>& Rows()
{
    static const std::vector<PageRows> rows = {
        {SetUp::kProductAds, "ads", true, L"1. Reinstall all installed features.",
         L"2. Remove all installed features."},
        {SetUp::kProductOpenApi, "openapi", true, L"1. Reinstall all installed features.",
         L"2. Remove all installed features."},
        {SetUp::kProductSac, "sac", false, L"", L"1. Remove all installed features."},
        {SetUp::kProductCalderin, "calderin", true, L"1. Reinstall all installed features.",
         L"2. Remove all installed features."},
    };
    return rows;
}

class PackageMaintenanceE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
        for (const PageRows& rows : Rows())
            if (rows.productType == type)
                m_rows = &rows;
        if (!m_rows)
            GTEST_SKIP() << "a case of the ADS, open-API, storage-access and Calderin packages";
        if (!OnInstalledMachine())
            ForgetStandinInstallation();
    }
    void TearDown() override
    {
        SetupE2e::TearDown();
        ForgetStandinInstallation();
    }

    std::string Shot(const std::string& what) const { return std::string(m_rows->name) + "_" + m_case + "_" + what; }

    // The package installed as a user installs it: "s" (on a copy of the package's installed machine, that
    // machine's installation), or the wizard's Install Now for the Calderin package.
    void Install()
    {
        if (m_rows->productType != SetUp::kProductCalderin) {
            ASSERT_NO_FATAL_FAILURE(InstalledPackage());
            return;
        }
        SetupProcess install(L"", m_temp);
        ASSERT_TRUE(install.Started());
        HWND start = install.WaitWindow(IDC_START_NEXT, kPageTimeoutMs);
        ASSERT_TRUE(start) << RunLog();
        UiDriver::Settle(start);
        ASSERT_TRUE(AcceptLicenceWhenAsked(install, start));
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
        HWND finish = install.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
        ASSERT_TRUE(finish) << RunLog();
        UiDriver::Settle(finish);
        EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
        ASSERT_EQ(install.WaitExit(kInstallTimeoutMs), 0) << RunLog();
    }

    // Repair after a Next already clicked: the progress page, then the finish page (the open-API
    // package's restart page, restart later) and Complete; the run's exit code.
    long long RepairToItsEnd(SetupProcess& setup)
    {
        if (!setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs)) {
            ADD_FAILURE() << "the progress page did not open\n" << RunLog();
            return -1;
        }
        Note(m_case + ": page passed: progress page");
        const bool restartPage = m_rows->productType == SetUp::kProductOpenApi;
        HWND end = setup.WaitWindow(restartPage ? IDC_RESTART_LATER : IDC_FINISH_COMPLETE, kInstallTimeoutMs);
        if (!end) {
            ADD_FAILURE() << "the " << (restartPage ? "restart" : "finish") << " page did not open\n" << RunLog();
            return -1;
        }
        UiDriver::Settle(end);
        Shoot(end, Shot(restartPage ? "2_restart_page" : "2_finish_page"));
        Note(m_case + (restartPage ? ": page passed: restart page" : ": page passed: finish page"));
        if (restartPage) {
            EXPECT_TRUE(UiDriver::Click(end, IDC_RESTART_LATER));
            EXPECT_TRUE(UiDriver::WaitUntil(
                [&] {
                    return SendMessageW(UiDriver::Control(end, IDC_RESTART_LATER), BM_GETCHECK, 0, 0) == BST_CHECKED;
                },
                kPageTimeoutMs));
            EXPECT_TRUE(UiDriver::Click(end, IDC_RESTART_COMPLETE));
        } else {
            EXPECT_TRUE(UiDriver::Click(end, IDC_FINISH_COMPLETE));
        }
        return setup.WaitExit(kInstallTimeoutMs);
    }

    const PageRows* m_rows = nullptr;
};

// Installed, then run again: the page with its product type's rows (Remove checked, no Modify, no part
// boxes, no database folder); then Repair brings back a deleted file of the installation through the
// progress page, or, where the page offers only Remove, Remove runs on the uninstall pages and leaves
// the product unregistered.
TEST_F(PackageMaintenanceE2e, PageRowsThenOneActionToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    SetUp::CRegeditInfo registry;
    const int type = m_rows->productType;
    const std::string root = registry.GetInstallLocation(type, HKEY_LOCAL_MACHINE);
    ASSERT_FALSE(root.empty()) << RunLog();
    std::vector<std::string> files;
    ListFiles(root, "", files);
    std::string marker;
    for (const std::string& name : files)
        if (marker.empty() && name.size() >= 11 && name.compare(name.size() - 11, 11, "standin.txt") == 0)
            marker = root + "\\" + name;
    ASSERT_FALSE(marker.empty()) << "a file of a component's archive in " << root;

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND page = setup.WaitWindow(IDC_MAINT_NEXT, kPageTimeoutMs);
    ASSERT_TRUE(page) << "the maintenance page did not open\n" << RunLog();
    UiDriver::Settle(page);
    Note(m_case + ": page passed: maintenance page");
    Shoot(page, Shot("1_maintenance_page"));
    EXPECT_NE(RunLog().find("Remove checked"), std::string::npos) << RunLog();
    EXPECT_FALSE(UiDriver::IsVisible(page, IDC_MAINT_MODIFY));
    EXPECT_FALSE(UiDriver::IsVisible(page, IDC_MAINT_MODIFY_LINE));
    for (int box : {IDC_MAINT_SERVER, IDC_MAINT_CLIENT, IDC_MAINT_STREAM, IDC_MAINT_DATA_EDIT, IDC_MAINT_COLLATION})
        EXPECT_FALSE(UiDriver::IsVisible(page, box)) << box;
    EXPECT_EQ(UiDriver::IsVisible(page, IDC_MAINT_REPAIR), m_rows->repairShown);
    EXPECT_EQ(UiDriver::IsVisible(page, IDC_MAINT_REPAIR_LINE), m_rows->repairShown);
    if (m_rows->repairShown)
        EXPECT_EQ(UiDriver::Text(page, IDC_MAINT_REPAIR_LINE), m_rows->repairLine);
    EXPECT_TRUE(UiDriver::IsVisible(page, IDC_MAINT_REMOVE));
    EXPECT_EQ(UiDriver::Text(page, IDC_MAINT_REMOVE_LINE), m_rows->removeLine);

    if (m_rows->repairShown) {
        ASSERT_TRUE(DeleteFileA(marker.c_str())) << marker;
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_REPAIR));
        UiDriver::Settle(page);
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
        EXPECT_EQ(RepairToItsEnd(setup), 0) << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find("repair started"), std::string::npos) << log;
        EXPECT_TRUE(Exists(marker)) << "the deleted file is back\n" << log;
        EXPECT_EQ(registry.GetInstallLocation(type, HKEY_LOCAL_MACHINE), root) << log;
        Note(m_case + ": Repair through the page ended with 0, " + marker + " back");
        return;
    }
    // Remove (preselected): its question, then the uninstall pages to their finish page.
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    UiDriver::WindowQuery query;
    query.processId = setup.Pid();
    query.className = L"#32770";
    query.childId = IDOK;
    query.exclude = page;
    HWND question = UiDriver::WaitForWindow(query, kPageTimeoutMs);
    ASSERT_TRUE(question) << "the removal's question\n" << RunLog();
    UiDriver::Settle(question);
    Shoot(question, Shot("2_remove_question"));
    EXPECT_TRUE(UiDriver::Click(question, IDOK));
    EXPECT_TRUE(UiDriver::WaitForClose(question, kPageTimeoutMs));
    RemovalAnswers answers;
    answers.shots = Shot("3");
    RemovalSeen seen;
    EXPECT_EQ(DriveRemoval(setup.Pid(), answers, seen), 0) << RunLog();
    EXPECT_EQ(seen.pages, (std::vector<std::string>{"uninstall", "finish"})) << RunLog();
    const std::string log = RunLog();
    EXPECT_NE(log.find("remove chosen"), std::string::npos) << log;
    EXPECT_EQ(registry.GetInstallLocation(type, HKEY_LOCAL_MACHINE), "") << log;
    EXPECT_FALSE(Exists(marker)) << log;
    Note(m_case + ": Remove through the page and the uninstall pages ended with 0, the product unregistered");
}

} // namespace
