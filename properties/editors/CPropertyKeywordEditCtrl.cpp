#include "properties/editors/CPropertyKeywordEditCtrl.h"

#include "browser/categories/CKeywordTree.h"
#include "ui/ColorSchemes.h"
#include "ui/edits/CZELListCtrl.h"
#include "properties/editors/CKeywordRichEditCtrl.h"
#include "properties/editors/ValueCompletion.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

#include <algorithm>

CPropertyKeywordEditCtrl::CPropertyKeywordEditCtrl(QWidget* parent, int id) : CPropertyMultiValueEditCtrl(parent, id)
{
    // Keywords complete from the tree's names on every change, not from the row's lookup values.
    disconnect(this, &QLineEdit::textEdited, nullptr, nullptr);
    connect(this, &QLineEdit::textEdited, this, [this] { OnKeywordTextChanged(); });

    // A window of its own beside the editor, shown without taking activation.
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
    QObject::connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { OnListPicked(item, true); });
    QObject::connect(m_list, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* item, QTreeWidgetItem*) { OnListPicked(item, false); });
}

CPropertyKeywordEditCtrl::~CPropertyKeywordEditCtrl() = default;

void CPropertyKeywordEditCtrl::SetKeywordTree(CKeywordTree* tree)
{
    m_keywords = nullptr;
    m_treeNames.reset();
    m_tree.reset(tree);
    if (m_tree) {
        m_treeNames = std::make_unique<CKeywordTreeNameSource>(m_tree.get());
        m_keywords = m_treeNames.get();
    }
}

void CPropertyKeywordEditCtrl::SetKeywordSource(IKeywordNameSource* source)
{
    m_treeNames.reset();
    m_tree.reset();
    m_keywords = source;
}

void CPropertyKeywordEditCtrl::ApplyListColors()
{
    EnsureSchemeTables();
    m_list->SetBkColor(GetSchemeColor(119));
    m_list->SetTextColor(GetSchemeColor(130));
}

bool CPropertyKeywordEditCtrl::IsListShown() const { return m_list->isVisible(); }

std::vector<std::u16string> CPropertyKeywordEditCtrl::GetListedNames() const
{
    std::vector<std::u16string> names;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        names.push_back(m_list->topLevelItem(i)->text(0).toStdU16String());
    return names;
}

void CPropertyKeywordEditCtrl::HideList()
{
    if (m_list->isVisible())
        m_list->hide();
}

void CPropertyKeywordEditCtrl::OnKeywordTextChanged()
{
    if (m_skipNextChange) {
        m_skipNextChange = false;
        return;
    }
    const std::u16string text = GetValueText();
    int start = 0;
    int end = 0;
    GetSelection(start, end);
    if (start == 0 && m_allowCompletion)
        return;
    const std::vector<std::u16string> names = m_keywords ? m_keywords->GetKeywordDisplayNames() : std::vector<std::u16string>();
    const auto result = m_completer.Complete(text, start, end, m_allowCompletion, names);

    // Rebuilt from the names on every change: nothing of an older tree is kept.
    m_list->setUpdatesEnabled(false);
    m_ignoreNextListSelection = true;
    m_list->clear();
    m_ignoreNextListSelection = false;
    for (const std::u16string& name : result.list)
        m_list->InsertItem(m_list->GetItemCount(), name);
    m_list->setUpdatesEnabled(true);
    if (!result.list.empty() && (m_list->isVisible() || m_allowCompletion))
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
        m_ignoreNextListSelection = true;
        m_list->setCurrentItem(m_list->topLevelItem(0));
        m_ignoreNextListSelection = false;
    } else {
        m_list->setCurrentItem(nullptr);
        m_list->clearSelection();
    }
}

void CPropertyKeywordEditCtrl::PlaceCompletionList()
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
    const QRect place = orquil::editors::PlaceCompletionList(area, editor, scroll, [&](QSize bounds) {
        return QSize(std::min(bounds.width(), std::max(textWidth + 24, 120)), std::min(bounds.height(), rows * rowHeight + 4));
    });
    m_list->setGeometry(place);
    m_list->header()->resizeSection(0, std::max(0, place.width() - 2));
    m_list->show();
}

void CPropertyKeywordEditCtrl::OnListPicked(QTreeWidgetItem* item, bool click)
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
        // A click may have made the list's window the active one: the keys come back here.
        window()->activateWindow();
        setFocus(Qt::OtherFocusReason);
        CollapseSelection();
    }
}

void CPropertyKeywordEditCtrl::RemoveSelectedText()
{
    int start = 0;
    int end = 0;
    GetSelection(start, end);
    const auto result = orquil::editors::RemoveSelection(GetValueText(), start, end);
    ShowFormatted(result.text, result.selStart, result.selEnd);
    m_completionShown = false;
}

void CPropertyKeywordEditCtrl::CollapseSelection()
{
    int start = 0;
    int end = 0;
    GetSelection(start, end);
    SetSelection(end, end);
}

bool CPropertyKeywordEditCtrl::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        ApplyListColors();
    return CPropertyMultiValueEditCtrl::event(event);
}

void CPropertyKeywordEditCtrl::keyPressEvent(QKeyEvent* event)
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
        SetCompletionAllowed(false);
        CPropertyEdit::keyPressEvent(event);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (listShown) {
            // The proposal is taken; the edit goes on.
            HideList();
            CollapseSelection();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (listShown) {
            HideList();
            RemoveSelectedText();
            event->accept();
            return;
        }
        break;
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (listShown && !modifier) {
            // The key moves the highlight in the list only.
            QKeyEvent copy(event->type(), event->key(), event->modifiers());
            QApplication::sendEvent(m_list, &copy);
            event->accept();
            return;
        }
        HideList();
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (listShown) {
            QKeyEvent copy(event->type(), event->key(), event->modifiers());
            QApplication::sendEvent(m_list, &copy);
        }
        break;
    default:
        break;
    }
    // A letter typed over the proposed rest goes on matching with it, as it does in the pane's
    // keyword editor: the lookup editors' skip of that change would drop every other proposal.
    SetCompletionAllowed(true);
    CPropertyEdit::keyPressEvent(event);
}

void CPropertyKeywordEditCtrl::mousePressEvent(QMouseEvent* event)
{
    m_completionShown = false;
    HideList();
    CPropertyMultiValueEditCtrl::mousePressEvent(event);
}

void CPropertyKeywordEditCtrl::focusOutEvent(QFocusEvent* event)
{
    // Into the list the edit goes on: nothing ends, nothing hides.
    QWidget* next = QApplication::focusWidget();
    const bool intoList = next && (next == m_list || m_list->isAncestorOf(next));
    const bool listActivated = event->reason() == Qt::ActiveWindowFocusReason && QApplication::activeWindow() == m_list;
    if (m_list->isVisible() && (intoList || listActivated))
        return;
    HideList();
    CPropertyMultiValueEditCtrl::focusOutEvent(event);
}

void CPropertyKeywordEditCtrl::hideEvent(QHideEvent* event)
{
    HideList();
    CPropertyMultiValueEditCtrl::hideEvent(event);
}
