// The Manage frame's selective-browsing, selection, search and calendar commands. Most of them hand
// the work to the scope, the trees, the baskets and the calendar; what is decided here is which of
// them acts, when, and which option is written.
#include "manage/CBrowser.h"
#include "browser/CAdvancedFileListCtrl.h"

#include "browser/calendar/CCalendarView.h"
#include "manage/search/SavedSearchRun.h"
#include "manage/CFramePaneBar.h"
#include "manage/search/CSearchMainWnd.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/scope/ScopeCommands.h"

#include "shell/options/CFiltersDlg.h"
#include "shell/options/COptionsCalendarDlg.h"
#include "browser/CFileListController.h"
#include "browser/CSelectiveBrowsingPane.h"
#include "browser/CViewFilter.h"
#include "browser/UpdateTypes.h"
#include "core/CFeatureTable.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QString>

#include <algorithm>
#include <array>
#include <tuple>

namespace {

constexpr int kSelectiveBrowsingFeature = 8;
/// What the selective-browsing pane reports while nothing usable is selected.
constexpr int kNoSelectedItem = 20;

// None and Invert act on the entries as a whole and need no test of a single entry; the other
// operations ask of each entry whether it matches. Only Rating and Label read the value that comes
// with the operation.
enum class SelectOp { All, Files, Images, None, Invert, Rating, Label };

// isVisible() is false as well while a parent the pane is docked in is hidden, so a pane that is
// open inside a hidden frame doesn't count as shown. A null pane counts as hidden.
bool IsPaneShown(const QDockWidget* pane)
{
    return pane && !pane->isHidden() && pane->isVisible();
}

/// Whether the basket's entry matches the rule; the file list's own rules do the same for its rows.
bool BasketEntryMatches(SelectOp op, int value, const DirEntryRefCountPtr& entryPtr)
{
    if (entryPtr.IsNull())
        return false;
    CDirEntry& entry = *entryPtr.operator->();
    AssetPtr asset = entry.GetAsset();
    switch (op) {
    case SelectOp::All: return true;
    case SelectOp::Files: return !entry.IsFolder(0, true, true);
    // The second test keeps video and audio out even where IsImage() answers yes for them.
    case SelectOp::Images: return entry.IsImage() && !entry.IsVideoOrAudio();
    case SelectOp::Rating: {
        // No asset reads as rating 0. With value -1 such an entry matches, because 0 == 0; with
        // value 3 only a rating of exactly 3 does.
        const std::int32_t rating = asset ? asset->GetRating(kReadRecordOnly) : 0;
        return value == -1 ? rating == 0 : rating == value;
    }
    case SelectOp::Label: {
        std::u16string label;
        // A label that is read but empty counts as no label. With value -1 any non-empty text
        // fails the test, whether or not the mapper has an index for it; with value 2 the mapper
        // must give index 2 for the text.
        const bool has = asset && asset->GetLabel(label, kReadRecordOnly) && !label.empty();
        return value == -1 ? !has : has && GetColorLabelMapper().GetLabelIndex(label) == value;
    }
    // None and Invert end here, but ApplyToBasket deals with both before it tests any entry.
    default: return false;
    }
}

// Sets the state of the basket's entries one by one. The caller passes the basket's own entries,
// so the selection and the list it is matched against belong together.
void ApplyToBasket(CBasketSelection& basket, const std::vector<DirEntryRefCountPtr>& entries, SelectOp op, int value)
{
    switch (op) {
    case SelectOp::None: basket.ClearSelection(); return;
    case SelectOp::Invert:
        // Each entry's state is read just before it is flipped, so this depends on the current
        // selection, unlike the matching rules below.
        for (const DirEntryRefCountPtr& entry : entries)
            basket.SetSelected(entry, !basket.IsSelected(entry));
        return;
    default:
        // Entries that don't match are switched off, so the command replaces the old selection
        // instead of adding to it. With A selected and only B an image, Images leaves A off and B
        // on.
        for (const DirEntryRefCountPtr& entry : entries)
            basket.SetSelected(entry, BasketEntryMatches(op, value, entry));
        return;
    }
}

struct SelectionCommand {
    UINT id;
    SelectOp op;
    // For Rating and Label this is the wanted number, 1 to 5, or -1 for entries that have none.
    // The other operations don't read it.
    int value;
};

// RegisterSearchCommands hooks up each row and RunSelectionCommand finds the row again by its id,
// so the ids must be unique. The rating and label ids run on from the first one:
// EDIT_SELECT_RATING_ONE + 3 stands for rating 4.
constexpr std::array kSelectionCommands{
    SelectionCommand{CBrowser::EDIT_SELECTALL, SelectOp::All, 0},
    SelectionCommand{CBrowser::EDIT_SELECTALLFILES, SelectOp::Files, 0},
    SelectionCommand{CBrowser::EDIT_SELECTALLIMAGES, SelectOp::Images, 0},
    SelectionCommand{CBrowser::EDIT_SELECTNONE, SelectOp::None, 0},
    SelectionCommand{CBrowser::EDIT_INVERT_SELECTION, SelectOp::Invert, 0},
    SelectionCommand{CBrowser::EDIT_SELECT_RATING_ONE, SelectOp::Rating, 1},
    SelectionCommand{CBrowser::EDIT_SELECT_RATING_ONE + 1, SelectOp::Rating, 2},
    SelectionCommand{CBrowser::EDIT_SELECT_RATING_ONE + 2, SelectOp::Rating, 3},
    SelectionCommand{CBrowser::EDIT_SELECT_RATING_ONE + 3, SelectOp::Rating, 4},
    SelectionCommand{CBrowser::EDIT_SELECT_RATING_ONE + 4, SelectOp::Rating, 5},
    SelectionCommand{CBrowser::EDIT_SELECT_RATING_ZERO, SelectOp::Rating, -1},
    SelectionCommand{CBrowser::EDIT_SELECT_LABEL_ONE, SelectOp::Label, 1},
    SelectionCommand{CBrowser::EDIT_SELECT_LABEL_ONE + 1, SelectOp::Label, 2},
    SelectionCommand{CBrowser::EDIT_SELECT_LABEL_ONE + 2, SelectOp::Label, 3},
    SelectionCommand{CBrowser::EDIT_SELECT_LABEL_ONE + 3, SelectOp::Label, 4},
    SelectionCommand{CBrowser::EDIT_SELECT_LABEL_ONE + 4, SelectOp::Label, 5},
    SelectionCommand{CBrowser::EDIT_SELECT_LABEL_NONE, SelectOp::Label, -1},
};

// The group and tag are stored as a pair in the calendar options. Both must match for a source to
// be the current one, since two rows share group 1 and differ only in the tag.
struct CalendarSource {
    UINT id;
    DWORD group;
    DWORD tag;
};

constexpr std::array kCalendarSources{
    CalendarSource{CBrowser::CALENDAR_DATE_DATABASE, 2, 18},
    CalendarSource{CBrowser::CALENDAR_DATE_TAKEN, 8, 83},
    CalendarSource{CBrowser::CALENDAR_DATE_FIELD10, 1, 10},
    CalendarSource{CBrowser::CALENDAR_DATE_FIELD11, 1, 11},
};

struct CalendarView {
    UINT id;
    // The number is stored as CalendarViewMode and also handed to the calendar's ShowView, so both
    // sides must agree on it.
    DWORD view;
};

// StepCalendar counts steps for views 1 to 4 only. A row with a higher number would need that
// range widened too.
constexpr std::array kCalendarViews{
    CalendarView{CBrowser::CALENDAR_EVENTS_VIEW, 0},        CalendarView{CBrowser::CALENDAR_YEAR_VIEW, 1},
    CalendarView{CBrowser::CALENDAR_MONTH_VIEW, 2},         CalendarView{CBrowser::CALENDAR_DAY_VIEW, 3},
    CalendarView{CBrowser::CALENDAR_MONTHEXPANDED_VIEW, 4},
};

} // namespace

