/*
 * Keeps the choices in the button and shows them as check boxes in a pop-up that is built once and
 * refilled at each opening. OpenChoiceWindow copies the texts and values into the list, places the
 * pop-up, shows it and gives the list the focus. Ticks live in the list items while it is open and
 * go back to the button by position when it hides, so list row i has to stand for choice i. Adding
 * and removing choices also switches the button on or off through UpdateEnable.
 */
#include "ui/buttons/CChoiceWindowBtn.h"

#include "platform/gdi/GdiPaint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kListId = 1001;

// Callers cast an int index to size_t, so -1 becomes a huge number and this single comparison
// refuses negative indices too.
void CheckIndex(std::size_t index, std::size_t count)
{
    if (index >= count)
        throw std::invalid_argument("choice index out of range");
}

} // namespace

// The button is the pop-up's Qt parent and also holds it in a unique_ptr. The member goes before
// the QWidget base deletes its children, so the pop-up is deleted once.
CChoiceWindow::CChoiceWindow(CChoiceWindowBtn* owner)
    : QFrame(owner, Qt::Popup), m_owner(owner), m_list(new QListWidget(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(3);
    setFocusPolicy(Qt::StrongFocus);
    m_list->setProperty("controlId", kListId);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list has the focus while the pop-up is open, so Enter and Escape reach it first; the
    // filter takes them there, and keyPressEvent handles them when the frame itself gets the key.
    m_list->installEventFilter(this);
    const QColor face(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                      GetBValue(GetSysColor(COLOR_BTNFACE)));
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, face);
    m_list->setPalette(palette);
}

CChoiceWindow::~CChoiceWindow() = default;

void CChoiceWindow::FillAndPlace()
{
    m_list->clear();
    for (int i = 0; i < m_owner->GetChoiceCount(); ++i) {
        const QString text = QString::fromStdU16String(m_owner->GetChoiceText(i));
        auto* item = new QListWidgetItem(text, m_list);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(m_owner->GetChoiceValue(i) ? Qt::Checked : Qt::Unchecked);
    }
    // The list must have its items laid out before their rectangles can be read.
    m_list->resize(10000, 10000);
    m_list->doItemsLayout();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: five rows of 18 pixels
    // end at 89 and need a height of 90.
    const int contentHeight =
        m_list->count() > 0 ? m_list->visualItemRect(m_list->item(m_list->count() - 1)).bottom() + 1 : 0;
    // The widest item as the list's delegate lays it out: check box, label offset, text and margins.
    const int itemWidth = m_list->count() > 0 ? m_list->sizeHintForColumn(0) : 0;
    const int frame = (2 * frameWidth()) & ~1;
    const int width = std::max(m_owner->width(), itemWidth + frame);
    const int height = contentHeight + frame;

    const QRect button(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
    QPoint at;
    if (m_openBeside) {
        at = QPoint(button.right() + 1, button.top());
        QScreen* screen = m_owner->screen();
        if (QScreen* nearest = QGuiApplication::screenAt(button.center()))
            screen = nearest;
        if (screen) {
            const QRect work = screen->availableGeometry();
            // Moves the pop-up back only by what sticks out: x 1900 with width 126 on a work area
            // ending at 1919 gives 106 too many, so x becomes 1794.
            at.rx() -= std::max(0, at.x() + width - (work.right() + 1));
            at.ry() -= std::max(0, at.y() + height - (work.bottom() + 1));
        }
    } else {
        at = QPoint(button.left(), button.bottom() + 1);
    }
    setGeometry(at.x(), at.y(), width, height);
    m_list->setGeometry(contentsRect());
}

void CChoiceWindow::WriteBack()
{
    // Choices may have been added or removed since the list was filled, so the shorter length
    // bounds the loop. Values come back as 1 or 0: a choice stored as 5 returns as 1.
    const int count = std::min(m_list->count(), m_owner->GetChoiceCount());
    for (int i = 0; i < count; ++i)
        m_owner->SetChoiceValue(i, m_list->item(i)->checkState() == Qt::Checked ? 1 : 0);
}

void CChoiceWindow::Close()
{
    // hide() on a visible pop-up leads to hideEvent, which writes the same states a second time.
    WriteBack();
    hide();
}

bool CChoiceWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            Close();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void CChoiceWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        Close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void CChoiceWindow::hideEvent(QHideEvent* event)
{
    // A click outside closes the pop-up without passing through Close: the ticks still count.
    WriteBack();
    QFrame::hideEvent(event);
}

void CChoiceWindow::focusInEvent(QFocusEvent*)
{
    m_list->setFocus();
}

CChoiceWindowBtn::CChoiceWindowBtn(QWidget* parent) : CIconButton(parent) {}

CChoiceWindowBtn::~CChoiceWindowBtn()
{
    DestroyHandle();
}

void CChoiceWindowBtn::AddChoice(const std::u16string& text, int value)
{
    m_choices.push_back(std::make_unique<CChoice>(CChoice{value, text}));
    UpdateEnable();
}

void CChoiceWindowBtn::RemoveChoice(int index)
{
    CheckIndex(static_cast<std::size_t>(index), m_choices.size());
    m_choices.erase(m_choices.begin() + index);
    UpdateEnable();
}

void CChoiceWindowBtn::RemoveAllChoices()
{
    while (!m_choices.empty()) {
        m_choices.pop_back();
        UpdateEnable();
    }
}

void CChoiceWindowBtn::SetChoiceValue(int index, int value)
{
    CheckIndex(static_cast<std::size_t>(index), m_choices.size());
    m_choices[index]->value = value;
}

int CChoiceWindowBtn::GetChoiceValue(int index) const
{
    CheckIndex(static_cast<std::size_t>(index), m_choices.size());
    return m_choices[index]->value;
}

const std::u16string& CChoiceWindowBtn::GetChoiceText(int index) const
{
    CheckIndex(static_cast<std::size_t>(index), m_choices.size());
    return m_choices[index]->text;
}

// The list is empty until the first opening, and FillAndPlace clears it each time, so items added
// here from outside do not last. The pointer holds until OnDestroy drops the pop-up.
QListWidget* CChoiceWindowBtn::GetChoiceList()
{
    if (!m_popup)
        m_popup = std::make_unique<CChoiceWindow>(this);
    return m_popup->GetList();
}

// Without a handle nothing happens; OnCreate calls this again, so choices added earlier count
// then.
void CChoiceWindowBtn::UpdateEnable()
{
    if (m_autoEnable && GetSafeHwnd())
        setEnabled(!m_choices.empty());
}

int CChoiceWindowBtn::OnCreate()
{
    if (!m_popup)
        m_popup = std::make_unique<CChoiceWindow>(this);
    UpdateEnable();
    return 0;
}

void CChoiceWindowBtn::OnDestroy()
{
    m_choices.clear();
    m_popup.reset();
}

void CChoiceWindowBtn::OnClicked()
{
    OpenChoiceWindow();
}

void CChoiceWindowBtn::OpenChoiceWindow()
{
    if (!m_popup)
        m_popup = std::make_unique<CChoiceWindow>(this);
    // Copied at each opening, so a change of the button's setting takes effect the next time.
    // Filling comes before show() because the pop-up's size is worked out from the items.
    m_popup->m_openBeside = m_openBeside;
    m_popup->FillAndPlace();
    m_popup->show();
    m_popup->GetList()->setFocus();
}
