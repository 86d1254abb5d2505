/*
 * Lays out the targeting sliders, passes their values to the mask worker and paints the weight
 * curves and the mask preview. A slider change arrives as a message in WindowProc, and
 * SlidersChanged gathers the values and restarts the worker. A finished mask comes back through
 * the handler set in the constructor, which repaints and informs the owner. Set the source before
 * a slider moves, since setting it only stores it.
 */
#include "edit/drawing/ColorTargetingControls.h"

#include "imaging/CDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "ui/sliders/CFancySlider.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kExposureStyle = 9;
constexpr int kFirstColourStyle = 10;
constexpr int kSkinStyle = 27;
constexpr int kSliderThickness = 30;

QColor FromColorRef(COLORREF color, int alpha = 255)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color), alpha);
}

// An 8-bit bottom-up mask as a grey picture.
QImage MaskImage(const CDIBPtr& mask)
{
    if (!mask.IsValid() || mask->GetBitCount() != 8)
        return {};
    QImage image(mask->GetWidth(), mask->GetHeight(), QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(mask->GetScanLine(image.height() - 1 - y), image.width(), image.scanLine(y));
    return image;
}

} // namespace

CColorTargetingControls::CColorTargetingControls(QWidget* parent) : CWnd(parent)
{
    setWindowTitle(QStringLiteral("Colour Targeting Controls"));
    setAutoFillBackground(false);
    m_worker.SetMaskHandler([this](const CDIBPtr&) {
        update();
        if (m_onMask)
            m_onMask(m_worker.GetShownMask());
    });
}

CColorTargetingControls::~CColorTargetingControls()
{
    // Cleared before the stop, so a mask delivered while stopping would not reach the owner.
    m_onMask = nullptr;
    m_worker.Stop(); // it reads the tables and posts back here
}

CFancySlider* CColorTargetingControls::MakeSlider(int id, int minimum, int maximum, int value, int style)
{
    // The window is the slider's Qt parent and deletes it, so the member pointers own nothing.
    auto* slider = new CFancySlider(this);
    // The style's width is a vertical slider's length; the value box goes below it. The columns
    // stand 33 pixels apart in the usual width, so they are a little narrower than that.
    const FancySliderStyle& row = GetFancySliderStyle(style);
    const int length = row.width + (row.edit ? 16 : 0);
    slider->Create(u"CFancySlider", RECT{0, 25, kSliderThickness, 25 + length}, this, id);
    slider->SetLabelAndRange(u"", static_cast<float>(minimum), static_cast<float>(maximum),
                             static_cast<float>(value), 0);
    const SliderCacheRequest background{1, kBackground};
    slider->ApplyStyle(style, &background);
    slider->SetValue(value);
    slider->show();
    return slider;
}

void CColorTargetingControls::CreateControls()
{
    // The floor of 652 keeps the gap unit a from going negative. At 825 wide a is 173 / 18 = 9,
    // which puts the exposure sliders at x = 18, 51, 84, 117 and 150.
    const int w = std::max(width(), 652);
    const int a = (w - 652) / 18;
    for (int k = 0; k < 5; ++k) {
        m_exposure[k] = MakeSlider(kExposureFirstId + k, 0, 255, 255, kExposureStyle);
        m_exposure[k]->move((k + 2) * a + 24 * k, 25);
    }
    // Uses the same split as paintEvent. At 825 wide it falls at 186, so x0 is 204, the colour
    // sliders step by 33 up to 435, and the skin slider lands at 513, inside its column from 485
    // to 575.
    const int x0 = 2 * a + static_cast<int>((w - 340) * 5.0 / 13.0);
    for (int k = 0; k < 8; ++k) {
        m_colour[k] = MakeSlider(kColourFirstId + k, 0, 255, 255, kFirstColourStyle + k);
        m_colour[k]->move(x0 + k * (a + 24), 25);
    }
    m_skin = MakeSlider(kSkinId, -255, 255, 0, kSkinStyle);
    m_skin->move(x0 + 8 * (a + 24) + 5 * a, 25);
}

void CColorTargetingControls::SetSource(const CDIBPtr& source)
{
    // The worker reads 24-bit pixels: a picture of 16 bits a channel (64 bits a pixel) or of grey
    // is targeted through its display conversion, as the session shows it.
    CDIBPtr image = source;
    if (image.IsValid() && image->GetBitCount() != 24)
        image = ConvertDIBPixelFormat(source, 40, nullptr, nullptr, nullptr, 0);
    // A failed conversion leaves the worker with a null picture instead of the previous one.
    m_worker.SetSource(image.IsValid() && image->GetBitCount() == 24 ? image : CDIBPtr());
}

