/*
 * Draws and runs the translucent control panel laid over a slideshow: transport buttons, three
 * toggles, a seconds-per-slide slider, a slide counter and a close text. Mouse events change
 * button states and send commands to the show through Show(), which withholds a show that is
 * closing. Two fade timers and a hide timer drive a single alpha value. Layout derives the
 * rectangles from the widget size and the loaded pictures, and both painting and hit testing rely
 * on them, so it has to run again when either changes. The panel draws from its own pause, mute,
 * repeat and shuffle flags; SyncFromShow refreshes the last two and the slider, but not pause or
 * mute.
 */
#include "output/slideshow/CSlideshowControlWnd.h"

#include "output/slideshow/CD3DSlideShow.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/dialogs/DialogServices.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <memory>

namespace orquil::slideshow {

namespace {

// In pixels, and equal to 30 seconds in SecondsAt and OffsetOf, so one second is a little over 4
// pixels. Layout gives the track this fixed width whatever the panel's width, which keeps the
// conversions valid.
constexpr int kTrackWidth = 130;
// Texts are centred on their places and may run past them: the slider's label is wider than the track.
constexpr int kCentred = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip;
// Picture ids turn into indexes of m_images by subtracting this. The highest id used below is
// 32030, so the array needs at least 31 entries.
constexpr int kFirstImage = 32000;

constexpr int kClose = 32036;
constexpr int kSliderLabel = 32048;
constexpr int kRepeatOnLabel = 32042;
constexpr int kRepeatOffLabel = 32043;
constexpr int kShuffleOnLabel = 32044;
constexpr int kShuffleOffLabel = 32045;
constexpr int kSoundOnLabel = 32046;
constexpr int kSoundOffLabel = 32047;

/// Bitmap ids of one look of a button: normal, hover, pressed.
struct Looks {
    int normal, hover, pressed;
    // Any state other than 1 or 2 falls back to the normal picture.
    int At(int state) const { return state == 2 ? pressed : state == 1 ? hover : normal; }
};
// The ids follow no common order, so they are listed rather than computed from a base and a state:
// play counts 32008, 32007, 32006 while repeat goes 32022, 32024, 32023.
constexpr Looks kPlay{32008, 32007, 32006};
constexpr Looks kPause{32005, 32004, 32003};
constexpr Looks kPrevious{32011, 32010, 32009};
constexpr Looks kNext{32002, 32001, 32000};
constexpr Looks kRepeatOn{32022, 32024, 32023};
constexpr Looks kRepeatOff{32019, 32021, 32020};
constexpr Looks kShuffleOn{32028, 32030, 32029};
constexpr Looks kShuffleOff{32025, 32027, 32026};
constexpr Looks kSoundOn{32015, 32013, 32016};
constexpr Looks kSoundOff{32014, 32018, 32017};

QString PanelText(int id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(static_cast<UINT>(id)));
}

/// The rectangle from its four edges, the right and bottom ones outside it.
QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// The arc is the corner's diameter, while Qt takes radii, hence the halving: an arc of 50 gives
// corners of radius 25.
QPainterPath RoundedRect(const QRectF& rect, qreal arc)
{
    QPainterPath path;
    path.addRoundedRect(rect, arc / 2, arc / 2);
    return path;
}

} // namespace

CSlideshowControlWnd::CSlideshowControlWnd(CD3DSlideShow* show) : QWidget(show), m_show(show)
{
    setMouseTracking(true);
    // The show hides its pointer while the mouse rests, never over its controls.
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    // Both fades tick every 10 ms. The hide timer gets no interval here because each start passes
    // m_hideDelayMs.
    m_fadeIn.setInterval(10);
    m_fadeOut.setInterval(10);
    connect(&m_fadeIn, &QTimer::timeout, this, [this] { FadeStep(); });
    connect(&m_fadeOut, &QTimer::timeout, this, [this] { FadeStep(); });
    connect(&m_hide, &QTimer::timeout, this, [this] { HideCheck(); });
    // The slider and toggles take the show's values before the first paint; LoadImages then ends
    // with the first Layout.
    SyncFromShow();
    LoadImages();
}

