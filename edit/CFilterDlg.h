#pragma once
// The filter dialog host: the edit panel's face while a tool sheet is open. It shows the sheet's
// page with Apply and Cancel, and the session's one-shot timers run on its window.

#include "edit/IEditTimerWindow.h"

#include <QWidget>

#include <map>

class CEditMgr;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

class CFilterDlg : public QWidget, public IEditTimerWindow {
public:
    static constexpr int kApplyButton = 1;
    static constexpr int kCancelButton = 2;

    explicit CFilterDlg(QWidget* parent = nullptr);
    ~CFilterDlg() override;

    void AttachManager(CEditMgr* session) { m_session = session; }
    /// Shows the open sheet's title and page (a placeholder text when the sheet has no page).
    void ShowSheet();
    void ClearSheet();
    void EnableApply(bool enable);

    void SetTimer(int id, int milliseconds) override;
    void KillTimer(int id) override;
    bool IsTimerArmed(int id) const;

private:
    CEditMgr* m_session = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_pageArea = nullptr;
    QWidget* m_page = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
    std::map<int, QTimer*> m_timers;
};
