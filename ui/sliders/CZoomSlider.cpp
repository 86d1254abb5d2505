#include "ui/sliders/CZoomSlider.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/window/WindowFunctions.h"
#include "ui/CtlColor.h"
#include "ui/edits/CFlatComboBox.h"
#include "ui/sliders/SliderCommon.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <string>

using orquil::sliders::PointX;
using orquil::sliders::PointY;
using orquil::sliders::ToQColor;

namespace {

/// `_wtoi`: leading blanks, a sign and digits; anything else ends the number, nothing gives 0.
int ZoomTextNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), 0x7FFFFFFF);
    return static_cast<int>(negative ? -value : value);
}

QString PercentText(int value)
{
    return QString::number(value) + QLatin1Char('%');
}

/// Relays the zoom box's loss of focus.
class ZoomBoxFocusWatch : public QObject {
public:
    explicit ZoomBoxFocusWatch(CZoomSlider* owner) : QObject(owner), m_owner(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_owner->OnZoomBoxKillFocus();
        return QObject::eventFilter(watched, event);
    }

private:
    CZoomSlider* m_owner;
};

} // namespace

CZoomSlider::CZoomSlider(BOOL iconVariant, QWidget* parent)
    : CWnd(parent), m_slider(iconVariant), m_backgroundColor(GetSysColor(COLOR_BTNFACE)),
      m_shadowColor(GetSysColor(COLOR_BTNSHADOW)), m_zoomBoxBackgroundColor(GetSysColor(COLOR_WINDOW)),
      m_zoomBoxTextColor(GetSysColor(COLOR_WINDOWTEXT)), m_iconVariant(iconVariant)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CZoomSlider::~CZoomSlider()
{
    for (HBITMAP bitmap : {m_zoomInIcon, m_zoomOutIcon, m_disabledZoomInIcon, m_disabledZoomOutIcon})
        if (bitmap)
            DeleteObject(bitmap);
    m_zoomBox.reset();
    DestroyHandle();
}

int CZoomSlider::MapPositionToZoom(int position, int minimum, int maximum)
{
    // A range with no maximum has no scale: the position is the zoom.
    if (maximum <= 0)
        return position;
    const double half = maximum * 0.5;
    int z = static_cast<int>((std::exp((position / half - 1.6) * 3.05) * 0.6 - 0.0046) * half + 0.5);
    if (z > maximum - 4)
        z = maximum;
    else if (z < minimum)
        return 2;
    if (z > 200)
        z = (z + 5) / 10 * 10;
    if (z > 1000)
        z = (z + 50) / 100 * 100;
    return z;
}

int CZoomSlider::MapZoomToPosition(int zoom, int minimum, int maximum, int fallback)
{
    if (maximum <= 0)
        return fallback;
    const double half = maximum * 0.5;
    const double ratio = (zoom / half + 0.0046) / 0.6;
    if (!(ratio > 0))
        return minimum;
    const double p = (std::log(ratio) / 3.05 + 1.6) * half;
    if (p > maximum)
        return maximum;
    if (p < minimum)
        return minimum;
    return static_cast<int>(p);
}

int CZoomSlider::GetZoom() const
{
    return m_logarithmic ? MapPositionToZoom(GetPos(), m_minimum, m_maximum) : GetPos();
}

int CZoomSlider::ZoomToPosition(int zoom) const
{
    return MapZoomToPosition(zoom, m_minimum, m_maximum, GetPos());
}

void CZoomSlider::SetRange(int minimum, int maximum, int initialValue)
{
    m_minimum = minimum;
    m_maximum = maximum;
    if (initialValue != -999999 && initialValue >= minimum && initialValue <= maximum)
        m_initialValue = initialValue;
}

void CZoomSlider::SetPos(int position)
{
    m_slider.SetPos(position, FALSE);
    if (m_zoomBox)
        ShowZoom(GetZoom());
}

void CZoomSlider::ShowZoom(int zoom)
{
    if (!m_zoomBox)
        return;
    for (int i = 0; i < m_zoomBox->count(); ++i) {
        if (ZoomTextNumber(m_zoomBox->itemText(i)) == zoom) {
            m_zoomBox->SetCurSelNoFlicker(i);
            break;
        }
    }
    m_zoomBox->setEditText(PercentText(zoom));
}

void CZoomSlider::ZoomIn(int amount)
{
    const int position = GetPos();
    if (position >= m_maximum)
        return;
    m_slider.SetPos(std::min(position + amount, m_maximum), FALSE);
    if (m_zoomBox)
        ShowZoom(GetZoom());
    PostMessage(GetSafeHwnd(), WM_HSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(m_slider.GetSafeHwnd()));
}

void CZoomSlider::ZoomOut(int amount)
{
    const int position = GetPos();
    if (position <= m_minimum)
        return;
    m_slider.SetPos(std::max(position - amount, m_minimum), FALSE);
    if (m_zoomBox)
        ShowZoom(GetZoom());
    PostMessage(GetSafeHwnd(), WM_HSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(m_slider.GetSafeHwnd()));
}

