// How a step reaches the user: in an attended run the run's answerer opens the installer's boxes
// modally on the asking thread (a worker's, without an owner) and its answer comes back; in an
// unattended run nothing opens, even with an answerer installed, and the message goes to the log.
// A hook of the asking thread presses one of the box's buttons as soon as the box is activated.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "app/BoxPrompt.h"
#include "config/InstallState.h"
#include "controls/NignxPort.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"
#include "run/UserPrompt.h"
#include "res/ui/UiResourceIds.h"

using namespace enginetest;

namespace {

// Thread-local because the hook, the timer callback and the question all run on the asking thread.
// A new worker starts with these at null or 0, so nothing carries over from the previous case.
thread_local HHOOK t_hook = nullptr;
thread_local int t_button = 0;
thread_local HWND t_box = nullptr;
thread_local HWND t_boxOwner = nullptr;
// The port prompt's answer: typed into its edit once the box runs its loop, then OK, or its Close.
thread_local const wchar_t* t_typedPort = nullptr;

// Runs from the box's own message loop, which dispatches the timer message. The timer belongs to
// no window, so the id passed in is what identifies it.
void CALLBACK AnswerPortPrompt(HWND, UINT, UINT_PTR timer, DWORD)
{
    // A timer repeats until killed; without this the prompt could be answered a second time.
    KillTimer(nullptr, timer);
    // For the port prompt, IDCANCEL stands for closing the window by its system command, not for
    // pressing a button.
    if (t_button == IDCANCEL) {
        PostMessageW(t_box, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    // The text has to be in the edit before OK is sent, since SendMessageW runs the box's handler
    // at once.
    SetWindowTextW(GetDlgItem(t_box, IDC_PORT_EDIT), t_typedPort);
    SendMessageW(t_box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(t_box, IDOK)));
}

LRESULT CALLBACK PressButton(int code, WPARAM wParam, LPARAM lParam)
{
    // HCBT_ACTIVATE passes the window about to be activated in wParam. The check on t_box lets the
    // first such window through and ignores later activations, so one question gets one answer.
    if (code == HCBT_ACTIVATE && !t_box) {
        t_box = reinterpret_cast<HWND>(wParam);
        t_boxOwner = GetWindow(t_box, GW_OWNER);
        // A null check, not an empty check: the closing case passes L"" and still takes the timer
        // path. The press in the other branch is posted, so it waits in the queue until the box's
        // loop runs instead of arriving in the middle of the activation.
        if (t_typedPort)
            SetTimer(nullptr, 0, 0, AnswerPortPrompt); // after the box has filled its controls
        else
            PostMessageW(t_box, WM_COMMAND, MAKEWPARAM(t_button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(t_box, t_button)));
    }
    return CallNextHookEx(t_hook, code, wParam, lParam);
}

struct Asked {
    bool boxOpened = false;
    bool boxHadOwner = false;
};

// Runs the question on a worker thread, as the steps do, pressing that button of any box it opens.
Asked AskOnWorker(int button, const std::function<void()>& ask, const wchar_t* typedPort = nullptr)
{
    // Written by the worker and read here after join(), so it needs no lock.
    Asked asked;
    std::thread worker([&] {
        t_button = button;
        t_typedPort = typedPort;
        t_box = nullptr;
        // Hooks this one thread, so windows of other threads are not pressed. It must be in place
        // before ask() opens a box.
        t_hook = SetWindowsHookExW(WH_CBT, PressButton, nullptr, GetCurrentThreadId());
        ask();
        UnhookWindowsHookEx(t_hook);
        // Copied out while still on the worker: the calling thread has its own, untouched t_box
        // and t_boxOwner.
        asked.boxOpened = t_box != nullptr;
        asked.boxHadOwner = t_boxOwner != nullptr;
    });
    worker.join();
    return asked;
}

class UserPromptTest : public ::testing::Test {
protected:
    // A name before :: is looked up among namespaces and types, so SetUp::SetUserPrompt still
    // means the namespace inside a method called SetUp.
    void SetUp() override { SetUp::SetUserPrompt(&m_boxes); }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it is taken out before the
        // fixture is destroyed.
        SetUp::SetUserPrompt(nullptr);
        // The install state is shared by the whole process; an unattended last case would
        // otherwise carry over into the next test.
        SetUp::CInstallState::GetInstance()->SetUnattended(false);
    }
    CBoxPrompt m_boxes;
};

TEST_F(UserPromptTest, StepMessageShownInAnAttendedRunLoggedInAnUnattendedOne)
{
    enum Run { kAttended, kUnattended };
    enum Box { kNoBox, kBoxOpens };
    struct Case {
        const char* what;
        Run run;
        int button;
        Box box;
        // Neither expected value is 0, the value the answer starts with, so a call that returned
        // nothing useful fails. Unattended expects 1, which differs from the IDCANCEL (2) set as
        // its button.
        int answer;
        const char* logged;
    } cases[] = {
        {"attended", kAttended, IDCANCEL, kBoxOpens, IDCANCEL, "Tips: The database service"},
        {"unattended", kUnattended, IDCANCEL, kNoBox, 1, "Slient install error: The database service"},
    };
    const std::string logDir = "C:\\engine prompt\\log";
    // Emptied before the logger starts, so lines of an earlier run cannot satisfy the searches at
    // the end.
    RemoveTree("C:\\engine prompt");
    StartLog(logDir);
    for (const Case& c : cases) {
        const bool unattended = c.run == kUnattended;
        SetUp::CInstallState::GetInstance()->SetUnattended(unattended);
        EXPECT_EQ(SetUp::CProcessMgr::GetInstance()->IsWait(), unattended) << c.what;
        int answer = 0;
        const Asked asked = AskOnWorker(c.button, [&] {
            SetUp::CComponent component(0, "C:\\root", enginetest::ComponentRun("C:\\root"));
            answer = component.ShowTipDlg(L"The database service did not start.");
        });
        EXPECT_EQ(asked.boxOpened, c.box == kBoxOpens) << c.what;
        EXPECT_FALSE(asked.boxHadOwner) << c.what;
        EXPECT_EQ(answer, c.answer) << c.what;
    }
    // Read once after all cases, because reading stops the logger.
    const std::string log = StopLogAndRead(logDir);
    for (const Case& c : cases)
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what;
}

TEST_F(UserPromptTest, QuestionAnsweredByTheUserOrByTheDefault)
{
    enum Run { kAttended, kUnattended };
    enum Box { kNoBox, kBoxOpens };
    enum Answer { kNo, kYes };
    struct Case {
        const char* what;
        Run run;
        int button;
        // In the attended cases this is the opposite of the expected answer, so a default that
        // overrode the user's button would show. The unattended cases do the reverse: their button
        // contradicts the default.
        Answer unattendedAnswer;
        Box box;
        Answer answer;
    } cases[] = {
        {"yes", kAttended, IDOK, kNo, kBoxOpens, kYes},
        {"no", kAttended, IDCANCEL, kYes, kBoxOpens, kNo},
        {"X counts as no", kAttended, IDC_BOX_CLOSE, kYes, kBoxOpens, kNo},
        {"unattended takes the default yes", kUnattended, IDCANCEL, kYes, kNoBox, kYes},
        {"unattended takes the default no", kUnattended, IDOK, kNo, kNoBox, kNo},
    };
    for (const Case& c : cases) {
        SetUp::CInstallState::GetInstance()->SetUnattended(c.run == kUnattended);
        // Starts as the wrong answer, so a question that never sets it fails the check below.
        bool yes = c.answer != kYes;
        const Asked asked = AskOnWorker(
            c.button, [&] { yes = SetUp::ConfirmWithUser(L"Keep the database files?", c.unattendedAnswer == kYes); });
        EXPECT_EQ(asked.boxOpened, c.box == kBoxOpens) << c.what;
        EXPECT_EQ(yes, c.answer == kYes) << c.what;
    }
}

// Fixed answers in place of the machine's real ports: 80 is taken, which raises the question, and
// 8080 is free, so the typed port can be accepted.
bool PortFree(unsigned short port)
{
    return port != 80 && port != 8081;
}

TEST_F(UserPromptTest, PortQuestionTakesTheUsersPortAndNeverOpensUnattended)
{
    enum Run { kAttended, kUnattended };
    enum Box { kNoBox, kBoxOpens };
    enum Answer { kUnanswered, kAnswered };
    struct Case {
        const char* what;
        Run run;
        int button;
        const wchar_t* typed;
        Box box;
        Answer answer;
        // The port expected afterwards: 8080 when the user's entry is taken, otherwise the 80 that
        // was passed in, unchanged.
        unsigned short port;
        const char* logged;
    } cases[] = {
        {"user enters a free port", kAttended, IDOK, L"8080", kBoxOpens, kAnswered, 8080,
         "port 80 is in use; the user chose port 8080"},
        {"closed keeps the taken port", kAttended, IDCANCEL, L"", kBoxOpens, kUnanswered, 80,
         "port 80 is in use; the port prompt was closed without a port"},
        {"unattended opens nothing", kUnattended, IDOK, L"8080", kNoBox, kUnanswered, 80,
         "port 80 is in use; no port prompt in an unattended run"},
    };
    // The hook asks whether a port is busy, hence the negation. It is process-wide and is reset
    // after the loop.
    CNignxPort::SetPortBusyCheck([](unsigned short port) { return !PortFree(port); });
    // The process's logger writes into the folder it first had, also after it was stopped once.
    const std::string logDir = "C:\\engine prompt\\log";
    StartLog(logDir);
    for (const Case& c : cases) {
        SetUp::CInstallState::GetInstance()->SetUnattended(c.run == kUnattended);
        // Passed by reference: it goes in as the taken port and comes back as the chosen one.
        unsigned short port = 80;
        bool answered = c.answer != kAnswered;
        const Asked asked = AskOnWorker(c.button, [&] { answered = SetUp::AskUserForPort(port); }, c.typed);
        EXPECT_EQ(asked.boxOpened, c.box == kBoxOpens) << c.what;
        EXPECT_FALSE(asked.boxHadOwner) << c.what;
        EXPECT_EQ(answered, c.answer == kAnswered) << c.what;
        EXPECT_EQ(port, c.port) << c.what;
    }
    CNignxPort::SetPortBusyCheck(nullptr);
    const std::string log = StopLogAndRead(logDir);
    for (const Case& c : cases)
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << "\n" << log;
}

} // namespace
