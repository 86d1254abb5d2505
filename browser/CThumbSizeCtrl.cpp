/*
 * Lets the user set the thumbnail size from a strip with a slider, two step buttons and a size
 * text that shows while the pointer is over it. Slider moves, wheel steps and button steps all
 * reach the strip as a posted WM_HSCROLL, whose handler applies the size at once and, when the
 * change has ended, starts a timer that commits it. The base control owns the drawing, layout and
 * timing, and leaves reading, storing and committing to virtual methods. The derived control ties
 * these to the browser's thumbnail options, which hold the size itself, while the slider keeps
 * only a position. The window handle must be created before use, because the range and the first
 * position are set on WM_CREATE.
 */
#include "browser/CThumbSizeCtrl.h"

#include "browser/IBrowser.h"
#include "options/COptions.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/ColorSchemes.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>

namespace {

// Scheme entries of the strip: slider track fill and border, text, background gradient.
constexpr int kSizeTrackFillEntry = 98;
constexpr int kSizeTrackBorderEntry = 99;
constexpr int kSizeTextEntry = 143;
constexpr int kSizeGradientEndEntry = 147;
constexpr int kSizeGradientStartEntry = 148;

/// The handle of the size control that holds the slider.
HWND SliderOwnerHandle(const QWidget* parent)
{
    // The cast gives null for a missing parent and for a plain QWidget, and callers then send no
    // message.
    const auto* owner = dynamic_cast<const CWindowBase*>(parent);
    return owner ? owner->GetSafeHwnd() : nullptr;
}

QColor SizeCtrlColor(COLORREF color)
{
    // A COLORREF holds red in its lowest byte, the reverse of Qt's order, so the channels are
    // taken one by one: 0x00FF0000 is blue here.
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

QColor SizeSchemeColor(int entry)
{
    return SizeCtrlColor(GetSchemeColor(entry));
}

bool IsDarkSizeScheme()
{
    // Both paint handlers ask this at each paint, so a change of scheme needs a repaint but no new
    // images.
    return GetColorScheme() == 2;
}

/// A 16x16 picture glyph: a small frame for the decrease button, a large one for the increase.
QImage MakeSizeIcon(bool large, QColor ink)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRect frame = large ? QRect(1, 2, 14, 12) : QRect(4, 5, 8, 7);
    painter.setPen(ink);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // so shrinking by one keeps the border inside the frame.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    QColor fill = ink;
    fill.setAlpha(110);
    // The inset of 2 leaves one clear pixel between border and fill: in the large glyph the border
    // is at x = 1, the gap at 2 and the fill starts at 3.
    painter.fillRect(frame.adjusted(2, 2, -2, -2), fill);
    return image;
}

/// The 9x16 slider thumb: a rounded tab.
QImage MakeThumbImage(bool pressed, bool dark)
{
    QImage image(CThumbSliderCtrl::kThumbWidth, CThumbSliderCtrl::kThumbHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, CThumbSliderCtrl::kThumbHeight);
    const QColor top = dark ? QColor(200, 200, 200) : QColor(250, 250, 250);
    const QColor bottom = pressed ? (dark ? QColor(120, 120, 120) : QColor(170, 190, 215))
                                  : (dark ? QColor(160, 160, 160) : QColor(205, 205, 205));
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    QPainterPath path;
    // The half-pixel offset puts the outline on pixel centres, so the antialiased one-pixel pen
    // stays sharp and within the 9x16 image.
    path.addRoundedRect(QRectF(0.5, 0.5, 8, 15), 2.5, 2.5);
    painter.fillPath(path, fill);
    painter.setPen(dark ? QColor(40, 40, 40) : QColor(90, 90, 90));
    painter.drawPath(path);
    return image;
}

// The gradient spans the whole of `rect`, so a caller that paints only part of the strip must
// still pass the rectangle of the full strip. A custom colour replaces the gradient.
void FillSizeBackground(QPainter& painter, const QRect& rect, bool custom, COLORREF color)
{
    if (custom) {
        painter.fillRect(rect, SizeCtrlColor(color));
        return;
    }
    // The kit's gradient with horizontal bands: the start colour at the top.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, SizeSchemeColor(kSizeGradientStartEntry));
    gradient.setColorAt(1, SizeSchemeColor(kSizeGradientEndEntry));
    painter.fillRect(rect, gradient);
}

} // namespace

