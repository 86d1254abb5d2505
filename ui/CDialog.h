#pragma once
// The dialog base of the user interface: a dialog (or a child page) built from a template of the
// language bundle, its controls found by id, data exchange between members and controls, and the
// controls' notices routed by control id, as the dialogs of the program expect.

#include "platform/base/WinTypes.h"
#include "platform/window/PromptService.h"

#include <QDialog>
#include <QString>

#include <memory>

class QTreeWidgetItem;

namespace orquil::ui {

// Notice codes handed to OnCommand / OnNotify; in a namespace of their own, since the button
// and edit headers declare some of the same names.
namespace notices {
inline constexpr int BN_CLICKED = 0;
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr int NM_SLIDERPOS = 0x0114; // slider moved (the scroll message's number)
inline constexpr int TVN_SELCHANGING = -450;
inline constexpr int TVN_SELCHANGED = -451;
inline constexpr int UDN_DELTAPOS = -722; // an up-down control is about to step; data: its NMUPDOWN
} // namespace notices

/// What a tree notice carries.
struct TreeSelNotice {
    QTreeWidgetItem* itemOld = nullptr;
    QTreeWidgetItem* itemNew = nullptr;
};

class CDialog;

/// One data exchange: towards the members (save) or towards the controls.
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;
    bool m_failed = false; ///< a control was missing or held a value that does not fit
};

// A missing or unsuitable control marks the exchange failed and leaves the member as it was.
void DDX_Check(CDataExchange* dx, int id, int& value);
/// A radio group: the buttons with ids first, first + 1, ... ; -1 when none is checked.
void DDX_Radio(CDataExchange* dx, int firstId, int& value);
void DDX_Text(CDataExchange* dx, int id, QString& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& value);
void DDX_Slider(CDataExchange* dx, int id, int& value);

class CDialog : public QDialog {
public:
    explicit CDialog(int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    int TemplateId() const { return m_templateId; }

    /// Builds the window from the template as a child of the parent (a page) and runs
    /// OnInitDialog; false when the template cannot be loaded.
    bool Create(QWidget* parent);
    /// Builds the window as a dialog and runs it; the end code, or -1 when the template is missing.
    INT_PTR DoModal();
    bool IsCreated() const { return m_content != nullptr; }

    QWidget* GetDlgItem(int id) const;
    /// Runs DoDataExchange; false when an exchange failed.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void EndDialog(int result);

    /// Ends the dialog through OnOK / OnCancel (the keyboard and the window's close button).
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    virtual BOOL OnInitDialog() { UpdateData(FALSE); return TRUE; }
    virtual void DoDataExchange(CDataExchange*) {}
    virtual void OnOK();
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    /// A control's command notice; true when handled. The base ends the dialog for OK and Cancel.
    virtual bool OnCommand(int id, int code);
    /// A control's notify notice; answer true to refuse a change a "-ING" notice announces.
    virtual bool OnNotify(int id, int code, void* data);
    /// F1 over the dialog (the id of the control with the focus, 0 for none); true when handled.
    virtual bool OnHelpInfo(int controlId);
    virtual void OnContextMenu(QWidget* control, const QPoint& globalPos);
    /// The template; tests and pages built in code override it.
    virtual std::unique_ptr<QDialog> LoadTemplate();

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool BuildFromTemplate();
    void RouteControls();

    friend class CDialogNoticeHost;

    int m_templateId;
    QDialog* m_content = nullptr; // the template, laid into this window
};

} // namespace orquil::ui
