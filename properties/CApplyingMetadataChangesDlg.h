#pragma once
// The modal progress dialog shown while a worker writes metadata changes to files. The worker
// reports with messages: 10147 the file being written (an owned string), 10148 one file done,
// and it ends with 10143 (done) or 10146 (stopped). Cancel only asks the worker to stop; the
// dialog closes on the worker's final message and joins the worker before it returns.
// A worker may instead count its files in the context's MetadataApplyProgress, which the
// dialog reads on a timer and once more at the final message: a message per file would wake
// the user-interface thread for every file of a long run.

#include "core/ThreadLib.h"
#include "core/ThreadStore.h"
#include "platform/window/CWindowBase.h"

#include <QDialog>

#include <atomic>
#include <mutex>
#include <string>

class QLabel;
class QProgressBar;

inline constexpr UINT WM_APPLY_DONE = 10143;
inline constexpr UINT WM_APPLY_STOPPED = 10146;
inline constexpr UINT WM_APPLY_FILE = 10147;
inline constexpr UINT WM_APPLY_STEP = 10148;

/// A worker's files so far, written by the worker and read by the dialog's thread.
class MetadataApplyProgress {
public:
    /// The file now being written.
    void BeginFile(const std::u16string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_file = name;
        m_fileChanged = true;
    }
    /// One file done.
    void Step() { m_steps.fetch_add(1, std::memory_order_release); }
    int Steps() const { return m_steps.load(std::memory_order_acquire); }
    /// The file begun since the last call, if any.
    bool TakeFile(std::u16string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_fileChanged)
            return false;
        name = m_file;
        m_fileChanged = false;
        return true;
    }

private:
    std::atomic<int> m_steps{0};
    std::mutex m_mutex;
    std::u16string m_file;
    bool m_fileChanged = false;
};

/// The head every worker context shares; the worker's own fields follow it.
struct MetadataApplyContext {
    HWND dialog = nullptr;
    CThreadStore::QuitThreadPtr* quit = nullptr;
    /// When set, the dialog also shows what the worker counts here.
    MetadataApplyProgress* progress = nullptr;
};

class CApplyingMetadataChangesDlg : public QDialog, public CWindowBase {
public:
    // Control ids of the template.
    static constexpr int kFileText = 22178;
    static constexpr int kCountText = 22179;
    static constexpr int kProgress = 22180;
    /// The timer that shows the context's progress, and its period.
    static constexpr UINT_PTR kProgressTimer = 1;
    static constexpr UINT kProgressPeriod = 100;

    CApplyingMetadataChangesDlg(QWidget* parent, ThreadLib::ThreadFunction worker, MetadataApplyContext* context,
                                int itemCount);
    ~CApplyingMetadataChangesDlg() override;

    /// Runs the dialog: IDOK after 10143, IDCANCEL after 10146 or when the worker cannot start
    /// (nothing is then written).
    int DoModal();
    /// The opening step: title, range and count text, then the worker.
    bool OnInitDialog();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void reject() override;

    /// Shows the context's progress as it is now (the timer's tick).
    void ShowProgress();

    QString GetFileText() const;
    QString GetCountText() const;
    int GetPosition() const;

protected:
    /// Creates the worker thread suspended; 0 when it cannot be made.
    virtual DWORD CreateWorkerThread();

private:
    void SetCountText(int position);
    void SetFileText(const std::u16string& name);
    void ShowPosition();

    ThreadLib::ThreadFunction m_worker;
    MetadataApplyContext* m_context;
    int m_itemCount;
    DWORD m_thread = 0;
    int m_result = 0;
    // Steps told by message; the context's progress adds its own.
    int m_steps = 0;
    QProgressBar* m_progress = nullptr;
    QLabel* m_fileText = nullptr;
    QLabel* m_countText = nullptr;
};

/// The paste-metadata command's form of the dialog.
class CPasteMetadataDialog : public CApplyingMetadataChangesDlg {
public:
    using CApplyingMetadataChangesDlg::CApplyingMetadataChangesDlg;
};
