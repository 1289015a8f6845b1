// The Remove road through the pages: its questions, its checks, and the hand-over to the uninstall
// progress page.
#include "UninstallPages.h"

#include <string>

#include "ExitCodes.h"
#include "PageRun.h"
#include "PageText.h"
#include "RemoveRules.h"
#include "UninstallingDlg.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "components/PlatformProcesses.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/TargetExeController.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
#include "controls/UiText.h"
#include "engine/ProcessMgr.h"

namespace Pages {

namespace {

// The one-button box of a stop.
void Tell(const CString& message)
{
    LOG("message: %s", Base::CStringToString(message).c_str());
    CTipDlg box(nullptr);
    box.SetMessageText(message);
    box.DoModal();
}

// The two-button box's answer: IDOK, IDCANCEL, or IDCLOSE for its X.
INT_PTR AskFor(const CString& question, const CString& yes, const CString& no)
{
    CTipCertainDlg box(nullptr);
    box.SetButtonTexts(yes, no);
    box.SetMessageText(question);
    return box.DoModal();
}

// The programs that hold the product's files: a stop's message, or empty when the removal may go on (the
// programs that hold nothing the user could lose were ended).
CString CheckPrograms(ProgramCheck check)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const std::wstring brand = Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetBrandName());
    if (check == ProgramCheck::kPlatform || check == ProgramCheck::kClient) {
        if (SetUp::CTargetExeController("").GetProcessidFromName(SetUp::kVideoPlayerExeName)) {
            LOG("%s is running.", SetUp::kVideoPlayerExeName);
            return Text("PleaseTurnOffssDLmlJb", {Base::StringToWString(SetUp::kVideoPlayerExeName)});
        }
        if (engine->IsClientRunning()) {
            LOG("Client is running.");
            return Text("closeprocesstip", {brand});
        }
        engine->TerminateTuvoPD();
        if (check == ProgramCheck::kClient)
            return CString();
    }
    if (check != ProgramCheck::kNone && engine->IsAnyWatchDogRunning())
        engine->TerminateWachDog();
    return CString();
}

// CheckBeforeRemove: kExitSuccess when the removal goes on, else the code of its stop (its box shown).
int CheckBeforeRemove(int productType)
{
    const RemoveChecks checks = RemoveChecksOf(productType);
    RemoveFacts facts;
    facts.productType = productType;
    facts.sysServiceExists = Base::CServerManager::GetInstance()->isServiceExist("SYS");
    const std::string dataPath = SetUp::CProcessMgr::GetInstance()->RemovalDataPathOfProduct().path;
    facts.dataFolderExists = !dataPath.empty() && Base::CFileUtils::IsFileExist(dataPath);
    facts.fullInstalled = SetUp::CModeMgr::GetInstance()->IsFullInstalled();
    facts.openApiInstalled = SetUp::CModeMgr::GetInstance()->IsOpenAPIInstalled();
    facts.sacInstalled = SetUp::CModeMgr::GetInstance()->IsSACInstalled();
    const bool asksKeepData = AsksKeepDataOnRemove(facts);

    if (checks.keepDataFirst && asksKeepData && !AskKeepData(dataPath))
        return SetUp::kExitRemovalDeclined;
    const CString programs = CheckPrograms(checks.programs);
    if (!programs.IsEmpty()) {
        Tell(programs);
        return SetUp::kExitProgramRunning;
    }
    if (checks.packageRule) {
        // The open-API and storage-access products inside the platform's root go first: nothing is removed.
        if (const char* refusal = RemovalRefusal(facts)) {
            Tell(Text(refusal));
            return SetUp::kExitProductConflict;
        }
    }
    if (!checks.keepDataFirst && asksKeepData && !AskKeepData(dataPath))
        return SetUp::kExitRemovalDeclined;
    return SetUp::kExitSuccess;
}

} // namespace

bool AskKeepData(const std::string& dataPath)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    CString question = Text("QEND-ControlClient.41efe88fae134a7fb788132b16ef6d6e.msg");
    question += L"\n";
    question += Text("QEND-ControlClient.f8df780ffc0c413c8fdb80fb926d1cd4.msg");
    question += Base::StringToWString(dataPath);
    const INT_PTR answer = AskFor(question, Text("Yes"), Text("No"));
    // Only the "No" button deletes: its X, Alt+F4 and the system menu's Close leave the question, and the
    // database is not deleted unasked.
    if (answer != IDOK && answer != IDCANCEL) {
        LOG("the keep-data question was closed without an answer: the action is cancelled, nothing is removed");
        return false;
    }
    const bool keep = answer == IDOK;
    LOG("keep the database's files: %s", keep ? "yes" : "no");
    engine->SetKeepDbData(keep);
    return true;
}

int RunRemoveRoad(int productType, const std::function<void()>& beforePages)
{
    if (AskFor(Text("uninstalltip"), UiText("ok"), UiText("cancel")) != IDOK) {
        LOG("the removal was declined");
        return SetUp::kExitRemovalDeclined;
    }
    const int stop = CheckBeforeRemove(productType);
    if (stop != SetUp::kExitSuccess) {
        LOG("the removal stops before it started (exit code %d)", stop);
        return stop;
    }
    if (beforePages)
        beforePages();
    return RunUninstallPages();
}

int RunUninstallPages()
{
    // A removal, whatever the maintenance page recorded before (a Modify that stopped records "modify",
    // which would make the removal's steps keep the product's records).
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRemove);
    CUninstallingDlg page(nullptr);
    // The pages end the program; RunPage ends it too when the page cannot open.
    RunPage(page, "uninstall page");
    return SetUp::kExitInstallFailure;
}

} // namespace Pages