// Null when there is no show or it is already closing, so callers test the result before each use.
CD3DSlideShow* CSlideshowControlWnd::Show() const
{
    return m_show && !m_show->IsClosing() ? m_show : nullptr;
}

// Turns a thumb offset from the track's centre into whole seconds, rounding down. A thumb 65
// pixels right of its left limit gives 65 * 30 / 130 = 15. At the left limit the sum is 0, which
// is raised to 1 so a slide keeps some display time.
int CSlideshowControlWnd::SecondsAt(int offset)
{
    const int clamped = std::clamp(offset, -kThumbLimit, kThumbLimit);
    return std::max(1, (clamped + kThumbLimit) * 30 / kTrackWidth);
}

// The reverse of SecondsAt, but without its clamping: 3 seconds land 13 pixels right of the left
// limit. Both directions truncate, so a round trip can lose a second: 5 seconds give 21 pixels,
// which read back as 4.
int CSlideshowControlWnd::OffsetOf(int seconds)
{
    return seconds * kTrackWidth / 30 - kThumbLimit;
}

void CSlideshowControlWnd::LoadImages()
{
    for (std::size_t i = 0; i < m_images.size(); ++i)
        m_images[i] = orquil::dialogs::LoadBundleBitmap(kFirstImage + static_cast<int>(i));
    // The button rectangles take their sizes from the pictures, so they are worked out again once
    // those are loaded.
    Layout();
}

// Empties the pictures but leaves the rectangles as they were, so the buttons vanish from the
// paint and still answer the mouse until the next Layout.
void CSlideshowControlWnd::ReleaseImages()
{
    for (QPixmap& image : m_images)
        image = QPixmap();
    update();
}

QPixmap CSlideshowControlWnd::ImageOf(Button button) const
{
    const int state = StateOf(button);
    Looks looks{};
    switch (button) {
    // Play shows what a click will do, so a paused show gets the play picture. The toggles below
    // show the state they are in instead.
    case Button::Play: looks = m_paused ? kPlay : kPause; break;
    case Button::Previous: looks = kPrevious; break;
    case Button::Next: looks = kNext; break;
    case Button::Repeat: looks = m_repeat ? kRepeatOn : kRepeatOff; break;
    case Button::Shuffle: looks = m_shuffle ? kShuffleOn : kShuffleOff; break;
    case Button::Mute: looks = m_muted ? kSoundOff : kSoundOn; break;
    // Close is drawn as text. Returning here also keeps its zeroed looks from reaching the index
    // below, where 0 - 32000 would fall outside the array.
    case Button::Close: return {};
    }
    return m_images[static_cast<std::size_t>(looks.At(state) - kFirstImage)];
}

// Only the hover state gives a label, so the text disappears while a toggle is held down. An empty
// result means nothing is drawn.
QString CSlideshowControlWnd::HoverLabel() const
{
    if (StateOf(Button::Mute) == kHover)
        return PanelText(m_muted ? kSoundOffLabel : kSoundOnLabel);
    if (StateOf(Button::Repeat) == kHover)
        return PanelText(m_repeat ? kRepeatOnLabel : kRepeatOffLabel);
    if (StateOf(Button::Shuffle) == kHover)
        return PanelText(m_shuffle ? kShuffleOnLabel : kShuffleOffLabel);
    return {};
}

void CSlideshowControlWnd::SetCounter(int current, int total)
{
    m_current = current;
    m_total = total;
    update();
}

void CSlideshowControlWnd::PlayFromPanel()
{
    if (CD3DSlideShow* show = Show())
        show->Play(1);
    // The flag changes even without a show, and it is what picks the picture and the action of the
    // next click.
    m_paused = false;
    update();
}

void CSlideshowControlWnd::PauseFromPanel()
{
    if (CD3DSlideShow* show = Show())
        show->Pause(1);
    m_paused = true;
    update();
}

void CSlideshowControlWnd::SyncFromShow()
{
    // Without a usable show the panel keeps its last values.
    const CD3DSlideShow* show = Show();
    if (!show)
        return;
    // Not clamped: a slide shown longer than the track's 30 seconds puts the thumb past its end.
    m_offset = OffsetOf(show->GetCurrentDisplayTime() / 1000);
    // Direction 2 is random order; this file tests for it wherever it needs the shuffle state.
    m_shuffle = show->GetDirection() == 2;
    m_repeat = show->GetRepeat() != 0;
    update();
}

