/*
 * Feeds the list window from plain data in place of the browser's files, and counts or stores the
 * calls it makes. SetGroups keeps the groups and also builds a flat list of their items plus a map
 * from entry IDs to rows. Some overrides take a flat item number and others a group with an item
 * inside it; FlatOf and Find translate the second form. The options are public members that the
 * getters return as they stand, so a test changes one and then has the window read it again.
 */
#pragma once
// A small file-list controller for the list window's tests: groups of named items with settable
// view options, solid-colour thumbnails, entry IDs that may repeat across groups (one entry in
// several groups) and a record of what the window asked of it.

#include "browser/CAdvancedFileListCtrl.h"
#include "browser/CFileListControllerBase.h"
#include "browser/IAFLThumnailController.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/gdi/CDC.h"
#include "tests/support/FakeBrowserFrame.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orquil::test {

// The data of one list entry. An entryId below 0 means that the item has no ID and stays out of
// the row map, and the same ID may be used in several groups.
struct FakeListItem {
    std::u16string name;
    std::int32_t entryId = -1;
    COLORREF colour = RGB(128, 128, 128);
    bool folder = false;
    bool link = false;
    // Texts from column 1 on: column 0 is the name, so columns[0] belongs to column 1. It may be
    // shorter than the title list, and the missing cells then have no text.
    std::vector<std::u16string> columns;
    bool unreadable = false; // no picture ever comes
};

struct FakeListGroup {
    std::u16string caption;
    std::vector<FakeListItem> items;
};

/// Overlays of the test controller: a magenta square 4 pixels inside the cell's top-left corner.
inline constexpr COLORREF kFakeOverlayColour = RGB(255, 0, 255);
inline constexpr int kFakeOverlaySize = 10;

// Takes all three roles the window talks to: the general controller, the source of thumbnails and
// the host that answers questions about groups.
class FakeFileListController : public CFileListControllerBase, public IAFLThumnailController, public IAFLListHost {
public:
    explicit FakeFileListController(FakeBrowserFrame& frame)
        : CFileListControllerBase(&frame, frame.GetOptions()->GetFileListOptions())
    {
    }
    // Stopping the fetcher here, before the members and overrides of this class go away, keeps it
    // from working with a half-destroyed object.
    ~FakeFileListController() override { StopFetcher(2000); }

    /// Replaces the groups and the row map; grouped lists get a header row before each group.
    void SetGroups(std::vector<FakeListGroup> groups, bool grouped)
    {
        // Example: grouped, with two items and then one. Row 0 is a header, rows 1 and 2 are
        // items, row 3 is a header and row 4 is an item, while the flat numbers are 0, 1 and 2.
        // Ungrouped, rows and flat numbers are the same.
        m_fakeGroups = std::move(groups);
        m_grouped = grouped;
        m_flat.clear();
        // Without this, rows of the previous groups would stay in the map and IDs would lead to
        // the wrong places.
        m_entryMap.RemoveAll();
        int row = 0;
        for (const FakeListGroup& g : m_fakeGroups) {
            if (m_grouped)
                ++row;
            for (const FakeListItem& item : g.items) {
                m_flat.push_back(item);
                // An ID used in two groups is added once for each row, so one entry can lead to
                // several rows.
                if (item.entryId >= 0)
                    m_entryMap.AddRow(item.entryId, row);
                ++row;
            }
        }
    }
    // Gives the window only captions and item counts; the items themselves are asked for later by
    // group and item.
    std::vector<AFLGroupShape> Shapes() const
    {
        std::vector<AFLGroupShape> shapes;
        for (const FakeListGroup& g : m_fakeGroups)
            shapes.push_back(AFLGroupShape{g.caption, static_cast<int>(g.items.size())});
        return shapes;
    }
    bool IsGroupedList() const { return m_grouped; }

    // Options the window reads.
    int viewMode = 0;
    BOOL filmstrip = FALSE;
    BOOL grid = FALSE;
    BOOL fullRowSelect = FALSE;
    BOOL clickToRename = FALSE;
    BOOL labels = TRUE;
    BOOL highlightSort = FALSE;
    int highlightStyle = 0;
    // -1 means that the list is not sorted by a column, and GetSortColumn then returns false.
    int sortColumn = -1;
    BOOL descending = FALSE;
    SIZE thumbnailSize{100, 75};
    SIZE spacing{4, 4};
    std::vector<std::u16string> columnTitles{u"Name", u"Size", u"Date"};
    // Widths and alignments are indexed with a column checked only against the titles, so a test
    // that adds a title has to extend both lists too.
    std::vector<int> columnWidths{160, 80, 120};
    std::vector<int> columnAlignments{0, 1, 0};
    std::vector<std::int32_t> columnOrder;
    COLORREF background = RGB(255, 255, 255);
    QIcon typeIcon; // the icon of every entry
    COLORREF textColour = RGB(0, 0, 0);
    bool schemeColours = false; // background and text from the colour scheme, as the real controller
    std::optional<BOOL> thumbBackground; // the option group's "ShowThumbBackground" when not set

