/*
 * Runs a simple search for a text typed into an editable combo or picked from its list, and keeps
 * the list and the stored history in step. Enter posts WM_QUICKSEARCH_RUN and a pick arrives
 * through OnSelEndOk; both end in RunSearch. A pick is understood by its row number alone, so the
 * history rows must stay in front of the three fixed items. m_promptShown tells whether the box
 * stands at its prompt instead of a search text, and decides what is saved, restored and selected.
 */
#include "browser/CQuickSearch.h"

#include "browser/IBrowser.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

CQuickSearch::CQuickSearch(IBrowser* owner) : m_owner(owner), m_separatorText(32, u'_') {}

CQuickSearch::~CQuickSearch()
{
    DestroyHandle();
}

BOOL CQuickSearch::Create(QWidget* parent, int id)
{
    setParent(parent);
    setObjectName(QStringLiteral("QuickSearch"));
    setProperty("controlId", id);
    setGeometry(0, 0, 200, 24);
    setFocusPolicy(Qt::StrongFocus);
    if (!CreateHandle({}, {}, this))
        return FALSE;
    show();
    return TRUE;
}

LRESULT CQuickSearch::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_QUICKSEARCH_FOCUS_LEFT: OnFocusLeft(); return 0;
    // Whether the list is open is read when the posted message arrives, not when Enter was
    // pressed.
    case WM_QUICKSEARCH_RUN: RunSearch(IsDroppedDown() != FALSE); return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

int CQuickSearch::OnCreate()
{
    if (!m_combo.Create(this, kComboId))
        return -1;
    m_combo.setGeometry(rect());
    setFocusProxy(&m_combo);
    m_combo.SubclassCombo(&m_combo);
    m_combo.SetSelectionHandlers([this] { OnDropDown(); }, [this] { OnSelEndOk(); }, [this] { OnSelEndCancel(); });
    // Both the edit and the combo are watched, because keys and clicks can reach either of them.
    if (QLineEdit* edit = m_combo.lineEdit())
        edit->installEventFilter(this);
    m_combo.installEventFilter(this);

    // The texts must be loaded before FillList, which copies them into the rows and the edit.
    m_promptText = orquil::lang::LoadString(kPromptString);
    m_currentText = m_promptText;
    m_optionsText = orquil::lang::LoadString(kOptionsItemString);
    m_clearText = orquil::lang::LoadString(kClearItemString);
    FillList(FALSE);
    setFont(QApplication::font("QMenu"));
    m_combo.ApplyEditColors();
    return 0;
}

void CQuickSearch::resizeEvent(QResizeEvent*)
{
    if (width() > 0)
        m_combo.setGeometry(rect());
}

int CQuickSearch::GetPreferredHeight()
{
    return GetSafeHwnd() ? m_combo.sizeHint().height() : 0;
}

void CQuickSearch::ShowDropDown(BOOL show)
{
    m_combo.setFocus(Qt::OtherFocusReason);
    if (show)
        m_combo.showPopup();
    else
        m_combo.hidePopup();
}

BOOL CQuickSearch::IsDroppedDown()
{
    return m_combo.view() && m_combo.view()->isVisible() ? TRUE : FALSE;
}

void CQuickSearch::SetItemHeight(int index, int height)
{
    if (height <= 0)
        return;
    // A negative index means the box itself; any other index sets one height shared by all rows,
    // later ones included.
    if (index < 0) {
        m_combo.setMinimumHeight(height);
        return;
    }
    m_itemHeight = height;
    for (int i = 0; i < m_combo.count(); ++i)
        ApplyItemHeight(i);
}

void CQuickSearch::ApplyItemHeight(int index)
{
    if (m_itemHeight > 0)
        m_combo.setItemData(index, QSize(0, m_itemHeight), Qt::SizeHintRole);
}

int CQuickSearch::GetHistoryCount() const
{
    // Five rows give 5 - 3 = 2 texts; a combo not yet filled would give -3, which is raised to 0.
    return std::max(m_combo.count() - kFixedItems, 0);
}

void CQuickSearch::SetEditText(const std::u16string& text)
{
    m_combo.setEditText(QString::fromStdU16String(text));
}

void CQuickSearch::SelectQuietly(int index)
{
    const QSignalBlocker quiet(&m_combo);
    m_combo.setCurrentIndex(index);
}

