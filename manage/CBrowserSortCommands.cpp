// The Manage frame's commands that order, group and filter the file list, rate and colour-label
// the selection, and choose how the category and keyword trees combine ticked items. Their state
// lives in the frame's file-list and category-tree options; the scope applies it to the list.
#include "manage/CBrowser.h"

#include "browser/CFileListController.h"
#include "browser/CViewFilter.h"
#include "browser/CWrapperWnd.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/assign/CColorLabelsEditPresetDlg.h"
#include "core/CFeatureTable.h"
#include "core/ui/CWaitCursor.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/data/CDataManager.h"
#include "manage/CFramePaneBar.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/CMetadataSorter.h"
#include "metadata/MetadataField.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/TreeOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/bars/MenuResource.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>

namespace {

// Sorting.
constexpr UINT VIEW_SORTFORWARD = 2401;
constexpr UINT VIEW_SORTBACKWARD = 2402;
constexpr UINT VIEW_PICK_SORT_FIELD = 2422;
constexpr UINT VIEW_USERSORTFIELD = 2423;
constexpr UINT VIEW_CUSTOMSORT = 2182;
constexpr UINT VIEW_DELETECUSTOMSORT = 2183;
// The range stands for column positions: an identifier less this start is the index of the column,
// so 2621 is column 0 and 2671 is column 50. OnArrangeBy and FillSortColumnPopup both rely on
// this.
constexpr UINT ARRANGE_BY_MENU_START = 2621;
constexpr UINT ARRANGE_BY_MENU_END = 2671;
// The placeholder item by which FillSortColumnPopup recognises the popup it has to fill.
constexpr UINT POPUP_ARRANGE = 2141;
constexpr DWORD kChooseColumns = 12270;
constexpr UINT IDR_SORT_COLUMNS = 413;
constexpr UINT kColumnSortWarning = 1052;
constexpr UINT kPickerTitle = 11004;

// Grouping.
struct GroupingCommand {
    UINT id;
    std::int32_t tag;
    // Tells apart the commands that share the date tag; it is 0 for the other fields.
    DWORD groupById;
};
// Offered only when feature 2 or feature 3 is enabled.
constexpr UINT GROUPBY_FIELD28 = 12163;
constexpr UINT GROUPBY_NONE = 12170;
constexpr UINT GROUPBY_ASCENDING = 12171;
constexpr UINT GROUPBY_DESCENDING = 12172;
constexpr UINT VIEW_GROUPCONTENTS = 12238;
constexpr std::int32_t kDateTakenTag = 83;
// One row per grouping command. The three date rows share tag 83 and differ in the last value
// alone, so comparing tags is not enough to find the active one.
constexpr std::array<GroupingCommand, 15> kGroupingCommands{{
    {12150, 22, 0}, // keywords
    {12151, 4, 0},
    {12152, 21, 0}, // rating
    {12153, 17, 0}, // author
    {12154, 56, 0}, // camera model
    {12155, kDateTakenTag, 1},
    {12156, kDateTakenTag, 2},
    {12157, kDateTakenTag, 3},
    {12158, 7, 0},
    {12159, 8, 0},
    {12160, 6, 0},
    {12161, 47, 0}, // image properties
    {12162, 24, 0}, // tagged
    {GROUPBY_FIELD28, 28, 0},
    {22342, 31, 0}, // colour label
}};

// View filters ("ViewByRating").
struct ViewFilterCommand {
    UINT id;
    // The value kept in the ViewByRating option while this filter is active.
    std::int32_t value;
};
// Eleven of these identifiers lie within the range below and are served by its range handlers; the
// other eight are registered one by one.
constexpr std::array<ViewFilterCommand, 19> kViewFilterCommands{{
    {12077, -1}, {12086, 0},  {12081, 1},  {12082, 2},  {12083, 3},  {12084, 4},  {12085, 5},
    {12080, 6},  {12092, 7},  {12093, 8},  {12094, 9},  {22341, 11}, {22336, 12}, {22337, 13},
    {22338, 14}, {22339, 15}, {22340, 16}, {22335, 17}, {22810, 18},
}};
// Identifiers of the filter range without a filter of their own: they act as "unrated".
constexpr UINT VIEW_BY_RANGE_FIRST = 12077;
constexpr UINT VIEW_BY_RANGE_LAST = 12094;
constexpr std::int32_t kCategoryFilter = 10;
// The filters of labels 1 to 5 have consecutive identifiers from here, 22336 to 22340, and the
// label number is computed from that.
constexpr UINT VIEW_BY_LABEL1 = 22336;

// Ratings and labels on the selection.
constexpr UINT RATING_ZERO = 2114;
// The six rating identifiers must stay consecutive, since the rating is the distance from the
// first: 2117 - 2114 = 3.
constexpr UINT RATING_FIVE = 2119;
constexpr UINT LABEL_ZERO = 22323;
// As with the ratings, the label is the distance from LABEL_ZERO, so 22325 is label 2.
constexpr UINT LABEL_FIVE = 22328;
constexpr DWORD EDIT_LABEL_PRESETS = 22357;

// Match modes of the category and keyword trees.
constexpr UINT CTM_MATCHALL = 2990;
constexpr UINT CTM_MATCHANY = 2991;
constexpr UINT KTM_MATCHALL = 22617;
constexpr UINT KTM_MATCHANY = 22618;
constexpr UINT CTM_INCLUDESUBFOLDERS = 2099;

// Each option field is read or written under its group's lock, one access at a time.
template <class Fn> auto WithListOptions(COptions* options, Fn fn, decltype(fn(std::declval<CFileListOptions&>())) fallback)
{
    // The fallback is returned both when the frame has no options and when the lock gives no
    // values. A caller cannot tell these cases from a callback that returns the same value.
    if (!options)
        return fallback;
    auto group = options->GetFileListOptions();
    // The callback runs while this guard is held. The callbacks therefore only read, write and
    // copy out option values, and calls into the list or the scope follow after this function has
    // returned. The guard is declared after the group, so it is destroyed first.
    auto guard = group.GetGuard();
    if (CFileListOptions* values = guard.Lock())
        return fn(*values);
    return fallback;
}

// One runner is shared by the whole process and not kept per frame. It is created empty on first
// use, and OnPickSortField shows its own dialog while it is empty.
CBrowser::SortFieldPickerRunner& PickerRunner()
{
    static CBrowser::SortFieldPickerRunner runner;
    return runner;
}

/// The sort-field picker: every field by its display name, one to choose.
class CSinglePropertyPickerDialog final : public QDialog {
public:
    CSinglePropertyPickerDialog(QWidget* owner, const std::vector<std::pair<int, std::u16string>>& fields)
        : QDialog(owner)
    {
        setWindowTitle(QString::fromStdU16String(orquil::lang::LoadString(kPickerTitle)));
        auto* layout = new QVBoxLayout(this);
        m_list = new QListWidget(this);
        for (const auto& [tag, name] : fields) {
            // The item joins the list through its parent argument. The tag travels in the item's
            // data because the rows are ordered by name, so a row number says nothing about the
            // field.
            auto* item = new QListWidgetItem(QString::fromStdU16String(name), m_list);
            item->setData(Qt::UserRole, tag);
        }
        layout->addWidget(m_list);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    }
    /// The chosen field's tag; -1 when none is selected.
    int GetTag() const
    {
        // A list can have a current item that is not selected, so both are checked. OK with
        // nothing selected therefore gives -1, which OnPickSortField treats like a cancel.
        const QListWidgetItem* item = m_list->currentItem();
        return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
    }

private:
    // Owned by the dialog through the Qt parent.
    QListWidget* m_list = nullptr;
};

} // namespace