    // What the window did.
    int refills = 0;
    int selectionChanges = 0;
    int activations = 0;
    int drags = 0;
    // Widths are stored here but not applied: GetColumnWidth goes on answering from columnWidths.
    std::vector<std::pair<int, int>> widthsSet;
    std::vector<int> columnClicks;
    std::vector<BOOL> zooms;
    // Keeps every call in order, so a test can see the changes as well as the final state.
    std::vector<BOOL> sizeControlStates;
    int hotSpotLayouts = 0;

    int GetViewMode() override { return viewMode; }
    BOOL IsFilmstripMode() override { return filmstrip; }
    BOOL ShowGridLines() override { return grid; }
    BOOL IsFullRowSelect() override { return fullRowSelect; }
    BOOL IsClickToRename() override { return clickToRename; }
    BOOL AreLabelsShown() override { return labels; }
    BOOL IsHighlightSortColumn() override { return highlightSort; }
    int GetHighlightStyle() override { return highlightStyle; }
    void GetThumbnailSize(SIZE& size) override { size = thumbnailSize; }
    void GetThumbnailSpacing(SIZE& size) override { size = spacing; }
    COLORREF GetBackgroundColor() override
    {
        // With schemeColours set the base class decides, and the background and textColour members
        // have no effect.
        return schemeColours ? CFileListControllerBase::GetBackgroundColor() : background;
    }
    COLORREF GetTextColor() override { return schemeColours ? CFileListControllerBase::GetTextColor() : textColour; }
    BOOL GetShowDropShadow() override { return FALSE; }
    BOOL GetShowThumbBackground() override
    {
        // An empty optional leaves the choice to the base class, which differs from a set FALSE.
        return thumbBackground ? *thumbBackground : CFileListControllerBase::GetShowThumbBackground();
    }
    BOOL HasAnyOverlay() override { return FALSE; }
    BOOL HasCornerOverlays() override { return FALSE; }
    BOOL HasIconOverlays() override { return FALSE; }
    int GetThumbsFieldCount() override { return 0; }
    int GetThumbsLineTotal() override { return 0; }

    int GetColumnCount() override { return static_cast<int>(columnTitles.size()); }
    BOOL GetColumnTitle(int column, std::u16string& text) override
    {
        if (column < 0 || column >= GetColumnCount())
            return FALSE;
        // The text is written only for a valid column; otherwise the caller's string stays as it
        // was.
        text = columnTitles[static_cast<std::size_t>(column)];
        return TRUE;
    }
    int GetColumnWidth(int column) override
    {
        // Like the browser's controller, the thumbnails-with-details view widens every column by the box.
        const int extra = viewMode == 5 ? thumbnailSize.cx + 20 : 0;
        // In view mode 5 with the default 100-pixel thumbnails the extra is 120, so column 0
        // reports 160 + 120 = 280. A column out of range counts as 100 wide, plus the same extra.
        return (column >= 0 && column < GetColumnCount() ? columnWidths[static_cast<std::size_t>(column)] : 100) +
               extra;
    }
    void SetColumnWidth(int column, int width) override { widthsSet.emplace_back(column, width); }
    int GetColumnAlignment(int column) override
    {
        return column >= 0 && column < GetColumnCount() ? columnAlignments[static_cast<std::size_t>(column)] : 0;
    }
    std::vector<std::int32_t> GetColumnOrder() override { return columnOrder; }
    bool SetColumnOrder(const std::vector<std::int32_t>& order) override
    {
        // Unlike a width, a new order takes effect: the next GetColumnOrder returns it.
        columnOrder = order;
        return true;
    }
    BOOL GetSortColumn(int& column) override
    {
        // The column is written in either case, so an unsorted list hands back -1 along with
        // false.
        column = sortColumn;
        return sortColumn >= 0;
    }
    BOOL IsSortDescending() override { return descending; }