// ---- slider ----

CThumbSliderCtrl::CThumbSliderCtrl(std::optional<COLORREF> background, int imageSet)
    : m_customBackground(background.has_value()), m_background(background.value_or(0)), m_imageSet(imageSet)
{
    m_thumbPressed = MakeThumbImage(true, false);
    m_thumbNormal = MakeThumbImage(false, false);
    // With the image-set flag the dark scheme uses the same pair.
    m_thumbPressedDark = imageSet ? m_thumbPressed : MakeThumbImage(true, true);
    m_thumbNormalDark = imageSet ? m_thumbNormal : MakeThumbImage(false, true);
}

CThumbSliderCtrl::~CThumbSliderCtrl()
{
    DestroyHandle();
}

BOOL CThumbSliderCtrl::Create(QWidget* parent, const QRect& rect, int id)
{
    setParent(parent);
    setProperty("controlId", id);
    setGeometry(rect);
    // Without tracking, Qt reports moves only while a button is down, and the hover message to the
    // parent would not be sent.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!CreateHandle({}, {}, this))
        return FALSE;
    show();
    return TRUE;
}

// Returns the position from before the clamping. The upper limit is applied first, then the lower
// one. It neither repaints nor notifies the parent.
int CThumbSliderCtrl::SetRange(int minimum, int maximum)
{
    const int old = m_position;
    m_minimum = minimum;
    m_maximum = maximum;
    if (m_position > m_maximum)
        m_position = m_maximum;
    if (m_position < m_minimum)
        m_position = m_minimum;
    return old;
}

// A position outside the range is ignored, not clamped, so the range has to be set first. With
// `notify` the change counts as finished and leads to a commit.
void CThumbSliderCtrl::SetPos(int position, BOOL notify)
{
    if (position < m_minimum || position > m_maximum)
        return;
    m_position = position;
    update();
    if (notify)
        Notify(SB_ENDSCROLL);
}

void CThumbSliderCtrl::SetBackgroundColor(COLORREF color)
{
    // The flag is separate from the colour because 0, which is black, is also a valid custom
    // colour.
    m_customBackground = true;
    m_background = color;
    update();
}

QRect CThumbSliderCtrl::TrackRect() const
{
    const int top = kTrackHeight < height() ? (height() - kTrackHeight) / 2 : 0;
    return QRect(0, top, width(), kTrackHeight);
}

// Maps the position linearly onto the width left over by the thumb. With range 50 to 250, position
// 100 and 100 free pixels, the left edge is at 50 / 200 * 100 = 25. An empty range would divide by
// zero, so the thumb then stays at the left.
QRect CThumbSliderCtrl::ThumbRect() const
{
    int left = 0;
    if (m_maximum != m_minimum)
        left = static_cast<int>(static_cast<float>(m_position - m_minimum) / static_cast<float>(m_maximum - m_minimum) *
                                static_cast<float>(width() - kThumbWidth));
    return QRect(left, TrackRect().top() + 2 - 8, kThumbWidth, kThumbHeight);
}

// The inverse of ThumbRect: `x` is the thumb's left edge, not its centre. With the same range and
// 100 free pixels, x = 25 gives 50 + 0.25 * 200 = 100. The early returns make both ends exactly
// reachable and keep a zero or negative span out of the division.
int CThumbSliderCtrl::PositionFromX(int x) const
{
    const int span = width() - kThumbWidth;
    if (x >= span)
        return m_maximum;
    if (x <= 0)
        return m_minimum;
    return m_minimum + static_cast<int>(static_cast<float>(x) / static_cast<float>(span) *
                                        static_cast<float>(m_maximum - m_minimum));
}

