// The black-and-white mix of the Tune tab.

#include "develop/page/CDevelopBlackAndWhiteGroup.h"
#include "develop/page/DevelopTexts.h"

#include "edit/viewtools/CDragTool.h"
#include "imaging/CDIB.h"
#include "imaging/HslConversion.h"
#include "imaging/develop/tune/ColorPixelOperations.h"
#include "ui/sliders/CFancySlider.h"

#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

/// The bands' hue centres in degrees, and the knot of 360 that closes the circle on band 0.
constexpr std::array<int, 9> kBandKnots = {0, 30, 60, 120, 180, 240, 270, 300, 360};

// The band is a template argument, so each band has a load and a store function of its own for the
// plan's table, which passes no band number.
template <int Band> int LoadBand(const CDevelopParams& p)
{
    return p.AdvancedBlackAndWhite.BrightnessBandValues[Band];
}
template <int Band> void StoreBand(CDevelopParams& p, int v)
{
    p.AdvancedBlackAndWhite.BrightnessBandValues[Band] = v;
}

DevelopGroupPlan BlackAndWhitePlan()
{
    DevelopGroupPlan plan;
    plan.name = u"Black & White Mix";
    plan.mask = [](DevelopGroupMask& m) { m.AdvancedBlackAndWhite = 1; };
    plan.active = BlockActive<&CDevelopParams::AdvancedBlackAndWhite>;
    plan.cameraDefaults = true;
    plan.version = BlockVersion<&CDevelopParams::AdvancedBlackAndWhite>;
    // The eight band sliders have consecutive ids in the order of kBandKnots; the rest of the
    // group finds a band's slider as kFirstBandSlider + band.
    constexpr int f = CDevelopBlackAndWhiteGroup::kFirstBandSlider;
    plan.sliders = {
        {f + 0, u"Reds", -100, 100, LoadBand<0>, StoreBand<0>},
        {f + 1, u"Oranges", -100, 100, LoadBand<1>, StoreBand<1>},
        {f + 2, u"Yellows", -100, 100, LoadBand<2>, StoreBand<2>},
        {f + 3, u"Greens", -100, 100, LoadBand<3>, StoreBand<3>},
        {f + 4, u"Aquas", -100, 100, LoadBand<4>, StoreBand<4>},
        {f + 5, u"Blues", -100, 100, LoadBand<5>, StoreBand<5>},
        {f + 6, u"Purples", -100, 100, LoadBand<6>, StoreBand<6>},
        {f + 7, u"Magentas", -100, 100, LoadBand<7>, StoreBand<7>},
        {CDevelopBlackAndWhiteGroup::kTintAmountSlider, u"Tint amount", 0, 100,
         [](const CDevelopParams& p) { return p.AdvancedBlackAndWhite.TintAmount; },
         [](CDevelopParams& p, int v) { p.AdvancedBlackAndWhite.TintAmount = v; }},
        {CDevelopBlackAndWhiteGroup::kTintHueSlider, u"Tint hue", 0, 359,
         [](const CDevelopParams& p) { return p.AdvancedBlackAndWhite.TintHue; },
         [](CDevelopParams& p, int v) { p.AdvancedBlackAndWhite.TintHue = v; }},
    };
    return plan;
}

struct HslStop {
    double hue, saturation, lightness; // degrees, 0 … 1, 0 … 1
};

