#pragma once
// A modal progress dialog that runs a worker on its own thread while it is shown; the worker
// closes it by posting message 10143, and Cancel raises the worker's quit token.

#include "core/ThreadStore.h"
#include "platform/base/WinTypes.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QProgressBar;

/// Posted to the dialog by its worker when the work is over.
inline constexpr UINT WM_PROGRESS_DONE = 10143;

class CGenericProgressDlg : public QDialog {
public:
    using Worker = std::function<void(CGenericProgressDlg& dialog)>;

    CGenericProgressDlg(QWidget* owner, std::u16string caption, std::u16string text,
                        CThreadStore::QuitThreadPtr quit);
    ~CGenericProgressDlg() override;

    /// Shows the dialog, runs the worker on a thread and waits until it posts 10143.
    int Run(Worker worker);
    /// From the worker: the bar's position out of total (thread-safe).
    void SetProgress(int done, int total);
    /// From the worker: closes the dialog.
    void PostDone();

    /// Called with each dialog as it shows (tests watch it); an empty function stops it.
    static void SetShowHook(std::function<void(CGenericProgressDlg&)> hook);

protected:
    bool event(QEvent* event) override;
    void reject() override;

private:
    CThreadStore::QuitThreadPtr m_quit;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    bool m_done = false;
};
