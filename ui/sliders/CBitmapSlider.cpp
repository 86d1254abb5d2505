#include "ui/sliders/CBitmapSlider.h"

#include "platform/gdi/CDC.h"

#include "ui/sliders/SliderBitmapCache.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

QImage CopyMasked(const QImage& source, const QImage& mask, const QRect& area, QImage& target, QPoint at)
{
    // SRCAND with the mask, then SRCPAINT with the image: key pixels leave the target as it was.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int ty = at.y() + (y - area.top());
        if (y < 0 || y >= source.height() || ty < 0 || ty >= target.height())
            continue;
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        const uchar* keep = mask.isNull() ? nullptr : mask.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(ty));
        for (int x = area.left(); x <= area.right(); ++x) {
            const int tx = at.x() + (x - area.left());
            if (x < 0 || x >= source.width() || tx < 0 || tx >= target.width())
                continue;
            if (keep && x < mask.width() && keep[x])
                continue;
            out[tx] = in[x] | 0xFF000000u;
        }
    }
    return target;
}

// The mask of the key colour; those pixels of the image turn black.
bool MakeSliderMask(QImage& image, QImage& mask, COLORREF key, QPoint keyPoint)
{
    QRgb keyRgb;
    if (key == kKeyColorFromPoint) {
        if (!image.rect().contains(keyPoint))
            return false;
        keyRgb = image.pixel(keyPoint) & 0xFFFFFFu;
    } else {
        keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0xFFFFFFu;
    }
    mask = QImage(image.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        uchar* m = mask.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == keyRgb) {
                m[x] = 255;
                line[x] = 0xFF000000u;
            }
    }
    return true;
}

} // namespace