// The table is built on the first call and shared afterwards. Kinds 3 and 13 have their own
// handling in the command handlers; the others go to ClearOrganizeRow. The value for "nothing
// selected", 20, lies outside the table, so no clear command matches it.
const std::vector<CBrowser::SelectiveBrowsingClear>& CBrowser::SelectiveBrowsingClears()
{
    // The item kind each clear command acts on, as the selective-browsing pane reports it.
    static const std::vector<SelectiveBrowsingClear> clears{
        {SBPANE_FOLDER_CLEAR, 3},          {SBPANE_IMAGEWELL_CLEAR, 4},    {SBPANE_EMBEDPENDING_CLEAR, 5},
        {SBPANE_UNCATEGORIZED_CLEAR, 6},   {SBPANE_GROUP_RATING_CLEAR, 7}, {SBPANE_RATING_CLEAR, 8},
        {SBPANE_GROUP_LABEL_CLEAR, 9},     {SBPANE_LABEL_CLEAR, 10},       {SBPANE_GROUP_CATEGORY_CLEAR, 11},
        {SBPANE_CATEGORY_CLEAR, 12},       {SBPANE_CALENDAR_CLEAR, 13},    {SBPANE_SPECIAL_CLEAR, 14},
        {SBPANE_GROUP_METADATA_CLEAR, 15}, {SBPANE_METADATA_CLEAR, 16},    {SBPANE_GROUP_KEYWORD_CLEAR, 17},
        {SBPANE_KEYWORD_CLEAR, 18},        {SBPANE_NOKEYWORDS_CLEAR, 19},
    };
    return clears;
}

// An id that has no pane gives FALSE, the same answer as a hidden pane.
BOOL CBrowser::IsPaneVisible(UINT id)
{
    return IsPaneShown(GetPane(id)) ? TRUE : FALSE;
}

// Without a view filter the mode is 0, so every test of a scope bit fails and the commands show as
// unchecked.
std::uint32_t CBrowser::GetScopeMode() const
{
    return m_viewFilter ? m_viewFilter->GetKind() : 0;
}

