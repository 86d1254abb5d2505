/*
 * Runs a multi-value text editor that proposes keywords in a list window as the user types.
 * keyPressEvent sorts the keys and sets m_allowCompletion; OnKeywordTextChanged asks the completer
 * for a proposal, rebuilds the list and shows the text, and OnListPicked writes a picked row back
 * into it. One-shot flags keep the editor's own changes from being taken for the user's:
 * m_skipNextChange for the text, m_ignoreNextListSelection for the list's current row. They must
 * be set before the change they cover.
 */
#include "properties/editors/CKeywordRichEditCtrl.h"

#include "browser/IBrowser.h"
#include "browser/categories/CKeywordTree.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/ColorSchemes.h"
#include "ui/edits/CZELListCtrl.h"
#include "properties/editors/ValueCompletion.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

// Lists each child before its own children and leaves out the starting node: a root holding
// Animals, with Dog below it, and Places gives Animals, Dog, Places.
void CollectNames(CKeywordTree& tree, CTree::Node* node, std::vector<std::u16string>& out)
{
    for (CTree::Node* child = tree.GetFirstChild(node); child; child = tree.GetNextSibling(child)) {
        out.push_back(tree.GetDisplayName(child));
        CollectNames(tree, child, out);
    }
}

} // namespace

std::vector<std::u16string> CKeywordTreeNameSource::GetKeywordDisplayNames()
{
    std::vector<std::u16string> names;
    if (m_tree)
        CollectNames(*m_tree, m_tree->GetRoot(), names);
    return names;
}

// An id of 0, no tree or an unknown id gives an empty name, which FormatValueText skips.
std::u16string CKeywordTreeNameSource::GetKeywordDisplayName(std::int64_t id)
{
    if (!m_tree || id == 0)
        return {};
    CTree::Node* node = m_tree->FindByID(m_tree->GetRoot(), id, true);
    return node ? m_tree->GetDisplayName(node) : std::u16string();
}

// ---------------------------------------------------------------------------------------------

CKeywordRichEditCtrl::CKeywordRichEditCtrl(IBrowser* owner, QWidget* parent)
    : CMultiValueRichEditCtrl(parent), m_owner(owner)
{
    // The list is a window of its own, owned by the editor, shown without taking activation.
    m_list = new CZELListCtrl(this);
    m_list->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_list->setAttribute(Qt::WA_ShowWithoutActivating);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->InsertColumn(0, u"", 200);
    m_list->setGeometry(10, 10, 200, 200);
    m_list->hide();
    ApplyListColors();
    // Picks come from two signals: a click ends the choice, while a move of the current row, such
    // as by an arrow key, only puts its text in the editor. A click on a new row can send both.
    QObject::connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { OnListPicked(item, true); });
    QObject::connect(m_list, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* item, QTreeWidgetItem*) { OnListPicked(item, false); });
}

CKeywordRichEditCtrl::~CKeywordRichEditCtrl() = default;

void CKeywordRichEditCtrl::ApplyListColors()
{
    EnsureSchemeTables();
    m_list->SetBkColor(GetSchemeColor(135));
    m_list->SetTextColor(GetSchemeColor(130));
    m_list->SetHighlightColors(GetSchemeColor(70), GetSchemeColor(69));
}

// Only the pointer is kept: the vector must live as long as it is set here. Null turns the marking
// off.
void CKeywordRichEditCtrl::SetPartialKeywords(bool italic, const std::vector<std::int64_t>* ids)
{
    m_italicMixed = italic;
    m_partial = ids;
}

