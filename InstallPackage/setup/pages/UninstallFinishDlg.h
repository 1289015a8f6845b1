#pragma once
// The uninstall finish page: tells the user the removal is over (or, when something other than files in
// use stayed, that it did not finish, with its code and where the log is) and, on Complete, removes the
// installer's temporary folder, starts the agent's steps after a removal (on a worker that reports back)
// and ends the program with the removal's exit code.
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

class CUninstallFinishDlg : public CPageWindow {
public:
    explicit CUninstallFinishDlg(HWND parent = nullptr);

    // The removal's exit code, set before the page runs: 0 everything went; any other code names a
    // removal that did not finish (the page says so) and is the program's exit code.
    void SetExitCode(int exitCode) { m_exitCode = exitCode; }
    // The removal that ended before this page: its run is the agent's (none: one is gathered).
    void SetOperation(std::shared_ptr<SetUp::OperationRun> operation) { m_operation = std::move(operation); }

    void OnBnClickedComplete();
    // The close button (hidden): the same end as Complete, without ending the page first.
    void OnBnClickedClose();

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
    // Complete's and the close button's start: the temporary folder and the agent's call.
    void StartEnd(bool endPage);
    // The rest, once the agent call has reported back (or its bound has passed).
    void EndAfterAgentCall(bool reported);

    CButtonST m_btnClose;
    CMyButton m_btnComplete;
    std::wstring m_brandName;
    int m_exitCode = 0;
    std::shared_ptr<SetUp::OperationRun> m_operation;
    bool m_endPage = true;
    CAgentCall m_agentCall;
};
