#pragma once
// The install finish page: tells the user the work is done and, on Complete, checks the 7-Zip logs
// for extraction errors, removes the installer's temporary folder, opens the agent's desktop program
// (on a worker that reports back) and ends the program.
#include <windows.h>

#include <memory>
#include <string>

#include "AgentCall.h"
#include "controls/ButtonST.h"
#include "controls/MyButton.h"
#include "controls/PageFrame.h"

namespace SetUp {
class OperationRun;
}

class CInstallFinishDlg : public CPageWindow {
public:
    explicit CInstallFinishDlg(HWND parent = nullptr);

    // The operation that ended before this page (set before the page runs): its failures make the page
    // say so and are the program's exit code. None: nothing failed.
    void SetOperation(std::shared_ptr<SetUp::OperationRun> operation) { m_operation = std::move(operation); }

    // Looks through the 7-Zip logs of this run for a line with "ERROR"; when one has it, the logs are
    // copied into the log folder's "unzip_info" (finished before this returns) and the user is told.
    // True when an error was found.
    static bool CheckUnzipErrors();

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool PreTranslateMessage(MSG* msg) override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnPaint() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

private:
    void LoadConfigValues();
    void OnBnClickedComplete();
    // The rest of Complete, once the agent call has reported back (or its bound has passed).
    void EndAfterAgentCall(bool reported);
    bool RunWebClientShown() const;
    // The web client of the product type in the user's browser (the run-web-client box was checked).
    void OpenWebClient();

    CButtonST m_btnClose;
    CMyButton m_btnComplete;
    CButtonST m_checkRunWeb;
    std::wstring m_brandName;
    bool m_completed = false;
    // The run left something undone: the message says so, in the failure colour.
    bool m_failed = false;
    int m_exitCode = 0;
    std::shared_ptr<SetUp::OperationRun> m_operation;
    CAgentCall m_agentCall;
};

// The first file of the folder with a line containing "ERROR" (empty: none). Files that cannot be
// opened are skipped; each file is read only until its first such line.
std::string FindUnzipErrorLog(const std::string& folder);