// A runner set here takes the place of the picker dialog in every later OnPickSortField; setting
// an empty one brings the dialog back.
void CBrowser::SetSortFieldPickerRunner(SortFieldPickerRunner runner)
{
    PickerRunner() = std::move(runner);
}

// Pairs an update handler, which sets the state of a menu item, with a command handler for nearly
// every identifier. The handlers read the options and the scope when they are called, so nothing
// has to be registered again when these change. They outlive this method, so they capture the
// local helpers by value.
void CBrowser::RegisterSortCommands()
{
    // ---- Sorting ----
    auto userOrderShown = [this] {
        return WithListOptions(GetFrameOptions(), [](CFileListOptions& o) { return o.GetNoColumnSort(); }, false);
    };
    for (const UINT id : {VIEW_SORTFORWARD, VIEW_SORTBACKWARD}) {
        const DWORD reverse = id == VIEW_SORTBACKWARD ? 1 : 0;
        OnUpdateCommandUI(id, [this, reverse, userOrderShown](CCmdUI* state) {
            // While the user order shows, a direction has no meaning, so both items are disabled
            // and neither is checked.
            if (userOrderShown()) {
                state->Enable(FALSE);
                return;
            }
            const DWORD current =
                WithListOptions(GetFrameOptions(), [](CFileListOptions& o) { return o.SortReverse; }, DWORD(0));
            state->SetCheck(current == reverse ? 1 : 0);
        });
        OnCommand(id, [this, reverse] {
            // The direction is stored and the sort field read under one lock, so the pair given to
            // the scope belongs together. The tag is -1 when there are no options.
            const std::int32_t tag = WithListOptions(
                GetFrameOptions(),
                [reverse](CFileListOptions& o) {
                    o.SortReverse = reverse;
                    return o.GetSortFieldTag();
                },
                -1);
            if (m_viewFilter)
                m_viewFilter->SetFolderSort(tag, static_cast<std::int32_t>(reverse));
            // Comes last, because it reads back from the options what was just written there.
            ResortScope(0);
        });
    }

    OnUpdateCommandUIRange(ARRANGE_BY_MENU_START, ARRANGE_BY_MENU_END, [this](CCmdUI* state) {
        state->Enable(TRUE);
        // No column while the user order shows or a search result keeps its own order.
        int column = -1;
        const bool sorted = m_fileList && m_fileList->GetSortColumn(column);
        // The item whose position equals the sorted column gets the mark: identifier 2624 stands
        // for column 3.
        state->SetRadio(sorted && column == static_cast<int>(state->m_nID - ARRANGE_BY_MENU_START) ? TRUE : FALSE);
    });
    OnCommandRange(ARRANGE_BY_MENU_START, ARRANGE_BY_MENU_END, [this](UINT id) { OnArrangeBy(id); });

    OnUpdateCommandUI(VIEW_USERSORTFIELD, [this](CCmdUI* state) {
        std::int32_t userTag = -1;
        const bool hasField = WithListOptions(
            GetFrameOptions(), [&userTag](CFileListOptions& o) { return o.GetUserSortFieldTag(userTag); }, false);
        state->Enable(hasField ? TRUE : FALSE);
        const std::int32_t tag =
            WithListOptions(GetFrameOptions(), [](CFileListOptions& o) { return o.GetSortFieldTag(); }, -1);
        // The user's own field is checked only while it really decides the order; the user order
        // hides it even if the tags agree.
        state->SetCheck(hasField && tag == userTag && !IsUserSortOrderActive() ? 1 : 0);
    });
    OnCommand(VIEW_USERSORTFIELD, [this] {
        std::int32_t userTag = -1;
        DWORD reverse = 0;
        // When no field has been chosen yet the callback changes nothing, and the command ends
        // below without sorting again.
        const bool hasField = WithListOptions(
            GetFrameOptions(),
            [&](CFileListOptions& o) {
                if (!o.GetUserSortFieldTag(userTag))
                    return false;
                o.SetSortFieldTag(userTag);
                o.SetNoColumnSort(false);
                reverse = o.SortReverse;
                return true;
            },
            false);
        if (!hasField)
            return;
        if (m_viewFilter)
            m_viewFilter->SetFolderSort(userTag, static_cast<std::int32_t>(reverse));
        ResortScope(0);
    });
    OnCommand(VIEW_PICK_SORT_FIELD, [this] { OnPickSortField(); });
    // The header menu's Choose Columns.
    OnCommand(kChooseColumns, [this] { ChooseColumns(); });

    // Needs a scope that keeps a user order and that is still a single folder without grouping.
    // UseUserSortOrder switches the capability on, so both menu items stay disabled until that has
    // happened.
    auto customSortAllowed = [this] { return m_viewFilter && m_viewFilter->HasUserSortCapability() && CanUseUserSortOrder(); };
    OnUpdateCommandUI(VIEW_CUSTOMSORT, [this, customSortAllowed, userOrderShown](CCmdUI* state) {
        state->Enable(customSortAllowed() ? TRUE : FALSE);
        state->SetRadio(m_viewFilter && m_viewFilter->HasUserSortCapability() && userOrderShown() ? TRUE : FALSE);
    });
    OnCommand(VIEW_CUSTOMSORT, [this] { UseUserSortOrder(); });
    OnUpdateCommandUI(VIEW_DELETECUSTOMSORT,
                      [customSortAllowed](CCmdUI* state) { state->Enable(customSortAllowed() ? TRUE : FALSE); });
    OnCommand(VIEW_DELETECUSTOMSORT, [this, customSortAllowed] {
        // Checked again because a command need not come from an enabled menu item. It also ensures
        // that m_viewFilter is not null below.
        if (!customSortAllowed())
            return;
        m_viewFilter->DeleteUserOrder();
        // With the user order gone, the list returns to the sort field that is still in the
        // options.
        WithListOptions(
            GetFrameOptions(),
            [](CFileListOptions& o) {
                o.SetNoColumnSort(false);
                return 0;
            },
            0);
        ResortScope(0);
    });

    // ---- Grouping ----
    for (const GroupingCommand& command : kGroupingCommands) {
        OnUpdateCommandUI(command.id, [this, command](CCmdUI* state) {
            // The four values are read in one access, so they describe the same moment.
            const auto [tag, groupBy, style, filmstrip] = WithListOptions(
                GetFrameOptions(),
                [](CFileListOptions& o) {
                    return std::make_tuple(o.GetGroupingFieldTag(), o.GroupByID, o.FLStyle, o.FilmstripMode);
                },
                std::make_tuple(std::int32_t(-1), DWORD(0), DWORD(0), DWORD(0)));
            // List style 2 and the filmstrip offer no grouping. The mark below is still set, so a
            // disabled item can show the stored grouping.
            bool enabled = style != 2 && filmstrip == 0;
            if (command.id == GROUPBY_FIELD28 && !IsFeatureEnabled(2) && !IsFeatureEnabled(3))
                enabled = false;
            state->Enable(enabled ? TRUE : FALSE);
            // The date mode matters for the date tag only: with tag 83 and mode 2 stored, 12156 is
            // marked while 12155 and 12157 are not. For other tags a stored mode is ignored.
            state->SetRadio(tag == command.tag && (tag != kDateTakenTag || groupBy == command.groupById) ? TRUE : FALSE);
        });
        OnCommand(command.id, [this, command] {
            // The same condition as in the update handler, so the command does nothing if it
            // arrives while its item is disabled.
            if (command.id == GROUPBY_FIELD28 && !IsFeatureEnabled(2) && !IsFeatureEnabled(3))
                return;
            OnGroupBy(command.tag, command.groupById);
        });
    }
    // The identifiers below "none" in its block take no field of their own: they group by nothing.
    OnUpdateCommandUIRange(12164, GROUPBY_NONE, [this](CCmdUI* state) {
        state->Enable(TRUE);
        const std::int32_t tag =
            WithListOptions(GetFrameOptions(), [](CFileListOptions& o) { return o.GetGroupingFieldTag(); }, -1);
        // Only the real "none" item gets the mark; the identifiers before it in the range run the
        // same command but stay unmarked.
        state->SetRadio(tag == -1 && state->m_nID == GROUPBY_NONE ? TRUE : FALSE);
    });
    OnCommandRange(12164, GROUPBY_NONE, [this](UINT) { OnGroupBy(-1, 0); });
    for (const UINT id : {GROUPBY_ASCENDING, GROUPBY_DESCENDING}) {
        const DWORD reverse = id == GROUPBY_DESCENDING ? 1 : 0;
        OnUpdateCommandUI(id, [this, reverse](CCmdUI* state) {
            const DWORD current =
                WithListOptions(GetFrameOptions(), [](CFileListOptions& o) { return o.GroupReverse; }, DWORD(0));
            state->SetCheck(current == reverse ? 1 : 0);
        });
        OnCommand(id, [this, reverse] { OnGroupDirection(reverse != 0); });
    }
    OnUpdateCommandUI(VIEW_GROUPCONTENTS, [this](CCmdUI* state) {
        state->Enable(TRUE);
        state->SetCheck(m_viewFilter && m_viewFilter->GetTOCInUse() != 0 ? 1 : 0);
    });
    OnCommand(VIEW_GROUPCONTENTS, [this] { OnGroupContents(); });

    // ---- View filters ----
    auto currentFilter = [this] {
        // Read at the time of each call, with -1, the value of command 12077, when there are no
        // options.
        return WithListOptions(GetFrameOptions(), [](CFileListOptions& o) { return o.ViewByRating; }, -1);
    };
    OnUpdateCommandUIRange(VIEW_BY_RANGE_FIRST, VIEW_BY_RANGE_LAST, [currentFilter](CCmdUI* state) {
        state->Enable(TRUE);
        const std::int32_t value = currentFilter();
        // An identifier of the range that is not in the table is enabled, but its mark is not
        // touched.
        for (const ViewFilterCommand& command : kViewFilterCommands)
            if (command.id == state->m_nID)
                state->SetRadio(value == command.value ? TRUE : FALSE);
    });
    OnCommandRange(VIEW_BY_RANGE_FIRST, VIEW_BY_RANGE_LAST, [this](UINT id) {
        // Stays 0 for an identifier that the table does not hold: 12078 gives filter 0, just as
        // 12086 does.
        std::int32_t value = 0;
        for (const ViewFilterCommand& command : kViewFilterCommands)
            if (command.id == id)
                value = command.value;
        OnViewFilter(value);
    });
    for (const ViewFilterCommand& command : kViewFilterCommands) {
        // The range handlers above already serve these identifiers.
        if (command.id >= VIEW_BY_RANGE_FIRST && command.id <= VIEW_BY_RANGE_LAST)
            continue;
        OnUpdateCommandUI(command.id, [command, currentFilter](CCmdUI* state) {
            state->Enable(TRUE);
            state->SetRadio(currentFilter() == command.value ? TRUE : FALSE);
            // The five label filters show the names of the labels: 22338 - 22336 + 1 makes label
            // 3. The names must be loaded before one is asked for, and an empty name leaves the
            // text of the menu as it is.
            if (command.id >= VIEW_BY_LABEL1 && command.id < VIEW_BY_LABEL1 + 5) {
                GetColorLabelMapper().EnsureNamesLoaded();
                const std::u16string name =
                    GetColorLabelMapper().GetLabelName(static_cast<int>(command.id - VIEW_BY_LABEL1) + 1);
                if (!name.empty())
                    state->SetText(name);
            }
        });
        OnCommand(command.id, [this, command] { OnViewFilter(command.value); });
    }

    // ---- Ratings and labels on the selection ----
    auto assignable = [this](CCmdUI* state) {
        // The table is filled only to get the yes or no. Using the same check as
        // OnAssignRatingOrLabel keeps the state of the item and the effect of the command in
        // agreement.
        CDirRefTable entries;
        state->Enable(GetAssignmentSelection(entries) ? TRUE : FALSE);
    };
    OnUpdateCommandUIRange(RATING_ZERO, RATING_FIVE, assignable);
    OnCommandRange(RATING_ZERO, RATING_FIVE, [this](UINT id) { OnAssignRatingOrLabel(false, static_cast<int>(id - RATING_ZERO)); });
    OnUpdateCommandUIRange(LABEL_ZERO, LABEL_FIVE, [assignable](CCmdUI* state) {
        assignable(state);
        // Label 0 takes no name from the mapper, so the item keeps the text of the menu.
        if (state->m_nID == LABEL_ZERO)
            return;
        GetColorLabelMapper().EnsureNamesLoaded();
        const int label = static_cast<int>(state->m_nID - LABEL_ZERO);
        std::u16string name = GetColorLabelMapper().GetLabelName(label);
        if (name.empty())
            return;
        // Labels 1 to 4 have the keys 6 to 9.
        if (label <= 4)
            name += u'\t' + std::u16string(1, static_cast<char16_t>(u'5' + label));
        // In a menu text the tab separates the name from the key: label 2 becomes its name, a tab
        // and 7, from '5' + 2. Label 5 is shown without a key.
        state->SetText(name);
    });
    OnCommandRange(LABEL_ZERO, LABEL_FIVE, [this](UINT id) { OnAssignRatingOrLabel(true, static_cast<int>(id - LABEL_ZERO)); });
    OnUpdateCommandUI(EDIT_LABEL_PRESETS, [](CCmdUI* state) { state->Enable(TRUE); });
    OnCommand(EDIT_LABEL_PRESETS, [this] {
        CColorLabelsEditPresetDlg dialog(this);
        dialog.exec();
        // Saves and deletes are written at once, so the names are read again whatever the answer.
        GetColorLabelMapper().Load();
        // Sent after the names are loaded, so observers that answer by reading them get the new
        // ones.
        NotifyLabelsRefresh(0);
    });

    // ---- Match modes of the category and keyword trees ----
    // The category pane keeps the options and browses its selection again with the new one.
    struct MatchCommand {
        UINT id;
        // Points at the option that the command changes, so one pair of handlers serves both the
        // category and the keyword tree.
        DWORD CCategoryTreeOptions::*field;
        // The value that the command stores: 1 to match all ticked items, 0 to match any of them.
        DWORD all;
    };
    for (const MatchCommand command : {MatchCommand{CTM_MATCHALL, &CCategoryTreeOptions::CategoryTreeMatchAll, 1},
                                       MatchCommand{CTM_MATCHANY, &CCategoryTreeOptions::CategoryTreeMatchAll, 0},
                                       MatchCommand{KTM_MATCHALL, &CCategoryTreeOptions::KeywordTreeMatchAll, 1},
                                       MatchCommand{KTM_MATCHANY, &CCategoryTreeOptions::KeywordTreeMatchAll, 0}}) {
        OnUpdateCommandUI(command.id, [this, command](CCmdUI* state) {
            if (!m_categoryTree)
                return;
            state->SetRadio(GetMatchAll(command.field) == command.all ? TRUE : FALSE);
        });
        OnCommand(command.id, [this, command] {
            // Without a tree control the option is written directly and nothing is browsed. With
            // one, the tree takes the new mode itself and then browses its selection again.
            CCategoryTreeCtrl* tree = m_categoryTree ? m_categoryTree->GetCategoryTreeCtrl() : nullptr;
            if (!tree) {
                SetMatchAll(command.field, command.all);
                return;
            }
            if (command.field == &CCategoryTreeOptions::KeywordTreeMatchAll)
                tree->SetKeywordMatchAll(command.all != 0 ? TRUE : FALSE);
            else
                tree->SetCategoryMatchAll(command.all != 0 ? TRUE : FALSE);
            // Must follow the setter, since it browses with the option as it is now.
            tree->ApplyChangedBrowseOption();
        });
    }
    // Sub-categories widen a selection that holds a category or keyword.
    OnUpdateCommandUI(CTM_INCLUDESUBFOLDERS, [this](CCmdUI* state) {
        CCategoryTreeCtrl* tree = m_categoryTree ? m_categoryTree->GetCategoryTreeCtrl() : nullptr;
        if (!tree) {
            state->Enable(FALSE);
            return;
        }
        // GetMatchAll reads whichever tree option it is given, so it serves this one as well.
        state->SetCheck(GetMatchAll(&CCategoryTreeOptions::CategoryTreeIncludeSubCategories) ? 1 : 0);
        state->Enable(tree->HasSelectedNodes());
    });
    OnCommand(CTM_INCLUDESUBFOLDERS, [this] {
        CCategoryTreeCtrl* tree = m_categoryTree ? m_categoryTree->GetCategoryTreeCtrl() : nullptr;
        if (!tree)
            return;
        // The toggle comes before the new browse, which would otherwise still run with the former
        // setting.
        tree->ToggleIncludeSubCategories();
        tree->ApplyChangedBrowseOption();
    });
}