// Brings the panel back from whatever alpha it has, so interrupting a fade-out causes no jump. The
// hide timer is stopped here and starts again in FadeStep once the panel is fully shown.
void CSlideshowControlWnd::StartFadeIn()
{
    m_fadeOut.stop();
    m_hide.stop();
    m_fadeIn.start();
    show();
    raise();
}

// Shared by both fade timers; the direction comes from which one is active, with fade-in winning.
// Clamping to the exact end value lets the equality tests succeed even when the step does not
// divide the range evenly.
void CSlideshowControlWnd::FadeStep()
{
    if (m_fadeIn.isActive()) {
        m_alpha = std::min(kMaxAlpha, m_alpha + kFadeStep);
        if (m_alpha == kMaxAlpha) {
            m_fadeIn.stop();
            m_hide.start(m_hideDelayMs);
        }
    } else if (m_fadeOut.isActive()) {
        m_alpha = std::max(0, m_alpha - kFadeStep);
        if (m_alpha == 0) {
            m_fadeOut.stop();
            hide();
        }
    }
    update();
}

// Asks for the pointer's position itself, since a resting mouse sends no move events. An early
// return leaves the hide timer running, so the question comes up again after the next interval.
void CSlideshowControlWnd::HideCheck()
{
    // Without auto-hide, or with the mouse on the panel or a drag running, it stays.
    if (!m_autoHide || m_dragging || (isVisible() && rect().contains(mapFromGlobal(QCursor::pos()))))
        return;
    m_hide.stop();
    // FadeStep looks at the fade-in timer first, so one left running would turn the fade-out into
    // a fade-in.
    m_fadeIn.stop();
    m_fadeOut.start();
}

// Runs for every mouse move of a drag, so the show's timing changes while the thumb moves and not
// just on release.
void CSlideshowControlWnd::DragThumbTo(int offset)
{
    m_offset = std::clamp(offset, -kThumbLimit, kThumbLimit);
    update();
    if (CD3DSlideShow* show = Show())
        show->SetTimes(SecondsAt(m_offset) * 1000); // the transition goes back to its default too
}

// A box 12 wide and 25 high, centred on the track's middle plus m_offset. The track is 10 high, so
// with its top at 100 the thumb runs from 92 to 117 and sticks out on both sides.
QRect CSlideshowControlWnd::ThumbRect() const
{
    const int left = m_track.left() + m_track.width() / 2 - 6 + m_offset;
    const int bottom = m_track.top() + m_track.height() / 2 + 12;
    return Edges(left, bottom - 25, left + 12, bottom);
}

// Changes a panel x into an offset from the track's centre: 100 pixels into the 130 wide track
// gives 35. Positions beyond the ends are clamped by DragThumbTo.
void CSlideshowControlWnd::MoveSlider(int x)
{
    DragThumbTo(x - (m_track.left() + m_track.width() / 2));
}

// Runs a command of the context menu. A known id returns true even when there is no show to act
// on; false means the id is not one of the panel's.
bool CSlideshowControlWnd::OnCommand(UINT id)
{
    CD3DSlideShow* show = Show();
    switch (id) {
    case kToggleRepeat:
        // The panel's picture follows at the next slide.
        if (show)
            show->SetRepeat(show->GetRepeat() ? 0 : 1);
        return true;
    case kToggleShuffle:
        // Inverts the show's own order rather than m_shuffle, so it works from the real state even
        // if the panel's copy is behind.
        if (show)
            show->SetRandomOrder(show->GetDirection() != 2);
        return true;
    case kToggleMute:
        m_muted = !m_muted;
        if (show)
            show->SetMute(m_muted);
        update();
        return true;
    case kSixSecondsPerSlide:
    case kThreeSecondsPerSlide:
    case kTwoSecondsPerSlide:
        if (show)
            show->SetDisplayTime(id == kSixSecondsPerSlide ? 6000 : id == kThreeSecondsPerSlide ? 3000 : 2000);
        return true;
    default: return false;
    }
}

