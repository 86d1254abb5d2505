#pragma once
// The status bar of the program's frames: text, icon and progress panes, the pane of small icons
// that describe the current image (pane 1000, with an optional colour readout), and tips and
// clicks for the two background-task panes (1010 and 1028).

#include "core/LockedSharedRef.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "options/ThumbnailOptions.h"
#include "platform/gdi/WinGdi.h"
#include "platform/window/CWindowBase.h"

#include <QIcon>
#include <QStatusBar>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CThumbnailInfoTips;
class CThumbnailCache;
class COrquilStatusPane;

/// Pane styles the bar knows.
inline constexpr UINT SBPS_NOBORDERS = 0x0100;
inline constexpr UINT SBPS_DISABLED = 0x04000000;
inline constexpr UINT SBPS_STRETCH = 0x08000000;
inline constexpr DWORD SBARS_SIZEGRIP = 0x0100;

/// What the owning frame does for the bar.
class IStatusBarOwner {
public:
    virtual ~IStatusBarOwner() = default;
    virtual void OnStatusIconClicked(POINT screenPoint, const DirEntryRefCountPtr& entry, int identifier) = 0;
    /// A click on pane 1010.
    virtual void OnTaskPaneClicked() = 0;
    /// The thumbnail options the item tip reads its box size from.
    virtual LockedSharedRef<CThumbnailOptions> GetTipOptions() = 0;
    /// The thumbnail cache the item tip takes its picture from; null for none.
    virtual CThumbnailCache* GetTipThumbnailCache() { return nullptr; }
    virtual QWidget* GetTipParent() = 0;
    /// The unique identifier of the entry the frame considers current (0: none).
    virtual std::int32_t GetCurrentEntryID() = 0;
};

/// The background task engine's queries the bar makes; the application fills it.
class IStatusBarTasks {
public:
    virtual ~IStatusBarTasks() = default;
    /// The text and entry of the first task of the kind; the entry stays empty when there is none.
    virtual void GetTaskDescription(int kind, DirEntryRefCountPtr& entry, std::u16string& text) = 0;
    virtual void ListTasks(int kind, std::vector<int>& ids) = 0;
    virtual void ActivateTask(int id) = 0;
    /// Whether the engine is paused: the task panes then show the paused image.
    virtual bool IsPaused() { return false; }
    /// From now on (watch) or no longer the window gets the engine's task status message at every
    /// change of its queue.
    virtual void WatchTasks(HWND /*window*/, bool /*watch*/) {}
};

/// What the icons pane shows of an entry.
struct StatusEntryStates {
    std::int32_t uniqueId = 0;
    bool tagged = false;
    bool outsideCatalog = false;
    bool hasCategories = false;
    bool hasAudioAnnotation = false;
    bool hasEmbeddedAudio = false;
    std::u16string labelName;
    std::int32_t rating = 0;
    /// The metadata value with code 57 as an integer; none when it has none.
    std::optional<std::int32_t> orientation;
    bool developed = false;
    bool hasXmpSidecar = false;
    bool edited = false;
    bool catalogued = false;
};
/// Reads the states from the entry's asset; all clear for an entry without one.
StatusEntryStates ReadStatusEntryStates(const DirEntryRefCountPtr& entry);

class COrquilStatusBar : public QStatusBar, public CWindowBase {
public:
    static constexpr int kIconsPane = 1000;
    static constexpr int kTaskPane = 1010;
    static constexpr int kSecondTaskPane = 1028;
    static constexpr int kSlotCount = 12;
    static constexpr int kIconImageCount = 24;

    struct IconSlot {
        int identifier = 0;
        int offset = 0;
        bool shown = false;
        /// Index into the icon images; -1 draws nothing.
        int image = -1;
    };

    explicit COrquilStatusBar(QWidget* parent = nullptr);
    ~COrquilStatusBar() override;

    /// Gives the bar its handle. TRUE. The icon images are read when the icons pane is first drawn.
    BOOL Create(QWidget* parent);
    /// One pane per id, in order; the previous panes go.
    BOOL SetIndicators(const UINT* ids, int count);
    /// What SetPanes gives one pane.
    struct PaneWanted {
        int id = 0;
        UINT style = 0;
        int width = 0;
        QString text;
        QIcon icon;
    };
    /// Shows what SetIndicators followed by SetPaneInfo, SetPaneText and SetPaneIcon for each pane
    /// shows, but changes and paints again only the panes that differ from those shown.
    void SetPanes(const std::vector<PaneWanted>& panes);
    int CommandToIndex(int id) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    void SetPaneInfo(int index, int id, UINT style, int width);
    void SetPaneStyle(int index, UINT style);
    void SetPaneWidth(int index, int width);
    void SetPaneText(int index, const QString& text);
    QString GetPaneText(int index) const;
    /// The tool tip the pane shows on hover; empty for none.
    void SetPaneTipText(int index, const QString& text);
    QString GetPaneTipText(int index) const;
    void SetPaneIcon(int index, const QIcon& icon);
    void EnablePaneProgressBar(int index, long total, COLORREF barColor = static_cast<COLORREF>(-1));
    void SetPaneProgress(int index, long position);
    /// The pane's rectangle in the bar's coordinates.
    QRect GetItemRect(int index) const;