/// A slider's track: grey, its lower third a run of gradients between the stops.
QImage HslTrack(const std::vector<HslStop>& stops)
{
    constexpr int kTrackWidth = 210, kTrackHeight = 24;
    QImage track(kTrackWidth, kTrackHeight, QImage::Format_RGB32);
    track.fill(QColor(0x93, 0x93, 0x93));
    // n + 1 stops make n gradients; with fewer than two stops the track stays plain grey.
    const int n = static_cast<int>(stops.size()) - 1;
    if (n < 1)
        return track;
    QPainter painter(&track);
    // 24 - 24 / 3 = 16, so the colours fill rows 16 to 23.
    const int top = kTrackHeight - kTrackHeight / 3;
    auto colourOf = [](const HslStop& stop) {
        BYTE r = 0, g = 0, b = 0;
        // The conversion takes the hue as a fraction of the circle, so 180 degrees goes in as 0.5.
        HSLToRGB(static_cast<float>(stop.hue / 360.0), static_cast<float>(stop.saturation),
                 static_cast<float>(stop.lightness), &r, &g, &b);
        return QColor(r, g, b);
    };
    for (int i = 0; i < n; ++i) {
        // Adding n / 2 rounds to the nearest pixel. With 12 runs on 210 pixels the edges fall at
        // 0, 18, 35 and so on up to 210; each run ends where the next begins, so no gap shows.
        const int x0 = (n / 2 + i * kTrackWidth) / n, x1 = (n / 2 + (i + 1) * kTrackWidth) / n;
        QLinearGradient gradient(x0, 0, x1, 0);
        gradient.setColorAt(0.0, colourOf(stops[static_cast<std::size_t>(i)]));
        gradient.setColorAt(1.0, colourOf(stops[static_cast<std::size_t>(i) + 1]));
        painter.fillRect(QRect(x0, top, x1 - x0, kTrackHeight - top), gradient);
    }
    return track;
}

void SetTrack(CFancySlider* slider, const QImage& track)
{
    if (slider && slider->GetBitmapSlider())
        slider->GetBitmapSlider()->SetBitmapChannel(&track, &track, FALSE, 0, QPoint());
}

} // namespace

// Splits a hue, given as a fraction of the circle, between the two bands around it, by distance.
// 0.25 is 90 degrees, halfway between 60 and 120: the tie makes Yellows primary and Greens
// secondary, with 0.5 each.
BlackAndWhiteBands BandsOfHue(double hue)
{
    BlackAndWhiteBands bands;
    // Written as a negation so that NaN is turned away along with the -1 that HueAt returns for no
    // hue.
    if (!(hue >= 0.0))
        return bands;
    const double degrees = std::min(hue, 1.0) * 360.0;
    // The nearest knot, ties to the lower one.
    std::size_t primary = 0;
    for (std::size_t k = 1; k < kBandKnots.size(); ++k)
        if (std::fabs(kBandKnots[k] - degrees) < std::fabs(kBandKnots[primary] - degrees))
            primary = k;
    // The second band lies on the side of the nearest knot where the hue is; exactly on a knot
    // there is none, and the primary band takes the full weight.
    std::size_t secondary = primary;
    if (degrees > kBandKnots[primary])
        secondary = std::min(primary + 1, kBandKnots.size() - 1);
    else if (degrees < kBandKnots[primary])
        secondary = primary == 0 ? kBandKnots.size() - 1 : primary - 1;
    // Knot 8, at 360 degrees, is band 0 again.
    bands.primary = static_cast<int>(primary % 8);
    bands.secondary = static_cast<int>(secondary % 8);
    if (bands.primary == bands.secondary) {
        bands.primaryWeight = 1.0;
        bands.secondaryWeight = 0.0;
        return bands;
    }
    // Weights come from the knots before the wrap to 0 … 7. For 342 degrees the knots are 360 and
    // 300, so Reds gets |(300 - 342) / (300 - 360)| = 0.7 and Magentas 0.3; with 0 in place of 360
    // the share of Reds would be 0.14.
    const double kP = kBandKnots[primary];
    const double kS = kBandKnots[secondary];
    bands.primaryWeight = std::fabs((kS - degrees) / (kS - kP));
    bands.secondaryWeight = std::max(0.0, 1.0 - bands.primaryWeight);
    return bands;
}

CDevelopBlackAndWhiteGroup::CDevelopBlackAndWhiteGroup(QWidget* parent) : CDevelopGroup(BlackAndWhitePlan(), parent) {}

CDevelopBlackAndWhiteGroup::~CDevelopBlackAndWhiteGroup() = default;

void CDevelopBlackAndWhiteGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    // The bands' and the tint's captions from the language bundle.
    static constexpr std::array<std::pair<int, const char16_t*>, 10> kCaptions = {{
        {27622, u"Reds"}, {27623, u"Oranges"}, {27624, u"Yellows"}, {27625, u"Greens"}, {27626, u"Aquas"},
        {27627, u"Blues"}, {27628, u"Purples"}, {27629, u"Magentas"}, {27726, u"Tint amount"}, {27727, u"Tint hue"},
    }};
    for (std::size_t i = 0; i < kCaptions.size(); ++i) {
        // Entries 0 to 7 are the bands, 8 is the tint amount and 9 the tint hue; the ranges given
        // below repeat those of the plan and have to change with them.
        const int id = i < 8 ? kFirstBandSlider + static_cast<int>(i) : (i == 8 ? kTintAmountSlider : kTintHueSlider);
        if (CFancySlider* slider = GetSlider(id))
            slider->SetLabelAndRange(DevelopText(static_cast<UINT>(kCaptions[i].first), kCaptions[i].second),
                                     i < 8 ? -100.0f : 0.0f, i < 8 ? 100.0f : (i == 8 ? 100.0f : 359.0f),
                                     static_cast<float>(slider->GetValue()), 0);
    }
    // Each band's track runs from its hue dark to its hue light.
    for (int band = 0; band < 8; ++band) {
        const double hue = kBandKnots[static_cast<std::size_t>(band)];
        SetTrack(GetSlider(kFirstBandSlider + band), HslTrack({{hue, 0.3, 0.1}, {hue, 0.3, 0.5}, {hue, 0.3, 0.9}}));
    }
    // Needs the sliders the base class has just made, because it reads their values.
    UpdateTintTracks();
    const int row = NextRow(24);
    m_target = new QToolButton(this);
    m_target->setText(DevelopQText(27701, u"Targeted adjustment"));
    m_target->setToolTip(DevelopQText(27702, u"Drag up or down on the picture to brighten or darken its colours"));
    m_target->setCheckable(true);
    m_target->setGeometry(4, row, 160, 22);
    // Comes after the button has taken its row, so that the layout is finished with that row
    // counted.
    FinishLayout();
    QObject::connect(m_target, &QToolButton::toggled, this, [this](bool on) { ActivateTool(on); });
}

// Each tint slider colours the other's track, so both are redrawn whenever either moves. The
// colours come from the slider positions, not from the settings.
void CDevelopBlackAndWhiteGroup::UpdateTintTracks()
{
    CFancySlider* amountSlider = GetSlider(kTintAmountSlider);
    CFancySlider* hueSlider = GetSlider(kTintHueSlider);
    if (!amountSlider || !hueSlider)
        return;
    const double amount = amountSlider->GetValue(), hue = hueSlider->GetValue();
    // The hue track shows the hues at the tint's strength (never quite grey); the amount track
    // the tint's hue from grey to full.
    std::vector<HslStop> hues;
    // Thirteen stops, from 0 to 360, make twelve runs. An amount of 0 is drawn at saturation 0.2,
    // an amount of 50 at 0.5.
    for (int h = 0; h <= 360; h += 30)
        hues.push_back({static_cast<double>(h), std::max(amount / 100.0, 0.2), 0.5});
    SetTrack(hueSlider, HslTrack(hues));
    SetTrack(amountSlider, HslTrack({{hue, 0.0, 0.5}, {hue, 0.5, 0.5}, {hue, 1.0, 0.5}}));
}

void CDevelopBlackAndWhiteGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    // The base class has to move the sliders first, or the tracks would be drawn for the old tint.
    CDevelopGroup::SetParameters(in, mask);
    UpdateTintTracks();
}

void CDevelopBlackAndWhiteGroup::OnSliderChanged(int id)
{
    if (id == kTintAmountSlider || id == kTintHueSlider)
        UpdateTintTracks();
    CDevelopGroup::OnSliderChanged(id);
}

CEditViewTool* CDevelopBlackAndWhiteGroup::ActivateTool(bool on)
{
    // Clears the bold caption that the last hover left behind.
    if (!on && m_callback)
        Highlight(-1);
    return ActivatePictureDragTool(on, kDragToolKind, this, m_target && m_target->isChecked());
}

