#pragma once
// The calendar's expanded month: one month filling the pane, each day that holds items showing
// the picture that stands for it (the one chosen for the day, else its first item with a
// thumbnail). Arrows in the title step by month; an image dropped on a day becomes its picture,
// and the context menu takes the chosen picture away again. Selection, keys and counts are the
// month page's.

#include "browser/CMyDropTarget.h"
#include "browser/calendar/CCalendarMonthCtrl.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>

class CCalendarDateInfoCache;

class CCalendarMonthExpandedCtrl : public CCalendarMonthCtrl, public CMyDropTargetHandler {
public:
    static constexpr int kHitPreviousMonth = 7;
    static constexpr int kHitNextMonth = 8;
    static constexpr int kHitTotal = 9;
    static constexpr UINT kCmdClearPicture = 11187;

    /// dateInfo is not owned and may be null (no pictures, no drops).
    CCalendarMonthExpandedCtrl(CCalendarSelection* selection, IBrowser* browser, CCalendarCache* cache,
                               CCalendarDateInfoCache* dateInfo);
    ~CCalendarMonthExpandedCtrl() override;

    BOOL Create(QWidget* parent, const RECT& rect);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Update(Observable* observable, void* hint) override;
    CalendarDateTime HitTest(POINT point, int& kind, RECT& rect) const override;

    /// The catalogue asset of a dropped file when it is a catalogued image, else 0.
    std::function<std::int64_t(const std::u16string& path)> cataloguedImageOf;

    /// The large layout (arrows, the month's total) or the compact one.
    bool IsLargeLayout() const;
    /// The shown month's title: its whole name in the large layout, the short one in the compact.
    QString TitleText();
    RECT PreviousArrowRect() const;
    RECT NextArrowRect() const;
    bool PreviousMonth();
    bool NextMonth();
    /// The picture of a day as the cell shows it (null for none).
    QImage DayPicture(const CalendarDateTime& day);
    /// Where a day's picture of that size is drawn in the box (its cell less 3 pixels a side).
    static QRect PictureRect(const QRect& box, const QSize& picture);
    static constexpr int kShadowWidth = 3;
    static constexpr int kLabelBoxAlpha = 135;
    const CalendarDateTime& GetLastClicked() const { return m_lastClicked; }
    void SetLastClicked(const CalendarDateTime& day) { m_lastClicked = day; }
    bool CanClearPicture();
    /// Takes the chosen picture of the last clicked day away; false when nothing was stored.
    bool ClearPicture();

    DROPEFFECT OnDragEnter(QWidget* window, DWORD keyState, POINT point) override;
    DROPEFFECT OnDragOver(QWidget* window, DWORD keyState, POINT point) override;
    BOOL OnDrop(QWidget* window, DROPEFFECT effect, POINT point, CDirRefTable& changed, CDirRefTable& sources,
                CDirRefTable& added, CDirRefTable& replaced) override;
    UINT OnDropMenu(QWidget* window, POINT point) override;

protected:
    void OnSize(int cx, int cy) override;
    void PaintBlock(QPainter& painter, const RECT& block, int blockIndex) override;

private:
    std::int64_t DropTargetAsset(POINT point, CalendarDateTime& day);
    void ShowContextMenu(POINT client);

    CCalendarDateInfoCache* m_dateInfo;
    CMyDropTarget m_dropTarget;
    bool m_subscribed = false;
};