    void SetOwner(IStatusBarOwner* owner) { m_owner = owner; }
    void SetTasks(IStatusBarTasks* tasks) { m_tasks = tasks; }
    /// What bars made from now on ask about tasks (the application's engine); null for none.
    static void SetDefaultTasks(IStatusBarTasks* tasks);
    static IStatusBarTasks* GetDefaultTasks();

    /// Shows the entry's states in the icons pane; an empty reference shows none.
    void SetCurrentEntry(const DirEntryRefCountPtr& entry);
    /// The same with states already read (the frames' cached states, tests).
    void SetCurrentEntry(const DirEntryRefCountPtr& entry, const StatusEntryStates& states);
    const IconSlot& GetSlot(int slot) const { return m_slots[static_cast<std::size_t>(slot)]; }
    int GetIconsWidth() const { return m_iconsWidth; }
    /// The identifier of the icon at the distance from the pane's right edge; -1 for none.
    int HitTestIcons(int distanceFromRight) const;

    void SuppressTextUpdates() { m_ignoreTextUpdates = true; }
    void DisableContextMenu() { m_allowContextMenu = false; }
    void ShowSizeGrip(BOOL show);
    void ShowIcons(BOOL show);
    void ShowColorReadout(BOOL show);
    void SetStoredColor(COLORREF color);
    /// The image window whose pixels the readout reads.
    void SetImageWindow(QWidget* window) { m_imageWindow = window; }
    /// Reads the colour under a screen point of the image window; replaceable in tests.
    using PixelReader = std::function<std::optional<COLORREF>(QWidget* window, QPoint screenPoint)>;
    void SetPixelReader(PixelReader reader) { m_pixelReader = std::move(reader); }
    /// The colour the window shows at the screen point; none outside it.
    std::optional<COLORREF> ReadPixel(QWidget* window, QPoint screenPoint) const
    {
        return window && m_pixelReader ? m_pixelReader(window, screenPoint) : std::nullopt;
    }

    CThumbnailInfoTips* GetInfoTips() const { return m_tips.get(); }

    /// The kit's handling of the bar's messages: text, clicks, hover and leave.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Draws one pane (called by the pane widgets).
    void DrawPane(QImage& image, int index) const;
    /// The pane widgets report mouse input here, in the bar's coordinates.
    void OnPaneMouseDown(QPoint point);
    void OnPaneMouseMove(QPoint point);
    void OnPaneMouseLeave();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Pane {
        int id = 0;
        UINT style = 0;
        int width = 0;
        QString text;
        QIcon icon;
        bool hasProgress = false;
        long total = 0;
        long position = 0;
        COLORREF barColor = static_cast<COLORREF>(-1);
        COrquilStatusPane* widget = nullptr;
    };

    void LoadIconImages() const;
    /// Gives the pane's widget its place in the bar, its width and its enabled state; only what
    /// differs is set, as every change makes the bar lay out again.
    void ApplyPaneGeometry(int index);
    void RemovePaneWidget(QWidget* widget);
    void LayoutSlots();
    void RefreshPane(int index);
    void DrawIcons(QImage& image, const QRect& area) const;
    void DrawColorReadout(QImage& image, const QRect& area) const;
    int PaneAt(QPoint point) const;
    void OnMouseHover(QPoint point);

    std::vector<Pane> m_panes;
    std::array<IconSlot, kSlotCount> m_slots{};
    int m_iconsWidth = 0;
    // Read at the first drawing of the icons pane: most frames never show it.
    mutable std::array<HBITMAP, kIconImageCount> m_iconImages{};
    mutable bool m_iconImagesRead = false;
    DirEntryRefCountPtr m_entry;
    IStatusBarOwner* m_owner = nullptr;
    IStatusBarTasks* m_tasks = nullptr;
    bool m_ignoreTextUpdates = false;
    bool m_allowContextMenu = true;
    bool m_showIcons = true;
    bool m_showColorReadout = false;
    COLORREF m_storedColor = 0xFFFFFF;
    QWidget* m_imageWindow = nullptr;
    PixelReader m_pixelReader;
    std::unique_ptr<CThumbnailInfoTips> m_tips;
    QTimer m_hoverTimer;
    QPoint m_hoverPoint;
};