// ---- The scope's order, grouping and filter ----

void CBrowser::ApplyListOptionsToScope()
{
    // Copies sort, grouping and filter from the options to the scope. It does not reorder the list
    // itself: callers save the selection before it where needed and call ResortAndRestore
    // afterwards.
    if (!m_viewFilter)
        return;
    // The initial values are what the scope gets when the options cannot be read: no sort field,
    // no grouping and no filter.
    struct Values {
        std::int32_t sortTag = -1;
        bool sortReverse = false;
        bool userOrder = false;
        std::int32_t groupTag = -1;
        bool groupReverse = false;
        std::int32_t groupBy = 0;
        std::int32_t filter = -1;
        std::int64_t category = -1;
    };
    // Everything is read in one access, and the scope is called only after the lock is released.
    const Values values = WithListOptions(
        GetFrameOptions(),
        [](CFileListOptions& o) {
            Values read;
            read.sortTag = o.GetSortFieldTag();
            read.sortReverse = o.SortReverse != 0;
            read.userOrder = o.GetNoColumnSort();
            read.groupTag = o.GetGroupingFieldTag();
            read.groupReverse = o.GroupReverse != 0;
            read.groupBy = static_cast<std::int32_t>(o.GroupByID);
            read.filter = o.ViewByRating;
            // The option is unsigned and marks "no category" with its highest value. Widened as it
            // is, that would become 4294967295 and look like a real identifier, so it is turned
            // into -1.
            read.category = o.ViewByCategoryID == 0xFFFFFFFFu ? -1 : static_cast<std::int64_t>(o.ViewByCategoryID);
            return read;
        },
        Values{});
    // A list never sorted by a field keeps the scope's first order.
    const int key = values.userOrder ? kSortKeyCustomPosition : values.sortTag >= 0 ? values.sortTag : m_viewFilter->GetSortKey();
    // The user order is given without a reversed direction, whatever the options say. A stored tag
    // 21 with reverse set gives key 21 descending; with the user order on, the same options give
    // kSortKeyCustomPosition ascending.
    m_viewFilter->SetSortKey(key, values.userOrder ? false : values.sortReverse);
    m_viewFilter->SetGroupTag(values.groupTag, values.groupReverse);
    // GroupByID can still hold a mode from an earlier date grouping, so it is passed on only when
    // the grouping is by date.
    m_viewFilter->SetGroupDateMode(values.groupTag == kDateTakenTag ? values.groupBy : 0);
    m_viewFilter->SetViewFilter(values.filter, values.category);
}

