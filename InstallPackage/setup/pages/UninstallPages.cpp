// The Remove road through the pages: its questions, its checks, and the hand-over to the uninstall
// progress page.
#include "UninstallPages.h"

#include <string>

#include "EndedPrograms.h"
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

// The programs that hold the product's files and that the user must close: a stop's message, or empty.
CString RunningProgramsMessage(ProgramCheck check)
{
    if (check != ProgramCheck::kPlatform && check != ProgramCheck::kClient)
        return CString();
    if (SetUp::CTargetExeController("").GetProcessidFromName(SetUp::kVideoPlayerExeName)) {
        LOG("%s is running.", SetUp::kVideoPlayerExeName);
        return Text("PleaseTurnOffssDLmlJb", {Base::StringToWString(SetUp::kVideoPlayerExeName)});
    }
    if (SetUp::CProcessMgr::GetInstance()->IsClientRunning()) {
        LOG("Client is running.");
        const std::wstring brand = Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetBrandName());
        return Text("closeprocesstip", {brand});
    }
    return CString();
}

} // namespace

int CheckBefore(const RemoveChecks& checks, int productType)
{
    RemoveFacts facts;
    facts.productType = productType;
    facts.sysServiceExists = Base::CServerManager::GetInstance()->isServiceExist("SYS");
    // The removal's data path: the question shows it, and where it is there the question is asked.
    const std::string dataPath = SetUp::CProcessMgr::GetInstance()->RemovalDataPathOfProduct().path;
    facts.dataFolderExists = !dataPath.empty() && Base::CFileUtils::IsFileExist(dataPath);
    facts.fullInstalled = SetUp::CModeMgr::GetInstance()->IsFullInstalled();
    facts.openApiInstalled = SetUp::CModeMgr::GetInstance()->IsOpenAPIInstalled();
    facts.sacInstalled = SetUp::CModeMgr::GetInstance()->IsSACInstalled();
    const bool asksKeepData = checks.keepData && AsksKeepDataOnRemove(facts);

    if (checks.keepDataFirst && asksKeepData && !AskKeepData(dataPath))
        return SetUp::kExitRemovalDeclined;
    const CString programs = RunningProgramsMessage(checks.programs);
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

void EndProgramsBefore(ProgramCheck check)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    if (check == ProgramCheck::kPlatform || check == ProgramCheck::kClient)
        NoteEndedPrograms(engine->TerminateTuvoPD());
    if ((check == ProgramCheck::kPlatform || check == ProgramCheck::kAgentGui) && engine->IsAnyWatchDogRunning())
        NoteEndedPrograms(engine->TerminateWachDog());
}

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
    const RemoveChecks checks = RemoveChecksOf(productType);
    const int stop = CheckBefore(checks, productType);
    if (stop != SetUp::kExitSuccess) {
        LOG("the removal stops before it started (exit code %d)", stop);
        return stop;
    }
    // Only now, with nothing left to refuse the removal: a stop never ends a program of the user's.
    EndProgramsBefore(checks.programs);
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