void CQuickSearch::FillList(BOOL clear)
{
    std::vector<std::u16string> history;
    // The history is copied under the guard, which is released before the combo is touched.
    if (COptions* options = m_owner ? m_owner->GetOptions() : nullptr) {
        LockedSharedRef<CBrowserOptions> ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        if (const CBrowserOptions* browser = guard.Lock())
            history = browser->SimpleSearchHistory;
    }
    {
        const QSignalBlocker quiet(&m_combo);
        m_combo.clear();
        if (clear || history.empty()) {
            m_promptShown = 1;
            m_currentText = m_promptText;
        } else {
            m_promptShown = 0;
            for (const std::u16string& text : history)
                m_combo.addItem(QString::fromStdU16String(text));
        }
        m_combo.addItem(QString::fromStdU16String(m_separatorText));
        m_combo.addItem(QString::fromStdU16String(m_optionsText));
        m_combo.addItem(QString::fromStdU16String(m_clearText));
        for (int i = 0; i < m_combo.count(); ++i)
            ApplyItemHeight(i);
    }
    // This must follow the setting of m_promptShown above: with the prompt flag on, SaveHistory
    // writes an empty list, and that is what clears the stored texts.
    if (clear)
        SaveHistory();
    if (m_promptShown) {
        // After a clear the edit stays empty, ready for typing; OnFocusLeft brings the prompt
        // back.
        SelectQuietly(-1);
        if (!clear)
            SetEditText(m_promptText);
    } else {
        SelectQuietly(0);
    }
}

void CQuickSearch::SaveHistory()
{
    COptions* options = m_owner ? m_owner->GetOptions() : nullptr;
    if (!options)
        return;
    LockedSharedRef<CBrowserOptions> ref = options->GetBrowserOptions();
    std::vector<std::u16string> texts;
    // While the prompt flag is on, nothing is collected and the stored history becomes empty.
    // Otherwise the newest rows are kept: of 12 texts, rows 0 to 9 are stored and the last two
    // remain in the list only.
    if (!m_promptShown && GetSafeHwnd()) {
        const int count = std::min(GetHistoryCount(), kStoredTexts);
        for (int i = 0; i < count; ++i)
            texts.push_back(m_combo.itemText(i).toStdU16String());
    }
    auto guard = ref.GetGuard();
    if (CBrowserOptions* browser = guard.Lock())
        browser->SimpleSearchHistory = std::move(texts);
}

int CQuickSearch::AddToHistory(const std::u16string& text)
{
    m_currentText = text;
    const QString added = QString::fromStdU16String(text);
    const QSignalBlocker quiet(&m_combo);
    // Only the texts are searched: the fixed items stay whatever was typed.
    for (int i = 0; i < GetHistoryCount(); ++i) {
        // A text already listed moves to the top in its new spelling: adding "dog" to "cat", "Dog"
        // gives "dog", "cat". One match at most is removed, so the loop can stop there.
        if (m_combo.itemText(i).compare(added, Qt::CaseInsensitive) == 0) {
            m_combo.removeItem(i);
            break;
        }
    }
    m_combo.insertItem(0, added);
    ApplyItemHeight(0);
    m_promptShown = 0;
    m_combo.setCurrentIndex(0);
    return 0;
}

void CQuickSearch::RunSearch(bool fromList)
{
    const int selected = m_combo.currentIndex();
    const int history = GetHistoryCount();
    // With 4 texts, rows 0 to 3 are history, 4 is the separator, 5 the options item and 6 the
    // clear item.
    if (selected >= 0 && fromList) {
        if (selected == history + 2) {
            FillList(TRUE);
        } else if (selected == history + 1) {
            if (m_owner)
                m_owner->ShowOptions(kQuickSearchPage);
            // Moves the selection off the options item, so its caption does not stay in the edit
            // as if it were a search text.
            SelectOrPrompt(m_promptShown ? -1 : 0);
        } else if (selected == history) {
            SelectQuietly(-1);
        } else {
            // The text is copied first, because AddToHistory removes this row and inserts it again
            // at the top.
            const std::u16string text = m_combo.itemText(selected).toStdU16String();
            if (!text.empty()) {
                AddToHistory(text);
                SaveHistory();
                if (m_owner)
                    m_owner->RunSimpleSearch(text);
            }
        }
    } else {
        // With the list closed the edit's text counts, even when a row is still selected.
        const std::u16string text = m_combo.currentText().toStdU16String();
        // The prompt standing in the edit is no search text.
        const bool prompt = m_promptShown && text == m_promptText;
        if (!text.empty() && !prompt) {
            AddToHistory(text);
            SaveHistory();
            if (m_owner)
                m_owner->RunSimpleSearch(text);
            if (QLineEdit* edit = m_combo.lineEdit())
                edit->selectAll();
        }
    }
    // Reached after every outcome, even when no search was run.
    StartFileListFocusTimer();
}

