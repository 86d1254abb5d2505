#pragma once
// The two faces of the edit panel: the edit-mode page while no tool is open, the filter dialog
// host while one is, never both.

#include <QStackedWidget>

class CEditMgr;
class CEditModePage;
class CFilterDlg;

class CEditPanelFaces : public QStackedWidget {
public:
    explicit CEditPanelFaces(QWidget* parent = nullptr);

    /// Attaches the session to both faces and follows its sheet.
    void AttachManager(CEditMgr* session);
    /// Shows the face that fits the session's state and refreshes it.
    void Refresh();

    CEditModePage* GetEditModePage() const { return m_page; }
    CFilterDlg* GetFilterDlg() const { return m_filter; }

private:
    CEditMgr* m_session = nullptr;
    CEditModePage* m_page = nullptr;
    CFilterDlg* m_filter = nullptr;
    const void* m_shownSheet = nullptr;
};
