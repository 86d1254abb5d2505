/*
 * Keeps a dialog's controls in place while its size changes and colours them from the current
 * scheme. Initialisation records the starting size, adds the grip as one more anchored control and
 * sets the size limits; after that a resize event moves or stretches the anchored controls by the
 * difference from the last size. Subclasses call the base OnInitDialog first and add their anchors
 * afterwards, so that rectangles and starting size belong together.
 */
#include "ui/CResizingDialog.h"

#include "core/ui/DialogTemplates.h"
#include "ui/ColorSchemes.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSizeGrip>
#include <QTextEdit>

namespace orquil::ui {

namespace {

// Scheme entries of the dialog's colours.
constexpr int kEditBackEntry = 67;
constexpr int kEditTextEntry = 68;
constexpr int kDialogBackEntry = 71;
constexpr int kDialogTextEntry = 65;

QColor SchemeColor(int entry)
{
    const COLORREF color = GetSchemeColor(entry);
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

/// Edits and list boxes take the edit colours; every other control the dialog's.
bool TakesEditColors(const QWidget* widget)
{
    // A combo box counts only while it is editable; one that merely drops down a list takes the
    // dialog's colours.
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           (qobject_cast<const QComboBox*>(widget) && static_cast<const QComboBox*>(widget)->isEditable());
}

} // namespace

CResizingDialog::CResizingDialog(int templateId, QWidget* parent) : CDialog(templateId, parent) {}

CResizingDialog::~CResizingDialog() = default;

BOOL CResizingDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_oldSize = size();
    m_minimumSize = size();

    // The grip lies over the template, its lower-right corner on the client area's.
    m_gripper = new QSizeGrip(this);
    // AddAnchor finds the grip through its id, so the id has to be set before the call below.
    m_gripper->setProperty(kControlIdProperty, kGripperId);
    m_gripper->resize(m_gripper->sizeHint());
    m_gripper->move(width() - m_gripper->width(), height() - m_gripper->height());
    m_gripper->raise();
    m_gripper->show();
    AddAnchor(kGripperId, kMove, kMove, 1);

    ApplySizeLimits();
    ApplySchemeColors();
    // Set last, so that size events raised during the steps above move no control.
    m_initialised = true;
    return TRUE;
}

void CResizingDialog::AddAnchor(int controlId, int horizontal, int vertical, int excludeFromErase)
{
    QWidget* control = GetDlgItem(controlId);
    if (!control)
        return;
    m_anchors.push_back(Anchor{controlId, horizontal, vertical, control->geometry(), excludeFromErase, control});
}

void CResizingDialog::EnableResize()
{
    m_resizeHorizontally = 1;
    m_resizeVertically = 1;
    // Before initialisation the minimum size is not known yet, so only the flags are stored and
    // OnInitDialog applies the limits.
    if (m_initialised)
        ApplySizeLimits();
}

// The grip's anchor stays in the list: while hidden it still follows the corner, and the size
// limits do not change.
void CResizingDialog::HideGripper()
{
    if (m_gripper)
        m_gripper->hide();
}

void CResizingDialog::ApplySizeLimits()
{
    // Never smaller than made; a direction that may not change stays at that size.
    setMinimumSize(m_minimumSize);
    setMaximumSize(m_resizeHorizontally ? QWIDGETSIZE_MAX : m_minimumSize.width(),
                   m_resizeVertically ? QWIDGETSIZE_MAX : m_minimumSize.height());
}

void CResizingDialog::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    // A size change while the dialog is being made moves nothing: the controls are where the
    // template put them, and initialisation takes that size as the start.
    if (!m_initialised || m_anchors.empty())
        return;
    const QSize now = event->size();
    const int dx = now.width() - m_oldSize.width();
    const int dy = now.height() - m_oldSize.height();
    for (Anchor& anchor : m_anchors) {
        if (!anchor.control)
            continue;
        // Starts from the stored rectangle, not from the control's present geometry. Going from
        // 300x200 to 340x210 gives dx 40 and dy 10: a control 100 wide that stretches horizontally
        // becomes 140 wide, and one that moves vertically goes down by 10.
        QRect rect = anchor.rect;
        if (anchor.horizontal == kStretch)
            rect.setRight(rect.right() + dx);
        else if (anchor.horizontal == kMove)
            rect.translate(dx, 0);
        if (anchor.vertical == kStretch)
            rect.setBottom(rect.bottom() + dy);
        else if (anchor.vertical == kMove)
            rect.translate(0, dy);
        if (rect != anchor.rect) {
            anchor.control->setGeometry(rect);
            anchor.rect = rect;
        }
    }
    m_oldSize = now;
}

void CResizingDialog::ApplySchemeColors()
{
    auto paint = [](QWidget* widget) {
        QPalette palette = widget->palette();
        if (TakesEditColors(widget)) {
            palette.setColor(QPalette::Base, SchemeColor(kEditBackEntry));
            palette.setColor(QPalette::Text, SchemeColor(kEditTextEntry));
        } else {
            palette.setColor(QPalette::Window, SchemeColor(kDialogBackEntry));
            palette.setColor(QPalette::Button, SchemeColor(kDialogBackEntry));
            palette.setColor(QPalette::WindowText, SchemeColor(kDialogTextEntry));
            palette.setColor(QPalette::ButtonText, SchemeColor(kDialogTextEntry));
        }
        widget->setPalette(palette);
    };
    paint(this);
    setAutoFillBackground(true);
    // The search covers nested children too, such as the line edit inside an editable combo box.
    // Controls created later keep their own palette until the next run.
    const QList<QWidget*> controls = findChildren<QWidget*>();
    for (QWidget* control : controls)
        paint(control);
}

} // namespace orquil::ui