void CQuickSearch::StartFileListFocusTimer()
{
    if (m_owner)
        if (const HWND frame = m_owner->GetFrameWnd())
            SetTimer(frame, kFileListFocusTimer, kFileListFocusDelay);
}

void CQuickSearch::Revert()
{
    if (IsDroppedDown()) {
        m_combo.hidePopup();
        setFocus(Qt::OtherFocusReason);
    }
    // Typed text that was never searched is dropped in favour of the newest history text or the
    // prompt.
    SelectOrPrompt(m_promptShown ? -1 : 0);
}

int CQuickSearch::GetSelection()
{
    return m_promptShown ? -1 : m_combo.currentIndex();
}

void CQuickSearch::SelectOrPrompt(int index)
{
    if (index == -1) {
        // Selecting -1 empties the edit, so the prompt has to be written afterwards.
        SelectQuietly(-1);
        SetEditText(m_promptText);
        return;
    }
    SelectQuietly(index);
}

BOOL CQuickSearch::GetState(QuickSearchState& state)
{
    state.texts.clear();
    for (int i = 0; i < GetHistoryCount(); ++i)
        state.texts.push_back(m_combo.itemText(i).toStdU16String());
    state.selected = GetSelection();
    return TRUE;
}

void CQuickSearch::RestoreState(const QuickSearchState& state)
{
    {
        const QSignalBlocker quiet(&m_combo);
        // Taking row 0 away until the count reaches 0 leaves exactly the three fixed items, and
        // the saved texts then go in before them in their old order.
        while (GetHistoryCount() > 0)
            m_combo.removeItem(0);
        for (std::size_t i = 0; i < state.texts.size(); ++i) {
            m_combo.insertItem(static_cast<int>(i), QString::fromStdU16String(state.texts[i]));
            ApplyItemHeight(static_cast<int>(i));
        }
    }
    // A selected value of -2, or one past the last row, leaves the prompt flag as it was.
    if (state.selected == -1) {
        m_promptShown = 1;
        SelectOrPrompt(-1);
    } else if (state.selected >= 0 && state.selected < m_combo.count()) {
        m_promptShown = 0;
        SelectOrPrompt(state.selected);
    }
}

void CQuickSearch::OnDropDown()
{
    // Each opening of the list starts afresh; after that, whichever of OnSelEndOk and
    // OnSelEndCancel comes first wins and the other is ignored.
    m_cancelled = 0;
    m_accepted = 0;
}

void CQuickSearch::OnSelEndCancel()
{
    if (m_accepted)
        return;
    m_cancelled = 1;
    if (IsDroppedDown())
        setFocus(Qt::OtherFocusReason);
}

void CQuickSearch::OnSelEndOk()
{
    if (m_cancelled)
        return;
    m_accepted = 1;
    RunSearch(true);
}

void CQuickSearch::OnFocusLeft()
{
    const QWidget* focus = QApplication::focusWidget();
    // Focus on the box or a widget inside it has not left; no focus widget at all counts as left.
    if (focus && (focus == this || isAncestorOf(focus)))
        return;
    if (m_promptShown) {
        SelectQuietly(-1);
        SetEditText(m_promptText);
        return;
    }
    const int selected = m_combo.currentIndex();
    // A selection outside the history rows falls back to the newest text; an edit the user emptied
    // is left empty.
    if (!m_combo.currentText().isEmpty() && (selected < 0 || selected >= GetHistoryCount()))
        SelectQuietly(0);
}

bool CQuickSearch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // Accepting this event makes Qt deliver the key as an ordinary KeyPress, which the next case
    // handles.
    case QEvent::ShortcutOverride:
        // Keys typed into the box are the box's, not the frame's shortcuts.
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (OnKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
        // Only the edit is emptied; the flag stays on, so the prompt returns if the user leaves
        // without searching. The click itself goes on to the edit.
        if (m_promptShown && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            SetEditText({});
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

bool CQuickSearch::OnKeyDown(QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Forward only for Tab without Shift; Backtab and Shift+Tab both go backward.
        if (m_owner)
            m_owner->FocusNextPane(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Return:
    // Posting lets the key event finish before RunSearch changes the combo.
    case Qt::Key_Enter: PostMessage(GetSafeHwnd(), WM_QUICKSEARCH_RUN, 0, 0); return true;
    case Qt::Key_F4:
        if (!IsDroppedDown())
            ShowDropDown(TRUE);
        else
            Revert();
        return true;
    case Qt::Key_Escape: Revert(); return true;
    default: return false;
    }
}