// Gives the hue as a fraction of the circle, or -1 when there is no picture or the point is
// outside it. The point is in fractions of the shown picture, and the negated test also refuses
// NaN.
double CDevelopBlackAndWhiteGroup::HueAt(double x, double y) const
{
    if (!m_callback || !(x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0))
        return -1.0;
    // The shown picture carries the mix (grey under black and white): the hue is read from the
    // picture before develop, where the shown point lies on it (a picture other than RAW is the
    // develop source itself).
    const CDIBPtr image = m_callback->GetOriginalImage();
    if (!image.IsValid() || image->GetWidth() < 1 || image->GetHeight() < 1)
        return -1.0;
    // The converted point replaces x and y, so the lines below work on the source's own fractions.
    if (!IsRawImage())
        ShownPointOnSource(x, y, x, y);
    // At 1 the rounded place is one past the picture: the last pixel stands for it.
    const int px = std::min(static_cast<int>(image->GetWidth() * x + 0.5), image->GetWidth() - 1);
    const int py = std::min(static_cast<int>(image->GetHeight() * y + 0.5), image->GetHeight() - 1);
    // Pixels come blue first, which is why the conversion below gets index 2 as red.
    BYTE bgr[3] = {0, 0, 0};
    // Both count from the top.
    image->GetPixel(bgr, px, py);
    float h = -1.0f, s = 0.0f, l = 0.0f;
    develop::RGBToHSL(bgr[2], bgr[1], bgr[0], &h, &s, &l);
    return h;
}

// -1 matches no band and so clears all eight. The early return matters because hovering asks for
// this with every move, mostly for the band already marked.
void CDevelopBlackAndWhiteGroup::Highlight(int band)
{
    if (band == m_highlighted)
        return;
    m_highlighted = band;
    for (int i = 0; i < 8; ++i)
        if (CFancySlider* slider = GetSlider(kFirstBandSlider + i)) {
            QFont font = slider->font();
            font.setBold(i == band);
            slider->setFont(font);
            slider->update();
        }
}

void CDevelopBlackAndWhiteGroup::OnNotify(int code, void* data)
{
    if (code != CDragTool::kReport || !data)
        return;
    const auto& event = *static_cast<const DragEvent*>(data);
    switch (event.kind) {
    case DragStarted:
        // The bands and their starting values are fixed at the press, so the whole drag adjusts
        // the colour first touched, whatever the pointer crosses later.
        m_drag = BandsOfHue(HueAt(event.pressX, event.pressY));
        m_startPrimary = m_drag.primary >= 0 ? GetSliderPosition(kFirstBandSlider + m_drag.primary) : 0;
        m_startSecondary = m_drag.secondary >= 0 ? GetSliderPosition(kFirstBandSlider + m_drag.secondary) : 0;
        break;
    case Dragging: {
        // Rounded: the hue comes in single precision, so a weight of 0.8 may read 0.79999.
        const int d = event.pressPoint.y - event.point.y;
        // Each step is worked out from the starting value rather than the last one, so going back
        // to the press point restores the sliders and a stay at the limit of 100 adds no error.
        if (m_drag.primary >= 0)
            MoveSlider(kFirstBandSlider + m_drag.primary,
                       std::clamp(static_cast<int>(std::lround(d * m_drag.primaryWeight + m_startPrimary)), -100, 100));
        // On a knot both bands are the same and the second weight is 0; moving it again would put
        // the slider back to its starting value.
        if (m_drag.secondary >= 0 && m_drag.secondary != m_drag.primary)
            MoveSlider(kFirstBandSlider + m_drag.secondary,
                       std::clamp(static_cast<int>(std::lround(d * m_drag.secondaryWeight + m_startSecondary)), -100,
                                  100));
        break;
    }
    // Hovering changes no values; it only marks the slider a drag from this point would move most.
    case MovedWithoutDrag: {
        const double hue = HueAt(event.x, event.y);
        Highlight(hue >= 0.0 ? BandsOfHue(hue).primary : -1);
        break;
    }
    default: break;
    }
}
