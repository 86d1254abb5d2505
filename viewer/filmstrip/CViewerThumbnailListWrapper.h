#pragma once
// The viewer's filmstrip: a docking bar at the bottom of the frame with one row of thumbnails, its
// own scroll bar under the row and the info palette of the current picture at its right. Its
// caption carries the previous and next buttons (they follow the position in the list) and the
// button that folds the bar down to its caption.

#include "filemodel/CDirRefTable.h"
#include "platform/gdi/WinGdi.h"
#include "ui/frame/COrquilDockingControlBar.h"

#include <QIcon>
#include <QScrollBar>

class Viewer;
class CRawProcessFileList;
class CInfoPalette;
class QAbstractScrollArea;
class FilmstripCaption;

/// Posted to the bar: the scroll bar follows the list (wParam 1 forces it).
inline constexpr UINT WM_FILMSTRIP_SYNC_SCROLL = 0x0400 + 100;

class CViewerThumbnailListWrapper : public COrquilDockingControlBar {
public:
    static constexpr int kScrollBarId = 59920;
    static constexpr int kInfoPaletteId = 104;
    static constexpr int kPaletteWidth = 300;
    static constexpr int kCaptionHeight = 20;
    static constexpr int kListHeight = 80;
    static constexpr WORD kNextImage = 1992;
    static constexpr WORD kPrevImage = 1993;
    /// The toggle's hit id (no command: the bar folds itself).
    static constexpr WORD kToggle = 0;

    explicit CViewerThumbnailListWrapper(Viewer* frame);
    ~CViewerThumbnailListWrapper() override;

    /// Builds the list, the scroll bar and the palette (WM_CREATE); false when the bar cannot be made.
    bool CreateContents();

    void SetEntries(const CDirRefTable& entries, int mode);
    void InsertEntryAfter(const DirEntryRefCountPtr& existing, const DirEntryRefCountPtr& added);
    void ClearList();
    /// After every switch of the frame: the strip shows the entry without switching back.
    void SelectEntryInStrip(const DirEntryRefCountPtr& entry, BOOL centre, BOOL hide);
    void ShowInfoPaletteForEntry(const DirEntryRefCountPtr& entry);
    void UpdateInfoPalette();
    void LayoutInfoPalette();
    /// The palette on or off, kept as "ViewerShowInfoPalette"; it shows while the strip is open.
    void ToggleInfoPalette();
    bool IsInfoPaletteShown() const;
    /// Whether the point (bar coordinates; the cursor when none) lies on the button of the command.
    bool HitButton(WORD command, const QPoint* point = nullptr) const;
    /// Folds the bar to its caption or opens it again.
    void Expand(bool expanded);
    bool IsExpanded() const { return m_bExpanded != 0; }
    /// The previous or next button is drawn disabled at its end of the list.
    bool IsPrevEnabled() const;
    bool IsNextEnabled() const;
    /// The hover frame of a caption button: drawn only when the button is enabled.
    bool IsPrevFramed() const { return m_bHotPrev && IsPrevEnabled(); }
    bool IsNextFramed() const { return m_bHotNext && IsNextEnabled(); }
    /// Brings the scroll bar in step with the list.
    void SyncScrollBar(bool force);
    /// The height the frame docks the bar at.
    int FixedHeight() const;
    /// The text drawn at the left of the caption (a session's hint); empty brings back the bar's name.
    void SetCaptionText(const QString& text);
    /// A click on the caption at a point (bar coordinates).
    void OnCaptionClick(QPoint point);
    /// The hover state at a caption point; an outside point clears it.
    void OnCaptionHover(QPoint point, bool inside);

    CRawProcessFileList* GetListController() const { return m_pList; }
    CInfoPalette* GetInfoPalette() const { return m_pInfoPalette; }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }
    QRect GetPrevRect() const { return m_rcPrev; }
    QRect GetNextRect() const { return m_rcNext; }
    QRect GetToggleRect() const { return m_rcToggle; }
    int GetPaletteWidth() const { return m_nPaletteWidth; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    /// The menu key over the strip opens the frame's menu.
    bool event(QEvent* event) override;

private:
    friend class FilmstripCaption;
    void LayoutBody();
    void LayoutCaption();
    void PaintCaption(QPainter& painter, const QRect& rect);
    QAbstractScrollArea* ListArea() const;
    void ScrollListBy(int steps);

    Viewer* m_pFrame;
    CRawProcessFileList* m_pList = nullptr;
    CInfoPalette* m_pInfoPalette = nullptr;
    QRect m_rcPrevIcon;
    QRect m_rcPrev;
    QRect m_rcNext;
    QRect m_rcNextIcon;
    QRect m_rcToggle;
    BOOL m_bShowInfoPalette = TRUE;
    int m_nPaletteWidth = 0;
    BOOL m_bExpanded = TRUE;
    BOOL m_bHotToggle = FALSE;
    BOOL m_bHotPrev = FALSE;
    BOOL m_bHotNext = FALSE;
    BOOL m_bTrackingLeave = FALSE;
    QIcon m_iconCollapsedHot;
    QIcon m_iconCollapsed;
    QIcon m_iconExpandedHot;
    QIcon m_iconExpanded;
    QScrollBar* m_scrollBar = nullptr;
    BOOL m_bListHasHScroll = FALSE;
    QWidget* m_body = nullptr;
    FilmstripCaption* m_caption = nullptr;
    bool m_syncing = false;
};
