/*
 * Builds a dialog window around a loaded template and turns Qt signals into calls of OnCommand and
 * OnNotify. Create and DoModal both go through BuildFromTemplate, which lays the template into a
 * notice host inside this window and connects its controls, and then run OnInitDialog, whose base
 * version fills the controls through UpdateData. The same DoDataExchange serves both directions,
 * because the DDX functions look at the flag in the exchange object. Closing passes through OnOK
 * or OnCancel to EndDialog. The pointer m_content doubles as the mark that the window has been
 * built.
 */
#include "ui/CDialog.h"

#include "core/ui/DialogTemplates.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowMessages.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orquil::ui {

namespace {

int CDialogControlIdOf(const QWidget* widget)
{
    // The focus may sit in an inner part that has no id, such as the edit field of a combo box, so
    // the search climbs to the nearest ancestor with one.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant id = w->property(kControlIdProperty);
        if (id.isValid())
            return id.toInt();
    }
    return 0;
}

template <typename T>
T* CDialogControl(CDataExchange* dx, int id)
{
    auto* control = qobject_cast<T*>(dx->m_pDlgWnd ? dx->m_pDlgWnd->GetDlgItem(id) : nullptr);
    // A missing control and one of another type look alike here: the cast gives null in both
    // cases.
    if (!control)
        dx->m_failed = true;
    return control;
}

} // namespace

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    auto* box = CDialogControl<QAbstractButton>(dx, id);
    if (!box)
        return;
    // Loading does not call OnCommand, since RouteControls listens to clicked, which setChecked
    // does not emit.
    if (dx->m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

void DDX_Radio(CDataExchange* dx, int firstId, int& value)
{
    // Checking the first button up front keeps the member unchanged when the group is missing, and
    // rules out a null dialog for the loop below.
    if (!CDialogControl<QAbstractButton>(dx, firstId))
        return;
    int index = 0;
    if (dx->m_bSaveAndValidate)
        value = -1;
    // The first id without a button ends the group, so ids must be consecutive. With buttons 100
    // to 102 and 101 checked, the value saved is 1.
    for (;; ++index) {
        auto* button = qobject_cast<QAbstractButton*>(dx->m_pDlgWnd->GetDlgItem(firstId + index));
        if (!button)
            break;
        if (dx->m_bSaveAndValidate) {
            if (button->isChecked() && value < 0)
                value = index;
        } else {
            // Exclusive groups refuse to uncheck the checked button, so take it out for a moment.
            const bool wasExclusive = button->autoExclusive();
            button->setAutoExclusive(false);
            // A value outside the group, such as -1, matches no index and leaves each button
            // unchecked.
            button->setChecked(index == value);
            button->setAutoExclusive(wasExclusive);
        }
    }
}

void DDX_Text(CDataExchange* dx, int id, QString& value)
{
    // Several control types are acceptable, so the lookup is done here and the exchange fails only
    // after the last cast.
    QWidget* control = dx->m_pDlgWnd ? dx->m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (dx->m_bSaveAndValidate)
            value = edit->text();
        else
            edit->setText(value);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
        if (dx->m_bSaveAndValidate)
            value = text->toPlainText();
        else
            text->setPlainText(value);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (dx->m_bSaveAndValidate)
            value = label->text();
        else
            label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (dx->m_bSaveAndValidate)
            value = button->text();
        else
            button->setText(value);
    } else {
        dx->m_failed = true;
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& value)
{
    auto* combo = CDialogControl<QComboBox>(dx, id);
    if (!combo)
        return;
    if (dx->m_bSaveAndValidate) {
        value = combo->currentIndex();
    } else {
        // An index no item has selects nothing, as a combo box does.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
    }
}

void DDX_Slider(CDataExchange* dx, int id, int& value)
{
    auto* slider = CDialogControl<QAbstractSlider>(dx, id);
    if (!slider)
        return;
    if (dx->m_bSaveAndValidate) {
        value = slider->value();
    } else {
        // RouteControls listens to valueChanged, which setValue emits too; unblocked, filling the
        // dialog would call OnCommand as if the user had moved the slider. Qt also clamps the
        // value to the slider's range, so a later save can return a different number.
        const QSignalBlocker quiet(slider);
        slider->setValue(value);
    }
}

// Controls with a handle send WM_NOTIFY to the nearest ancestor window that has one; this window
// between the dialog and its template takes the notices and routes them by control id.
class CDialogNoticeHost : public CWnd {
public:
    explicit CDialogNoticeHost(CDialog* dialog) : CWnd(dialog), m_dialog(dialog) { CreateHandle({}, {}, this); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY && lParam != 0) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // The whole structure is passed on, not just its header, so the handler can read the
            // fields that follow. A result of 1 carries the refusal back to the control.
            return m_dialog->OnNotify(static_cast<int>(header->idFrom), static_cast<int>(header->code),
                                      reinterpret_cast<void*>(lParam))
                       ? 1
                       : 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

protected:
    // Only a post box: input and painting stay with the controls and the dialog.
    bool event(QEvent* e) override { return QWidget::event(e); }

private:
    CDialog* m_dialog;
};

// Only the id is stored. Building waits for Create or DoModal because virtual calls made from this
// constructor would not reach a derived class's LoadTemplate or OnInitDialog.
CDialog::CDialog(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {}

CDialog::~CDialog() = default;

std::unique_ptr<QDialog> CDialog::LoadTemplate()
{
    return LoadDialogTemplate(nullptr, m_templateId);
}

bool CDialog::BuildFromTemplate()
{
    if (m_content)
        return true;
    std::unique_ptr<QDialog> content = LoadTemplate();
    if (!content)
        return false;
    // From here until setParent gives it a parent, nothing owns the template.
    m_content = content.release();
    setWindowTitle(m_content->windowTitle());
    // The size is read before the template becomes a child, as the layout then decides its size.
    const QSize size = m_content->size();
    auto* host = new CDialogNoticeHost(this);
    // Qt::Widget strips the window flags, so the template is embedded instead of opening as a
    // second dialog.
    m_content->setParent(host, Qt::Widget);
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(m_content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host);
    // Takes the larger value on each axis: a template of 300 x 200 with a hint of 320 x 180 gives
    // 320 x 200.
    resize(size.expandedTo(m_content->sizeHint()));
    // Changing the parent hides a widget, so the template has to be shown again.
    m_content->show();
    m_content->installEventFilter(this);
    RouteControls();
    return true;
}

// Runs once, while building, so a control added later is not connected. The first matching type
// decides which signal is used, and widgets without an id are passed over.
void CDialog::RouteControls()
{
    const auto widgets = m_content->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const QVariant idValue = widget->property(kControlIdProperty);
        if (!idValue.isValid())
            continue;
        const int id = idValue.toInt();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id, notices::BN_CLICKED); });
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The activated signal comes from the user's choice only, so setting the index in code
            // raises no notice.
            connect(combo, &QComboBox::activated, this, [this, id] { OnCommand(id, notices::CBN_SELCHANGE); });
            if (auto* edit = combo->lineEdit())
                connect(edit, &QLineEdit::textEdited, this, [this, id] { OnCommand(id, notices::EN_CHANGE); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            connect(edit, &QLineEdit::textEdited, this, [this, id] { OnCommand(id, notices::EN_CHANGE); });
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
            connect(slider, &QAbstractSlider::valueChanged, this, [this, id] { OnCommand(id, notices::NM_SLIDERPOS); });
        } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            connect(tree, &QTreeWidget::currentItemChanged, this,
                    [this, id, tree](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                        TreeSelNotice notice{before, now};
                        // With no earlier item there is nothing to go back to, so the first
                        // selection is announced without asking.
                        if (before && OnNotify(id, notices::TVN_SELCHANGING, &notice)) {
                            // Refused: put the selection back without a second round of notices.
                            const QSignalBlocker quiet(tree);
                            tree->setCurrentItem(before);
                            return;
                        }
                        OnNotify(id, notices::TVN_SELCHANGED, &notice);
                    });
        }
    }
}