// The message is posted, so the parent handles it after the current mouse event has returned. The
// position travels in the high word of wParam and so has 16 bits.
void CThumbSliderCtrl::Notify(int code)
{
    const HWND parent = SliderOwnerHandle(parentWidget());
    if (parent)
        PostMessage(parent, WM_HSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(m_position)),
                    reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// Returns false, without repaint or message, when the position is already the current one, so a
// drag within the same step does not make the parent lay out again.
bool CThumbSliderCtrl::MoveTo(int position)
{
    if (position == m_position)
        return false;
    if (position >= m_minimum && position <= m_maximum)
        m_position = position;
    update();
    Notify(SB_THUMBTRACK);
    return true;
}

void CThumbSliderCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QWidget* parent = parentWidget();
    // The parent's background, so the strip looks like one surface.
    const QRect backdrop = parent ? QRect(-x() - 5, -y(), parent->width() + 5, parent->height()) : rect();
    // The backdrop is the parent's own background rectangle in the slider's coordinates, including
    // the 5 extra pixels at the left. For a slider at y = 2 the gradient starts at -2, which lines
    // its bands up with the parent's.
    FillSizeBackground(painter, backdrop, m_customBackground, m_background);
    const QRect track = TrackRect();
    painter.fillRect(track, SizeSchemeColor(kSizeTrackFillEntry));
    painter.setPen(SizeSchemeColor(kSizeTrackBorderEntry));
    painter.drawRect(track.adjusted(0, 0, -1, -1));
    const bool dark = IsDarkSizeScheme();
    const QImage& thumb =
        m_dragging ? (dark ? m_thumbPressedDark : m_thumbPressed) : (dark ? m_thumbNormalDark : m_thumbNormal);
    painter.drawImage(ThumbRect().topLeft(), thumb);
}

void CThumbSliderCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const QRect thumb = ThumbRect();
    const QRect track = TrackRect();
    if (thumb.contains(point)) {
        m_dragging = true;
        grabMouse();
        m_pressPoint = point;
        // Keeps the grabbed point of the thumb under the pointer. Pressing the thumb alone does
        // not change the position.
        m_grabOffset = point.x() - thumb.left();
        update();
    } else if (point.y() >= track.top() && point.y() <= track.bottom()) {
        m_dragging = true;
        grabMouse();
        // Half the 9-pixel thumb, so in the moves that follow the thumb is centred under the
        // pointer.
        m_grabOffset = 4;
        m_pressPoint = point;
        if (MoveTo(PositionFromX(point.x())))
            m_movedByTrackClick = true;
    }
}

void CThumbSliderCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // The strip keeps its size text while the pointer is over the slider.
    if (const HWND parent = SliderOwnerHandle(parentWidget()))
        SendMessage(parent, WM_MOUSEMOVE, 0, 0);
    if (m_dragging)
        MoveTo(PositionFromX(event->position().toPoint().x() - m_grabOffset));
}

void CThumbSliderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        releaseMouse();
        // The flag covers a click on the track that changed the position without any pointer
        // movement. A plain click on the thumb posts nothing.
        if (event->position().toPoint() != m_pressPoint || m_movedByTrackClick)
            Notify(SB_ENDSCROLL);
        update();
    }
    m_movedByTrackClick = false;
}

// Moves one step per wheel event, however large its delta. Each event posts SB_ENDSCROLL, which
// restarts the parent's commit delay, so a quick run of steps is committed once.
void CThumbSliderCtrl::wheelEvent(QWheelEvent* event)
{
    if (event->angleDelta().y() > 0) {
        if (m_position < m_maximum)
            ++m_position;
    } else if (m_position > m_minimum) {
        --m_position;
    }
    update();
    Notify(SB_ENDSCROLL);
    event->accept();
}

// ---- size control ----

CBaseThumbSizeCtrl::CBaseThumbSizeCtrl(std::optional<COLORREF> background, int imageSet)
    : m_slider(background, imageSet), m_customBackground(background.has_value()), m_background(background.value_or(0))
{
}

CBaseThumbSizeCtrl::~CBaseThumbSizeCtrl()
{
    // Runs while the members still exist. The slider is both a member and a Qt child: as a member
    // it is destroyed first and leaves the child list, so the QWidget destructor does not delete
    // it again.
    DestroyHandle();
}

BOOL CBaseThumbSizeCtrl::Create(QWidget* parent, const QRect& rect, const char* name)
{
    setParent(parent);
    if (name)
        setObjectName(QString::fromLatin1(name));
    setGeometry(rect);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The control starts hidden, and its owner has to show it.
    hide();
    return CreateHandle({}, {}, this) ? TRUE : FALSE;
}

