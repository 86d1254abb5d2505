#pragma once
// The burn basket's file list: the current basket folder's subfolders and files in the program's
// own file list, with its view modes, columns, tiles and thumbnails. The list edits nothing
// itself; renames, removals, drops and reorders go to the basket's controller.

#include "browser/CFileListControllerBase.h"
#include "browser/CFileListCtrl.h"
#include "browser/CSelectionProperties.h"
#include "options/FileListOptions.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CBurnController;
class CBurnFolder;

class QWidget;

/// The list's own option group: the basket's view mode, columns and sort stay apart from the
/// browser's file list. Made before the controller base that reads it.
struct BurnFileListOptionsHolder {
    BurnFileListOptionsHolder();
    std::unique_ptr<CFileListOptions> options;
};

class CBurnFileListCtrl final : private BurnFileListOptionsHolder, public CFileListControllerBase {
public:
    static constexpr int kListId = 100;
    /// The columns a new basket list shows: name, size and the file's folder.
    static constexpr METADATA_TAG kNameTag = 4;
    static constexpr METADATA_TAG kNameWithoutExtensionTag = 5;
    static constexpr METADATA_TAG kFolderTag = 6;
    static constexpr METADATA_TAG kSizeTag = 9;

    /// What the pane does for the list: the drag of the selection, the context menu at a point
    /// of the list's viewport, and a click on a column's header.
    struct Hooks {
        std::function<void()> beginDrag;
        std::function<void(POINT clientPoint)> contextMenu;
        std::function<void(int column)> columnClick;
    };

    CBurnFileListCtrl(CBurnController& controller, IBrowser* browser, Hooks hooks);
    ~CBurnFileListCtrl() override;

    /// The list window, child id 100 of the parent; FALSE when it cannot be made.
    BOOL Create(QWidget* parent);
    CFileListCtrl* GetList() const { return m_list; }

    /// Shows the folder's entries (subfolders first). Without a custom order the files are
    /// sorted by the list's sort field and the folder keeps that order for the disc.
    void ShowFolder(CBurnFolder* folder, const CDirRefTable& entries);
    /// The rows again in the current sort, after a change of the sort settings.
    void Resort(CBurnFolder* folder);
    /// The sort field and direction of the list options.
    METADATA_TAG GetSortTag();
    void SetSortTag(METADATA_TAG tag);
    void SetSortReverse(bool descending);
    /// The field of a column; -1 outside the columns.
    METADATA_TAG ColumnTag(int column);

    /// The row of the entry (the same basket item); -1 when it is not shown.
    int FindRow(const DirEntryRefCountPtr& entry);
    /// Selects exactly the rows of the entries.
    void SelectRows(const std::vector<std::int32_t>& uniqueIds);
    bool IsRowSelected(int row);
    std::int64_t GetSelectedSize() const { return m_selectedSize; }
    /// The summary of the selected rows, as the browser's commands read it.
    const CSelectionProperties& GetSelectionProperties() const { return m_selectionProperties; }
    int GetInsertionPosition() const { return m_insertionPosition; }
    /// The insertion line of rows dragged within the list: before that row, the row count for
    /// the end; -1 takes it away.
    void SetInsertionPosition(int row);
    bool IsDragging() const { return m_dragging; }
    /// The folder row a drag is over, drawn as the drop target; -1 for none.
    void SetDropHighlightRow(int row);
    int GetDropHighlightRow() const { return m_nDropRowShown; }
    /// The list's view mode for a command 10405 to 10410 (5, 0, 4, 3, 2, 1); -1 for others.
    static int ViewModeOfCommand(UINT id);
    /// Stores the mode in the list options, switches the list window to it and brings the
    /// focused row into view.
    void SetViewMode(int mode);

    // Controller slots.
    void BeginDrag() override;
    void ActivateItem() override;
    void OnSelectionChanged() override;
    void ShowContextMenu(POINT clientPoint) override;
    void OnColumnClick(int column) override;
    BOOL IsFolderItem(int item) override;
    BOOL IsItemImage(int item) override;
    BOOL CanRenameItem(int item) override;
    BOOL CanEditItemName(int item) override;
    BOOL GetItemDisplayName(int item, std::u16string& text) override;
    BOOL GetItemPath(int item, std::u16string& text) override;
    BOOL GetItemFieldText(int item, METADATA_TAG tag, std::u16string& text) override;
    BOOL RenameItem(int item, const std::u16string& name) override;
    /// The field's name; the first columns are named by the basket's own words while no field
    /// names are at hand.
    BOOL GetColumnTitle(int column, std::u16string& text) override;
    void GetThumbnailSize(SIZE& size) override;
    void GetThumbnailSpacing(SIZE& size) override;
    /// The cached thumbnail at the list's size; without one the thumbnail cache is asked at once
    /// at the box of the thumbnail options.
    CDIBPtr GetItemThumbnail(int item) override;
    // The basket draws no overlays or hot spots on its thumbnails.
    void DrawOverlays(int, QPainter&, const RECT&, BOOL) override {}
    void DrawHotSpots(int, QPainter&, const RECT&, int) override {}
    BOOL OnHotSpotClick(int, const RECT&, POINT, BOOL) override { return FALSE; }

private:
    void SortEntries(CDirRefTable& entries);

    CBurnController& m_controller;
    Hooks m_hooks;
    // The window may go first with its parent.
    QPointer<CFileListCtrl> m_list;
    CSelectionProperties m_selectionProperties;
    std::int64_t m_selectedSize = 0;
    int m_insertionPosition = -1;
    bool m_dragging = false;
};