bool CDialog::Create(QWidget* parent)
{
    if (m_content)
        return true;
    // Must come before the build: as a child widget this is no longer a window, and keyPressEvent
    // uses that to tell a page from a dialog.
    setParent(parent, Qt::Widget);
    if (!BuildFromTemplate())
        return false;
    OnInitDialog();
    return true;
}

INT_PTR CDialog::DoModal()
{
    // A second run reuses the built controls with their contents and does not call OnInitDialog
    // again.
    if (!m_content) {
        if (!BuildFromTemplate())
            return -1;
        OnInitDialog();
    }
    return exec();
}

QWidget* CDialog::GetDlgItem(int id) const
{
    return FindDialogControl(this, id);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate != FALSE);
    // A failed DDX call sets a flag and returns, so the exchanges after it still run and members
    // may have changed even when the result is FALSE.
    DoDataExchange(&dx);
    return dx.m_failed ? FALSE : TRUE;
}

void CDialog::EndDialog(int result)
{
    // Calls done directly because accept and reject are overridden to call OnOK and OnCancel,
    // which lead back here.
    done(result);
}

void CDialog::OnOK()
{
    // A failed exchange keeps the dialog open.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

bool CDialog::OnCommand(int id, int)
{
    // The code is not looked at. An override that does not pass IDOK and IDCANCEL on to this
    // method takes over closing for those buttons.
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

bool CDialog::OnNotify(int, int, void*)
{
    return false;
}

bool CDialog::OnHelpInfo(int)
{
    return false;
}

void CDialog::OnContextMenu(QWidget*, const QPoint&) {}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        OnHelpInfo(CDialogControlIdOf(QApplication::focusWidget()));
        event->accept();
        return;
    }
    if (!isWindow()) {
        // A page: the dialog around it decides about Escape and Enter.
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The template is a dialog of its own: its Escape and Enter would close it inside this
    // window, so they end this dialog instead.
    if (watched == m_content && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // For a page, window() is the dialog around it, so Escape cancels the whole dialog and
            // not just the page.
            if (auto* top = qobject_cast<QDialog*>(window()))
                top->reject();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The search covers the whole window, so Enter on a page presses the outer dialog's
            // default button. Hidden buttons are skipped, which leaves out those on pages not
            // showing.
            const auto buttons = window()->findChildren<QPushButton*>();
            for (QPushButton* button : buttons) {
                if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                    button->click();
                    return true;
                }
            }
            // Enter is swallowed even without a usable default button; passed on, it would reach
            // the template's own key handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CDialog::contextMenuEvent(QContextMenuEvent* event)
{
    // The control is null when the click hits no child.
    OnContextMenu(childAt(event->pos()), event->globalPos());
}

} // namespace orquil::ui