// Runs on WM_CREATE and not in the constructor, because the limits come from virtual methods of
// the derived class.
void CBaseThumbSizeCtrl::OnCreate()
{
    m_slider.Create(this, QRect(0, 0, 100, 15), kSliderId);
    m_slider.SetRange(GetMinSize(), GetMaxSize());
    m_increaseIcon = MakeSizeIcon(true, QColor(60, 60, 60));
    m_decreaseIcon = MakeSizeIcon(false, QColor(60, 60, 60));
    m_increaseDark = MakeSizeIcon(true, QColor(225, 225, 225));
    m_decreaseDark = MakeSizeIcon(false, QColor(225, 225, 225));
    // Must follow SetRange, since a size outside the slider's range is not taken over.
    SyncFromOptions();
    // Replaces the provisional slider rectangle with the real layout. The handler does not use its
    // event, so null is fine.
    resizeEvent(nullptr);
}

LRESULT CBaseThumbSizeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: OnCreate(); return 0;
    case WM_HSCROLL: OnScroll(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_MOUSEMOVE: OnHover(); return 0;
    case WM_TIMER:
        if (wParam == kCommitTimer) {
            // Killing the timer makes it fire once per SetTimer; the hover timer below works the
            // same way.
            KillTimer(GetSafeHwnd(), kCommitTimer);
            OnSizeCommitted();
        } else if (wParam == kHoverTimer) {
            KillTimer(GetSafeHwnd(), kHoverTimer);
            m_hover = false;
            update();
        }
        return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

// Moves the slider without notifying, so reading the options does not write them back or start a
// commit.
void CBaseThumbSizeCtrl::SyncFromOptions()
{
    SIZE size{};
    GetDisplaySize(size);
    if (size.cx >= m_slider.GetRangeMin() && size.cx <= m_slider.GetRangeMax())
        m_slider.SetPos(size.cx, FALSE);
    SetSizeText(size);
}

void CBaseThumbSizeCtrl::UpdateSizeText()
{
    SIZE size{};
    GetDisplaySize(size);
    SetSizeText(size);
}

void CBaseThumbSizeCtrl::SetSizeText(const SIZE& size)
{
    char text[32];
    std::snprintf(text, sizeof text, "%dx%d", static_cast<int>(size.cx), static_cast<int>(size.cy));
    m_sizeText.assign(text, text + std::char_traits<char>::length(text));
    update();
}

// Stops at the maximum: from 318 with step 5 and maximum 320 it goes to 320. The slider is moved
// silently and the message posted here, so a button step takes the same path through OnScroll as a
// drag.
void CBaseThumbSizeCtrl::IncreaseSize(int step)
{
    const int maximum = GetMaxSize();
    if (m_slider.GetPos() >= maximum)
        return;
    KillTimer(GetSafeHwnd(), kCommitTimer);
    const int value = std::min(m_slider.GetPos() + step, maximum);
    m_slider.SetPos(value, FALSE);
    PostMessage(GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(m_slider.GetPos())),
                reinterpret_cast<LPARAM>(m_slider.GetSafeHwnd()));
}

void CBaseThumbSizeCtrl::DecreaseSize(int step)
{
    const int minimum = GetMinSize();
    if (m_slider.GetPos() <= minimum)
        return;
    KillTimer(GetSafeHwnd(), kCommitTimer);
    const int value = std::max(m_slider.GetPos() - step, minimum);
    m_slider.SetPos(value, FALSE);
    PostMessage(GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(m_slider.GetPos())),
                reinterpret_cast<LPARAM>(m_slider.GetSafeHwnd()));
}

void CBaseThumbSizeCtrl::SetBackgroundColor(COLORREF color)
{
    m_customBackground = true;
    m_background = color;
    m_slider.SetBackgroundColor(color);
    update();
}

// Each step, even in mid-drag, applies the size and then refreshes the text, which is read back
// from the stored size. Killing the pending timer first means a new change delays the commit until
// the delay has passed after the last SB_ENDSCROLL.
void CBaseThumbSizeCtrl::OnScroll(int code, int position)
{
    KillTimer(GetSafeHwnd(), kCommitTimer);
    ApplySize(position);
    UpdateSizeText();
    if (code == SB_ENDSCROLL)
        SetTimer(GetSafeHwnd(), kCommitTimer, kCommitDelay);
}

void CBaseThumbSizeCtrl::OnHover()
{
    // Each move starts the delay anew, so the size text disappears only once the moves have
    // stopped for that long.
    SetTimer(GetSafeHwnd(), kHoverTimer, kHoverDelay);
    if (!m_hover) {
        m_hover = true;
        update();
    }
}