// The partial names are looked up once per call and compared case-folded, so a partial keyword
// "Dog" matches the typed "DOG". With nothing to mark, the predicate answers false for every
// value.
void CKeywordRichEditCtrl::FormatValueText(std::u16string_view separators, std::u16string& text)
{
    (void)separators;
    std::vector<std::u16string> partialNames;
    if (m_italicMixed && m_partial && m_keywords) {
        for (std::int64_t id : *m_partial) {
            std::u16string name = m_keywords->GetKeywordDisplayName(id);
            if (!name.empty())
                partialNames.push_back(QString::fromStdU16String(name).toCaseFolded().toStdU16String());
        }
    }
    text = orquil::editors::FormatValuesAsRichText(text, [&partialNames](std::u16string_view value) {
        if (partialNames.empty())
            return false;
        const std::u16string folded = QString::fromUtf16(value.data(), static_cast<qsizetype>(value.size()))
                                          .toCaseFolded()
                                          .toStdU16String();
        return std::find(partialNames.begin(), partialNames.end(), folded) != partialNames.end();
    });
}

bool CKeywordRichEditCtrl::IsListShown() const { return m_list->isVisible(); }

std::vector<std::u16string> CKeywordRichEditCtrl::GetListedNames() const
{
    std::vector<std::u16string> names;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        names.push_back(m_list->topLevelItem(i)->text(0).toStdU16String());
    return names;
}

void CKeywordRichEditCtrl::HideList()
{
    if (m_list->isVisible())
        m_list->hide();
}

void CKeywordRichEditCtrl::OnKeywordTextChanged()
{
    // The flag lets one change pass without completion and then clears itself, so the next
    // keystroke is handled as usual.
    if (m_skipNextChange) {
        m_skipNextChange = false;
        return;
    }
    const std::u16string text = GetValueText();
    int start = 0;
    int end = 0;
    GetSelection(start, end);
    // With the caret at the very start nothing stands before it to complete.
    if (start == 0 && m_allowCompletion)
        return;
    const std::vector<std::u16string> names = m_keywords ? m_keywords->GetKeywordDisplayNames() : std::vector<std::u16string>();
    const auto result = m_completer.Complete(text, start, end, m_allowCompletion, names);

    // Rebuilt from the names on every change: nothing of an older tree is kept.
    m_list->setUpdatesEnabled(false);
    // clear() can report a change of the current row. The flag is reset by hand because
    // OnListPicked returns on a null item before it reaches its own reset, and a flag left set
    // would swallow the user's next pick.
    m_ignoreNextListSelection = true;
    m_list->clear();
    m_ignoreNextListSelection = false;
    for (const std::u16string& name : result.list)
        m_list->InsertItem(m_list->GetItemCount(), name);
    m_list->setUpdatesEnabled(true);
    // After Backspace or Delete completion is off: a list already open follows the text, but a
    // closed one is not opened.
    const bool show = !result.list.empty() && (m_list->isVisible() || m_allowCompletion);
    if (show)
        PlaceCompletionList();

    if (result.list.empty()) {
        ShowFormatted(text, start, start);
        m_completionShown = false;
        HideList();
        return;
    }
    ShowFormatted(result.text, result.selStart, result.selEnd);
    if (result.proposed) {
        m_completionShown = true;
        // Highlighting the proposed row must not come back through OnListPicked, which would write
        // it over the proposal just shown.
        m_ignoreNextListSelection = true;
        m_list->setCurrentItem(m_list->topLevelItem(0));
        m_ignoreNextListSelection = false;
    } else {
        m_list->setCurrentItem(nullptr);
        m_list->clearSelection();
    }
}