void CZoomSlider::SetBkColor(COLORREF color)
{
    m_backgroundColor = color;
    m_slider.SetBackgroundColor(color);
}

void CZoomSlider::SetSliderColors(COLORREF inactiveCaption, COLORREF activeCaption, COLORREF window)
{
    m_slider.SetInactiveCaptionColor(inactiveCaption);
    m_slider.SetActiveCaptionColor(activeCaption);
    m_slider.SetTrackFillColor(window);
}

void CZoomSlider::SetZoomBoxBkColor(COLORREF color)
{
    m_zoomBoxBackgroundColor = color;
    ApplyZoomBoxColors();
}

void CZoomSlider::SetZoomBoxTextColor(COLORREF color)
{
    m_zoomBoxTextColor = color;
    ApplyZoomBoxColors();
}

void CZoomSlider::ApplyZoomBoxColors()
{
    if (!m_zoomBox)
        return;
    QPalette colors = m_zoomBox->palette();
    colors.setColor(QPalette::Base, ToQColor(m_zoomBoxBackgroundColor));
    colors.setColor(QPalette::Text, ToQColor(m_zoomBoxTextColor));
    m_zoomBox->setPalette(colors);
}

void CZoomSlider::SetZoomBoxColors(const std::array<COLORREF, 8>& colors)
{
    if (m_zoomBox)
        m_zoomBox->SetColors(colors);
}

void CZoomSlider::SetEnabledLook(BOOL enabled)
{
    m_enabledLook = enabled;
    m_slider.SetNormalThumbSet(enabled ? 1 : 0);
    update();
}

BOOL CZoomSlider::HasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return FALSE;
    if (focus == this || (m_hasZoomBox && isAncestorOf(focus)))
        return TRUE;
    return m_zoomBox && (focus == m_zoomBox.get() || m_zoomBox->isAncestorOf(focus));
}

void CZoomSlider::GetIdealSize(SIZE* size) const
{
    if (size)
        *size = SIZE{m_hasZoomBox ? 170 : 101, 21};
}

int CZoomSlider::OnCreate()
{
    m_slider.setParent(this);
    m_slider.Create(u"", RECT{18, 0, 83, 21}, this, kSliderId);
    m_slider.show();
    m_slider.SetRange(m_minimum, m_maximum);
    m_slider.SetPos(m_initialValue, FALSE);
    if (m_hasZoomBox) {
        m_zoomBox = std::make_unique<CFlatComboBox>(this, kZoomBoxId);
        m_zoomBox->setEditable(true);
        m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
        m_zoomBox->setGeometry(105, 0, 65, 21);
        for (int power : {1, 10, 100, 1000})
            for (int factor : {2, 3, 5, 7, 10, 15})
                if (const int v = power * factor; v >= m_minimum && v <= m_maximum)
                    m_zoomBox->addItem(PercentText(v));
        const std::pair<const char*, const char*> inserts[] = {
            {"30%", "33%"}, {"20%", "25%"}, {"300%", "400%"}, {"50%", "66%"}};
        for (const auto& [after, added] : inserts) {
            const int at = m_zoomBox->findText(QString::fromLatin1(after), Qt::MatchExactly);
            m_zoomBox->insertItem(at < 0 ? 0 : at + 1, QString::fromLatin1(added));
        }
        for (int i = 0; i < m_zoomBox->count(); ++i) {
            if (ZoomTextNumber(m_zoomBox->itemText(i)) == m_initialValue) {
                m_zoomBox->SetCurSelNoFlicker(i);
                break;
            }
        }
        ApplyZoomBoxColors();
        m_zoomBox->show();
        ShowZoom(GetZoom());
        QObject::connect(m_zoomBox.get(), &QComboBox::activated, this, [this](int) { OnZoomBoxInput(false); });
        QObject::connect(m_zoomBox->lineEdit(), &QLineEdit::textEdited, this,
                         [this](const QString&) { OnZoomBoxInput(true); });
        m_zoomBox->installEventFilter(new ZoomBoxFocusWatch(this));
    }
    const bool variant = m_iconVariant != 0;
    m_zoomInIcon = m_iconImages.LoadIconResource(nullptr, variant ? 3631 : 3620, 16, 16, FALSE);
    m_zoomOutIcon = m_iconImages.LoadIconResource(nullptr, variant ? 3630 : 3621, 16, 16, FALSE);
    m_disabledZoomInIcon = m_iconImages.LoadIconResource(nullptr, 3631, 16, 16, FALSE);
    m_disabledZoomOutIcon = m_iconImages.LoadIconResource(nullptr, 3630, 16, 16, FALSE);
    // A hidden window gets its first size event only when shown: lay the buttons out now.
    OnSize(width(), height());
    return 0;
}

