#pragma once
// The comparison's thumbnail list: one cell per compared image with its thumbnail (decoded in the
// background), information lines, name box, tick badge, rating, indicator and colour-label bar;
// ticking, finishing with one image, removing, deleting, rating, labelling and dragging.
//
// Items carry the unique id of their entry; the owner window (the comparison) is told of every
// change with the comparison messages and answers ratings, labels and indicators.

#include "filemodel/CDirRefTable.h"
#include "platform/widgets/CListViewControl.h"
#include "tools/compare/CompareDelete.h"
#include "tools/compare/ThumbCellGeometry.h"
#include "tools/compare/ThumbnailDecoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ctime>
#include <string>
#include <vector>

/// A caption template and the seven switches of one place.
struct ThumbnailLabelSettings {
    std::u16string templateText;
    int showName = 1;
    int showSize = 0;
    int showDimensions = 0;
    int showType = 0;
    int showDate = 0;
    int templateOption = 0;
    int captions = 1;
    bool operator==(const ThumbnailLabelSettings&) const = default;
};

class CAddFileView : public CListViewControl {
public:
    using CellMetrics = orquil::compare::CellMetrics;
    using CellSwitches = orquil::compare::CellSwitches;

    struct Item {
        std::u16string path;
        std::int32_t entryId = 0;
        bool ticked = false;
        std::u16string caption;
    };

    explicit CAddFileView(QWidget* parent = nullptr);
    ~CAddFileView() override;

    /// The window told of finishing, removals and asked for ratings, labels and indicators.
    void SetOwnerWindow(HWND owner) { m_owner = owner; }
    /// Adds the entries' files: paths that are already listed (letter case aside), that no decoder
    /// takes or whose extension begins with "plp" are skipped. Answers the number added.
    int AddEntries(const CDirRefTable& entries, int position = -1);
    void DeleteAllItems();
    /// The entries the items belong to (by unique id).
    void SetEntries(const CDirRefTable& entries) { m_entries = entries; }
    /// Tells whether the list takes a file; the default asks the decoder plug-ins.
    void SetFileFilter(std::function<bool(const std::u16string&)> filter) { m_filter = std::move(filter); }

    int GetCount() const { return static_cast<int>(m_items.size()); }
    const Item* GetItem(int index) const;
    int ItemOfId(std::int32_t id) const;
    bool SetItemTicked(int index, bool ticked, bool redraw);
    bool IsItemTicked(int index) const;
    bool IsIdTicked(std::int32_t id) const;
    void TickAll();
    void UntickAll();
    /// Removes the selected items, telling the owner of each (1430 with its id), and selects the
    /// item now at the last removed place.
    void RemoveSelected(int flag);
    int GetFirstSelected() const;
    void SelectItem(int index);
    /// Items in the visual order of the grid.
    int GetNextInLayout(int index) const;
    int GetPreviousInLayout(int index) const;
    int GetColumnCount() const;
    /// Moves an item to the insertion place (before the item there, at the end for -1).
    void MoveItem(int from, int insertion);
    /// The insertion place for a drop at the point: the item there, the one after it right of its
    /// centre; -1 after the last.
    int InsertionIndex(POINT point) const;

    /// A drop of the program's entries at a viewport point: the dragged items of this list move to
    /// the insertion place; a drop within 25 pixels of where the drag began moves nothing. True
    /// when something moved.
    bool DropEntries(const CDirRefTable& entries, POINT point);
    /// Where the last drag of an item began (viewport coordinates).
    void SetPressPoint(POINT point) { m_pressPoint = point; }

    /// Ticks every item but this one off, ticks it and tells the owner to finish.
    void FinishWith(int index);
    /// The badge under a click: toggles the item's tick; false when the click is elsewhere.
    bool ClickBadge(POINT point);

    void SetLabelSettings(const ThumbnailLabelSettings& settings);
    void SetCaptionProvider(std::function<std::u16string(std::int32_t id)> provider) { m_captions = std::move(provider); }
    void SetGamma(double gamma) { m_gamma = gamma; }
    const CellMetrics& GetMetrics() const { return m_metrics; }
    /// The thumbnail box and the margin around it; the cells follow.
    void SetThumbnailBox(int width, int height, int margin);
    CellSwitches GetSwitches() const;
    ThumbnailCache& GetCache() { return m_cache; }
    /// Decodes in the background from now on; without one, thumbnails are never asked for.
    void SetDecoder(CMyImageDecoder* decoder) { m_decoder = decoder; }
    /// What deleting a file runs on: the catalogue's data manager and the program's options (the
    /// file operation options decide the Trash and the question).
    void SetFileOperations(CDataManager* manager, COptions* options)
    {
        m_dataManager = manager;
        m_options = options;
    }
    /// Deletes the first selected item's file with its companions, as the options and the held
    /// keys say, and removes the item once the file is gone.
    void DeleteSelectedFile(orquil::compare::DeleteKeys keys = orquil::compare::HeldDeleteKeys());
    /// The item's cell parts, for hit tests and tests.
    RECT GetIconRect(int index) const;

    BOOL DrawItem(QPainter& painter, const QRect& rect, int item, int column, UINT state) override;
    BOOL OnListLButtonDown(UINT flags, POINT point) override;
    void OnListItemDoubleClick(int item, POINT point) override;
    void OnListReturn() override;
    BOOL OnListKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnListContextMenu(POINT point, BOOL keyboard) override;
    void OnListBeginDrag() override;
    std::u16string GetListInfoTip(int item, POINT point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Runs a command of the list's context menu for the selected item.
    void RunMenuCommand(int command, POINT point);
    /// The context menu's enabled state of a command.
    bool IsMenuCommandEnabled(int command) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    /// Drags over the viewport: only the program's own entries are taken.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateSpacing();
    void RequestThumbnail(int index);
    void OnThumbnailDecoded(LPARAM lParam);
    void RemoveAt(int index, int flag);
    LRESULT AskOwner(UINT message, WPARAM wParam) const;
    DirEntryRefCountPtr EntryOf(int index) const;

public:
    /// The information lines of an item: its size in KB, its date ("%c"; the first second of
    /// 1970 without one), its dimensions once its thumbnail is decoded, and its type name.
    struct ItemTexts {
        std::u16string size;
        std::u16string date;
        std::u16string dimensions;
        std::u16string type;
        bool hasDate = false;
        std::time_t when = 0;
        FILETIME fileTime{};
    };
    ItemTexts GetItemTexts(int index) const;

private:

    HWND m_owner = nullptr;
    CDataManager* m_dataManager = nullptr;
    COptions* m_options = nullptr;
    POINT m_pressPoint{};
    std::vector<Item> m_items;
    CDirRefTable m_entries;
    ThumbnailLabelSettings m_settings;
    CellMetrics m_metrics;
    ThumbnailCache m_cache;
    CMyImageDecoder* m_decoder = nullptr;
    double m_gamma = 1.0;
    std::function<bool(const std::u16string&)> m_filter;
    std::function<std::u16string(std::int32_t)> m_captions;
};