bool CBrowser::CanUseUserSortOrder()
{
    // A user order belongs to one plain folder, and groups would split it.
    const std::int32_t grouping =
        WithListOptions(GetFrameOptions(), [](CFileListOptions& o) { return o.GetGroupingFieldTag(); }, -1);
    // A grouping tag of -1 means ungrouped, and options that cannot be read count as ungrouped
    // too.
    return m_viewFilter && grouping == -1 && m_viewFilter->IsSingleFolder();
}

// The option alone does not decide this. It can stay set while the scope changes to one that has
// no user order, so the scope's capability and the folder and grouping conditions must hold as
// well.
bool CBrowser::IsUserSortOrderActive()
{
    return m_viewFilter && m_viewFilter->HasUserSortCapability() && CanUseUserSortOrder() &&
           WithListOptions(GetFrameOptions(), [](CFileListOptions& o) { return o.GetNoColumnSort(); }, false);
}

void CBrowser::UseUserSortOrder()
{
    // Custom Order, and the list's own reordering by drag and drop, both end here.
    const bool remember = WithListOptions(
        GetFrameOptions(),
        [](CFileListOptions& o) {
            o.SetNoColumnSort(true);
            return o.RememberFolderSort != 0;
        },
        false);
    if (!m_viewFilter)
        return;
    // Must come before ResortScope, which looks at this capability when it is asked for the user
    // order.
    m_viewFilter->SetUserSortCapability(true);
    if (remember)
        m_viewFilter->SetFolderSort(kSortKeyCustomPosition, 0);
    ResortScope(1);
}