void CColorTargetingControls::SlidersChanged()
{
    std::array<int, 5> exposure{};
    std::array<int, 8> colour{};
    // A slider that does not exist yet counts as standing at its starting value, 255 here and 0
    // for skin, so this can run before CreateControls has finished.
    for (int k = 0; k < 5; ++k)
        exposure[k] = m_exposure[k] ? m_exposure[k]->GetValue() : 255;
    for (int k = 0; k < 8; ++k)
        colour[k] = m_colour[k] ? m_colour[k]->GetValue() : 255;
    m_worker.SetSliders(exposure, colour, m_skin ? m_skin->GetValue() : 0);
    update();
}

void CColorTargetingControls::PublishMask()
{
    update();
    // Hands over the mask already shown without starting the worker; with none yet, the owner is
    // not called.
    if (m_onMask && m_worker.GetShownMask().IsValid())
        m_onMask(m_worker.GetShownMask());
}

LRESULT CColorTargetingControls::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kFancySliderChanged) {
        SlidersChanged();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CColorTargetingControls::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), FromColorRef(kBackground));
    const int g = static_cast<int>((w - 340) * 5.0 / 13.0);
    const int c = h - 160;
    const int yc = c / 2 + 150;
    painter.setPen(QColor(0x50, 0x50, 0x50));
    for (int y : {146, yc, h - 6}) {
        painter.drawLine(g + 10, y, w - 350, y);
        painter.drawLine(10, y, g - 10, y);
    }
    // Half the length of a curve's bar. At height 300 c is 140: weight 255 gives 74, so the bar
    // spans 146 to 294 around yc = 220 and meets both outer rules, while weight 0 gives 4 and
    // still leaves a short bar.
    auto half = [c](int weight) { return (c - static_cast<int>((255 - weight) / 255.0 * c)) / 2 + 4; };
    const TargetingTable& exposure = m_worker.GetExposureWeights();
    const int e = std::max(1, g - 20);
    for (int x = 10; x <= g - 11; ++x) {
        // Spreads the table over the column. At 825 wide e is 166, so x = 10 reads entry 0 and the
        // last x, 175, reads entry 253.
        const int index = std::clamp(static_cast<int>(255.0 / e * (x - 10)), 0, 255);
        painter.setPen(QColor(index, index, index, 155));
        const int size = half(exposure[static_cast<std::size_t>(index)]);
        painter.drawLine(x, yc - size, x, yc + size);
    }
    const TargetingTable& colour = m_worker.GetColorWeights();
    const int r = std::max(1, w - g - 360);
    for (int x = g + 10; x <= w - 351; ++x) {
        const int index = std::clamp(static_cast<int>(255.0 / r * (x - g - 10)), 0, 255);
        // The table position doubles as the hue: entry 85 is 85 / 255, a third of the circle,
        // drawn as green.
        QColor hue = QColor::fromHsvF(std::min(index / 255.0f, 0.9999f), 1.0f, 1.0f);
        hue.setAlpha(155);
        painter.setPen(hue);
        const int size = half(colour[static_cast<std::size_t>(index)]);
        painter.drawLine(x, yc - size, x, yc + size);
    }
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
    for (int x : {g, w - 340, w - 250})
        painter.drawLine(x, 10, x, h - 10);
    QFont font = painter.font();
    font.setPointSize(12);
    painter.setFont(font);
    painter.setPen(QColor(210, 210, 210));
    painter.drawText(QRect(QPoint(0, 2), QPoint(g - 1, 24)), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("Exposure"));
    painter.drawText(QRect(QPoint(g, 2), QPoint(w - 341, 24)), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("Color"));
    painter.drawText(QRect(QPoint(w - 340, 2), QPoint(w - 251, 24)), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("Avoid Skin"));
    painter.drawText(QRect(QPoint(w - 340, h - 25), QPoint(w - 251, h - 1)), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("Target Skin"));
    painter.drawText(QRect(QPoint(w - 250, 2), QPoint(w - 1, 24)), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("Targeted Pixels"));
    const QImage mask = MaskImage(m_worker.GetShownMask());
    // The preview fills its area whatever the mask's proportions: 230 by 255 pixels in a window of
    // 825 by 300.
    if (!mask.isNull())
        painter.drawImage(QRect(QPoint(w - 240, 35), QPoint(w - 11, h - 11)), mask);
}

std::unique_ptr<ITargetingControls> MakeColorTargetingControls(QWidget* parent, const CDIBPtr& source,
                                                               std::function<void(const CDIBPtr&)> onMask)
{
    auto controls = std::make_unique<CColorTargetingControls>(parent);
    // The size has to stand before CreateControls, which places the sliders by width().
    controls->resize(825, 300);
    controls->Create(u"CColorTargetingControls", RECT{0, 0, 825, 300}, parent,
                     CViewTabManager::kTargetingWindowId);
    controls->CreateControls();
    controls->SetSource(source);
    controls->SetMaskHandler(std::move(onMask));
    return controls;
}
