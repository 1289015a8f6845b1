#pragma once
// The uninstall progress page: starts the engine's uninstall operation and shows its progress and status
// text. Before the operation's clean-up it ends the crash monitor and the patrol program still running
// from this product's folder; when the operation has ended it hands over to the uninstall finish page, or to the restart page (after an
// uninstall) when only files that Windows deletes at its next restart stayed. The engine's worker reaches
// the page only through a link object that the page cuts before it goes, and the page takes its callbacks
// back from the engine when it ends.
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "controls/ButtonST.h"
#include "controls/MyProgress.h"
#include "controls/PageFrame.h"

// Posted (wParam 0, lParam 0) once, when the operation reported 100 %.
#define WM_UNINSTALL_FINISH (WM_USER + 200)
// Posted once when the operation's worker has ended (wParam 1) or its bound has passed (wParam 0).
#define WM_UNINSTALL_WORKER_END (WM_USER + 201)

namespace SetUp {
class OperationRun;
}

class CUninstallingDlg : public CPageWindow {
public:
    explicit CUninstallingDlg(HWND parent = nullptr);
    ~CUninstallingDlg() override;

    // What the engine's worker may reach of the page: the windows to send to and the finish gate.
    struct Link {
        std::mutex mutex;
        HWND page = nullptr;
        HWND progress = nullptr;
        HWND status = nullptr;
        std::atomic<int> finishGate{1};

        void Detach();
        // The bar's position (waited for), the pause, and WM_UNINSTALL_FINISH once at 100 %.
        void NotifyProgress(int percent);
        void NotifyStatusText(const std::wstring& text);
        // WM_UNINSTALL_FINISH unless it was posted before.
        void PostFinishOnce();
        // WM_UNINSTALL_WORKER_END: whether the worker ended within its bound.
        void PostWorkerEnd(bool ended);
    };

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool PreTranslateMessage(MSG* msg) override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnPaint() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;

private:
    void LoadConfigValues();
    void RegisterCallbacks();
    // The engine's callbacks set back to none: nothing of the engine reaches the page any more.
    void UnregisterCallbacks();
    // No installation of the product is registered: the page ends the run with 1605 and says so.
    void NothingToRemove();
    // Handler of WM_UNINSTALL_FINISH: the next page once the worker has ended (its end comes after the
    // 100 % otherwise, WM_UNINSTALL_WORKER_END). The page's thread never waits for the worker.
    LRESULT dealCallBack();
    // The removal's end (workerEnded false: its worker did not end within its bound, 1603): the next
    // page opened, once.
    void HandOver(bool workerEnded);
    // The crash monitor and the patrol program, where their program lies in this product's folder below
    // the install root (an empty root ends nothing). Runs on the engine's worker before the clean-up.
    static void EndLeftoverProgramsOfOurs(const std::string& installRoot);

    CButtonST m_btnClose;
    CMyProgress m_progress;
    std::shared_ptr<Link> m_link;
    // The removal's operation, once started.
    std::shared_ptr<SetUp::OperationRun> m_operation;
    bool m_handedOver = false;
    std::wstring m_brandName;
};