// Works out the next mode from the current one, the one before it and the panes on show, then has
// BrowseSelectiveScope list and set it.
void CBrowser::ToggleSelectiveBrowsing()
{
    if (!m_viewFilter)
        return;
    const std::uint32_t old = m_viewFilter->GetKind();
    // The first switch turns every part on: the saved mode starts with all of them.
    orquil::scope::ShownPanes panes;
    panes.folders = IsPaneVisible(VIEW_FOLDERTREE) != FALSE;
    panes.categories = IsPaneVisible(VIEW_CATEGORYTREE) != FALSE;
    panes.calendar = IsPaneVisible(VIEW_CALENDAR) != FALSE;
    const std::uint32_t mode = orquil::scope::NextSelectiveMode(old, m_previousScopeMode, panes);
    // This must follow NextSelectiveMode, which still needs the earlier previous mode. Stored
    // first, the old mode would be passed in twice and the mode to go back to would be lost.
    m_previousScopeMode = old;
    m_viewFilter->SetSavedMode(old);
    BrowseSelectiveScope(mode);
    // Only switching selective browsing on sends this message; switching it off skips it.
    if (mode & kScopeSelectiveBrowsing) {
        CategoriesUpdatedUT ticked(UpdateCode::CategoryScopeSet);
        GetNotificationHub().NotifyObservers(&ticked);
    }
    if (m_fileList)
        m_fileList->RecalcLayout();
}

// Brings the frame into the given mode: it lists the folders or empties the list, sets the mode
// and then reports the change. The toggles and the folder clears all end here, so they share one
// order of steps.
void CBrowser::BrowseSelectiveScope(std::uint32_t mode)
{
    // The scope keeps its folders in every mode; only a mode with folders lists them.
    const CDirRefTable folders = m_scope;
    // The folders are a copy of m_scope, so the list handed over stays the same even if m_scope
    // changes during the browse.
    if ((mode & kScopeFolders) && folders.GetCount() > 0) {
        BrowseEntries(folders);
    } else {
        NotifyUpdate(mode & kScopeDates ? 27 : 43);
        // No browse runs in this branch, so the list is told directly that browsing has finished,
        // with empty results. Otherwise it would get no end signal from here.
        if (m_fileList)
            m_fileList->OnBrowseFinished(false, false, {}, {});
    }
    // The mode is set before OnScopeChanged, so whatever that call reads from the filter is
    // already the new mode.
    m_viewFilter->SetKind(mode);
    // A switch is a step of the history like any browse.
    OnScopeChanged();
}

void CBrowser::ToggleScopeBit(std::uint32_t bit)
{
    if (!m_viewFilter)
        return;
    // The exclusive or flips this one bit and leaves the rest alone. From folders plus dates,
    // toggling dates leaves folders; toggling dates again brings both back.
    BrowseSelectiveScope(m_viewFilter->GetKind() ^ bit);
    ResetScopeView();
}

CBrowser::SelectiveBrowsingSelection CBrowser::GetSelectiveBrowsingItem()
{
    SelectiveBrowsingSelection item;
    // A callback, when one is set, takes the place of the pane. With neither a callback nor a
    // pane, the default-built item is returned. The folder check below applies to both sources.
    if (m_selectiveBrowsingItem) {
        item = m_selectiveBrowsingItem();
    } else if (CSelectiveBrowsingPane* pane = m_fileList ? m_fileList->GetSelectiveBrowsingPane() : nullptr) {
        // The pane's row last clicked or right-clicked.
        const CSelectiveBrowsingPane::ContextItem context = pane->GetContextItem();
        item.kind = context.kind;
        item.row = context.row;
        item.folder = context.row.folder;
        // A row need not carry a date range; the item then keeps its default one.
        if (context.row.range)
            item.range = *context.row.range;
    }
    // A folder item without its folder is no usable selection.
    if (item.kind == 3 && item.folder.IsNull())
        item.kind = kNoSelectedItem;
    return item;
}

void CBrowser::ClearScopeFolder(const DirEntryRefCountPtr& folder)
{
    // The folder tree holds no ticks yet: the folder leaves a copy of the scope, which is listed.
    CDirRefTable kept;
    // Copies every folder but the given one, keeping their order. From A, B, C without B this
    // gives A, C.
    for (int i = 0; i < m_scope.GetCount(); ++i)
        if (m_scope.GetAt(i) != folder)
            kept.Add(m_scope.GetAt(i));
    // Equal counts mean the folder wasn't in the scope, so nothing is counted or listed again.
    if (kept.GetCount() == m_scope.GetCount())
        return;
    ++m_selectiveBrowsingClears;
    const std::uint32_t mode = GetScopeMode();
    // m_scope must be replaced before the next call, because BrowseSelectiveScope takes its
    // folders from there. If the last folder went, that call takes its branch without folders and
    // the mode stays as it was.
    m_scope = kept;
    BrowseSelectiveScope(mode);
}

// Sends the one range with an empty table of ranges. The message lives on the stack, so observers
// can't keep a pointer to it after the call.
void CBrowser::NotifyCalendarDateRange(const CCalendarDateRange& range)
{
    CalendarSelDateRangesUpdatedUT update(UpdateCode::SelectedDateRangesChanged, Table<CCalendarDateRange>(), range);
    GetNotificationHub().NotifyObservers(&update);
}

