#pragma once
// The thumbnail size strip at the right end of the file list's bottom tool bar: a decrease button,
// a slider and an increase button, with the box size shown as "WxH" while the pointer is over it.
// Every change is applied at once; the end of a change is committed 500 ms after the last one.

#include "platform/base/WinTypes.h"
#include "platform/window/CWindowBase.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class IBrowser;
class QPainter;

/// The slider inside the size control. It posts WM_HSCROLL to its parent (never sends):
/// wParam = position * 65536 + code (SB_THUMBTRACK while following the pointer, SB_ENDSCROLL when a
/// change is finished), lParam = its own handle.
class CThumbSliderCtrl : public QWidget, public CWindowBase {
public:
    static constexpr int kThumbWidth = 9;
    static constexpr int kThumbHeight = 16;
    static constexpr int kTrackHeight = 5;

    CThumbSliderCtrl(std::optional<COLORREF> background, int imageSet);
    ~CThumbSliderCtrl() override;

    BOOL Create(QWidget* parent, const QRect& rect, int id);
    /// Stores the range and clamps the position into it; answers the old position.
    int SetRange(int minimum, int maximum);
    /// Ignored outside the range; with notify an end-scroll notification follows.
    void SetPos(int position, BOOL notify);
    int GetPos() const { return m_position; }
    int GetRangeMin() const { return m_minimum; }
    int GetRangeMax() const { return m_maximum; }
    void SetBackgroundColor(COLORREF color);
    bool IsDragging() const { return m_dragging; }

    QRect TrackRect() const;
    QRect ThumbRect() const;
    /// The position under a client x.
    int PositionFromX(int x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Notify(int code);
    bool MoveTo(int position);

    int m_minimum = 0;
    int m_maximum = 0;
    int m_position = 0;
    QPoint m_pressPoint;
    bool m_dragging = false;
    bool m_movedByTrackClick = false;
    int m_grabOffset = 0;
    bool m_customBackground = false;
    COLORREF m_background = 0;
    int m_imageSet;
    QImage m_thumbPressedDark, m_thumbNormalDark, m_thumbPressed, m_thumbNormal;
};

class CBaseThumbSizeCtrl : public QWidget, public CWindowBase {
public:
    static constexpr UINT_PTR kCommitTimer = 699;
    static constexpr unsigned kCommitDelay = 500;
    static constexpr UINT_PTR kHoverTimer = 700;
    static constexpr unsigned kHoverDelay = 1000;
    static constexpr int kSliderId = 1924;

    CBaseThumbSizeCtrl(std::optional<COLORREF> background, int imageSet);
    ~CBaseThumbSizeCtrl() override;

    /// Makes the window (hidden until shown) with its slider, range, icons and text.
    BOOL Create(QWidget* parent, const QRect& rect, const char* name = nullptr);
    void SyncFromOptions();
    void IncreaseSize(int step);
    void DecreaseSize(int step);
    void SetBackgroundColor(COLORREF color);

    CThumbSliderCtrl& GetSlider() { return m_slider; }
    const std::u16string& GetSizeText() const { return m_sizeText; }
    bool IsTextShown() const { return m_hover; }
    QRect IncreaseButtonRect() const { return m_increase; }
    QRect DecreaseButtonRect() const { return m_decrease; }
    QRect TextRect() const { return m_text; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void DrawBackground(QPainter& painter, const QRect& rect);
    virtual void GetDisplaySize(SIZE& size) { ReadDisplaySize(size); }
    virtual void ApplySize(int size) { StoreSize(size); }
    virtual void OnSizeCommitted() {}
    virtual int GetMaxSize() = 0;
    virtual int GetMinSize() = 0;
    virtual void ReadDisplaySize(SIZE& size) = 0;
    virtual void StoreSize(int size) = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void OnCreate();
    void OnScroll(int code, int position);
    void OnHover();
    void UpdateSizeText();
    void SetSizeText(const SIZE& size);

    CThumbSliderCtrl m_slider;
    std::u16string m_sizeText;
    QImage m_increaseDark, m_decreaseDark, m_increaseIcon, m_decreaseIcon;
    bool m_customBackground = false;
    COLORREF m_background = 0;
    QRect m_increase, m_decrease, m_text;
    bool m_hover = false;
};

/// The browser's size control: the size is the thumbnail group's "ThumbWidth".
class CThumbSizeCtrl : public CBaseThumbSizeCtrl {
public:
    static constexpr int kMinimumSize = 75;

    explicit CThumbSizeCtrl(IBrowser* browser, std::optional<COLORREF> background = std::nullopt);

    /// The list's relayout that keeps the focused row in view (the file-list controller sets it).
    void SetRelayout(std::function<void()> relayout) { m_relayout = std::move(relayout); }

    void ApplySize(int size) override;
    void OnSizeCommitted() override;
    int GetMaxSize() override;
    int GetMinSize() override { return kMinimumSize; }
    void ReadDisplaySize(SIZE& size) override;
    void StoreSize(int size) override;

private:
    IBrowser* m_browser;
    std::function<void()> m_relayout;
};
