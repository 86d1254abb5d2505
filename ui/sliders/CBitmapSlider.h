#pragma once
// A slider drawn entirely from bitmaps: a channel (and an active channel for the part the thumb has
// passed), a thumb (and an active thumb while dragging), colour-keyed transparency through masks, a
// caption with the value, a grey disabled look, either orientation, a linear or logarithmic scale.

#include "platform/widgets/CWnd.h"

#include <QImage>

#include <functional>
#include <string>

/// Posted to the parent with the control id and the new position.
inline constexpr unsigned kBitmapSliderMoved = WM_USER + 9426; // 10450

/// How a channel image is prepared before use: 0 as it is, 1 bevelled edge (cached on disk), 2 a
/// frame on three sides, 3 a frame on four sides. The colour is the bevel's background.
struct SliderCacheRequest {
    int kind = 0;
    COLORREF background = 0;
};

/// Key colour that stands for the colour of the pixel at the key point.
inline constexpr COLORREF kKeyColorFromPoint = 0xFF000000;

class CBitmapSlider : public CWnd {
public:
    explicit CBitmapSlider(QWidget* parent = nullptr);
    ~CBitmapSlider() override;

    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void SetRangeMin(int minimum, BOOL redraw = FALSE);
    void SetRangeMax(int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const { return m_minimum; }
    int GetRangeMax() const { return m_maximum; }
    void SetPos(int position);
    int GetPos() const { return m_position; }
    /// Answers the old page size.
    int SetPageSize(int size);
    int GetPageSize() const { return m_pageSize; }
    void SetMargin(int left, int top, int right, int bottom);
    void SetScale(int step, int logarithmic);
    void Enable(BOOL enable);
    BOOL IsEnabled() const { return m_enabled; }
    void SetDrawFocusRect(BOOL draw, BOOL redraw = FALSE);
    void SetVertical(BOOL vertical) { m_vertical = vertical; }
    BOOL IsVertical() const { return m_vertical; }
    void SetCaption(std::u16string caption);
    void SetShowValue(BOOL show) { m_showValue = show; }
    void SetValueDivisor(int divisor) { m_valueDivisor = divisor; }
    /// The value as the user reads it (in its unit), shown after the caption; none shows the
    /// caption alone, or with the plain number where the style shows values.
    using ValueText = std::function<std::u16string(int position)>;
    void SetValueText(ValueText text) { m_valueText = std::move(text); }
    void SetFrame(BOOL frame, BOOL closed);
    void SetForceActiveThumb(BOOL force) { m_forceActiveThumb = force; }
    BOOL GetForceActiveThumb() const { return m_forceActiveThumb; }

    /// Loads the channel (and active channel) bitmaps of the bundle, through the disk cache for a
    /// request of kind 1; id 0 unloads. FALSE, with the channel unloaded, when an image is missing,
    /// unreadable or cannot be processed.
    BOOL SetBitmapChannel(UINT id, UINT activeId, BOOL transparent, COLORREF key, int keyX, int keyY,
                          const SliderCacheRequest* request = nullptr);
    /// The same from images in memory (copied, processed without the disk cache).
    BOOL SetBitmapChannel(const QImage* channel, const QImage* active, BOOL transparent, COLORREF key, QPoint keyPoint,
                          const SliderCacheRequest* request = nullptr);
    BOOL SetBitmapThumb(UINT id, UINT activeId, BOOL transparent, COLORREF key, int keyX, int keyY);
    BOOL SetBitmapThumb(const QImage* thumb, const QImage* active, BOOL transparent, COLORREF key, QPoint keyPoint);

    /// The position for a client coordinate (x, or y when vertical); the current position when the
    /// range or the room for the thumb is empty.
    int PixelToPosition(int coordinate) const;
    /// The pixel of the current position; withThumb counts the thumb width (horizontal only).
    int PositionToPixel(bool withThumb) const;

    /// The caption as drawn ("Size = 2.50"); empty when nothing is drawn.
    std::u16string CaptionText() const;
    BOOL IsDragging() const { return m_dragging; }
    BOOL IsChannelLoaded() const { return m_channelLoaded; }
    BOOL IsThumbLoaded() const { return m_thumbLoaded; }
    QSize GetThumbSize() const { return {m_thumbWidth, m_thumbHeight}; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// Draws the whole control into an image of the client size.
    QImage Render();

protected:
    /// The keys the slider moves by take precedence over the window's shortcuts while it has the focus
    /// (Page Up would otherwise step the viewer to another picture).
    bool event(QEvent* event) override;
    void OnPaint(CDC* dc) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct MaskedImage {
        QImage image; // RGB32; key-coloured pixels black when masked
        QImage mask;  // Grayscale8: 255 where the key colour was
    };
    void UnloadChannel();
    void UnloadThumb();
    void ReadClientRect();
    void SetPosFromUser(int position);
    void Notify();
    const QImage& DisabledChannel();

    int m_maximum = 100, m_minimum = 0, m_position = 0, m_pageSize = 20;
    int m_width = 0, m_height = 0;
    int m_thumbWidth = 0, m_thumbHeight = 0;
    int m_marginLeft = 0, m_marginRight = 0, m_marginTop = 0, m_marginBottom = 0;
    int m_dragOffset = 0;
    BOOL m_vertical = FALSE;
    BOOL m_channelActive = FALSE, m_thumbActive = FALSE;
    BOOL m_channelTransparent = FALSE, m_thumbTransparent = FALSE;
    BOOL m_thumbLoaded = FALSE, m_channelLoaded = FALSE;
    BOOL m_dragging = FALSE;
    BOOL m_hasFocus = FALSE;
    BOOL m_drawFocusRect = TRUE;
    BOOL m_enabled = TRUE;
    std::u16string m_caption;
    BOOL m_showValue = FALSE;
    MaskedImage m_channel, m_activeChannel, m_thumb, m_activeThumb;
    QImage m_disabledChannel;
    int m_step = 1;
    int m_logarithmic = 0;
    int m_valueDivisor = 1;
    ValueText m_valueText;
    BOOL m_frame = FALSE, m_frameClosed = FALSE;
    BOOL m_forceActiveThumb = FALSE;
};