void CBrowser::ClearOrganizeRow(const orquil::scope::SelectiveBrowsingRow& row)
{
    // The pane's rows exist in selective browsing only; elsewhere a clear would replace the scope.
    if (!m_viewFilter || !(m_viewFilter->GetKind() & kScopeSelectiveBrowsing))
        return;
    const std::optional<orquil::scope::ScopeSelection> reduced =
        orquil::scope::ScopeWithoutRow(m_viewFilter->GetSelection(), row);
    // Without a reduced scope there is nothing to apply, and tree and filter stay untouched.
    if (!reduced)
        return;
    CCategoryTreeCtrl* tree = m_categoryTree ? m_categoryTree->GetCategoryTreeCtrl() : nullptr;
    if (tree) {
        // The pane's rows follow, and its selection becomes the scope as a click would make it.
        tree->MirrorScope(CHistoryItem(*reduced));
        // Mirroring comes first: the tree's selection is what becomes the scope here, so it must
        // already show the reduced one. The filter isn't called from here on this path, as a
        // second call would set the same scope twice.
        tree->ApplySelectionAsScope(TRUE);
        return;
    }
    // The reduced scope names metadata values by field and text, while the filter takes full
    // nodes. The nodes are therefore picked from those the filter holds now. If it holds A and B
    // under field 10 and the reduced scope has only B, just the node for B is passed on.
    std::vector<CMetadataValueNode> values;
    for (const CMetadataValueNode& node : m_viewFilter->GetMetadataValues())
        if (std::any_of(reduced->metadataValues.begin(), reduced->metadataValues.end(),
                        [&node](const orquil::scope::ScopeMetadataValue& kept) {
                            // Both parts are compared because the same text can occur under two
                            // different fields.
                            return kept.field == node.fieldTag && kept.value == node.text;
                        }))
            values.push_back(node);
    m_viewFilter->OnOrganizeSelection(reduced->categories, reduced->keywords, reduced->organizeFlags,
                                      reduced->ratings, reduced->labels, 0, std::move(values));
}

// The member pointer picks which option is written, so categories and keywords share this code. A
// value that is already set returns early and spares a new listing.
void CBrowser::SetMatchAll(DWORD CCategoryTreeOptions::*field, DWORD value)
{
    COptions* options = GetFrameOptions();
    if (!options)
        return;
    {
        auto group = options->GetCategoryTreeOptions();
        auto guard = group.GetGuard();
        CCategoryTreeOptions* values = guard.Lock();
        if (!values || values->*field == value)
            return;
        values->*field = value;
    }
    // The block above has ended, so the options guard is released before the tree is applied. Code
    // reached from here can then lock the options itself.
    ApplyCategoryTree();
}

// Missing options read as 0, which is the value of the "match any" commands, so those show as
// chosen in that case.
DWORD CBrowser::GetMatchAll(DWORD CCategoryTreeOptions::*field)
{
    COptions* options = GetFrameOptions();
    if (!options)
        return 0;
    auto group = options->GetCategoryTreeOptions();
    auto guard = group.GetGuard();
    const CCategoryTreeOptions* values = guard.Lock();
    return values ? values->*field : 0;
}

void CBrowser::ApplyCategoryTree()
{
    if (!m_categoryTree || !m_viewFilter)
        return;
    // The tree's ticks go to the scope, which lists it again under the changed option.
    ++m_categoryTreeApplies;
    // With a tree control the tree itself sets the scope. Without one, observers are only told
    // that the category scope was set.
    if (CCategoryTreeCtrl* tree = m_categoryTree->GetCategoryTreeCtrl()) {
        tree->ApplySelectionAsScope(TRUE);
        return;
    }
    CategoriesUpdatedUT ticked(UpdateCode::CategoryScopeSet);
    GetNotificationHub().NotifyObservers(&ticked);
}

// ---- Selection ----

void CBrowser::RunSelectionCommand(UINT id)
{
    const auto row = std::find_if(kSelectionCommands.begin(), kSelectionCommands.end(),
                                  [id](const SelectionCommand& command) { return command.id == id; });
    if (row == kSelectionCommands.end())
        return;
    // The focused pane decides what is selected in: a basket if it has the focus, the file list in
    // every other case.
    const int pane = FocusedPaneKind();
    if (pane == kPaneImageBasket || pane == kPaneBurnBasket) {
        if (pane == kPaneImageBasket && m_imageBasket)
            ApplyToBasket(m_imageBasket->Selection(), m_imageBasket->GetEntries(), row->op, row->value);
        else if (pane == kPaneBurnBasket && m_burnBasket)
            ApplyToBasket(m_burnBasket->Selection(), m_burnBasket->GetEntries(), row->op, row->value);
        // This also returns when the basket doesn't exist, so a command given in a basket pane
        // can't change the file list's selection.
        return;
    }
    if (!m_fileList)
        return;
    switch (row->op) {
    case SelectOp::All: m_fileList->SelectAll(); break;
    case SelectOp::Files: m_fileList->SelectAllFiles(); break;
    case SelectOp::Images: m_fileList->SelectAllImages(); break;
    // Clearing returns at once, so it is the one operation that doesn't move the focus to the
    // list.
    case SelectOp::None: m_fileList->ClearSelection(); return;
    case SelectOp::Invert: m_fileList->InvertSelection(); break;
    case SelectOp::Rating: m_fileList->SelectByRating(row->value); break;
    case SelectOp::Label: m_fileList->SelectByLabel(row->value); break;
    }
    m_fileList->FocusList();
}