    // Counts items without header rows, whatever the flag says.
    int GetItemCount(BOOL) override { return static_cast<int>(m_flat.size()); }
    BOOL GetItemDisplayName(int item, std::u16string& text) override
    {
        if (item < 0 || item >= static_cast<int>(m_flat.size()))
            return FALSE;
        text = m_flat[static_cast<std::size_t>(item)].name;
        return TRUE;
    }
    BOOL GetItemText(int item, int column, std::u16string& text) override
    {
        if (item < 0 || item >= static_cast<int>(m_flat.size()))
            return FALSE;
        if (column == 0)
            return GetItemDisplayName(item, text);
        const auto& columns = m_flat[static_cast<std::size_t>(item)].columns;
        // A column beyond the item's texts returns false and leaves the caller's string alone.
        // With one text, column 1 reads columns[0] and column 2 fails.
        if (column - 1 >= static_cast<int>(columns.size()))
            return FALSE;
        text = columns[static_cast<std::size_t>(column - 1)];
        return TRUE;
    }
    BOOL IsFolderItem(int item) override
    {
        return item >= 0 && item < static_cast<int>(m_flat.size()) && m_flat[static_cast<std::size_t>(item)].folder;
    }
    BOOL IsShortcutItem(int item) override
    {
        return item >= 0 && item < static_cast<int>(m_flat.size()) && m_flat[static_cast<std::size_t>(item)].link;
    }
    SIZE GetItemImageSize(int item) override
    {
        // Every item claims the same size, even an unreadable one, so layout that depends on the
        // size can be tested without a picture.
        return item >= 0 && item < static_cast<int>(m_flat.size()) ? SIZE{400, 300} : SIZE{0, 0};
    }
    // The normal and the small thumbnail are the same picture; any scaling is left to the caller.
    CDIBPtr GetItemThumbnail(int item) override { return Picture(item); }
    CDIBPtr GetItemThumbnailSmall(int item) override { return Picture(item); }
    int GetItemIconIndex(int item) override { return item >= 0 && item < static_cast<int>(m_flat.size()) ? 0 : -1; }
    QIcon GetItemTypeIcon(int item, bool) override
    {
        return item >= 0 && item < static_cast<int>(m_flat.size()) ? typeIcon : QIcon();
    }

    // Only counts the request. The data changes through SetGroups alone.
    void Refill() override { ++refills; }
    void OnColumnClick(int column) override { columnClicks.push_back(column); }
    void OnSelectionChanged() override { ++selectionChanges; }
    void ActivateItem() override { ++activations; }
    void BeginDrag() override { ++drags; }
    void ZoomThumbnails(BOOL larger) override { zooms.push_back(larger); }
    void DrawOverlays(int, QPainter&, const RECT&, BOOL) override {}
    void DrawHotSpots(int, QPainter&, const RECT&, int) override {}
    BOOL OnHotSpotClick(int, const RECT&, POINT, BOOL) override { return FALSE; }

    // IAFLListHost.
    BOOL GetGroupCaption(int group, std::u16string& text) override
    {
        if (group < 0 || group >= static_cast<int>(m_fakeGroups.size()))
            return FALSE;
        text = m_fakeGroups[static_cast<std::size_t>(group)].caption;
        return TRUE;
    }
    std::int32_t GetEntryId(int group, int item) override
    {
        const FakeListItem* found = Find(group, item);
        // -1 covers both an item that does not exist and one that has no ID.
        return found ? found->entryId : -1;
    }
    BOOL GetColumnText(int group, int item, int column, std::u16string& text) override
    {
        const FakeListItem* found = Find(group, item);
        if (!found)
            return FALSE;
        if (column == 0) {
            text = found->name;
            return TRUE;
        }
        if (column - 1 >= static_cast<int>(found->columns.size()))
            return FALSE;
        text = found->columns[static_cast<std::size_t>(column - 1)];
        return TRUE;
    }
    BOOL GetCategoryName(std::int32_t id, std::u16string& name) override
    {
        // Only IDs that the test put into categories have a name.
        const auto found = categories.find(id);
        if (found == categories.end())
            return FALSE;
        name = found->second;
        return TRUE;
    }
    void LayoutHotSpots() override { ++hotSpotLayouts; }
    void EnableThumbnailSizeControl(BOOL enable) override { sizeControlStates.push_back(enable); }