CBitmapSlider::CBitmapSlider(QWidget* parent) : CWnd(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

CBitmapSlider::~CBitmapSlider()
{
    DestroyHandle();
}

void CBitmapSlider::SetRange(int minimum, int maximum, BOOL redraw)
{
    m_minimum = minimum;
    m_maximum = maximum;
    if (redraw)
        update();
}

void CBitmapSlider::SetRangeMin(int minimum, BOOL redraw)
{
    SetRange(minimum, m_maximum, redraw);
}

void CBitmapSlider::SetRangeMax(int maximum, BOOL redraw)
{
    SetRange(m_minimum, maximum, redraw);
}

void CBitmapSlider::SetPos(int position)
{
    m_position = std::clamp(position, std::min(m_minimum, m_maximum), std::max(m_minimum, m_maximum));
    update();
}

int CBitmapSlider::SetPageSize(int size)
{
    return std::exchange(m_pageSize, size);
}

void CBitmapSlider::SetMargin(int left, int top, int right, int bottom)
{
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
}

void CBitmapSlider::SetScale(int step, int logarithmic)
{
    m_step = step;
    m_logarithmic = logarithmic;
}

void CBitmapSlider::Enable(BOOL enable)
{
    m_enabled = enable;
    if (!enable && m_dragging) {
        m_dragging = FALSE;
        if (GetCapture() == GetSafeHwnd())
            ReleaseCapture();
    }
    update();
}

void CBitmapSlider::SetDrawFocusRect(BOOL draw, BOOL redraw)
{
    m_drawFocusRect = draw;
    if (redraw)
        update();
}

void CBitmapSlider::SetCaption(std::u16string caption)
{
    m_caption = std::move(caption);
    update();
}

void CBitmapSlider::SetFrame(BOOL frame, BOOL closed)
{
    m_frame = frame;
    m_frameClosed = closed;
    update();
}

void CBitmapSlider::ReadClientRect()
{
    if (!m_channelLoaded) {
        m_width = width();
        m_height = height();
    }
}

int CBitmapSlider::PixelToPosition(int coordinate) const
{
    const double range = static_cast<double>(m_maximum) - m_minimum;
    int value;
    if (m_vertical) {
        const int room = m_height - m_marginBottom - m_marginTop - m_thumbHeight;
        if (range == 0 || room <= 0)
            return m_position;
        value = static_cast<int>(m_maximum -
                                 (coordinate - m_thumbHeight / 2 - m_marginTop) / static_cast<double>(room) * range);
    } else {
        const int d = m_width - m_marginRight - m_marginLeft;
        if (range == 0 || d <= 0)
            return m_position;
        if (m_logarithmic) {
            const double e = std::exp(((m_marginLeft + d - coordinate) * 24.0 / d - 8 + 1.8) * -0.2);
            value = m_minimum + static_cast<int>((7 * e - 0.2) * range / 23.97 + 0.5);
        } else {
            value = m_minimum + static_cast<int>((coordinate - m_marginLeft) / static_cast<double>(d) * range);
        }
    }
    if (m_step > 1)
        value = m_step * (value / m_step);
    return value;
}

int CBitmapSlider::PositionToPixel(bool withThumb) const
{
    const double range = static_cast<double>(m_maximum) - m_minimum;
    if (m_vertical) {
        const int room = m_height - m_marginBottom - m_thumbHeight - m_marginTop;
        const int start = m_thumbHeight / 2 + m_marginTop;
        if (range == 0)
            return start;
        return start + static_cast<int>((m_maximum - m_position) / range * room);
    }
    const int t = withThumb ? m_thumbWidth : 0;
    const int e = m_width - m_marginRight - m_marginLeft - t;
    if (range == 0)
        return t / 2 + m_marginLeft;
    if (m_logarithmic) {
        const double argument = 23.97 / range * (m_position - m_minimum) + 0.2;
        if (argument <= 0)
            return 0;
        return e - static_cast<int>((std::log(argument / 7) / -0.2 - 1.8 + 8) * e / 23.97 + 0.5);
    }
    return t / 2 + m_marginLeft + static_cast<int>((m_position - m_minimum) / range * e);
}

std::u16string CBitmapSlider::CaptionText() const
{
    char number[64] = "";
    if (m_valueText)
        return m_caption + u"  " + m_valueText(m_position);
    if (!m_showValue)
        return m_caption;
    if (m_valueDivisor == 0)
        return {};
    if (m_valueDivisor == 1)
        std::snprintf(number, sizeof number, " = %d", m_position);
    else
        std::snprintf(number, sizeof number, " = %.02lf", static_cast<double>(m_position) / m_valueDivisor);
    return m_caption + QString::fromLatin1(number).toStdU16String();
}

BOOL CBitmapSlider::SetBitmapChannel(UINT id, UINT activeId, BOOL transparent, COLORREF key, int keyX, int keyY,
                                     const SliderCacheRequest* request)
{
    if (id == 0) {
        UnloadChannel();
        return TRUE;
    }
    auto load = [&](UINT which) {
        if (request && request->kind == 1)
            return orquil::sliders::LoadCachedBevelledImage(which, request->background);
        return orquil::sliders::LoadBundleImage(which);
    };
    const QImage channel = load(id);
    if (channel.isNull()) {
        UnloadChannel();
        return FALSE;
    }
    QImage active;
    if (activeId != 0) {
        active = activeId == id ? channel : load(activeId);
        if (active.isNull()) {
            UnloadChannel();
            return FALSE;
        }
    }
    // Already processed: only the frame kinds are left for the in-memory path.
    SliderCacheRequest frameOnly;
    if (request && request->kind != 1)
        frameOnly = *request;
    return SetBitmapChannel(&channel, activeId ? &active : nullptr, transparent, key, QPoint(keyX, keyY), &frameOnly);
}

BOOL CBitmapSlider::SetBitmapChannel(const QImage* channel, const QImage* active, BOOL transparent, COLORREF key,
                                     QPoint keyPoint, const SliderCacheRequest* request)
{
    UnloadChannel();
    if (!channel || channel->isNull())
        return FALSE;
    auto prepare = [&](const QImage& source, MaskedImage& target) {
        target.image = source.convertToFormat(QImage::Format_RGB32);
        if (request && request->kind == 1) {
            target.image = orquil::sliders::ProcessBevelledEdge(target.image, request->background);
            if (target.image.isNull())
                return false;
        }
        return !transparent || MakeSliderMask(target.image, target.mask, key, keyPoint);
    };
    if (!prepare(*channel, m_channel) || (active && (active->isNull() || !prepare(*active, m_activeChannel)))) {
        UnloadChannel();
        return FALSE;
    }
    if (request && request->kind == 2)
        SetFrame(TRUE, FALSE);
    else if (request && request->kind == 3)
        SetFrame(TRUE, TRUE);
    m_channelActive = active != nullptr;
    m_width = m_channel.image.width();
    m_height = m_channel.image.height();
    resize(m_width, m_height);
    m_channelTransparent = transparent;
    m_channelLoaded = TRUE;
    m_disabledChannel = QImage();
    update();
    return TRUE;
}

BOOL CBitmapSlider::SetBitmapThumb(UINT id, UINT activeId, BOOL transparent, COLORREF key, int keyX, int keyY)
{
    if (id == 0) {
        UnloadThumb();
        return TRUE;
    }
    const QImage thumb = orquil::sliders::LoadBundleImage(id);
    const QImage active = activeId ? orquil::sliders::LoadBundleImage(activeId) : QImage();
    if (thumb.isNull() || (activeId && active.isNull())) {
        UnloadThumb();
        return FALSE;
    }
    return SetBitmapThumb(&thumb, activeId ? &active : nullptr, transparent, key, QPoint(keyX, keyY));
}

BOOL CBitmapSlider::SetBitmapThumb(const QImage* thumb, const QImage* active, BOOL transparent, COLORREF key,
                                   QPoint keyPoint)
{
    UnloadThumb();
    if (!thumb || thumb->isNull())
        return FALSE;
    m_thumb.image = thumb->convertToFormat(QImage::Format_RGB32);
    if (transparent && !MakeSliderMask(m_thumb.image, m_thumb.mask, key, keyPoint)) {
        UnloadThumb();
        return FALSE;
    }
    if (active) {
        if (active->isNull()) {
            UnloadThumb();
            return FALSE;
        }
        m_activeThumb.image = active->convertToFormat(QImage::Format_RGB32);
        if (transparent && !MakeSliderMask(m_activeThumb.image, m_activeThumb.mask, key, keyPoint)) {
            UnloadThumb();
            return FALSE;
        }
    }
    m_thumbActive = active != nullptr;
    m_thumbWidth = m_thumb.image.width();
    m_thumbHeight = m_thumb.image.height();
    ReadClientRect();
    m_thumbTransparent = transparent;
    m_thumbLoaded = TRUE;
    update();
    return TRUE;
}

void CBitmapSlider::UnloadChannel()
{
    m_channel = {};
    m_activeChannel = {};
    m_disabledChannel = QImage();
    m_channelLoaded = FALSE;
    m_channelActive = FALSE;
    update();
}

void CBitmapSlider::UnloadThumb()
{
    m_thumb = {};
    m_activeThumb = {};
    m_thumbLoaded = FALSE;
    m_thumbActive = FALSE;
    m_thumbWidth = m_thumbHeight = 0;
    update();
}

const QImage& CBitmapSlider::DisabledChannel()
{
    if (m_disabledChannel.isNull() && !m_channel.image.isNull()) {
        m_disabledChannel = m_channel.image.copy();
        for (int y = 0; y < m_disabledChannel.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_disabledChannel.scanLine(y));
            for (int x = 0; x < m_disabledChannel.width(); ++x) {
                const int grey =
                    static_cast<int>(0.587 * qGreen(line[x]) + 0.299 * qRed(line[x]) + 0.114 * qBlue(line[x]));
                line[x] = qRgb(grey, grey, grey);
            }
        }
    }
    return m_disabledChannel;
}