void CBrowser::UpdateSelectionCommand(UINT id, CCmdUI* state)
{
    // The label commands show the label's own name. Mapper indexes start at 1, so
    // EDIT_SELECT_LABEL_ONE + 2 asks for name 3. An empty name leaves the command's text as it is.
    if (id >= EDIT_SELECT_LABEL_ONE && id < EDIT_SELECT_LABEL_ONE + 5) {
        const std::u16string name =
            GetColorLabelMapper().GetLabelName(static_cast<int>(id - EDIT_SELECT_LABEL_ONE) + 1);
        if (!name.empty())
            state->SetText(name);
    }
    const int pane = FocusedPaneKind();
    if (pane == kPaneImageBasket || pane == kPaneBurnBasket) {
        const bool exists = pane == kPaneImageBasket ? m_imageBasket != nullptr : m_burnBasket != nullptr;
        // The existence test comes first, so a missing basket counts as 0 entries and isn't
        // dereferenced.
        const std::size_t count = !exists                    ? 0
                                  : pane == kPaneImageBasket ? m_imageBasket->GetEntries().size()
                                                             : m_burnBasket->GetEntries().size();
        // In a basket the number of entries alone decides, for "select none" too, even while
        // nothing is selected.
        state->Enable(count > 0 ? TRUE : FALSE);
        return;
    }
    bool enabled = false;
    if (m_fileList) {
        // In the file list, "select none" needs a selection to clear; the other commands need at
        // least one listed entry.
        if (id == EDIT_SELECTNONE) {
            enabled = m_fileList->GetSelectedCount() > 0;
        } else {
            CDirRefTable all;
            m_fileList->GetEntries(all, true, false);
            enabled = all.GetCount() > 0;
        }
    }
    state->Enable(enabled ? TRUE : FALSE);
}

// ---- Search ----

void CBrowser::OnEditSearch()
{
    // The focus is read before the search pane is shown, since showing it can move the focus and
    // lose where the user came from.
    const int from = FocusedPaneKind();
    switch (from) {
    case kPaneFolderTree:
    case kPaneCategories:
    case kPaneCalendar:
    case kPaneFileList: break;
    default: return;
    }
    ShowPane(m_search);
    m_search->CreatePaneContents();
    CSearchMainWnd* search = m_search->GetContent();
    if (!search)
        return;
    // The search pane takes what to search from the pane the user came from.
    if (from == kPaneFolderTree && m_folderTree) {
        // With a current folder the search starts from it and the method ends. Without one it
        // falls through to the reset form, as it does for categories without a current one.
        const DirEntryRefCountPtr folder = m_folderTree->GetCurrentEntry();
        if (!folder.IsNull()) {
            search->SearchInFolder(folder);
            return;
        }
    }
    if (from == kPaneCategories && m_categoryTree && m_categoryTree->GetCategoryTreeCtrl()) {
        if (const CCategory* category = m_categoryTree->GetCategoryTreeCtrl()->GetCurrentCategory()) {
            search->SearchInCategory(*category);
            return;
        }
    }
    if (from == kPaneCalendar) {
        // The form isn't reset here for the calendar; the other cases that get this far reset it
        // first.
        search->SearchInCalendarRange();
    } else {
        search->ResetForm(1);
        if (from == kPaneFileList)
            search->GetBasicForm()->FillFromScope(4);
    }
    search->GetQuickForm()->GetTextBox()->setFocus(Qt::OtherFocusReason);
}

void CBrowser::ShowPaneAndNotify(UpdateType* notification)
{
    if (!notification)
        return;
    int kind = 0;
    // The cast relies on this code check. Other notifications keep kind 0, so no pane is opened
    // for them and they are only passed on.
    if (notification->GetCode() == UpdateCode::SavedSearch)
        kind = static_cast<SavedSearchUT*>(notification)->GetKind();
    if (kind == 4 || kind == 5) {
        // The pane and its contents are made before the notification goes out, so they exist by
        // the time observers hear of it. The focus is set only afterwards.
        ShowPane(m_search);
        m_search->CreatePaneContents();
    } else if (kind == 6) {
        ShowPane(m_categoryTree);
    }
    GetNotificationHub().NotifyObservers(notification);
    if ((kind == 4 || kind == 5) && m_search->GetContent())
        m_search->GetContent()->GetQuickForm()->GetFileNameBox()->setFocus(Qt::OtherFocusReason);
}

void CBrowser::NotifyScopeChanging(UpdateType* notification)
{
    if (!notification)
        return;
    // The scope's folders change under the watchers: the browse that follows starts them again.
    SuspendFolderWatching();
    GetNotificationHub().NotifyObservers(notification);
    // The scope answers a search once the others have heard of it.
    if (notification->GetCode() == UpdateCode::SearchUpdated)
        AnswerSearch(notification);
    // This comes last because the text is taken from the filter, which may only just have been
    // updated by the search.
    ShowBrowsingMessage();
}

void CBrowser::ShowBrowsingMessage()
{
    if (!m_fileList || !m_viewFilter)
        return;
    // Only this list class offers the empty text; any other list widget is left as it is.
    if (auto* list = dynamic_cast<CAdvancedFileListCtrl*>(m_fileList->GetListWidget())) {
        list->SetEmptyText(static_cast<int>(m_viewFilter->GetEmptyTextId()), -1, FALSE);
        list->RedrawAll();
    }
}