void CKeywordRichEditCtrl::PlaceCompletionList()
{
    const QRect editor(mapToGlobal(QPoint(0, 0)), size());
    QRect area = m_workArea;
    if (area.isNull())
        area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int rows = m_list->topLevelItemCount();
    const int rowHeight = rows > 0 ? std::max(1, m_list->sizeHintForRow(0)) : 16;
    int textWidth = 0;
    const QFontMetrics metrics(m_list->font());
    for (int i = 0; i < rows; ++i)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(m_list->topLevelItem(i)->text(0)));
    // Each side is capped by the bounds offered. A text 90 wide gives max(114, 120) = 120, one of
    // 200 gives 224; five rows of 18 give 5 * 18 + 4 = 94.
    const QRect place = orquil::editors::PlaceCompletionList(area, editor, scroll, [&](QSize bounds) {
        return QSize(std::min(bounds.width(), std::max(textWidth + 24, 120)), std::min(bounds.height(), rows * rowHeight + 4));
    });
    m_list->setGeometry(place);
    // One column as wide as the list: the names never scroll sideways.
    m_list->header()->resizeSection(0, std::max(0, place.width() - 2));
    m_list->show();
}

void CKeywordRichEditCtrl::OnListPicked(QTreeWidgetItem* item, bool click)
{
    if (!item)
        return;
    if (!click && m_ignoreNextListSelection) {
        m_ignoreNextListSelection = false;
        return;
    }
    const std::u16string chosen = item->text(0).toStdU16String();
    if (m_skipNextChange) {
        m_skipNextChange = false;
    } else {
        int start = 0;
        int end = 0;
        GetSelection(start, end);
        const auto result = orquil::editors::InsertChosenValue(GetValueText(), start, chosen);
        ShowFormatted(result.text, result.selStart, result.selEnd);
    }
    if (click) {
        HideList();
        // The focus returns while the inserted text may still be selected: AppendSeparatorAtEnd,
        // reached through focusInEvent, adds nothing during a selection but would add ", " after a
        // caret already collapsed at the end.
        setFocus(Qt::OtherFocusReason);
        m_focusInList = false;
        CollapseSelection();
    }
}

void CKeywordRichEditCtrl::RemoveSelectedText()
{
    int start = 0;
    int end = 0;
    GetSelection(start, end);
    const auto result = orquil::editors::RemoveSelection(GetValueText(), start, end);
    ShowFormatted(result.text, result.selStart, result.selEnd);
    m_completionShown = false;
}

// Keeps the selected proposal and puts the caret behind it, where RemoveSelectedText drops it.
// With "Do" typed and a selected "g" proposed, Enter leaves "Dog" and Escape "Do".
void CKeywordRichEditCtrl::CollapseSelection()
{
    int start = 0;
    int end = 0;
    GetSelection(start, end);
    SetSelection(end, end);
}

void CKeywordRichEditCtrl::CloseCompletion()
{
    if (!IsListShown())
        return;
    HideList();
    RemoveSelectedText();
}

void CKeywordRichEditCtrl::GiveFocusToFrame()
{
    QWidget* frame = m_owner ? orquil::widgets::WidgetFromHandle(m_owner->GetFrameWindow()) : nullptr;
    if (!frame)
        frame = parentWidget();
    if (frame)
        frame->setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
}

