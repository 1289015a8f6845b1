#pragma once
// The restart page: the last page of a run after which Windows should be restarted (an installation of
// the open-API package, mode 0; a removal that left files in the install folder, mode 1). It tells the
// result and offers to restart the computer now (the default) or later. Complete removes the installer's
// temporary folder and then either starts a forced restart of Windows, not waited for (the page stays
// until Windows ends the program), or starts the agent on a worker that reports back and ends the
// program.
#include <windows.h>

#include <memory>

#include "AgentCall.h"
#include "controls/ButtonST.h"
#include "controls/MyButton.h"
#include "controls/PageFrame.h"
#include "winui/CString.h"
#include "winui/ToolTip.h"

namespace SetUp {
class OperationRun;
}

class CRestartDialog : public CPageWindow {
public:
    enum Mode { kAfterInstall = 0, kAfterUninstall = 1 };
    // What Windows is asked to do on Complete with the restart-now choice: restart at once, closing
    // running programs by force.
    static const char kRestartCommand[];

    explicit CRestartDialog(HWND parent = nullptr);

    // Set before the page runs.
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    // After an uninstall: the exit code restart later ends the program with (the removal's, which says
    // that the computer still has to restart; 0 unless set).
    void SetLaterExitCode(int exitCode) { m_laterExitCode = exitCode; }
    // The operation that ended before this page: after an install its failures make the page say so and
    // are the exit code of restart later (none: nothing failed); its run is the agent's.
    void SetOperation(std::shared_ptr<SetUp::OperationRun> operation) { m_operation = std::move(operation); }

    void OnBnClickedRestartNow();
    void OnBnClickedRestartLater();
    void OnClickedComplete();

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnPaint() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

private:
    static const int kLabelCount = 5;

    void LoadConfigValues();
    // A label of the page: its place, font and text, and a tooltip of its own showing that text.
    void SetLabel(int id, int x, int y, int width, int height, HFONT font, const CString& text, int tip);
    // The choice that was clicked stays chosen and the other one is cleared.
    void Choose(bool restartNow);
    void StartRestart();
    // The rest of restart later, once the agent call has reported back (or its bound has passed).
    void EndAfterAgentCall(bool reported);

    int m_mode = kAfterInstall;
    int m_laterExitCode = 0;
    std::shared_ptr<SetUp::OperationRun> m_operation;
    CString m_displayName;
    CButtonST m_checkRestartNow;
    CButtonST m_checkRestartLater;
    CMyButton m_btnComplete;
    std::unique_ptr<WinUI::CToolTip> m_tips[kLabelCount];
    CAgentCall m_agentCall;
};