void CBrowser::SortScope(int userSort)
{
    // A click on a column header of the list: its sort is in the options already.
    ResortScope(userSort);
}

// The common end of the sort commands. Callers write their choice to the options first, because
// the order is taken from there and not from an argument.
void CBrowser::ResortScope(int userSort)
{
    if (!m_viewFilter || !m_fileList)
        return;
    CWaitCursor wait;
    // The selection is saved while the old order still stands; ResortAndRestore brings it back
    // once the list has been reordered.
    m_fileList->SaveSelection();
    ApplyListOptionsToScope();
    // The user order is shown only where the scope keeps one.
    if (userSort && !m_viewFilter->HasUserSortCapability())
        m_viewFilter->SetSortKey(kSortKeyCustomPosition, false);
    m_fileList->ResortAndRestore();
    // Follows the resort, since the new order can bring other entries into view.
    m_fileList->RestartThumbnailRequests(false);
}

// Works in two accesses to the options with the controller's call between them, so the list is not
// called while the lock is held. The second access comes after that call, so its field is the one
// that ResortScope finds.
void CBrowser::OnArrangeBy(UINT id)
{
    // The position of the item is the column: 2624 - 2621 = 3.
    const int column = static_cast<int>(id - ARRANGE_BY_MENU_START);
    // Stays -1 when the options have no column at this position.
    std::int32_t tag = -1;
    DWORD reverse = 0;
    WithListOptions(
        GetFrameOptions(),
        [&](CFileListOptions& o) {
            int current = -1;
            // A new column starts ascending; the active one keeps its direction.
            if (o.GetSortColumnIndex(current) && current != column)
                o.SortReverse = 0;
            if (const std::optional<FileListColumnInfo> info = o.GetColumn(column))
                tag = info->tag;
            // Read after the possible reset, so the scope gets the direction that now applies. If
            // column 2 is sorted descending, choosing column 5 gives ascending, while choosing 2
            // again keeps descending.
            reverse = o.SortReverse;
            return 0;
        },
        0);
    // The controller's column sort also ends a search result's own order.
    if (m_fileList)
        m_fileList->SetSortColumn(column);
    WithListOptions(
        GetFrameOptions(),
        [tag](CFileListOptions& o) {
            o.SetSortFieldTag(tag);
            o.SetNoColumnSort(false);
            return 0;
        },
        0);
    if (m_viewFilter)
        m_viewFilter->SetFolderSort(tag, static_cast<std::int32_t>(reverse));
    ResortScope(0);
}