QImage CBitmapSlider::Render()
{
    QImage buffer(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32);
    buffer.fill(Qt::transparent);
    const int p = PositionToPixel(false);
    if (m_channelLoaded) {
        const QImage& source = m_enabled ? m_channel.image : DisabledChannel();
        const QImage* mask = m_channelTransparent ? &m_channel.mask : nullptr;
        const QRect whole = source.rect();
        if (m_channelActive && m_enabled) {
            const QImage* activeMask = m_channelTransparent ? &m_activeChannel.mask : nullptr;
            if (m_vertical) {
                CopyMasked(source, activeMask ? *activeMask : QImage(),
                           QRect(0, p, whole.width(), std::max(0, whole.height() - p)), buffer, QPoint(0, p));
                CopyMasked(m_activeChannel.image, mask ? *mask : QImage(), QRect(0, 0, whole.width(), p), buffer,
                           QPoint(0, 0));
            } else {
                CopyMasked(source, activeMask ? *activeMask : QImage(),
                           QRect(p, 0, std::max(0, whole.width() - p), whole.height()), buffer, QPoint(p, 0));
                CopyMasked(m_activeChannel.image, mask ? *mask : QImage(), QRect(0, 0, p, whole.height()), buffer,
                           QPoint(0, 0));
            }
        } else {
            CopyMasked(source, mask ? *mask : QImage(), whole, buffer, QPoint(0, 0));
        }
    }
    if (m_thumbLoaded && m_enabled) {
        const bool useActive = ((m_thumbActive && m_dragging) || m_forceActiveThumb) && !m_activeThumb.image.isNull();
        const QImage& thumb = useActive ? m_activeThumb.image : m_thumb.image;
        const QPoint at = m_vertical ? QPoint(m_marginLeft, p - m_thumbHeight / 2)
                                     : QPoint(PositionToPixel(true) - m_thumbWidth / 2, m_marginTop);
        CopyMasked(thumb, m_thumbTransparent ? m_thumb.mask : QImage(), thumb.rect(), buffer, at);
    }
    QPainter painter(&buffer);
    const QRect client(0, 0, width(), height());
    if (m_drawFocusRect && m_hasFocus && m_enabled) {
        QPen dotted(Qt::black, 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.drawRect(client.adjusted(0, 0, -1, -1));
    }
    if (m_frame) {
        painter.setPen(QPen(Qt::black, 1));
        const int right = client.width(), bottom = client.height();
        QPolygon line;
        line << QPoint(right - 1, 0) << QPoint(0, 0) << QPoint(0, bottom - 1);
        if (m_frameClosed)
            line << QPoint(right - 1, bottom - 1) << QPoint(right - 1, 0);
        else
            line << QPoint(right - 1, bottom - 1);
        painter.drawPolyline(line);
    }
    const std::u16string caption = CaptionText();
    if (!caption.empty()) {
        QColor text = palette().color(QPalette::WindowText);
        if (!m_enabled)
            text = QColor(std::min(255, text.red() + 100), std::min(255, text.green() + 100),
                          std::min(255, text.blue() + 100));
        painter.setPen(text);
        // The dialogs' small GUI font: the caption has to fit above the channel strip.
        QFont font = QApplication::font();
        font.setPointSizeF(std::min(font.pointSizeF() > 0 ? font.pointSizeF() : 8.0, 8.0));
        painter.setFont(font);
        painter.drawText(QRect(2, 2, client.width(), 18), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QString::fromStdU16String(caption));
    }
    return buffer;
}

void CBitmapSlider::OnPaint(CDC* dc)
{
    if (QPainter* painter = dc ? dc->GetPainter() : nullptr)
        painter->drawImage(0, 0, Render());
}

void CBitmapSlider::focusInEvent(QFocusEvent* event)
{
    m_hasFocus = TRUE;
    update();
    CWnd::focusInEvent(event);
}

void CBitmapSlider::focusOutEvent(QFocusEvent* event)
{
    m_hasFocus = FALSE;
    update();
    CWnd::focusOutEvent(event);
}

void CBitmapSlider::Notify()
{
    PostMessage(orquil::widgets::HandleFromWidget(parentWidget()), kBitmapSliderMoved,
                static_cast<WPARAM>(GetDlgCtrlID()), static_cast<LPARAM>(m_position));
}

void CBitmapSlider::SetPosFromUser(int position)
{
    SetPos(position);
    Notify();
}

bool CBitmapSlider::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && m_enabled) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                event->accept();
                return true;
            }
            break;
        default: break;
        }
    }
    return CWnd::event(event);
}