// Builds the menu afresh each time so its ticks match the present state. The menu has the panel as
// parent and is also owned by the returned pointer; deleting it first simply removes it from the
// parent.
std::unique_ptr<QMenu> CSlideshowControlWnd::CommandMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    const CD3DSlideShow* show = Show();
    auto add = [&](UINT id, bool checked) {
        // A command's text is the part of its string before the line break (the tip follows).
        QAction* action = menu->addAction(PanelText(static_cast<int>(id)).section(QLatin1Char('\n'), 0, 0));
        action->setData(id);
        action->setCheckable(true);
        action->setChecked(checked);
        // Mute stays available without a show because its state is held by the panel.
        action->setEnabled(show != nullptr || id == kToggleMute);
    };
    // Zero matches none of the three times, so without a show none is ticked; the same goes for a
    // time such as 5000 ms.
    const int displayMs = show ? show->GetCurrentDisplayTime() : 0;
    add(kToggleRepeat, show && show->GetRepeat());
    add(kToggleShuffle, show && show->GetDirection() == 2);
    add(kToggleMute, m_muted);
    menu->addSeparator();
    add(kSixSecondsPerSlide, displayMs == 6000);
    add(kThreeSecondsPerSlide, displayMs == 3000);
    add(kTwoSecondsPerSlide, displayMs == 2000);
    return menu;
}

void CSlideshowControlWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // The chosen action belongs to the menu, so the menu has to outlive the call to OnCommand.
    // Dismissing it yields null and nothing happens.
    const std::unique_ptr<QMenu> menu = CommandMenu();
    if (QAction* chosen = menu->exec(event->globalPos()))
        OnCommand(chosen->data().toUInt());
}

void CSlideshowControlWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

// Layout measures the close text with this font and paintEvent draws with it; a different font in
// either would put the click area out of step with the text.
QFont CSlideshowControlWnd::PanelFont() const
{
    // The dialog face of the desktop, bold, 14 pixels high.
    QFont panel = font();
    panel.setPixelSize(14);
    panel.setBold(true);
    return panel;
}

// Places everything from the panel's size and the normal pictures. The order matters: previous and
// next hang off play, repeat takes its size from next, and shuffle and mute each build on the one
// before. With a width of 600 and a play picture 40 wide, play spans 280 to 320, previous ends at
// 270, next starts at 330 and repeat starts at 390.
void CSlideshowControlWnd::Layout()
{
    const int w = width();
    const int h = height();
    auto imageSize = [this](int id) {
        const QPixmap& image = m_images[static_cast<std::size_t>(id - kFirstImage)];
        // A missing picture counts as zero size, so its button takes no room and cannot be hit.
        return image.isNull() ? QSize(0, 0) : image.size();
    };
    QRect& play = m_rects[Index(Button::Play)];
    QRect& previous = m_rects[Index(Button::Previous)];
    QRect& next = m_rects[Index(Button::Next)];
    QRect& repeat = m_rects[Index(Button::Repeat)];
    QRect& shuffle = m_rects[Index(Button::Shuffle)];
    QRect& mute = m_rects[Index(Button::Mute)];
    const int playLeft = w / 2 - imageSize(kPlay.normal).width() / 2;
    play =
        Edges(playLeft, h - 20 - imageSize(kPlay.normal).height(), playLeft + imageSize(kPlay.normal).width(), h - 20);
    previous = Edges(play.left() - 10 - imageSize(kPrevious.normal).width(),
                     h - 20 - imageSize(kPrevious.normal).height(), play.left() - 10, h - 20);
    next = Edges(play.left() + play.width() + 10, previous.top(),
                 play.left() + play.width() + 10 + imageSize(kNext.normal).width(), h - 20);
    // The toggles take the size of the button before them.
    const int repeatTop = h / 2 - imageSize(kRepeatOn.normal).height() / 2;
    repeat = QRect(static_cast<int>(0.65 * w), repeatTop, next.width(), next.height());
    shuffle = QRect(repeat.left() + repeat.width() + 10, h / 2 - imageSize(kShuffleOn.normal).height() / 2,
                    repeat.width(), repeat.height());
    mute = QRect(shuffle.left() + shuffle.width() + 10, h / 2 - imageSize(kSoundOn.normal).height() / 2,
                 shuffle.width(), shuffle.height());
    m_counter = Edges(20, h / 2 - 15, 110, h / 2 + 20);
    m_track = Edges(static_cast<int>(0.15 * w), h / 2, static_cast<int>(0.15 * w) + kTrackWidth, h / 2 + 10);
    // The close text is aligned to the right, 25 pixels from the edge, so its left side depends on
    // the length of the loaded string.
    const int closeWidth = QFontMetrics(PanelFont()).horizontalAdvance(PanelText(kClose));
    m_rects[Index(Button::Close)] = Edges(w - 25 - closeWidth, h / 2 - 15, w - 25, h / 2 + 15);
}