void CBrowser::OnPickSortField()
{
    CDataManager* manager = GetDataManager();
    CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
    std::vector<std::pair<int, std::u16string>> fields;
    if (handler) {
        // Goes through all tags and keeps those that have both a field and a name. Without a
        // metadata handler the list stays empty.
        for (int tag = 0; tag < kMetadataTagCount; ++tag) {
            std::u16string name;
            if (handler->GetField(tag))
                handler->GetFieldName(tag, name);
            if (!name.empty())
                fields.emplace_back(tag, name);
        }
    }
    // Compares without regard to case, and the stable sort leaves fields with equal names in the
    // order of their tags.
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
        return QString::fromStdU16String(a.second).compare(QString::fromStdU16String(b.second), Qt::CaseInsensitive) < 0;
    });
    int tag = -1;
    bool chosen = false;
    // A runner that has been set answers in place of the dialog and must report both whether a
    // field was chosen and its tag.
    if (const SortFieldPickerRunner& runner = PickerRunner()) {
        chosen = runner(this, fields, tag);
    } else {
        CSinglePropertyPickerDialog dialog(this, fields);
        chosen = dialog.exec() == QDialog::Accepted;
        tag = dialog.GetTag();
    }
    // Covers a cancel as well as an OK without a selected field.
    if (!chosen || tag < 0)
        return;
    // A field that is already a column is refused with a message and the options stay unchanged.
    // The answer is copied out first, so the message box does not open while the lock is held.
    const bool isColumn = WithListOptions(
        GetFrameOptions(),
        [tag](CFileListOptions& o) {
            for (const FileListColumnInfo& column : o.GetColumns())
                if (column.tag == tag)
                    return true;
            return false;
        },
        false);
    if (isColumn) {
        // A column sorts from its own item of the menu.
        const std::u16string text = orquil::lang::LoadString(kColumnSortWarning);
        MessageBoxW(GetSafeHwnd(), text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
        return;
    }
    const DWORD reverse = WithListOptions(
        GetFrameOptions(),
        [tag](CFileListOptions& o) {
            // Also stored as the user's own field, so VIEW_USERSORTFIELD can return to it after
            // the list has been sorted by something else. The direction is kept as it was.
            o.SetUserSortFieldTag(tag);
            o.SetSortFieldTag(tag);
            o.SetNoColumnSort(false);
            return o.SortReverse;
        },
        DWORD(0));
    if (m_viewFilter)
        m_viewFilter->SetFolderSort(tag, static_cast<std::int32_t>(reverse));
    ResortScope(0);
}