LRESULT CBitmapSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int x = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
    const int y = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
    switch (message) {
    case WM_LBUTTONDOWN:
        if (!m_enabled)
            return 0;
        SetCapture(GetSafeHwnd());
        setFocus(Qt::MouseFocusReason);
        m_dragging = TRUE;
        m_dragOffset = 0;
        if (m_vertical) {
            const int centre = PositionToPixel(false);
            if (std::abs(y - centre) <= m_thumbHeight / 2)
                m_dragOffset = y - centre;
        }
        WindowProc(WM_MOUSEMOVE, wParam, lParam);
        update();
        return 0;
    case WM_MOUSEMOVE: {
        if (!m_dragging || !m_enabled)
            return 0;
        int pixel;
        if (m_vertical) {
            const int low = m_marginTop + m_thumbHeight / 2, high = m_height - m_marginBottom - m_thumbHeight / 2;
            pixel = std::clamp(y - m_dragOffset, std::min(low, high), std::max(low, high));
        } else {
            const int low = m_marginLeft, high = m_width - m_marginRight;
            pixel = std::clamp(x, std::min(low, high), std::max(low, high));
        }
        if (pixel != PositionToPixel(false))
            SetPosFromUser(PixelToPosition(pixel));
        return 0;
    }
    case WM_LBUTTONUP:
        if (!m_enabled)
            return 0;
        if (GetCapture() == GetSafeHwnd())
            ReleaseCapture();
        m_dragging = FALSE;
        update();
        Notify();
        return 0;
    case WM_KEYDOWN: {
        if (!m_enabled)
            return 0;
        int position = m_position;
        switch (static_cast<int>(wParam)) {
        case VK_PRIOR: position += m_pageSize; break;
        case VK_NEXT: position -= m_pageSize; break;
        case VK_END: position = m_maximum; break;
        case VK_HOME: position = m_minimum; break;
        case VK_UP:
        case VK_RIGHT: position += 1; break;
        case VK_LEFT:
        case VK_DOWN: position -= 1; break;
        default: return CWnd::WindowProc(message, wParam, lParam);
        }
        SetPosFromUser(position);
        return 0;
    }
    case WM_DESTROY:
        m_channel = m_activeChannel = m_thumb = m_activeThumb = {};
        m_disabledChannel = QImage();
        return CWnd::WindowProc(message, wParam, lParam);
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