// Several keys depend on the list. While it is open, Enter accepts the proposal and Escape drops
// it, and the editor keeps the focus; once it is closed, both give the focus away.
void CKeywordRichEditCtrl::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    if (typed.size() == 1 && orquil::editors::IsForbiddenKeywordChar(typed.at(0).unicode())) {
        event->accept();
        return;
    }
    const bool modifier = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const bool listShown = IsListShown();
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (modifier)
            RemoveSelectedText();
        // Switched off before the key is handled, as the deletion could otherwise have the removed
        // letters proposed again.
        m_allowCompletion = false;
        m_completionShown = false;
        QTextEdit::keyPressEvent(event);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (listShown) {
            HideList();
            CollapseSelection();
        } else {
            GiveFocusToFrame();
        }
        return;
    case Qt::Key_Escape:
        event->accept();
        if (listShown) {
            HideList();
            RemoveSelectedText();
        } else {
            // Set before the focus leaves, so code run by the focus change already sees it;
            // focusInEvent clears it for the next edit.
            m_cancelled = true;
            GiveFocusToFrame();
        }
        return;
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The list's new current row comes back through OnListPicked and goes into the text. With
        // Ctrl or Shift the list closes and the key acts on the text instead.
        if (listShown && !modifier) {
            // The key moves the highlight in the list only.
            QKeyEvent copy(event->type(), event->key(), event->modifiers());
            QApplication::sendEvent(m_list, &copy);
            event->accept();
            return;
        }
        if (listShown)
            HideList();
        m_completionShown = false;
        QTextEdit::keyPressEvent(event);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (listShown) {
            QKeyEvent copy(event->type(), event->key(), event->modifiers());
            QApplication::sendEvent(m_list, &copy);
        } else {
            // The focus leaves first, so the host ends the edit before the frame turns the page.
            QWidget* previous = QApplication::focusWidget();
            if (parentWidget())
                parentWidget()->setFocus(Qt::OtherFocusReason);
            if (m_owner) {
                const int command = event->key() == Qt::Key_PageDown ? ID_NEXT_IMAGE : ID_PREVIOUS_IMAGE;
                SendMessage(m_owner->GetFrameWindow(), WM_COMMAND, static_cast<WPARAM>(command), 0);
            }
            if (previous)
                previous->setFocus(Qt::OtherFocusReason);
        }
        m_completionShown = false;
        event->accept();
        return;
    case Qt::Key_A:
        if (event->modifiers() & Qt::ControlModifier) {
            m_allowCompletion = true;
            m_completionShown = false;
            QTextEdit::keyPressEvent(event);
            return;
        }
        break;
    default:
        break;
    }
    // The separators take the base class's handling; other typing goes straight to QTextEdit.
    if (typed == QStringLiteral(",") || typed == QStringLiteral(";")) {
        CMultiValueRichEditCtrl::keyPressEvent(event);
        return;
    }
    // Switched on before the key is handled, since the text changes during the call.
    m_allowCompletion = true;
    QTextEdit::keyPressEvent(event);
}

// Makes the field ready for another value: "Dog" with the caret at 3 becomes "Dog, ". An empty
// text, a selection or a caret elsewhere leaves it alone.
void CKeywordRichEditCtrl::AppendSeparatorAtEnd()
{
    const std::u16string text = GetValueText();
    int start = 0;
    int end = 0;
    GetSelection(start, end);
    if (text.empty() || start != end || end != static_cast<int>(text.size()))
        return;
    SkipNextChange();
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(", "));
    setTextCursor(cursor);
}

void CKeywordRichEditCtrl::mousePressEvent(QMouseEvent* event)
{
    m_completionShown = false;
    HideList();
    m_hadFocusBeforeClick = hasFocus();
    m_clickActivation = true;
    QTextEdit::mousePressEvent(event);
    // The flag stays set only when the editor gained the focus with this press; the separator then
    // waits for the release, when the click has placed its caret.
    if (m_hadFocusBeforeClick || !hasFocus())
        m_clickActivation = false;
}

void CKeywordRichEditCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (m_clickActivation)
        AppendSeparatorAtEnd();
    m_clickActivation = false;
}

void CKeywordRichEditCtrl::focusInEvent(QFocusEvent* event)
{
    m_cancelled = false;
    QTextEdit::focusInEvent(event);
    if (!m_clickActivation && event->reason() != Qt::MouseFocusReason)
        AppendSeparatorAtEnd();
    m_focusInList = false;
}

void CKeywordRichEditCtrl::focusOutEvent(QFocusEvent* event)
{
    QWidget* next = QApplication::focusWidget();
    // A list that takes the focus stays open; hiding it here would cut off the pick the user is
    // making.
    if (next && (next == m_list || m_list->isAncestorOf(next)))
        m_focusInList = true;
    else
        HideList();
    QTextEdit::focusOutEvent(event);
}

void CKeywordRichEditCtrl::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // The list is a window of its own and does not follow the editor's size by itself.
    if (IsListShown())
        PlaceCompletionList();
}
