#pragma once
// The modeless progress dialog that long operations on the user-interface thread drive
// themselves: between steps they report a position and let the dialog pump the thread's
// pending events, which keeps the windows alive and tells whether the user pressed Cancel.
// The owner is disabled while the dialog shows. Use it on the thread that created it only.

#include "core/IProgress.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

class QDialog;
class QProgressBar;
class QTimer;
class QWidget;

/// Control ids of the templates.
inline constexpr int kProgressCancelId = 2;
inline constexpr int kProgressMessageId = 3004;
inline constexpr int kProgressBarId = 3005;
inline constexpr int kProgressDetailId = 3006;
inline constexpr DWORD PBS_SMOOTH = 0x01;

struct ProgressDialog {
    std::int32_t cancelled = 0;
    HINSTANCE instance = nullptr;
    QWidget* owner = nullptr;
    QDialog* dialog = nullptr;
    QProgressBar* bar = nullptr;
    UINT showDelay = 0;
    std::int32_t reserved = 0;
    int lastPosition = 0;
    int lastRange = 100;
    int subRangeFrom = 0;
    int subRangeTo = 0;
    int subRangeTotal = 0;
    BOOL smoothUpdate = FALSE;
    DWORD barStyle = 0;
    QTimer* timer = nullptr;

    /// The template for the variant flags: 3003, 3013, 3007, 3016, 3008 or 3014.
    static int TemplateFor(BOOL a, BOOL b, BOOL c);

    /// Fills the record and creates the dialog from the bundle's template, hidden until the delay
    /// (ms) has run out, at once for 0. FALSE when the template cannot be loaded.
    BOOL Create(HINSTANCE instance, QWidget* owner, UINT showDelay, std::int32_t reserved, BOOL a, BOOL b, BOOL c);
    /// Enables the owner again and destroys the dialog.
    void Destroy();

    void SetTitle(const CString& text);
    void SetTitleFromResource(UINT id);
    void SetMessageText(const CString& text);
    void SetMessageFromResource(UINT id);
    void SetDetailText(const CString& text);
    void SetDetailFromResource(UINT id);
    void SetCancelButtonText(const CString& text);
    void ShowCancelButton(BOOL on);
    void ShowProgressBar(BOOL on);
    void SetSmooth(BOOL on);
    void SetSubRange(int from, int to, int total);
    void ClearSubRange();
    void SetProgress(int position, int maximum);
    void GetBarRangeAndPosition(int* position, int* range) const;
    void Show();
    void Hide();
    void Cancel() { cancelled = 1; }
    /// Handles every pending event of the thread; TRUE while not cancelled.
    BOOL PumpMessages();
    BOOL UpdateAndPump(int position, int maximum);
    /// A step call-back for long work: object is the dialog; 0 once the user cancelled.
    static int StepCallback(void* object, int done, int total);

private:
    void OnTimer();
    void OnCancel();
    QWidget* Control(int id) const;
};

/// The progress dialog behind IProgress.
class CBasicProgress : public IProgress {
public:
    CBasicProgress(HINSTANCE instance, QWidget* owner);
    ~CBasicProgress() override;
    CBasicProgress(const CBasicProgress&) = delete;
    CBasicProgress& operator=(const CBasicProgress&) = delete;

    void Begin(const CString& title, int start, int end, int step, const CString& text, BOOL showCancel) override;
    BOOL SetText(const CString& text) override;
    BOOL SetTextAndStep(const CString& text, int steps) override;
    BOOL Step(int steps) override;
    BOOL SetPosition(int position) override;
    /// The position divided by end.
    double GetFraction() override;
    BOOL IsCancelled() override;
    void Show() override;
    void Hide() override;
    BOOL Finish() override;

    ProgressDialog& GetDialog() { return m_dialog; }

private:
    void MoveBar();

    QWidget* m_owner;
    HINSTANCE m_instance;
    ProgressDialog m_dialog;
    std::int32_t m_start = 0;
    std::int32_t m_end = 1;
    std::int32_t m_step = 1;
    std::int32_t m_position = 0;
};