void CBaseThumbSizeCtrl::DrawBackground(QPainter& painter, const QRect& rect)
{
    FillSizeBackground(painter, rect, m_customBackground, m_background);
}

void CBaseThumbSizeCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawBackground(painter, rect().adjusted(-5, 0, 0, 0));
    if (m_hover) {
        painter.setFont(QApplication::font());
        painter.setPen(SizeSchemeColor(kSizeTextEntry));
        painter.drawText(m_text, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdU16String(m_sizeText));
    }
    const bool dark = IsDarkSizeScheme();
    painter.drawImage(m_increase.topLeft(), dark ? m_increaseDark : m_increaseIcon);
    painter.drawImage(m_decrease.topLeft(), dark ? m_decreaseDark : m_decreaseIcon);
}

// Text, decrease button, slider and increase button from left to right. For 200x24, t is 5, the
// decrease button spans x 50 to 67, the slider 68 to 179 and the increase button 182 to 197. The
// QRect corners are inclusive, and a strip too small for the slider gives it size 0.
void CBaseThumbSizeCtrl::resizeEvent(QResizeEvent*)
{
    const int cx = width();
    const int cy = height();
    const int t = (cy - 16) / 2 + 1;
    m_text = QRect(0, 0, 50, cy);
    m_decrease = QRect(QPoint(50, t), QPoint(67, t + 15));
    m_increase = QRect(QPoint(cx - 18, t), QPoint(cx - 3, t + 15));
    m_slider.setGeometry(68, 2, std::max(cx - 88, 0), std::max(cy - 4, 0));
}

void CBaseThumbSizeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    if (m_increase.contains(point))
        IncreaseSize(1);
    else if (m_decrease.contains(point))
        DecreaseSize(1);
}

void CBaseThumbSizeCtrl::mouseMoveEvent(QMouseEvent*)
{
    OnHover();
}

// ---- the browser's control ----

CThumbSizeCtrl::CThumbSizeCtrl(IBrowser* browser, std::optional<COLORREF> background)
    : CBaseThumbSizeCtrl(background, 1), m_browser(browser)
{
}

void CThumbSizeCtrl::ReadDisplaySize(SIZE& size)
{
    size = {};
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (!options)
        return;
    LockedSharedRef<CThumbnailOptions> ref = options->GetThumbnailOptions();
    auto guard = ref.GetGuard();
    // The pointer is used only while `guard` is in scope, and it may be null.
    const CThumbnailOptions* thumbnails = guard.Lock();
    if (!thumbnails)
        return;
    const int w = thumbnails->ThumbWidth;
    const float a = thumbnails->ThumbAspect;
    if (a > 1.0f) {
        size.cx = static_cast<LONG>((2.0 - static_cast<double>(a)) * w);
        size.cy = w;
    } else {
        size.cx = w;
        size.cy = static_cast<LONG>(static_cast<float>(w) * a);
    }
}

void CThumbSizeCtrl::StoreSize(int size)
{
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (!options)
        return;
    LockedSharedRef<CThumbnailOptions> ref = options->GetThumbnailOptions();
    auto guard = ref.GetGuard();
    if (CThumbnailOptions* thumbnails = guard.Lock())
        thumbnails->ThumbWidth = size;
}

void CThumbSizeCtrl::ApplySize(int size)
{
    // Stored first, so the relayout already finds the new width. The guard taken in StoreSize is
    // gone by the time the callback runs.
    StoreSize(size);
    if (m_relayout)
        m_relayout();
}

void CThumbSizeCtrl::OnSizeCommitted()
{
    if (m_browser)
        m_browser->OnThumbnailSizeCommitted(TRUE);
}

// Gives the slider its upper limit in OnCreate and is asked again at each IncreaseSize. 320 stands
// in when the options cannot be reached.
int CThumbSizeCtrl::GetMaxSize()
{
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (!options)
        return 320;
    LockedSharedRef<CThumbnailOptions> ref = options->GetThumbnailOptions();
    auto guard = ref.GetGuard();
    const CThumbnailOptions* thumbnails = guard.Lock();
    return thumbnails ? static_cast<int>(thumbnails->MaxDisplayThumbSize) : 320;
}