// Fading the finished picture as a whole keeps overlapping parts, such as the thumb on the track,
// from showing through each other.
void CSlideshowControlWnd::paintEvent(QPaintEvent*)
{
    // Everything is drawn opaque off screen and then laid over the show at the panel's alpha.
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(150, 150, 150));
    {
        // The inner block ends this painter before the canvas is drawn onto the panel.
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.setFont(PanelFont());
        const QRectF outline = QRectF(1, 1, width() - 4, height() - 4);
        painter.setPen(QPen(QColor(255, 255, 255, 128), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(RoundedRect(outline, 50));
        const QColor light(240, 240, 240);

        if (m_slider) {
            painter.setPen(QPen(Qt::white, 1));
            painter.setBrush(Qt::black);
            painter.drawPath(RoundedRect(m_track, 10));
            painter.setBrush(QColor(0x4B, 0x4B, 0x4B));
            painter.drawPath(RoundedRect(ThumbRect(), 10));
            // Reads m_show directly, so the label shows the show's actual time, which can differ
            // from what the thumb's place would give.
            const int seconds = m_show ? m_show->GetCurrentDisplayTime() / 1000 : 1;
            painter.setPen(light);
            painter.drawText(
                Edges(m_track.left(), m_track.top() - 27, m_track.left() + m_track.width(), m_track.top() - 7),
                kCentred, QStringLiteral("%1 = %2").arg(PanelText(kSliderLabel)).arg(seconds));
        }

        const int closeState = StateOf(Button::Close);
        painter.setPen(closeState == kHover ? QColor(10, 10, 10) : closeState == kPressed ? QColor(70, 70, 70) : light);
        painter.drawText(RectOf(Button::Close), kCentred, PanelText(kClose));

        painter.setPen(light);
        const QString counter = QStringLiteral("%1/%2").arg(m_current).arg(m_total);
        // The rectangle is as wide as the text itself, so the counter starts at the left edge of
        // its place and grows to the right, despite the centring flag.
        const QRect counterRect(m_counter.left(), m_counter.top(), painter.fontMetrics().horizontalAdvance(counter),
                                m_counter.height());
        painter.drawText(counterRect, kCentred, counter);

        for (Button button :
             {Button::Play, Button::Previous, Button::Next, Button::Mute, Button::Repeat, Button::Shuffle}) {
            const QPixmap image = ImageOf(button);
            if (!image.isNull())
                painter.drawPixmap(RectOf(button).topLeft(), image);
        }
        // The toggles share one label place, over the middle one.
        if (const QString label = HoverLabel(); !label.isEmpty()) {
            const QRect measured = painter.fontMetrics().boundingRect(label);
            const int centre = RectOf(Button::Shuffle).left() + RectOf(Button::Shuffle).width() / 2;
            painter.drawText(QRect(centre - measured.width() / 2, 5, measured.width(), measured.height()), kCentred,
                             label);
        }
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(RoundedRect(QRectF(rect()), 50));
    // Turns the 0 to 255 alpha into Qt's 0 to 1 opacity: 51 gives 0.2.
    painter.setOpacity(m_alpha / 255.0);
    painter.drawImage(0, 0, canvas);
}

void CSlideshowControlWnd::SetState(Button button, int state)
{
    int& current = m_states[Index(button)];
    // Mouse moves call this constantly, so an unchanged state returns before asking for a repaint.
    if (current == state)
        return;
    current = state;
    update(RectOf(button));
    if (button == Button::Mute || button == Button::Repeat || button == Button::Shuffle)
        update(QRect(0, 0, width(), 40)); // the label place over the toggles
}

void CSlideshowControlWnd::mouseMoveEvent(QMouseEvent* event)
{
    // The panel sits inside the show, which does not see movement over it: a panel fading out comes back.
    if (m_fadeOut.isActive())
        StartFadeIn();
    else if (!m_fadeIn.isActive())
        m_hide.start(m_hideDelayMs);
    const QPoint p = event->position().toPoint();
    // A drag takes the whole movement, so no button lights up as the pointer crosses it.
    if (m_dragging) {
        MoveSlider(p.x());
        return;
    }
    SetState(Button::Close, RectOf(Button::Close).contains(p) ? kHover : kNormal);
    for (Button button :
         {Button::Play, Button::Previous, Button::Next, Button::Mute, Button::Repeat, Button::Shuffle}) {
        const bool inside = RectOf(button).contains(p);
        if (StateOf(button) != kPressed)
            SetState(button, inside ? kHover : kNormal);
        else if (button == Button::Play && !inside)
            SetState(button, kNormal); // leaving play cancels its press; the others keep theirs
    }
}

void CSlideshowControlWnd::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // This drops presses as well as hovers, so a button forgotten here does nothing on a later
    // release.
    m_states.fill(kNormal);
    update();
}

void CSlideshowControlWnd::mousePressEvent(QMouseEvent* event)
{
    // Every button press stays with the panel, so none of them steps the show behind it.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    // The thumb is tested as well as the track because it is taller and may lie past the track's
    // end.
    if (m_slider && (m_track.contains(p) || ThumbRect().contains(p))) {
        // The thumb jumps to the pointer at once, so a plain click on the track sets the time
        // without any movement.
        MoveSlider(p.x());
        m_dragging = true;
    }
    // The button values double as indexes into m_rects and m_states, so their order and kButtons
    // have to stay in step.
    for (int i = 0; i < kButtons; ++i)
        if (m_rects[static_cast<std::size_t>(i)].contains(p))
            SetState(static_cast<Button>(i), kPressed);
}

void CSlideshowControlWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click is a click like the first.
    mousePressEvent(event);
}

void CSlideshowControlWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    // Close goes by the release position alone, unlike the buttons below, which also need their
    // pressed state. Once the show reports that it is closing, Show() returns null for the rest of
    // this handler.
    if (RectOf(Button::Close).contains(p))
        if (CD3DSlideShow* show = Show())
            show->Close();
    // A pressed button acts when the button goes up inside it; outside it only lets go.
    auto released = [&](Button button) {
        if (StateOf(button) != kPressed)
            return false;
        const bool inside = RectOf(button).contains(p);
        SetState(button, inside ? kHover : kNormal);
        return inside;
    };
    if (released(Button::Play))
        m_paused ? PlayFromPanel() : PauseFromPanel();
    if (released(Button::Previous))
        if (CD3DSlideShow* show = Show())
            show->Previous();
    if (released(Button::Next))
        if (CD3DSlideShow* show = Show())
            show->Next();
    // The toggles flip the panel's flag first and pass that value on, so picture and show agree at
    // once. OnCommand instead flips repeat and shuffle from the show's own values.
    if (released(Button::Mute)) {
        m_muted = !m_muted;
        if (CD3DSlideShow* show = Show())
            show->SetMute(m_muted);
    }
    if (released(Button::Repeat)) {
        m_repeat = !m_repeat;
        if (CD3DSlideShow* show = Show())
            show->SetRepeat(m_repeat ? 1 : 0);
    }
    if (released(Button::Shuffle)) {
        m_shuffle = !m_shuffle;
        if (CD3DSlideShow* show = Show())
            show->SetRandomOrder(m_shuffle);
    }
    if (m_states[Index(Button::Close)] == kPressed)
        SetState(Button::Close, RectOf(Button::Close).contains(p) ? kHover : kNormal);
    // Any left release ends a drag, wherever the pointer is; until then HideCheck keeps the panel
    // up.
    m_dragging = false;
    update();
}

} // namespace orquil::slideshow