// Replaces the contents of the sort popup each time it meets the placeholder. Other popups are
// left as they are, and the result is TRUE in either case.
BOOL CBrowser::FillSortColumnPopup(QMenu* popup)
{
    if (!popup)
        return TRUE;
    QAction* placeholder = nullptr;
    for (QAction* action : popup->actions())
        if (orquil::ui::GetActionCommand(action) == static_cast<int>(POPUP_ARRANGE))
            placeholder = action;
    if (!placeholder)
        return TRUE;

    // The sort-column menu: one item per column, the user's own sort field after them unless it
    // is a column already, then the fixed items.
    std::vector<std::u16string> names;
    std::int32_t userTag = -1;
    const std::vector<FileListColumnInfo> columns = WithListOptions(
        GetFrameOptions(),
        [&userTag](CFileListOptions& o) {
            // Set back to -1 so that the later test can rely on it to mean that there is no user
            // field.
            if (!o.GetUserSortFieldTag(userTag))
                userTag = -1;
            return o.GetColumns();
        },
        std::vector<FileListColumnInfo>{});
    CDataManager* manager = GetDataManager();
    CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
    // The range is checked before the handler is asked, so a tag of -1 or one past the last gives
    // an empty name.
    auto nameOf = [handler](std::int32_t tag) {
        std::u16string name;
        if (handler && tag >= 0 && tag < kMetadataTagCount && handler->GetField(tag))
            handler->GetFieldName(tag, name);
        return name;
    };
    // The loop runs over a copy of the action list, so actions can be removed on the way. Only
    // those the popup owns are deleted; others are just taken out, as their owner still holds
    // them.
    for (QAction* action : popup->actions()) {
        popup->removeAction(action);
        if (action->parent() == popup)
            delete action;
    }
    // Limits the items to the 51 identifiers reserved for columns: with 60 columns the first 51
    // get an item. A further one would run into identifiers outside the range that OnArrangeBy
    // serves.
    const int columnCount = std::min<int>(static_cast<int>(columns.size()),
                                          static_cast<int>(ARRANGE_BY_MENU_END - ARRANGE_BY_MENU_START) + 1);
    for (int i = 0; i < columnCount; ++i) {
        QAction* item = popup->addAction(QString::fromStdU16String(nameOf(columns[static_cast<std::size_t>(i)].tag)));
        // The identifier carries the column's position, which OnArrangeBy works out again by
        // subtraction.
        item->setProperty("commandId", static_cast<int>(ARRANGE_BY_MENU_START) + i);
    }
    if (userTag != -1) {
        const std::u16string name = nameOf(userTag);
        bool shown = false;
        // The user's field is compared with the column items by its displayed text, not by its
        // tag.
        for (QAction* action : popup->actions())
            shown = shown || (!name.empty() && action->text() == QString::fromStdU16String(name));
        if (!shown) {
            QAction* item = popup->addAction(QString::fromStdU16String(name));
            item->setProperty("commandId", static_cast<int>(VIEW_USERSORTFIELD));
        }
    }
    // The loaded menu is destroyed at the end of this method. Its actions are therefore moved to
    // the popup and given the popup as parent, or they would be destroyed along with it.
    std::unique_ptr<QMenu> fixed = orquil::ui::LoadMenuResource(IDR_SORT_COLUMNS);
    if (QMenu* items = orquil::ui::GetSubMenu(fixed.get(), 0)) {
        for (QAction* action : items->actions()) {
            items->removeAction(action);
            action->setParent(popup);
            popup->addAction(action);
        }
    }
    return TRUE;
}

// ---- Grouping ----

void CBrowser::OnGroupBy(std::int32_t tag, DWORD groupById)
{
    // The former grouping is kept for the decision about the contents pane below.
    std::int32_t before = -1;
    const bool same = WithListOptions(
        GetFrameOptions(),
        [&](CFileListOptions& o) {
            before = o.GetGroupingFieldTag();
            // The same field again is no change, except that for dates the mode must agree too:
            // going from mode 1 to mode 3 of tag 83 does sort again. Options that cannot be read
            // also end the command, through the fallback.
            if (before == tag && (tag != kDateTakenTag || o.GroupByID == groupById))
                return true;
            o.GroupByID = groupById;
            o.SetGroupingFieldTag(tag);
            return false;
        },
        true);
    if (same)
        return;
    // Ungrouping leaves the remembered field alone, so it still names the last real grouping.
    if (tag != -1)
        SetRememberedGroupingField(tag);
    {
        // The block ends the wait cursor before the contents pane is dealt with. Inside it the
        // order matters: the selection is saved, the scope gets the new grouping, and only then is
        // the list sorted.
        CWaitCursor wait;
        if (m_fileList)
            m_fileList->SaveSelection();
        ApplyListOptionsToScope();
        if (m_fileList)
            m_fileList->ResortAndRestore();
    }
    // The group contents pane follows the grouping, as the user's preferences ask.
    if (!m_viewFilter)
        return;
    const bool shown = m_viewFilter->GetTOCInUse() != 0;
    bool relayout = false;
    // Only the step from ungrouped to grouped opens the pane. Going from -1 to 21 can show it,
    // whereas going from 21 to 83 leaves it as the user has it.
    if (before == -1 && tag != -1 && !shown && m_groupContentsWhenGrouped) {
        m_viewFilter->SetTOCInUse(1);
        relayout = true;
    } else if (tag == -1 && shown && m_groupContentsHiddenUngrouped) {
        m_viewFilter->SetTOCInUse(0);
        relayout = true;
    }
    // The layout is recalculated only when the pane was shown or hidden here.
    if (relayout && m_fileList)
        m_fileList->RecalcLayout();
}

