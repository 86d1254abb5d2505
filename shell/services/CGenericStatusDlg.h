#pragma once
// A small waiting dialog: one line of text and an endless snake that moves while it is open.
// The owner runs it modally and ends it from outside with EndDialog when its work is done.

#include "ui/CDialog.h"

class CEZSnakeCtrl;

namespace orquil::options {

inline constexpr int IDD_GENERIC_STATUS = 11142;
inline constexpr int IDC_GENERIC_STATUS_TEXT = 11143;
inline constexpr int IDC_GENERIC_STATUS_SNAKE = 4039;
inline constexpr unsigned IDS_GENERIC_STATUS_DEFAULT = 163;
inline constexpr unsigned IDS_APPLICATION_TITLE = 57344;
inline constexpr int kGenericStatusTimerMs = 30;

class CGenericStatusDlg : public orquil::ui::CDialog {
public:
    explicit CGenericStatusDlg(QWidget* parent = nullptr);
    ~CGenericStatusDlg() override;

    /// String ids; 0 keeps the template's text, or (caption) shows the application's title.
    int m_textId = static_cast<int>(IDS_GENERIC_STATUS_DEFAULT);
    int m_captionId = static_cast<int>(IDS_GENERIC_STATUS_DEFAULT);

    CEZSnakeCtrl* GetSnake() const { return m_snake; }
    int GetTimerId() const { return m_timerId; }
    void done(int result) override;

protected:
    BOOL OnInitDialog() override;
    void timerEvent(QTimerEvent* event) override;

private:
    void StopTimer();

    CEZSnakeCtrl* m_snake = nullptr;
    int m_timerId = 0;
};

} // namespace orquil::options