    // IAFLThumnailController.
    CDIBPtr GetThumbnail(int group, int item) override { return Picture(FlatOf(group, item)); }
    // Hands out the same 80 by 60 picture as GetThumbnail, so a test cannot tell the two calls
    // apart by their result.
    CDIBPtr GetThumbnailLarge(int group, int item) override { return Picture(FlatOf(group, item)); }
    int GetSystemIconIndex(int group, int item) override { return Find(group, item) ? 0 : -1; }
    QIcon GetItemIcon(int group, int item, bool large) override
    {
        const FakeListItem* found = Find(group, item);
        if (!found)
            return {};
        const int size = large ? 32 : 16;
        QPixmap icon(size, size);
        // The icon is filled with the item's own colour, which lets a test recognise the item in
        // the painted window. An unreadable item still gets one.
        icon.fill(QColor(GetRValue(found->colour), GetGValue(found->colour), GetBValue(found->colour)));
        return QIcon(icon);
    }
    SIZE GetImageDimensions(int group, int item) override { return Find(group, item) ? SIZE{400, 300} : SIZE{0, 0}; }
    bool GetThumbsModeText(int, int, int, std::u16string&) override { return false; }
    bool GetTilesModeText(int, int, int, std::u16string&) override { return false; }
    void DrawOverlays(int group, int item, CDC* dc, const RECT* cell, bool, bool) override
    {
        // Counted before the checks, so a test can see that the window asked even while overlays
        // is off and nothing is drawn.
        ++overlayCalls;
        if (!overlays || !dc || !cell || !Find(group, item))
            return;
        QPainter* painter = dc->GetPainter();
        // Used only when the device context has an image but no active painter. It ends with this
        // function, which finishes the painting on that image.
        std::unique_ptr<QPainter> own;
        if (!painter && dc->GetImage()) {
            own = std::make_unique<QPainter>(dc->GetImage());
            painter = own.get();
        }
        if (painter)
            painter->fillRect(QRect(cell->left + 4, cell->top + 4, kFakeOverlaySize, kFakeOverlaySize),
                              QColor(255, 0, 255));
    }

    std::map<std::int32_t, std::u16string> categories;
    bool overlays = false;
    int overlayCalls = 0;

private:
    // Turns a group and an item into a flat number by adding the sizes of the groups before it.
    // With two items in group 0, group 1 and item 0 give 2. The item is not checked against its
    // own group, so callers pass pairs that exist. Ungrouped, the group is ignored.
    int FlatOf(int group, int item) const
    {
        if (!m_grouped)
            return item;
        int flat = 0;
        for (int g = 0; g < group && g < static_cast<int>(m_fakeGroups.size()); ++g)
            flat += static_cast<int>(m_fakeGroups[static_cast<std::size_t>(g)].items.size());
        return flat + item;
    }
    // Unlike FlatOf, checks the item against its own group and returns null when either number is
    // out of range. The pointer leads into the stored lists, so it is good only until the next
    // SetGroups.
    const FakeListItem* Find(int group, int item) const
    {
        if (!m_grouped) {
            if (item < 0 || item >= static_cast<int>(m_flat.size()))
                return nullptr;
            return &m_flat[static_cast<std::size_t>(item)];
        }
        if (group < 0 || group >= static_cast<int>(m_fakeGroups.size()))
            return nullptr;
        const auto& items = m_fakeGroups[static_cast<std::size_t>(group)].items;
        if (item < 0 || item >= static_cast<int>(items.size()))
            return nullptr;
        return &items[static_cast<std::size_t>(item)];
    }
    // Returns an empty pointer for a bad number or an unreadable item, which is how a test gets an
    // entry whose picture never arrives.
    CDIBPtr Picture(int item)
    {
        if (item < 0 || item >= static_cast<int>(m_flat.size()) || m_flat[static_cast<std::size_t>(item)].unreadable)
            return {};
        const COLORREF c = m_flat[static_cast<std::size_t>(item)].colour;
        // One picture per colour, made once: painting asks for it on every paint.
        if (const auto cached = m_pictures.find(c); cached != m_pictures.end())
            return cached->second;
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(80, 60, 24);
        // A failed allocation is handed on but not stored, so the next request tries again.
        if (dib.IsNull())
            return dib;
        // Rows are padded to a multiple of four bytes. Here 80 * 3 = 240 already is one: 243 & ~3
        // gives 240, so no padding is added.
        const int stride = (80 * 3 + 3) & ~3;
        BYTE* bits = dib->GetBits();
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                // The bytes of a 24-bit pixel are in the order blue, green, red. All pixels are
                // equal, so it does not matter whether the rows run from the top or the bottom.
                BYTE* p = bits + y * stride + x * 3;
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
        m_pictures[c] = dib;
        return dib;
    }

    std::vector<FakeListGroup> m_fakeGroups;
    // Copies of the items in group order, without headers; SetGroups rebuilds it together with the
    // groups, and the two have to match.
    std::vector<FakeListItem> m_flat;
    // Keyed by colour alone, so items of one colour share a picture and entries stay usable after
    // SetGroups.
    std::map<COLORREF, CDIBPtr> m_pictures;
    bool m_grouped = false;
};

} // namespace orquil::test
