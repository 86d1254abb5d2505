#include "ui/buttons/CModeSwitchingButton.h"

#include "ui/buttons/ButtonDrawing.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {

QColor Argb(DWORD argb)
{
    return QColor::fromRgba(static_cast<QRgb>(argb));
}

QColor Transparent(DWORD argb)
{
    QColor c = Argb(argb);
    c.setAlpha(0);
    return c;
}

void FillBand(QPainter& p, const QRectF& band, DWORD top, DWORD bottom)
{
    if (band.height() <= 0 || band.width() <= 0)
        return;
    QLinearGradient gradient(band.topLeft(), band.bottomLeft());
    gradient.setColorAt(0, Argb(top));
    gradient.setColorAt(1, Argb(bottom));
    p.fillRect(band, gradient);
}

constexpr int kTextFlags = Qt::TextShowMnemonic | Qt::TextSingleLine;

} // namespace

CModeSwitchingButton::CModeSwitchingButton(QWidget* parent) : QPushButton(parent), m_font(QApplication::font())
{
    m_colors.fill(0xFF000000);
    setMouseTracking(true);
    connect(this, &QPushButton::clicked, this, [this] { orquil::ui::NotifyParentClicked(this, GetSafeHwnd()); });
}

CModeSwitchingButton::~CModeSwitchingButton()
{
    DestroyHandle();
}

BOOL CModeSwitchingButton::Create(const std::u16string& caption, const RECT& rect, QWidget* parent, int id)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    setText(QString::fromStdU16String(caption));
    setProperty("controlId", id);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return CreateHandle({}, {}, this) != nullptr;
}

void CModeSwitchingButton::SetHorizontalPadding(int padding)
{
    m_horizontalPadding = padding;
    m_glowWidth = static_cast<int>(padding * 0.25);
}

void CModeSwitchingButton::SetSelected(int selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

RECT CModeSwitchingButton::GetIdealSize() const
{
    const QRectF box = QFontMetricsF(m_font).boundingRect(QRectF(), kTextFlags, text());
    const int x = static_cast<int>(box.x());
    const int y = static_cast<int>(box.y());
    return RECT{x, y, x + static_cast<int>(box.width()) + 2 * m_horizontalPadding,
                y + static_cast<int>(box.height()) + 2 * m_verticalPadding};
}

void CModeSwitchingButton::mouseMoveEvent(QMouseEvent* e)
{
    QPushButton::mouseMoveEvent(e);
    // A press that started elsewhere and was dragged here does not light the button.
    if ((e->buttons() & Qt::LeftButton) && !m_hover)
        return;
    if (!m_hover && rect().contains(e->position().toPoint())) {
        m_hover = 1;
        update();
    }
}

void CModeSwitchingButton::leaveEvent(QEvent* e)
{
    if (m_hover) {
        m_hover = 0;
        update();
    }
    QPushButton::leaveEvent(e);
}

void CModeSwitchingButton::paintEvent(QPaintEvent*)
{
    QImage canvas(size(), QImage::Format_ARGB32);
    m_pressed = isDown() ? 1 : 0;
    {
        QPainter p(&canvas);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(canvas.rect(), Argb(m_colors[Background]));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const int x = 1, y = 1, w = width() - 2, h = height() - 2;
        const int upper = static_cast<int>((h + 1) * 0.5);
        int first = NormalUpperTop;
        if (m_selected)
            first = SelectedUpperTop;
        else if (m_pressed)
            first = PressedUpperTop;
        FillBand(p, QRectF(x, y, w, upper), m_colors[first], m_colors[first + 1]);
        FillBand(p, QRectF(x, y + upper, w, h - upper), m_colors[first + 2], m_colors[first + 3]);

        const int g = m_glowWidth;
        if (!m_selected && !m_pressed && m_hover && g > 0) {
            const DWORD glow = m_colors[Glow];
            auto strip = [&](const QRectF& area, QPointF from, QPointF to) {
                QLinearGradient gradient(from, to);
                gradient.setColorAt(0, Argb(glow));
                gradient.setColorAt(1, Transparent(glow));
                p.fillRect(area, gradient);
            };
            strip(QRectF(x, y, g, h), QPointF(x, 0), QPointF(x + g, 0));
            strip(QRectF(x + w - g, y, g, h), QPointF(x + w, 0), QPointF(x + w - g - 1, 0));
            strip(QRectF(x, y, w, g), QPointF(0, y), QPointF(0, y + g));
            strip(QRectF(x, y + h - g, w, g), QPointF(0, y + h), QPointF(0, y + h - g - 1));
        }

        int textColor = NormalText;
        if (m_selected)
            textColor = SelectedText;
        else if (m_pressed)
            textColor = PressedText;
        else if (m_hover)
            textColor = HoverText;
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(m_font);
        p.setPen(Argb(m_colors[textColor]));
        p.drawText(QRectF(canvas.rect()), Qt::AlignCenter | kTextFlags, text());
    }
    QPainter(this).drawImage(0, 0, canvas);
}
