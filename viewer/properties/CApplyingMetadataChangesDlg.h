#pragma once
// The modal progress dialog shown while a worker writes metadata changes to files. The worker
// reports with messages: 10147 the file being written (an owned string), 10148 one file done,
// and it ends with 10143 (done) or 10146 (stopped). Cancel only asks the worker to stop; the
// dialog closes on the worker's final message and joins the worker before it returns.

#include "core/ThreadLib.h"
#include "core/ThreadStore.h"
#include "platform/window/CWindowBase.h"

#include <QDialog>

#include <string>

class QLabel;
class QProgressBar;

inline constexpr UINT WM_APPLY_DONE = 10143;
inline constexpr UINT WM_APPLY_STOPPED = 10146;
inline constexpr UINT WM_APPLY_FILE = 10147;
inline constexpr UINT WM_APPLY_STEP = 10148;

/// The head every worker context shares; the worker's own fields follow it.
struct MetadataApplyContext {
    HWND dialog = nullptr;
    CThreadStore::QuitThreadPtr* quit = nullptr;
};

class CApplyingMetadataChangesDlg : public QDialog, public CWindowBase {
public:
    // Control ids of the template.
    static constexpr int kFileText = 22178;
    static constexpr int kCountText = 22179;
    static constexpr int kProgress = 22180;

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

    QString GetFileText() const;
    QString GetCountText() const;
    int GetPosition() const;

protected:
    /// Creates the worker thread suspended; 0 when it cannot be made.
    virtual DWORD CreateWorkerThread();

private:
    void SetCountText(int position);

    ThreadLib::ThreadFunction m_worker;
    MetadataApplyContext* m_context;
    int m_itemCount;
    DWORD m_thread = 0;
    int m_result = 0;
    QProgressBar* m_progress = nullptr;
    QLabel* m_fileText = nullptr;
    QLabel* m_countText = nullptr;
};

/// The paste-metadata command's form of the dialog.
class CPasteMetadataDialog : public CApplyingMetadataChangesDlg {
public:
    using CApplyingMetadataChangesDlg::CApplyingMetadataChangesDlg;
};