void CBrowser::OnGroupContents()
{
    if (!m_viewFilter)
        return;
    const bool shown = m_viewFilter->GetTOCInUse() != 0;
    // The state decides which preference changes. Hiding the pane while grouped sets
    // m_groupContentsWhenGrouped to false, so the next grouping does not open it. Hiding it while
    // ungrouped sets m_groupContentsHiddenUngrouped to true, so OnGroupBy hides it again on a
    // later ungrouping.
    const bool grouped =
        WithListOptions(GetFrameOptions(), [](CFileListOptions& o) { return o.GetGroupingFieldTag(); }, -1) != -1;
    // What the user does now becomes the preference for this state.
    if (grouped)
        m_groupContentsWhenGrouped = !shown;
    else
        m_groupContentsHiddenUngrouped = shown;
    m_viewFilter->SetTOCInUse(shown ? 0 : 1);
    if (m_fileList)
        m_fileList->RecalcLayout();
}

void CBrowser::OnGroupDirection(bool descending)
{
    // Stored without comparing it to the former direction, so choosing the same direction again
    // also sorts the list again.
    WithListOptions(
        GetFrameOptions(),
        [descending](CFileListOptions& o) {
            o.GroupReverse = descending ? 1 : 0;
            return 0;
        },
        0);
    CWaitCursor wait;
    // Saved before the scope changes its grouping, so that ResortAndRestore can bring the same
    // selection back.
    if (m_fileList)
        m_fileList->SaveSelection();
    ApplyListOptionsToScope();
    if (m_fileList)
        m_fileList->ResortAndRestore();
}

// ---- View filters ----

void CBrowser::OnViewFilter(std::int32_t value)
{
    // Choosing the filter that is active already does nothing, which spares a new browse. Options
    // that cannot be read count as unchanged.
    const bool changed = WithListOptions(
        GetFrameOptions(),
        [value](CFileListOptions& o) {
            if (o.ViewByRating == value)
                return false;
            o.ViewByRating = value;
            o.ViewByCategory = -1;
            return true;
        },
        false);
    if (changed)
        RebrowseWithFilter();
}

void CBrowser::RebrowseWithFilter()
{
    // The scope must have the new filter before the list is sorted or browsed again below, as both
    // work through it.
    ApplyListOptionsToScope();
    if (m_fileList)
        m_fileList->RecalcLayout();
    if (!m_viewFilter || !m_fileList)
        return;
    // A search result (the search pane's, or the quick search's list) is filtered where it
    // stands: browsing again would replace it by the folders' listing. Its scan goes on, since
    // it makes the thumbnails of what the filter lets through.
    if ((GetScopeMode() & kScopeSearch) || m_fileList->IsShowingSearchResults()) {
        m_fileList->SaveSelection();
        m_fileList->ResortAndRestore();
        m_fileList->RestartThumbnailRequests(false);
        // No browse runs on this path, so the message that ends one is posted by hand and what the
        // frame does at the end of a browse still takes place.
        PostMessage(GetSafeHwnd(), orquil::browse::WM_BROWSE_FINISHED, 0, 0);
        return;
    }
    // Jobs of the former listing are stopped before the groups are emptied and the new browse
    // begins.
    if (GetBrowseAndScanManager())
        GetBrowseAndScanManager()->CancelAllJobs();
    m_fileList->GetGroups().RemoveAllGroups();
    m_fileList->ResortAndRestore();
    // A copy is passed on, so BrowseEntries does not work on a reference to the member while it
    // may be setting a new scope.
    const CDirRefTable scope = m_scope;
    BrowseEntries(scope);
}

// ---- Ratings and labels ----

bool CBrowser::GetAssignmentSelection(CDirRefTable& entries)
{
    // The list reports a changed selection on its next timer tick; a key pressed right after the
    // click that selected must see that selection, not the one before it.
    if (m_fileList && GetFocusedPane() == kPaneFileList)
        m_fileList->UpdateSelectionProperties();
    // The pane that had the focus last gives the entries; the frame services answer nothing
    // until they know the panes, and the list's own selection stands in then.
    if (CSelectionProperties* properties = GetSelectionProperties(1)) {
        // An empty selection ends here, before any entries are gathered.
        if (properties->m_nCount < 1)
            return false;
        GetEntries(kSourceActiveViewNoTree, entries, 1);
    } else if (m_fileList) {
        m_fileList->GetSelectedEntries(entries);
    }
    if (entries.GetCount() == 0)
        return false;
    // One unsuitable entry refuses the whole selection: with ten selected and one outside the
    // catalogue the answer is false. The table is already filled by then, so callers must go by
    // the result and not by its contents.
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        if (entry.IsNull() || entry->IsOutsideCatalog(0, true))
            return false;
    }
    return true;
}

void CBrowser::OnAssignRatingOrLabel(bool label, int value)
{
    CDirRefTable entries;
    // The selection is gathered anew and not taken from the update handler, because it may have
    // changed since the menu was shown.
    if (!GetAssignmentSelection(entries) || !m_fileList)
        return;
    // The change goes through the file list even when another pane supplied the entries. A value
    // of 0 comes from the first command of each range.
    if (label)
        m_fileList->ApplyLabelToEntries(value, entries);
    else
        m_fileList->ApplyRatingToEntries(value, entries);
}
