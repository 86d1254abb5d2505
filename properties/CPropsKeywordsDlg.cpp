/*
 * Shows the keywords of the selected entries as editable text and writes an edit back as
 * assignments and removals. RefreshKeywordText copies the selection into m_entries and shows one
 * entry's names at once; for several it posts a request, whose answer comes back through
 * WindowProc to ShowResult. The text shown is also kept in m_textAtFocus, which CommitText
 * compares with the field when the focus leaves. While m_waiting is set, commits are refused and a
 * wish for the focus is put off. m_mixedIds holds the keywords that not every entry has; both the
 * display and the commit use it.
 */
#include "properties/CPropsKeywordsDlg.h"

#include "browser/IBrowser.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CKeywordTree.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/data/CDataManager.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropsGroupContainer.h"
#include "properties/PaneColours.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

using namespace orquil::props;

namespace {

constexpr UINT IDS_EDIT_KEYWORD_SETS = 22235;
constexpr UINT IDS_KEYWORD_SET_CUE = 22575;
constexpr UINT IDS_RECREATE_KEYWORD = 395;
constexpr UINT IDS_KEYWORDS_TITLE = 22609;
constexpr UINT IDS_READING_VALUES = 22184;
constexpr METADATA_TAG kCatalogueKeywordsTag = 22;

// Gives a list of its own, in the order the entry holds the IDs. A null entry, or one whose
// keywords cannot be read, gives an empty list, the same as an entry without keywords.
std::vector<std::int64_t> EntryKeywordIdsOf(const DirEntryRefCountPtr& entry)
{
    std::vector<std::int64_t> ids;
    MetadataValue value;
    const MetadataIDEntry* rows = nullptr;
    std::int64_t count = 0;
    if (!entry.IsNull() && entry->GetMetadata(kCatalogueKeywordsTag, value, 0, true) &&
        value.GetKeywordIDs(rows, count))
        for (std::int64_t i = 0; i < count; ++i)
            ids.push_back(rows[i].id);
    return ids;
}

bool HoldsKeywordId(const std::vector<std::int64_t>& ids, std::int64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

void CPropsKeywordEdit::focusInEvent(QFocusEvent* event)
{
    // The text is taken before the editor appends its separator, so a lone ", " is known as such.
    if (!IsFocusInList() && onFocusIn)
        onFocusIn();
    CKeywordRichEditCtrl::focusInEvent(event);
}

void CPropsKeywordEdit::focusOutEvent(QFocusEvent* event)
{
    // The editor ends its own focus handling first; CommitText, called through onFocusOut, then
    // sees the text and the list and cancel states as that handling left them.
    CKeywordRichEditCtrl::focusOutEvent(event);
    if (onFocusOut)
        onFocusOut();
}

CPropsKeywordsDlg::CPropsKeywordsDlg(QWidget* owner, CPropertyBar2* bar, IBrowser* frame)
    : CPropsSetGroup(owner, bar, frame,
                     Traits{kPropsKeywordSetsKey, IDS_EDIT_KEYWORD_SETS, IDS_KEYWORD_SET_CUE, IDS_RECREATE_KEYWORD,
                            IDS_KEYWORDS_TITLE, kSetComboId, kTreeStyle, true}),
      m_owner(kCatalogueKeywordsTag),
      m_requests(std::make_unique<CPropsDataRequestManager>(frame ? frame->GetDataManager() : nullptr)),
      m_loadingText(orquil::lang::LoadString(IDS_READING_VALUES))
{
}

CPropsKeywordsDlg::~CPropsKeywordsDlg()
{
    KillTimer(GetSafeHwnd(), kLoadingTimer);
    m_requests->StopWorker();
    // The field is a child widget and outlives this body. Its callbacks capture this, so they go
    // before a late focus change can reach a half-destroyed group.
    if (m_text)
        m_text->onFocusIn = m_text->onFocusOut = nullptr;
}

BOOL CPropsKeywordsDlg::CreateGroup(QWidget* container)
{
    m_requests->StartWorker(GetSafeHwnd());
    m_text = new CPropsKeywordEdit(m_frame, this);
    m_text->setProperty("controlId", kTextId);
    m_text->setGeometry(10, 10, 90, 24);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->onFocusIn = [this] { m_textAtFocus = m_text->GetValueText(); };
    m_text->onFocusOut = [this] { CommitText(); };
    // Laying out on a changed height alone keeps plain typing cheap: the group moves when the text
    // gains or loses a line.
    connect(m_text, &QTextEdit::textChanged, this, [this] {
        if (m_text && FitTextHeight() != m_text->height())
            Layout(width());
    });
    // The font and the tree used below are members of the base class, so they are read after its
    // CreateGroup has succeeded.
    if (!CPropsSetGroup::CreateGroup(container))
        return FALSE;
    m_text->setFont(m_normalFont);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, SchemeQColor(kEditBackground));
    palette.setColor(QPalette::Text, SchemeQColor(kEditText));
    m_text->setPalette(palette);
    if (m_tree && m_tree->GetKeywordTree()) {
        // The field gets a plain pointer; the group keeps the object, which has to stay alive as
        // long as the field may ask for names.
        m_names = std::make_unique<CKeywordTreeNameSource>(m_tree->GetKeywordTree());
        m_text->SetKeywordSource(m_names.get());
    }
    m_text->show();
    Layout(width());
    return TRUE;
}

int CPropsKeywordsDlg::FitTextHeight()
{
    const int line = m_text->fontMetrics().lineSpacing();
    // A part of a line counts as a whole one: with a line of 16 and a document 40 high, 2.5
    // becomes 3 and the text takes 48 plus the margins. The inner max avoids a division by zero,
    // the outer one keeps an empty field one line high.
    const int lines = std::max(1, static_cast<int>(std::ceil(m_text->document()->size().height() / std::max(1, line))));
    // Every line shows: the field has no scroll bar, so a line cut off would hide keywords.
    return line * lines + 4 + 2 * m_text->frameWidth();
}

int CPropsKeywordsDlg::LayoutTop(int width)
{
    if (!m_text)
        return 0;
    // The order matters: the new width sets where the text wraps, the wrapping sets the document's
    // height, and FitTextHeight reads that height.
    m_text->setGeometry(10, 10, std::max(0, width - 20), m_text->height());
    m_text->document()->setTextWidth(m_text->viewport()->width());
    m_text->resize(m_text->width(), FitTextHeight());
    // The bottom of a QRect is its last row, so one more gives the first free one: a field at 10
    // with height 54 returns 64.
    return m_text->geometry().bottom() + 1;
}

void CPropsKeywordsDlg::Refresh()
{
    CPropsSetGroup::Refresh();
    RefreshKeywordText();
}

void CPropsKeywordsDlg::OnCategoriesRefresh(std::int32_t value)
{
    // Posted, not sent, so that both refreshes run after the current call has ended; the tree's
    // message is queued before the one for the text.
    if (m_tree)
        PostMessageW(m_tree->GetSafeHwnd(), CCategoryTreeCtrl::kMsgRefreshFromCatalogue, 0, 0);
    PostMessageW(GetSafeHwnd(), kMsgRefreshText, 0, 0);
    CPropsSetGroup::OnCategoriesRefresh(value);
}

void CPropsKeywordsDlg::SetShownText(const std::u16string& text, bool rich)
{
    if (!m_text)
        return;
    if (rich)
        m_text->SetRichValueText(text);
    else
        m_text->SetValueText(text);
    // Takes back the read-only state that OnLoadingTimer sets while the values are being read.
    m_text->setReadOnly(false);
    m_text->update();
}

void CPropsKeywordsDlg::RefreshKeywordText()
{
    // Whatever an earlier selection still had under way ends here: its timer, its request, its
    // result and a focus wish that waited for it.
    KillTimer(GetSafeHwnd(), kLoadingTimer);
    m_requests->CancelRequest();
    m_waiting = false;
    m_deferredFocus = false;
    m_result.reset();
    m_entries.RemoveAll();
    if (m_bar)
        for (int i = 0; i < m_bar->GetSelection().GetCount(); ++i)
            m_entries.Add(m_bar->GetSelection().GetAt(i));
    if (!m_text)
        return;
    if (m_entries.GetCount() == 0) {
        m_mixedIds.clear();
        m_text->SetPartialKeywords(false, nullptr);
        SetShownText({}, false);
        // Read back from the field, not taken from the text passed in, because CommitText compares
        // with what GetValueText returns.
        m_textAtFocus = m_text->GetValueText();
        return;
    }
    if (m_entries.GetCount() == 1) {
        ShowEntryKeywords(m_entries.GetAt(0));
        return;
    }
    // Until the timer fires, the old text stays visible, so a quick merge replaces it without the
    // loading text in between. CommitText refuses to write meanwhile, as m_waiting is set.
    SetTimer(GetSafeHwnd(), kLoadingTimer, kLoadingDelay);
    m_requests->PostRequest(m_entries, {kCatalogueKeywordsTag});
    m_waiting = true;
}

void CPropsKeywordsDlg::ShowEntryKeywords(const DirEntryRefCountPtr& entry)
{
    CKeywordTree* tree = m_tree ? m_tree->GetKeywordTree() : nullptr;
    DirEntryRefCountPtr target = entry;
    if (!entry.IsNull() && entry->IsShortcut()) {
        DirEntryRefCountPtr resolved = entry->GetShortcutTarget();
        if (!resolved.IsNull())
            target = resolved;
    }
    std::vector<std::u16string> names;
    // A keyword made a moment ago may not be in the tree yet (its cache tells the tree from its
    // own thread): the catalogue names it then.
    CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
    CKeywordManager* keywords = data ? data->GetKeywordManager() : nullptr;
    for (const std::int64_t id : EntryKeywordIdsOf(target)) {
        if (CTree::Node* node = tree ? tree->FindNodeByID(id) : nullptr) {
            names.push_back(tree->GetDisplayName(node));
            continue;
        }
        KeywordRecord record;
        if (keywords && keywords->GetKeywordInfo(id, record) && !record.NAME.empty())
            names.push_back(record.NAME);
    }
    // Sorted by code unit, so the text does not depend on the order of the IDs: Paris and Lake are
    // shown as "Lake, Paris".
    std::sort(names.begin(), names.end());
    std::u16string text;
    for (const std::u16string& name : names)
        text += (text.empty() ? u"" : u", ") + name;
    m_mixedIds.clear();
    m_text->SetPartialKeywords(false, nullptr);
    SetShownText(text, false);
    m_textAtFocus = m_text->GetValueText();
}

void CPropsKeywordsDlg::OnLoadingTimer()
{
    KillTimer(GetSafeHwnd(), kLoadingTimer);
    if (!m_text || !m_waiting)
        return;
    m_text->SetRichValueText(u"{\\rtf1 \\i " + m_loadingText + u"\\i0 }");
    m_text->setReadOnly(true);
}

void CPropsKeywordsDlg::ShowResult()
{
    if (!m_result || !m_text)
        return;
    // A keyword is mixed when its count differs from the number of entries: of 3 entries, one
    // found 3 times is common, one found once goes into m_mixedIds.
    std::vector<std::int64_t> last;
    std::unique_ptr<std::unordered_map<std::int64_t, int>> counts;
    m_mixedIds.clear();
    if (m_requests->CountKeywordIds(m_entries, last, counts) && counts)
        for (const auto& [id, count] : *counts)
            if (count != m_entries.GetCount())
                m_mixedIds.push_back(id);
    m_text->SetPartialKeywords(!m_mixedIds.empty(), &m_mixedIds);
    const auto found = m_result->find(kCatalogueKeywordsTag);
    const std::u16string text = found == m_result->end() ? std::u16string() : found->second.text;
    SetShownText(text, text.rfind(u"{\\rtf1", 0) == 0);
    m_textAtFocus = m_text->GetValueText();
}

void CPropsKeywordsDlg::CommitText()
{
    // Focus that went to the editor's own list has not left the field. A waiting or read-only
    // field holds an old or a loading text, which must not be written as keywords.
    if (!m_text || m_text->IsFocusInList() || m_entries.GetCount() == 0 || m_waiting || m_text->isReadOnly())
        return;
    const std::u16string text = m_text->GetValueText();
    if (text == m_textAtFocus) {
        m_text->SetSelection(-1, -1);
        return;
    }
    // Just the separator was added: "Lake" became "Lake, ". Its two characters are removed with
    // signals blocked, so no relayout follows, and nothing is written.
    if (text == m_textAtFocus + u", ") {
        QTextCursor cursor = m_text->textCursor();
        cursor.setPosition(static_cast<int>(text.size()) - 2);
        cursor.setPosition(static_cast<int>(text.size()), QTextCursor::KeepAnchor);
        const QSignalBlocker block(m_text);
        cursor.removeSelectedText();
        return;
    }
    // A cancelled edit shows the stored keywords again, from the entry itself or from the merged
    // result that is still held.
    if (m_text->IsCancelled()) {
        if (m_entries.GetCount() == 1)
            ShowEntryKeywords(m_entries.GetAt(0));
        else
            ShowResult();
        return;
    }
    CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
    CKeywordManager* keywords = data ? data->GetKeywordManager() : nullptr;
    if (!keywords)
        return;
    // A keyword manager was found, so m_frame is not null from here on.
    AssignedMultiValues assigned;
    if (!m_owner.TokenizeKeywords(text, &m_mixedIds, assigned, data, u",;", keywords))
        return;
    m_frame->SuspendFolderWatching();
    CDirRefTable targets;
    for (int i = 0; i < m_entries.GetCount(); ++i) {
        DirEntryRefCountPtr entry = m_entries.GetAt(i);
        if (!entry.IsNull() && entry->IsShortcut()) {
            DirEntryRefCountPtr resolved = entry->GetShortcutTarget();
            if (!resolved.IsNull())
                entry = resolved;
        }
        if (!entry.IsNull())
            targets.Add(entry);
    }
    // Per entry only the difference is written, additions first: a refused request leaves every
    // keyword the entry had, and a keyword only some entries carry stays with those.
    for (int i = 0; i < targets.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = targets.GetAt(i);
        const std::vector<std::int64_t> held = EntryKeywordIdsOf(entry);
        // Say entry A holds 5 and 7, entry B holds 5, and 9 is typed in. As 7 is partial, A wants
        // 5, 7 and 9, while B wants 5 and 9. An ID named twice is taken once.
        std::vector<std::int64_t> wanted;
        for (const AssignedMultiValue& value : assigned)
            if ((!value.partial || HoldsKeywordId(held, value.id)) && !HoldsKeywordId(wanted, value.id))
                wanted.push_back(value.id);
        std::vector<std::int64_t> added;
        for (const std::int64_t id : wanted)
            if (!HoldsKeywordId(held, id))
                added.push_back(id);
        if (!added.empty() && !keywords->AssignKeywordsToEntries(added, {entry}, nullptr, false))
            continue;
        for (const std::int64_t id : held)
            if (!HoldsKeywordId(wanted, id))
                keywords->RemoveKeywordFromEntries(id, {entry});
    }
    // The new baseline keeps a second loss of focus from writing the same text again before the
    // posted refresh is handled.
    m_textAtFocus = text;
    m_frame->NotifyCategoriesRefresh(0);
    m_frame->ResumeFolderWatching();
    m_frame->OnDirEntriesChanged(targets);
    m_frame->NotifyCategoryAssignmentsChanged();
    PostMessageW(GetSafeHwnd(), kMsgRefreshText, 0, 0);
}

void CPropsKeywordsDlg::FocusKeywordEdit()
{
    // The wish is kept, not refused: WindowProc calls this method again once the merged values are
    // shown.
    if (m_waiting) {
        m_deferredFocus = true;
        return;
    }
    if (CPropsGroupContainer* container = GetContainer()) {
        if (container->GetActiveGroup() != this)
            container->SetActiveGroup(this);
        container->ExpandGroupWindow(this);
        if (container->GetAutoCollapse())
            container->SetAutoCollapse(TRUE, TRUE);
        else
            container->SaveState();
        if (m_text)
            container->ensureWidgetVisible(m_text, 0, 0);
    }
    if (m_text)
        m_text->setFocus(Qt::ShortcutFocusReason);
}

LRESULT CPropsKeywordsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PROPS_MERGED_VALUES: {
        KillTimer(GetSafeHwnd(), kLoadingTimer);
        // Taken over before the tests, so the payload is freed even when nobody waits for it any
        // more.
        std::unique_ptr<PropsResultMap> merged = orquil::window::TakeOwnedPayload<PropsResultMap>(lParam);
        if (!merged || !m_waiting)
            return 0;
        m_result = std::move(merged);
        m_waiting = false;
        ShowResult();
        if (m_deferredFocus) {
            m_deferredFocus = false;
            FocusKeywordEdit();
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == kLoadingTimer) {
            OnLoadingTimer();
            return 0;
        }
        break;
    case kMsgRefreshText:
        // A text that is being edited is not replaced under the user's hands.
        if (!m_text || !m_text->hasFocus())
            RefreshKeywordText();
        return 0;
    default: break;
    }
    return CPropsSetGroup::WindowProc(message, wParam, lParam);
}
