#pragma once
// A modal progress dialog that runs a worker on its own thread while it is shown. It shows a
// running snake when the length is unknown (range 0) or a bar over 0 to the range; the worker
// changes its text, range and position through posted messages, closes it with 10143 (done) or
// 10146 (cancelled), and Cancel only raises the worker's quit token.

#include "core/ThreadStore.h"
#include "platform/base/WinTypes.h"

#include <QDialog>

#include <functional>
#include <string>

class CEZSnakeCtrl;
class QLabel;
class QProgressBar;
class QTimer;

/// The messages a worker posts to its dialog.
inline constexpr DWORD WM_PROGRESS_DONE = 10143;
inline constexpr DWORD GPDM_DONE = 10143;
inline constexpr DWORD GPDM_STEP = 10144;
inline constexpr DWORD GPDM_STEP_BY = 10145;
inline constexpr DWORD GPDM_CANCELLED = 10146;
inline constexpr DWORD GPDM_SET_TEXT = 10147;
inline constexpr DWORD GPDM_SET_RANGE = 10148;
inline constexpr DWORD GPDM_CUSTOM = 10149;

class CGenericProgressDlg : public QDialog {
public:
    using Worker = std::function<void(CGenericProgressDlg& dialog)>;

    /// A range of 0 shows the snake; any other range the bar from 0 to it.
    CGenericProgressDlg(QWidget* owner, std::u16string caption, std::u16string text,
                        CThreadStore::QuitThreadPtr quit, int range = 0);
    ~CGenericProgressDlg() override;

    /// Shows the dialog, runs the worker on a thread and waits until it posts 10143 or 10146
    /// (the worker's return posts 10143 when it did not). Answers Accepted or Rejected.
    int Run(Worker worker);
    /// From the worker: the bar's position out of total (thread-safe).
    void SetProgress(int done, int total);
    /// From the worker: closes the dialog.
    void PostDone();
    /// From any thread: one of the dialog's messages, handled on the user-interface thread.
    void PostProgressMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    /// The handling of a message on the user-interface thread; 1 for the dialog's own messages.
    LRESULT OnProgressMessage(UINT message, WPARAM wParam, LPARAM lParam);
    /// One step of the snake (the timer's tick, fired by hand in tests).
    void OnTimer();

    bool IsBarMode() const { return m_barMode; }
    int GetRange() const { return m_range; }
    int GetBarPosition() const;
    QString GetText() const;
    /// The snake's head position (snake mode only, else -1).
    int GetSnakePosition() const;

    /// Called with each dialog as it shows (tests watch it); an empty function stops it.
    static void SetShowHook(std::function<void(CGenericProgressDlg&)> hook);

protected:
    bool event(QEvent* event) override;
    void accept() override;
    void reject() override;
    /// Message 10149; empty here.
    virtual void OnCustomProgress(WPARAM wParam, LPARAM lParam);

private:
    CThreadStore::QuitThreadPtr m_quit;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    CEZSnakeCtrl* m_snake = nullptr;
    QTimer* m_timer = nullptr;
    UINT m_textString = 0;
    int m_range = 0;
    bool m_barMode = false;
    bool m_done = false;
    int m_answer = QDialog::Accepted;
};

/// The posting functions of the workers.
void PostProgressCustom(CGenericProgressDlg* dialog, WPARAM wParam, LPARAM lParam);
void PostProgressRange(CGenericProgressDlg* dialog, int range);
void PostProgressText(CGenericProgressDlg* dialog, UINT stringId);
void PostProgressCancelled(CGenericProgressDlg* dialog);
void PostProgressStep(CGenericProgressDlg* dialog, int count);
