/*
 * Shows a translucent tip window with text, a picture or up to four thumbnails at an anchor point.
 * Each show method stores its content and a mode (1 text, 2 picture with optional text, 3 group, 4
 * single entry), then LayoutAndShow sizes the tip, fits it to the monitor, renders it into one
 * image and shows it. The drawing methods read only that stored state, so it must be complete
 * before the layout starts. Window, fonts and timer are made by EnsureWindow on the first show and
 * reused, and the tip goes through Hide, called from outside or by the timer.
 */
#include "ui/bars/CThumbnailInfoTips.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"
#include "ui/ColorSchemes.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFirstTipColor = 169;
constexpr int kSecondTipColor = 170;
constexpr int kTipTextColor = 171;
constexpr int kTipSlotSize = 100;
// Strip kept free for the shadow at the right and bottom of the rendered image. The drawing
// methods subtract it as a plain 4, so they must change together with this constant.
constexpr int kTipShadowOffset = 4;

CThumbnailInfoTips::MonitorProvider& InfoTipMonitorProvider()
{
    static CThumbnailInfoTips::MonitorProvider provider;
    return provider;
}

// An installed provider decides alone. Otherwise a point outside all screens falls back to the
// primary screen, and without a screen a fixed 1024 x 768 area is used.
QRect TipNearestMonitor(QPoint point)
{
    if (const auto& provider = InfoTipMonitorProvider())
        return provider(point);
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

QColor InfoTipColor(int entry, int alpha = 255)
{
    const COLORREF value = GetSchemeColor(entry);
    return QColor(GetRValue(value), GetGValue(value), GetBValue(value), alpha);
}

QString TipQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A missing bitmap or one without bits gives a null image, for which FitImage returns an empty
// rectangle.
QImage TipImageOf(const CDIBPtr& dib)
{
    if (dib.IsNull() || !dib->GetBits())
        return {};
    return DibToQImage(dib->GetBitmapInfo(), dib->GetBits());
}

/// The tip's window: frameless, translucent, never activated; it shows the rendered image.
class CInfoTipWindow final : public QWidget {
public:
    explicit CInfoTipWindow(QWidget* parent)
        : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Mouse events pass through to the widget below, so a tip under the cursor does not
        // disturb it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("ThumbnailInfoTip"));
    }
    void SetImage(const QImage& image)
    {
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Source mode copies the image's alpha instead of blending it, so transparent pixels
        // replace what the window held before.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};

} // namespace

void CThumbnailInfoTips::SetMonitorProvider(MonitorProvider provider)
{
    InfoTipMonitorProvider() = std::move(provider);
}

CThumbnailInfoTips::CThumbnailInfoTips(CThumbnailCache* cache, LockedSharedRef<CThumbnailOptions> options)
    : m_cache(cache), m_options(std::move(options))
{
}

CThumbnailInfoTips::~CThumbnailInfoTips()
{
    delete m_window.data();
}

QWidget* CThumbnailInfoTips::GetWindow() const
{
    return m_window.data();
}

bool CThumbnailInfoTips::IsVisible() const
{
    return m_window && m_window->isVisible();
}

void CThumbnailInfoTips::EnsureWindow(QWidget* parent)
{
    // The parent and the menu font are taken only when the window is made; later shows reuse both.
    if (m_window)
        return;
    m_font = QApplication::font("QMenu");
    m_boldFont = m_font;
    m_boldFont.setWeight(QFont::Bold);
    m_window = new CInfoTipWindow(parent);
    m_hideTimer = std::make_unique<QTimer>();
    m_hideTimer->setSingleShot(true);
    // A coarse timer may fire 5 % early; the tip stays its full six seconds.
    m_hideTimer->setTimerType(Qt::PreciseTimer);
    // The connection needs no context object, because the timer that sends the signal is owned by
    // this object and goes with it.
    QObject::connect(m_hideTimer.get(), &QTimer::timeout, [this] { Hide(); });
}

// Returns false, leaving the current tip and its state untouched, when there is nothing to show:
// empty text counts as no text. Mode 2 is chosen by withImage alone, so the image itself may be
// null and the layout then reserves a blank area.
bool CThumbnailInfoTips::ShowItemTip(const std::u16string& text, const DirEntryRefCountPtr& entry, POINT anchor,
                                     bool autoHide, bool withImage, bool withText, bool animate, QWidget* parent,
                                     const CDIBPtr& image)
{
    const bool hasText = withText && !text.empty();
    if (!hasText && !withImage)
        return false;
    m_animate = animate;
    m_autoHide = autoHide;
    m_mode = withImage ? 2 : 1;
    m_hasText = hasText;
    m_text = hasText ? text : std::u16string();
    m_entry = entry;
    m_anchor = anchor;
    m_image = image;
    EnsureWindow(parent);
    LayoutAndShow();
    return true;
}

BOOL CThumbnailInfoTips::ShowEntryTip(const std::u16string& title, const DirEntryRefCountPtr& entry, POINT anchor,
                                      QWidget* parent)
{
    EnsureWindow(parent);
    m_animate = true;
    m_autoHide = true;
    m_mode = 4;
    m_anchor = anchor;
    m_title = title;
    m_entry = entry;
    // The old picture is dropped first, so a null entry, a folder or a failed fetch leaves a tip
    // with no picture rather than the previous one.
    m_image = CDIBPtr();
    m_itemCount = entry ? 1 : 0;
    m_itemImages.fill(CDIBPtr());
    if (entry)
        m_image = SlotImage(entry);
    LayoutAndShow();
    return TRUE;
}

BOOL CThumbnailInfoTips::ShowGroupTip(const std::u16string& title, const std::u16string& subtitle,
                                      const CDirRefTable& entries, POINT anchor, bool autoHide, bool animate,
                                      QWidget* parent)
{
    EnsureWindow(parent);
    m_animate = animate;
    m_autoHide = autoHide;
    m_mode = 3;
    m_anchor = anchor;
    // The added space separates the title from the subtitle drawn right after it; it counts
    // because MeasureText includes trailing spaces.
    m_title = title + u" ";
    m_subtitle = subtitle;
    m_entries = entries;
    // At most four entries are shown. Their thumbnails are fetched here, so drawing has no need to
    // go to the cache.
    m_itemCount = std::min(entries.GetCount(), 4);
    m_itemImages.fill(CDIBPtr());
    for (int slot = 0; slot < m_itemCount; ++slot)
        m_itemImages[static_cast<std::size_t>(slot)] = SlotImage(entries.GetAt(slot));
    LayoutAndShow();
    return TRUE;
}

void CThumbnailInfoTips::Hide()
{
    if (!m_window)
        return;
    // Stopped first, so a timeout still pending cannot start a second fade after an explicit hide.
    m_hideTimer->stop();
    if (!m_animate || !m_window->isVisible()) {
        m_window->hide();
        return;
    }
    auto* fade = new QPropertyAnimation(m_window.data(), "windowOpacity", m_window.data());
    fade->setDuration(kAnimationMs);
    // Starts from the current opacity, so hiding a tip that is still fading in does not make it
    // jump to full strength first.
    fade->setStartValue(m_window->windowOpacity());
    fade->setEndValue(0.0);
    QWidget* window = m_window.data();
    // The window is hidden before its opacity returns to 1, otherwise the tip would flash up at
    // the end of the fade. As the window is the context object, nothing runs if it is deleted
    // during the fade.
    QObject::connect(fade, &QPropertyAnimation::finished, window, [window] {
        window->hide();
        window->setWindowOpacity(1.0);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Gives the thumbnail size from the options, or from width 130 and aspect 0.75 when they are not
// available. The longer side always equals the width setting: 130 at 0.75 gives 130 x 97, and at
// 1.25 the width becomes (2 - 1.25) * 130, so 97 x 130. Fractions are cut off.
SIZE CThumbnailInfoTips::BoxSize() const
{
    std::int32_t width = 130;
    float aspect = 0.75f;
    auto guard = m_options.GetGuard();
    if (const CThumbnailOptions* options = guard.Lock()) {
        width = options->ThumbWidth;
        aspect = options->ThumbAspect;
    }
    if (aspect > 1.0f)
        return SIZE{static_cast<LONG>((2.0 - static_cast<double>(aspect)) * width), width};
    return SIZE{width, static_cast<LONG>(static_cast<float>(width) * aspect)};
}

CDIBPtr CThumbnailInfoTips::SlotImage(const DirEntryRefCountPtr& entry) const
{
    CDIBPtr image;
    if (!entry || !m_cache || entry->IsFolder(0))
        return image;
    const SIZE box = BoxSize();
    // The thumbnail is read only after the fetch returned non-zero, and a failed read clears the
    // image again, so callers get either a complete result or null.
    if (m_cache->FetchThumbnail(entry, box, box, false, true, false) != 0 &&
        !m_cache->GetEntryThumbnail(entry, box, 2, image, true, true))
        image = CDIBPtr();
    return image;
}

// Line breaks in the text are honoured, and nothing is wrapped. DrawItem must draw with the same
// flag, or its text would not match the measured size.
QSizeF CThumbnailInfoTips::MeasureText(const QFont& font, const std::u16string& text)
{
    const QFontMetricsF metrics(font);
    return metrics.boundingRect(QRectF(), Qt::TextIncludeTrailingSpaces, TipQString(text)).size();
}

// Moves a tip that crosses the bottom or right edge of the monitor. With a monitor 768 high, a tip
// 140 high at anchor 700 would end at 840, so it flips to 560..700, above the anchor. If there is
// no room above either, it is pushed up against the bottom edge. The left and top edges only limit
// these moves; a tip that fits at the bottom and right is returned unchanged.
RECT CThumbnailInfoTips::FitToMonitor(RECT rect, POINT anchor, const QRect& monitor)
{
    const int height = rect.bottom - rect.top;
    const int width = rect.right - rect.left;
    const int monitorLeft = monitor.left();
    const int monitorTop = monitor.top();
    // Left plus width is the exclusive edge that a RECT uses; QRect::right() would be one pixel
    // less.
    const int monitorRight = monitor.left() + monitor.width();
    const int monitorBottom = monitor.top() + monitor.height();
    if (rect.bottom > monitorBottom) {
        if (anchor.y - height < monitorTop) {
            rect.bottom = monitorBottom;
            rect.top = std::max(rect.bottom - height, monitorTop);
        } else {
            rect.bottom = anchor.y;
            rect.top = anchor.y - height;
        }
    }
    if (rect.right > monitorRight) {
        rect.right = monitorRight;
        rect.left = std::max(rect.right - width, monitorLeft);
    }
    return rect;
}

// Scales the image to fit the box, keeping its proportions, and centres it. It never enlarges: in
// a 100 x 100 box, a 200 x 100 image becomes 100 x 50 placed 25 down, while a 40 x 40 image keeps
// its size with 30 around it. Very thin images keep at least one pixel on each side.
QRect CThumbnailInfoTips::FitImage(QSize image, const QRect& box)
{
    if (image.isEmpty() || box.isEmpty())
        return {};
    double scale = std::min(static_cast<double>(box.width()) / image.width(),
                            static_cast<double>(box.height()) / image.height());
    scale = std::min(scale, 1.0);
    const int width = std::max(1, static_cast<int>(std::lround(image.width() * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(image.height() * scale)));
    return QRect(box.left() + (box.width() - width) / 2, box.top() + (box.height() - height) / 2, width, height);
}

void CThumbnailInfoTips::LayoutAndShow()
{
    // Cleared for each layout, so DrawItem cannot use a text size measured for an earlier tip.
    m_textLaidOut = false;
    int width = 16;
    int height = 16;
    if (m_mode == 3) {
        // Room for two to four slots, even if there are fewer entries: 218, 324 or 430 pixels. The
        // 218 of mode 4 is the same as two slots.
        width = 106 * std::max(m_entries.GetCount() > 0 ? std::min(m_entries.GetCount(), 4) : 0, 2) + 6;
        height = 140;
    } else if (m_mode == 4) {
        width = 218;
        height = 140;
    } else {
        if (m_text.empty() && m_image.IsNull())
            return;
        if (m_hasText && !m_text.empty()) {
            m_textSize = MeasureText(m_font, m_text);
            m_textLaidOut = true;
            width = static_cast<int>(std::ceil(m_textSize.width())) + 16;
            height = static_cast<int>(std::ceil(m_textSize.height())) + 16;
        }
        if (m_mode == 2) {
            if (m_image.IsNull()) {
                height = std::max(height, 56);
                width += 40;
            } else {
                // The picture goes beside the text: text of 80 x 20 gives 96 x 36, and a 64 x 64
                // picture widens that to 160 x 80. DrawItem then starts the text at 72, so it ends
                // at 152, before the shadow strip.
                height = std::max(height, m_image->GetHeight() + 16);
                width += m_image->GetWidth();
            }
        }
    }
    RECT rect{m_anchor.x, m_anchor.y + m_offsetY, m_anchor.x + width, m_anchor.y + m_offsetY + height};
    // The anchor is passed without the vertical offset, so a tip flipped upwards ends exactly at
    // the anchor.
    rect = FitToMonitor(rect, m_anchor, TipNearestMonitor(QPoint(m_anchor.x, m_anchor.y)));
    m_tipRect = rect;
    m_rendered = RenderLayered(width, height);
    // The cast holds because EnsureWindow creates this type, and each show method calls it before
    // the layout.
    auto* window = static_cast<CInfoTipWindow*>(m_window.data());
    window->SetImage(m_rendered);
    window->setGeometry(rect.left, rect.top, width, height);
    // Set before show(), so a tip that fades in does not appear at full opacity for a moment.
    window->setWindowOpacity(m_animate ? 0.0 : 1.0);
    window->show();
    window->raise();
    if (m_animate) {
        auto* fade = new QPropertyAnimation(window, "windowOpacity", window);
        fade->setDuration(kAnimationMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Starting a running timer restarts it, so each new tip gets its full time. The stop keeps a
    // timer left from an earlier tip from hiding one that should stay.
    if (m_autoHide)
        m_hideTimer->start(kAutoHideMs);
    else
        m_hideTimer->stop();
}

QImage CThumbnailInfoTips::RenderLayered(int width, int height) const
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (width <= kTipShadowOffset || height <= kTipShadowOffset)
        return image;
    const QRectF shapeRect(0, 0, width - kTipShadowOffset, height - kTipShadowOffset);
    QPainterPath shape;
    // The corner radii are 2.5% of each side, so a 218 x 140 tip has a 214 x 136 shape with radii
    // 5.35 and 3.4.
    shape.addRoundedRect(shapeRect, shapeRect.width() * 0.025, shapeRect.height() * 0.025);
    QPainterPath shadow;
    shadow.addRoundedRect(shapeRect.translated(kTipShadowOffset, kTipShadowOffset), shapeRect.width() * 0.025,
                          shapeRect.height() * 0.025);
    // The shadow is kept out from under the shape, because it would darken the translucent fill.
    const QPainterPath shadowOnly = shadow.subtracted(shape);

    // The shadow darkens from its outline inward: 95% a short way in, full at the centre.
    {
        const QRectF box = shadow.boundingRect();
        const double halfWidth = box.width() / 2;
        const double halfHeight = box.height() / 2;
        const double knee = std::min(20.0 / shapeRect.width(), 1.0);
        // Only the bands along the right and bottom edges can lie outside the shape.
        const int band = kTipShadowOffset + static_cast<int>(std::ceil(std::max(shapeRect.width(), shapeRect.height()) * 0.025)) + 2;
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const int firstX = y >= height - band ? 0 : std::max(0, width - band);
            for (int x = firstX; x < width; ++x) {
                const QPointF centre(x + 0.5, y + 0.5);
                if (!shadowOnly.contains(centre))
                    continue;
                // Runs from 0 at the centre to 1 at the outline, taking the axis on which the
                // pixel lies further out.
                const double across = std::max(std::abs(centre.x() - box.center().x()) / halfWidth,
                                                std::abs(centre.y() - box.center().y()) / halfHeight);
                const double inward = std::clamp(1.0 - across, 0.0, 1.0);
                // Rises steeply to 0.95 at the knee, then slowly to 1. On a shape 214 wide the
                // knee is about 0.093, so 0.05 inward gives about 0.51. A shape of 20 pixels or
                // less has its knee at 1, and the 1e-9 then prevents a division by zero.
                const double strength =
                    inward < knee ? 0.95 * inward / knee : 0.95 + 0.05 * (inward - knee) / std::max(1.0 - knee, 1e-9);
                // Black has no colour part to multiply by alpha, so the value fits the
                // premultiplied format as it is.
                line[x] = qRgba(0, 0, 0, static_cast<int>(std::lround(255 * strength)));
            }
        }
    }

    // Opened only after the direct pixel writes, so the painter works on an image that already
    // holds the shadow.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient fill(shapeRect.topLeft(), shapeRect.bottomLeft());
    fill.setColorAt(0, InfoTipColor(kFirstTipColor, kTipAlpha));
    fill.setColorAt(1, InfoTipColor(kSecondTipColor, kTipAlpha));
    // Source mode gives the fill its own alpha instead of mixing it with what is below; the
    // outline and text are blended on top again.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillPath(shape, fill);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(InfoTipColor(kSecondTipColor), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    // The drawing methods rely on this pen for their text and set only the font.
    painter.setPen(InfoTipColor(kTipTextColor, 254));
    if (m_mode == 3)
        DrawGroup(painter, width, height);
    else if (m_mode == 4)
        DrawEntry(painter, width, height);
    else
        DrawItem(painter, width, height);
    return image;
}

void CThumbnailInfoTips::DrawItem(QPainter& painter, int width, int height) const
{
    (void)width;
    int textLeft = 6;
    if (m_mode == 2 && !m_image.IsNull()) {
        const QImage picture = TipImageOf(m_image);
        // Centred on the height without the shadow strip: a 64-pixel picture in a tip 80 high
        // starts at 6.
        const int top = static_cast<int>(std::lround((height - 4 - picture.height()) / 2.0));
        const QRect target = FitImage(picture.size(), QRect(6, top, std::min(picture.width(), 320),
                                                            std::min(picture.height(), 320)));
        painter.drawImage(target, picture);
        // Uses the picture's full width, as the layout did, even when the picture is drawn smaller
        // because of the 320 limit.
        textLeft = m_image->GetWidth() + 8;
    }
    if (m_hasText && m_textLaidOut) {
        painter.setFont(m_font);
        const double top = (height - m_textSize.height()) / 2.0;
        painter.drawText(QRectF(QPointF(textLeft, top), m_textSize), Qt::TextIncludeTrailingSpaces, TipQString(m_text));
    }
}

void CThumbnailInfoTips::DrawSlot(QPainter& painter, int slot, const QRect& box, int height) const
{
    const CDIBPtr& dib = m_mode == 4 ? m_image : m_itemImages[static_cast<std::size_t>(slot)];
    if (!dib.IsNull()) {
        const QImage picture = TipImageOf(dib);
        painter.drawImage(FitImage(picture.size(), box), picture);
    }
    // In mode 4 DrawEntry writes the name itself, so only group slots go on to the caption.
    if (m_mode != 3)
        return;
    DirEntryRefCountPtr entry = m_entries.GetAt(slot);
    const std::u16string name = entry ? entry->GetDisplayNameCached() : std::u16string();
    if (name.empty())
        return;
    painter.setFont(m_font);
    // The caption starts at 120, right below a slot of 100 placed at 20, and ends above the shadow
    // strip.
    const QRect nameRect(box.left(), 120, kTipSlotSize, height - 4 - 120);
    const QString shown = QFontMetrics(m_font).elidedText(TipQString(name), Qt::ElideRight, nameRect.width());
    painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
}

void CThumbnailInfoTips::DrawGroup(QPainter& painter, int width, int height) const
{
    const int inner = width - 4;
    const QSizeF titleSize = MeasureText(m_boldFont, m_title);
    const QSizeF subtitleSize = MeasureText(m_font, m_subtitle);
    int titleWidth = static_cast<int>(std::ceil(titleSize.width())) + 6;
    QString title = TipQString(m_title);
    // If both texts do not fit, the title alone gives way. With 214 inside, a title of 150 and a
    // subtitle of 60 need 228, so the title is cut to 214 - 60 - 12 = 142 and the subtitle stays
    // whole.
    if (inner < subtitleSize.width() + titleSize.width() + 18) {
        titleWidth = std::max(0, inner - static_cast<int>(std::ceil(subtitleSize.width())) - 12);
        // Paths are cut in the middle so their ends stay readable.
        const Qt::TextElideMode mode = m_title.find(u'/') != std::u16string::npos ? Qt::ElideMiddle : Qt::ElideRight;
        title = QFontMetrics(m_boldFont).elidedText(title, mode, titleWidth);
    }
    painter.setFont(m_boldFont);
    painter.drawText(QRect(6, 6, titleWidth, height), Qt::TextSingleLine, title);
    painter.setFont(m_font);
    painter.drawText(QRect(6 + titleWidth, 6, std::max(0, width - 6 - titleWidth), height), Qt::TextSingleLine,
                     TipQString(m_subtitle));
    const int count = m_itemCount;
    if (count <= 0)
        return;
    // The same gap is used before, between and after the slots, rounded down: two slots in 214
    // leave 14 / 3 = 4, so they start at 4 and 108. A single slot starts at 57.
    const int spacing = (inner - kTipSlotSize * count) / (count + 1);
    for (int slot = 0; slot < count; ++slot) {
        const int left = spacing + slot * (kTipSlotSize + spacing);
        DrawSlot(painter, slot, QRect(left, 20, kTipSlotSize, kTipSlotSize), height);
    }
}

void CThumbnailInfoTips::DrawEntry(QPainter& painter, int width, int height) const
{
    const int inner = width - 4;
    const int titleWidth = static_cast<int>(std::ceil(MeasureText(m_boldFont, m_title).width())) + 6;
    painter.setFont(m_boldFont);
    painter.drawText(QRect(6, 6, titleWidth, height), Qt::TextSingleLine, TipQString(m_title));
    if (m_itemCount == 1) {
        const int spacing = (inner - kTipSlotSize) / 2;
        DrawSlot(painter, 0, QRect(spacing, 20, kTipSlotSize, kTipSlotSize), height);
    }
    // The name is drawn even when there is no thumbnail, as for a folder. Its width follows the
    // title, so a longer title leaves more of the name uncut.
    const std::u16string name = m_entry ? m_entry->GetDisplayNameCached() : std::u16string();
    if (name.empty())
        return;
    painter.setFont(m_font);
    const QRect nameRect(6, 120, titleWidth + 26, height - 4 - 120);
    painter.drawText(nameRect, Qt::AlignHCenter | Qt::TextSingleLine,
                     QFontMetrics(m_font).elidedText(TipQString(name), Qt::ElideRight, nameRect.width()));
}
