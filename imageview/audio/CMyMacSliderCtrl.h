#pragma once
// A horizontal slider drawn raised and rounded: a left click or drag puts the thumb where the
// mouse is, a right drag marks a selection; the wheel and the middle button do nothing. The thumb
// is a rounded block with ticks on both sides, else it points to the ticks (down without any).

#include <QColor>
#include <QSlider>

#include <functional>

class CMyMacSliderCtrl : public QSlider {
public:
    static constexpr int kThumbTrack = 5;
    static constexpr int kThumbPosition = 4;

    explicit CMyMacSliderCtrl(QWidget* parent = nullptr);

    /// The position under x: to the nearest tenth, then its whole part.
    int PositionFromX(int x) const;
    /// The same with plain rounding, for the right-button selection.
    int RoundedPositionFromX(int x) const;

    void SetSelection(int start, int end);
    /// Where the thumb is drawn, its point included.
    QRect ThumbRect() const;
    int GetSelStart() const { return m_trackStart; }
    int GetSelEnd() const { return m_trackEnd; }

    /// The scroll notification to the owner: code 5 while tracking, 4 at release.
    std::function<void(int code, int position)> onScroll;
    /// The right-button selection was made.
    std::function<void()> onSelectionDone;
    /// The mouse was released after a left drag.
    std::function<void()> onReleased;

    QColor faceColour, lightColour, lighterColour, darkColour, darkerColour, channelColour, selectionColour;
    /// The system's shades between face and shadow and between shadow and the darkest shadow, and
    /// its highlight: the channel's edges.
    QColor faceShadowColour, shadowMidColour, highlightColour;
    /// The lighter and darker shades of the face colour.
    void DeriveShades();
    static QColor Lighter(const QColor& colour);
    static QColor Darker(const QColor& colour);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Notify(int code);
    void PaintChannel(QPainter& painter) const;
    void PaintThumb(QPainter& painter);

    int m_anchor = 0;
    int m_selectionEnd = 1;
    // The trackbar's own selection, filled between its ends.
    int m_trackStart = 0;
    int m_trackEnd = 0;
    bool m_dragging = false;
    bool m_notifying = false;
    bool m_rightDragging = false;
    bool m_rightMoved = false;
};
