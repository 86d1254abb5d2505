#pragma once
// The image basket: an ordered list of pictures gathered from anywhere, kept across restarts under
// "Image Basket\Files" of the user's program key. Pictures come in by drops or the add command,
// are reordered by dragging inside the basket, and leave by the remove commands or when their files
// are deleted.

#include "browser/CFileListControllerBase.h"
#include "core/Observable.h"
#include "platform/widgets/CWnd.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CFileListCtrl;
class QMimeData;

/// Posted to the basket window with a copy of a frame notification (the window frees it).
inline constexpr UINT WM_IMAGEBASKET_UPDATE = 7023;

/// What one stored basket value holds: the path, or nothing when the value is to be skipped.
/// The data is read at its stored length; only the first string of the multi-string counts.
std::optional<std::u16string> DecodeImageBasketValue(DWORD type, const BYTE* data, DWORD size);

class CImageBasket : public CWnd, public CFileListControllerBase, public Observer {
public:
    static constexpr int kWindowId = 10;
    static constexpr int kListId = 100;
    /// A stored path longer than this is not believed (the value is skipped).
    static constexpr DWORD kMaxStoredPathChars = 32768;
    static constexpr int kSpacing = 5;

    explicit CImageBasket(IBrowser* browser);
    ~CImageBasket() override;

    /// The window ("ImageBasket") and its list; FALSE when either cannot be made.
    BOOL Create(QWidget* parent);
    CFileListCtrl* GetList() const { return m_list; }

    // Contents.
    /// Appends the entries not held yet (the same entry object), then selects the new ones.
    void AddEntries(const CDirRefTable& entries);
    /// Takes out, for each entry, the first item that is the same asset.
    void RemoveEntries(const CDirRefTable& entries);
    void RemoveSelected();
    /// Takes out the items held in the private folder (it is being locked).
    void RemovePrivateEntries();
    /// Removes the selection; without one asks before emptying the basket.
    void RemoveOrClear();
    void Clear();
    bool ContainsAll(const CDirRefTable& entries);
    bool Contains(const DirEntryRefCountPtr& entry);
    /// The items in display order.
    const CDirRefTable& GetItems() const { return m_entries; }
    /// Moves the selected items before the index, keeping them selected.
    void MoveSelectedTo(int insertIndex);

    // Registry.
    /// Reads "<programKey>\Image Basket\Files"; false when nothing could be read.
    bool Load();
    /// Writes the items; false when the count could not be written.
    bool Save();
    /// The stored paths in index order (values of wrong type or size are skipped).
    static std::vector<std::u16string> ReadStoredPaths(const std::u16string& programKey);
    static bool WriteStoredPaths(const std::u16string& programKey, const std::vector<std::u16string>& paths);
    std::u16string GetProgramKey() const;

    // Frame notifications.
    bool Update(Observable* observable, void* hint) override;
    /// The handling of deleted entries on the user-interface thread.
    void OnEntriesDeleted(const CDirRefTable& deleted);
    void OnEntriesReplaced(CDirRefTable replaced) override;

    // Controller slots.
    void BeginDrag() override;
    void ActivateItem() override;
    int GetContextMenuID() override;
    void OnSelectionChanged() override;
    void SetHoverPreviewItem(int group, int item) override;
    void GetThumbnailSize(SIZE& size) override;
    void GetThumbnailSpacing(SIZE& size) override;
    DROPEFFECT OnDragEnter(QWidget* window, DWORD keyState, POINT point) override;
    DROPEFFECT OnDragOver(QWidget* window, DWORD keyState, POINT point) override;
    BOOL OnDrop(QWidget* window, DROPEFFECT effect, POINT point, CDirRefTable& changed, CDirRefTable& sources,
                CDirRefTable& added, CDirRefTable& replaced) override;
    void OnDragLeave(QWidget* window) override;
    // The basket draws no overlays or hot spots on its thumbnails.
    void DrawOverlays(int, QPainter&, const RECT&, BOOL) override {}
    void DrawHotSpots(int, QPainter&, const RECT&, int) override {}
    BOOL OnHotSpotClick(int, const RECT&, POINT, BOOL) override { return FALSE; }
    std::int64_t GetSelectedSize() const { return m_selectedSize; }
    int GetInsertIndex() const { return m_insertIndex; }

    /// Runs the drag of the selection; tests replace QDrag's loop with their own moves and drop.
    using DragRunner = std::function<void(QMimeData& data, DROPEFFECT allowed)>;
    static void SetDragRunner(DragRunner runner);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// The pane's preferred size, 110 by 130 logical pixels: a docked pane is laid out by its body's.
    QSize sizeHint() const override;

protected:
    /// The entry of a stored or dropped path; null when there is none.
    virtual DirEntryRefCountPtr ResolvePath(const std::u16string& path);
    virtual bool IsBasketImage(const DirEntryRefCountPtr& entry);
    void OnSize(int cx, int cy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reload(int focus);
    void SelectIds(const std::vector<std::int32_t>& ids, std::int32_t focusId);
    std::vector<std::int32_t> SelectedIds();
    int IndexOfSameAsset(const DirEntryRefCountPtr& entry);
    int ComputeInsertIndex(POINT point);
    void UpdateDropIndicator(POINT point);
    void EraseDropIndicator();
    void NotifyBasketChanged();
    /// The entries a drag carries: the basket's own, or the dropped files resolved.
    bool DraggedEntries(CDirRefTable& entries, std::vector<std::u16string>& unresolved);

    CFileListCtrl* m_list = nullptr;
    int m_insertIndex = -1;
    int m_shownInsertIndex = -1;
    bool m_dragging = false;
    bool m_internalDrag = false;
    std::int64_t m_selectedSize = 0;
    /// The data of the drag over the list (set by the list's drag events).
    const QMimeData* m_dragData = nullptr;
};