void CBrowser::AnswerSearch(UpdateType* notification)
{
    if (!m_viewFilter)
        return;
    // The filter is called directly and not left to the hub, so the caller decides when it
    // answers. OnOrganizeScopeSet then follows with the filter already updated.
    m_viewFilter->Update(&GetNotificationHub(), notification);
    OnOrganizeScopeSet();
}

int CBrowser::EndSearch()
{
    UpdateType stopped(UpdateCode::SearchEnded);
    GetNotificationHub().NotifyObservers(&stopped);
    if (m_viewFilter)
        m_viewFilter->Update(&GetNotificationHub(), &stopped);
    // The filter has handled the end of the search by now, so the text shown is the one for its
    // state after the search.
    ShowBrowsingMessage();
    HideProgress();
    return 1;
}

void CBrowser::RunSimpleSearch(const std::u16string& text)
{
    // Blanks at both ends are dropped: "  cat " searches for "cat", and a text of blanks alone
    // starts nothing.
    const QString wanted = QString::fromStdU16String(text).trimmed();
    if (wanted.isEmpty())
        return;
    // The option is copied out and the guard released before any observer runs. Without options
    // the search uses 0.
    std::int32_t option = 0;
    if (COptions* options = GetFrameOptions()) {
        auto group = options->GetBrowserOptions();
        auto guard = group.GetGuard();
        if (const CBrowserOptions* values = guard.Lock())
            option = static_cast<std::int32_t>(values->SimpleSearch);
    }
    // The scope searches the catalogue: the list shows what it finds, not a filter of itself.
    SuspendFolderWatching();
    SimpleSearchUT started(CString(wanted.toStdU16String()), option);
    GetNotificationHub().NotifyObservers(&started);
    // The same message goes to the observers first and to the scope second, the order
    // NotifyScopeChanging keeps as well.
    AnswerSearch(&started);
}

void CBrowser::RunSearchRequests(const std::vector<orquil::browse::CSingleSearchParam>& requests)
{
    UpdateType running(UpdateCode::SearchStarts);
    GetNotificationHub().NotifyObservers(&running);
    if (!m_viewFilter)
        return;
    // Observers hear that a search starts before the requests run, so they can prepare for the
    // results.
    m_viewFilter->BrowseSearchList(requests);
    OnOrganizeScopeSet();
}

bool CBrowser::RunTreeSearches(const std::vector<std::u16string>& savedSearchNames,
                               const std::vector<CCategory>& categories, const std::vector<CKeyword>& keywords,
                               const std::vector<std::int32_t>& ratings, const std::vector<std::u16string>& labels,
                               const std::vector<CMetadataValueNode>& metadataValues, DWORD flags)
{
    // Gathers the tree's selection into one set of terms and turns it, with the saved searches,
    // into search requests. The result tells the caller whether a search ran; on false it has to
    // use the tree's own scope.
    TreeSelectionTerms tree;
    tree.categories = categories;
    tree.keywords = keywords;
    tree.ratings = ratings;
    tree.labels = labels;
    tree.metadataValues = metadataValues;
    // Two of the flag bits are split into separate terms; no other bit is read here.
    tree.tagged = (flags & orquil::scope::kOrganizeTagged) != 0;
    tree.embedPending = (flags & orquil::scope::kOrganizeEmbedPending) != 0;
    int matchAll = 0;
    if (COptions* options = GetFrameOptions()) {
        auto group = options->GetCategoryTreeOptions();
        auto guard = group.GetGuard();
        if (const CCategoryTreeOptions* values = guard.Lock())
            matchAll = values->CategoryTreeSavedSearchesMatchAll != 0 ? 1 : 0;
    }
    const SavedSearchFrameKeys keys(this);
    std::vector<orquil::browse::CSingleSearchParam> requests;
    BuildTreeSearchRequests(GetSavedSearchFolder(), SavedSearchRunServices::ForFrame(this), &keys, savedSearchNames,
                            tree, matchAll, requests);
    // No request left (a search whose category is gone, with no folders): the tree's own scope.
    if (requests.empty())
        return false;
    RunSearchRequests(requests);
    return true;
}

// ---- File types ----

namespace {

CBrowser::FiltersDialogRunner& FiltersRunner()
{
    // One runner is shared by all frames for the whole run. It starts out empty, and while it is
    // empty OnEditFilters opens the dialog itself.
    static CBrowser::FiltersDialogRunner runner;
    return runner;
}

} // namespace

void CBrowser::SetFiltersDialogRunner(FiltersDialogRunner runner)
{
    // The new runner replaces the old one for every frame. Setting an empty one brings back the
    // dialog's own DoModal.
    FiltersRunner() = std::move(runner);
}

void CBrowser::OnEditFilters()
{
    COptions* options = GetFrameOptions();
    if (!options)
        return;
    INT_PTR result = IDCANCEL;
    {
        // The dialog's keys are its own while it runs.
        SetAcceleratorBlock(1);
        orquil::options::CFiltersDlg dialog(this, options);
        result = FiltersRunner() ? FiltersRunner()(dialog) : dialog.DoModal();
        SetAcceleratorBlock(0);
    }
    if (result != IDOK)
        return;
    // The jobs are cancelled before the new listing, so work begun under the old filters doesn't
    // go on beside it.
    if (GetBrowseAndScanManager())
        GetBrowseAndScanManager()->CancelAllJobs();
    ++m_filterRescans;
    NotifyUpdate(35);
    // The scope is listed again under the new kinds.
    const CDirRefTable scope = m_scope;
    // The browse gets a copy of the scope, so its folders stay put even if m_scope is changed
    // while it runs.
    BrowseEntries(scope);
}