void CZoomSlider::OnSize(int, int cy)
{
    const int y = (cy - 15) / 2;
    m_zoomOutArea = RECT{0, y, 18, y + 16};
    m_zoomInArea = RECT{85, y, 103, y + 16};
}

void CZoomSlider::NotifyParent()
{
    orquil::sliders::SendToParent(this, ZSN_ZOOMCHANGED, reinterpret_cast<WPARAM>(GetSafeHwnd()), 0);
}

void CZoomSlider::OnZoomBoxInput(bool typed)
{
    if (!m_zoomBox)
        return;
    const QString text = (m_zoomBox->currentIndex() < 0 || typed) ? m_zoomBox->currentText()
                                                                  : m_zoomBox->itemText(m_zoomBox->currentIndex());
    const int number = ZoomTextNumber(text);
    const QString normal = QString::number(number);
    if (number == 0 && typed) {
        m_zoomBox->setEditText(QString());
    } else if (text.compare(normal, Qt::CaseInsensitive) != 0) {
        m_zoomBox->setEditText(normal);
        if (QLineEdit* edit = m_zoomBox->lineEdit())
            edit->setCursorPosition(static_cast<int>(normal.size()));
    }
    if (typed && number < m_minimum)
        return;
    const int position = m_logarithmic ? ZoomToPosition(number) : number;
    if (position != GetPos()) {
        m_slider.SetPos(position, FALSE);
        NotifyParent();
    }
}

void CZoomSlider::OnZoomBoxKillFocus()
{
    if (m_zoomBox)
        m_zoomBox->setEditText(PercentText(GetZoom()));
}

int CZoomSlider::ButtonStep(bool zoomIn) const
{
    if (!m_logarithmic)
        return 1;
    const int z = GetZoom();
    int next = 0;
    if (zoomIn)
        next = z >= 1000 ? z + 100 : (z < 200 ? z + 2 : z + 10);
    else
        next = z > 1000 ? z + 100 : (z <= 200 ? z + 2 : z + 10);
    return std::abs(ZoomToPosition(z) - ZoomToPosition(next));
}

LRESULT CZoomSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // The zoom box paints its field and its edit in the colours its owner chose for it.
        if (wParam != 0) {
            auto* answer = reinterpret_cast<orquil::ui::CtlColorAnswer*>(wParam);
            answer->textColor = m_zoomBoxTextColor;
            answer->backColor = m_zoomBoxBackgroundColor;
            return orquil::ui::MakeCtlColorBrush(m_zoomBoxBackgroundColor);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_HSCROLL:
        if (m_zoomBox)
            ShowZoom(GetZoom());
        NotifyParent();
        return 0;
    case WM_LBUTTONDOWN: {
        KillTimer(GetSafeHwnd(), kZoomInTimer);
        KillTimer(GetSafeHwnd(), kZoomOutTimer);
        ReleaseCapture();
        const POINT p{PointX(lParam), PointY(lParam)};
        const auto inside = [&p](const RECT& r) {
            return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
        };
        if (inside(m_zoomInArea)) {
            SetCapture(GetSafeHwnd());
            ZoomIn(ButtonStep(true));
            SetTimer(GetSafeHwnd(), kZoomInTimer, 100, nullptr);
        } else if (inside(m_zoomOutArea)) {
            SetCapture(GetSafeHwnd());
            ZoomOut(ButtonStep(false));
            SetTimer(GetSafeHwnd(), kZoomOutTimer, 100, nullptr);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        KillTimer(GetSafeHwnd(), kZoomInTimer);
        KillTimer(GetSafeHwnd(), kZoomOutTimer);
        ReleaseCapture();
        m_repeatCount = 0;
        return 0;
    case WM_TIMER:
        if (wParam == kZoomInTimer) {
            ++m_repeatCount;
            ZoomIn(std::min(m_repeatCount, 100));
        } else if (wParam == kZoomOutTimer) {
            ++m_repeatCount;
            ZoomOut(std::min(m_repeatCount, 100));
        }
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

QImage CZoomSlider::Render()
{
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(ToQColor(m_backgroundColor));
    CDC dc(&image);
    HBITMAP in = m_enabledLook ? m_zoomInIcon : m_disabledZoomInIcon;
    HBITMAP out = m_enabledLook ? m_zoomOutIcon : m_disabledZoomOutIcon;
    if (in)
        m_iconImages.Draw(&dc, 0, 0, 16, 16, m_zoomInArea.left, m_zoomInArea.top, in, CAlphaBitmap::Normal, FALSE, 255);
    if (out)
        m_iconImages.Draw(&dc, 0, 0, 16, 16, m_zoomOutArea.left, m_zoomOutArea.top, out, CAlphaBitmap::Normal, FALSE,
                          255);
    return image;
}

void CZoomSlider::paintEvent(QPaintEvent*)
{
    const QImage image = Render();
    QPainter p(this);
    p.drawImage(0, 0, image);
}