// ---- Calendar ----

void CBrowser::SetCalendarView(DWORD view)
{
    COptions* options = GetFrameOptions();
    if (!m_calendar || !options)
        return;
    {
        auto group = options->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        if (CCalendarViewOptions* values = guard.Lock())
            values->CalendarViewMode = view;
    }
    // The calendar's view may not exist yet. The choice is already in the options by then, so it
    // isn't lost.
    if (CCalendarView* calendar = m_calendar->GetView())
        calendar->ShowView(static_cast<int>(view));
}

void CBrowser::StepCalendar(int step)
{
    COptions* options = GetFrameOptions();
    if (!m_calendar || !options)
        return;
    // The calendar is told to step in every view; the check below only decides whether the step is
    // counted.
    if (CCalendarView* calendar = m_calendar->GetView())
        calendar->StepDate(step);
    DWORD view = 0;
    {
        auto group = options->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        if (const CCalendarViewOptions* values = guard.Lock())
            view = values->CalendarViewMode;
    }
    // The events view has no periods to step through.
    if (view == 0 || view > 4)
        return;
    // The count is a signed sum: two steps forward and one back add up to 1.
    m_calendarSteps += step;
}

void CBrowser::SetCalendarDateSource(DWORD groupName, DWORD tagName)
{
    COptions* options = GetFrameOptions();
    if (!options)
        return;
    {
        auto group = options->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        CCalendarViewOptions* values = guard.Lock();
        // Only when both parts are already set is there nothing to do; a change of the tag alone
        // still goes through.
        if (!values || (values->CalendarGroupName == groupName && values->CalendarTagName == tagName))
            return;
        // Group and tag change under one guard, so another holder of the guard can't see a new
        // group with an old tag.
        values->CalendarGroupName = groupName;
        values->CalendarTagName = tagName;
    }
    // Sent after the guard is released, so a receiver can lock the calendar options to read the
    // new pair.
    NotifyOptionsUpdated(2, FALSE);
}

void CBrowser::RegisterSearchCommands()
{
    OnCommand(SELECTIVE_BROWSING, [this] {
        // The feature is checked when the command runs as well, so the command does nothing
        // without it even if its enabled state wasn't updated before.
        if (IsFeatureEnabled(kSelectiveBrowsingFeature))
            ToggleSelectiveBrowsing();
    });
    OnUpdateCommandUI(SELECTIVE_BROWSING, [this](CCmdUI* state) {
        const bool on = IsFeatureEnabled(kSelectiveBrowsingFeature) != FALSE;
        state->Enable(on ? TRUE : FALSE);
        state->SetCheck(on && (GetScopeMode() & kScopeSelectiveBrowsing) ? 1 : 0);
    });

    for (const auto& [id, bit] :
         std::array<std::pair<UINT, std::uint32_t>, 3>{{{SBPANE_FOLDER_INSCOPE, kScopeFolders},
                                                        {SBPANE_ORGANIZE_INSCOPE, kScopeCategories},
                                                        {SBPANE_CALENDAR_INSCOPE, kScopeDates}}}) {
        // The handlers run long after this loop, so each keeps its own copy of the bit.
        OnCommand(id, [this, bit = bit] { ToggleScopeBit(bit); });
        OnUpdateCommandUI(id, [this, bit = bit](CCmdUI* state) {
            state->Enable(TRUE);
            state->SetCheck(GetScopeMode() & bit ? 1 : 0);
        });
    }
    OnCommand(SBPANE_FOLDER_CLEARALL, [this] {
        // The ticked folders go: the scope lists no folder.
        const std::uint32_t mode = GetScopeMode();
        // With the scope emptied, BrowseSelectiveScope takes its branch without folders. The mode
        // is passed on unchanged, so its folder bit stays set.
        m_scope = CDirRefTable();
        BrowseSelectiveScope(mode);
    });
    OnUpdateCommandUI(SBPANE_FOLDER_CLEARALL, [this](CCmdUI* state) { state->Enable(m_scope.GetCount() > 0); });
    OnCommand(SBPANE_ORGANIZE_CLEARALL, [this] {
        if (!m_viewFilter || m_viewFilter->GetSelection().GetOrganizeCount() == 0)
            return;
        // Every organize criterion goes: categories, keywords, ratings, labels, metadata values
        // and the stand-alone items; the folders and dates of a selective scope stay.
        orquil::scope::ScopeSelection cleared = m_viewFilter->GetSelection();
        cleared.ClearOrganize();
        cleared.organizeFlags = 0;
        if (CCategoryTreeCtrl* tree = m_categoryTree ? m_categoryTree->GetCategoryTreeCtrl() : nullptr) {
            // As in ClearOrganizeRow, the tree is brought in line first and its selection then
            // becomes the scope.
            tree->MirrorScope(CHistoryItem(cleared));
            tree->ApplySelectionAsScope(TRUE);
            return;
        }
        // Without a tree control the filter gets empty lists and no flags directly.
        m_viewFilter->OnOrganizeSelection({}, {}, 0, {}, {}, 0, {});
    });
    OnUpdateCommandUI(SBPANE_ORGANIZE_CLEARALL, [this](CCmdUI* state) {
        state->Enable(m_viewFilter && m_viewFilter->GetSelection().GetOrganizeCount() > 0);
    });
    OnCommand(SBPANE_CALENDAR_CLEARALL, [this] { NotifyUpdate39(); });
    OnUpdateCommandUI(SBPANE_CALENDAR_CLEARALL,
                      [this](CCmdUI* state) { state->Enable(m_viewFilter && m_viewFilter->HasDateRanges()); });
    OnCommand(SBPANE_SHOWFOLDERSPANE, [this] { ShowPane(m_folderTree); });
    OnCommand(SBPANE_SHOWORGANIZEPANE, [this] { ShowPane(m_categoryTree); });
    OnCommand(SBPANE_SHOWCALENDARPANE, [this] { ShowPane(m_calendar); });

    for (const SelectiveBrowsingClear& clear : SelectiveBrowsingClears()) {
        OnCommand(clear.id, [this, clear] {
            const SelectiveBrowsingSelection item = GetSelectiveBrowsingItem();
            // A clear command acts only on a row of its own kind. With a rating row selected, the
            // folder clear does nothing.
            if (item.kind != clear.kind)
                return;
            if (clear.kind == 3) {
                ClearScopeFolder(item.folder);
                return;
            }
            if (clear.kind == 13) {
                // The scope takes the range out when it hears of it.
                ++m_selectiveBrowsingClears;
                NotifyCalendarDateRange(item.range);
                return;
            }
            ++m_selectiveBrowsingClears;
            orquil::scope::SelectiveBrowsingRow row = item.row;
            // The kind is set from the command because an item from the callback may carry it only
            // in the item, not in the row.
            row.kind = clear.kind;
            ClearOrganizeRow(row);
        });
    }

    using Field = DWORD CCategoryTreeOptions::*;
    for (const auto& [id, field, value] : std::array<std::tuple<UINT, Field, DWORD>, 4>{{
             {SBPANE_CATEGORY_MATCHALL, &CCategoryTreeOptions::CategoryTreeMatchAll, 1},
             {SBPANE_CATEGORY_MATCHANY, &CCategoryTreeOptions::CategoryTreeMatchAll, 0},
             {SBPANE_KEYWORD_MATCHALL, &CCategoryTreeOptions::KeywordTreeMatchAll, 1},
             {SBPANE_KEYWORD_MATCHANY, &CCategoryTreeOptions::KeywordTreeMatchAll, 0},
         }}) {
        OnCommand(id, [this, field = field, value = value] {
            if (m_categoryTree)
                SetMatchAll(field, value);
        });
        OnUpdateCommandUI(id, [this, field = field, value = value](CCmdUI* state) {
            state->Enable(TRUE);
            state->SetRadio(GetMatchAll(field) == value);
        });
    }

    for (const SelectionCommand& command : kSelectionCommands) {
        // Only the id is kept; the operation and value are looked up in the table when the command
        // runs.
        OnCommand(command.id, [this, id = command.id] { RunSelectionCommand(id); });
        OnUpdateCommandUI(command.id, [this, id = command.id](CCmdUI* state) { UpdateSelectionCommand(id, state); });
    }

    OnCommand(EDIT_SEARCH, [this] { OnEditSearch(); });
    OnUpdateCommandUI(EDIT_SEARCH, [this](CCmdUI* state) { state->Enable(m_search != nullptr); });

    for (const CalendarView& row : kCalendarViews) {
        OnCommand(row.id, [this, view = row.view] { SetCalendarView(view); });
        OnUpdateCommandUI(row.id, [this, view = row.view](CCmdUI* state) {
            // Starts at 0, so the events view shows as chosen when the options can't be read.
            DWORD current = 0;
            if (COptions* options = GetFrameOptions()) {
                auto group = options->GetCalendarViewOptions();
                auto guard = group.GetGuard();
                if (const CCalendarViewOptions* values = guard.Lock())
                    current = values->CalendarViewMode;
            }
            state->Enable(m_calendar != nullptr);
            state->SetRadio(current == view);
        });
    }
    OnCommand(CAL_MOVETO_NEXT_DATE, [this] { StepCalendar(1); });
    OnCommand(CAL_MOVETO_PREV_DATE, [this] { StepCalendar(-1); });
    for (const CalendarSource& row : kCalendarSources) {
        OnCommand(row.id, [this, row] { SetCalendarDateSource(row.group, row.tag); });
        OnUpdateCommandUI(row.id, [this, row](CCmdUI* state) {
            // Stays false without options, so none of the date sources shows as chosen then.
            bool current = false;
            if (COptions* options = GetFrameOptions()) {
                auto group = options->GetCalendarViewOptions();
                auto guard = group.GetGuard();
                if (const CCalendarViewOptions* values = guard.Lock())
                    current = values->CalendarGroupName == row.group && values->CalendarTagName == row.tag;
            }
            state->Enable(TRUE);
            state->SetRadio(current);
        });
    }
    OnCommand(CALENDAR_SHOWOPTIONS, [this] { RunOptionsDialog(orquil::options::IDD_OPTIONS_CALENDAR); });
    OnCommand(VIEW_EDITFILTERS, [this] { OnEditFilters(); });
}
