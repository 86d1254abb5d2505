/*
 * Two filter pages that change colours by hue, and the sheet that shows both. The band page turns
 * its sliders into settings, lets a processor build a 3D lookup table from them and applies it as
 * a colour cube. The curves page adds up band sliders and a hand-drawn curve per set, keeps the
 * sum in the set's display array and hands three integer tables to its vibrance engine. Its three
 * sets share one curve editor, so a set must be active before its nodes are read back. On both
 * pages a drag on the picture becomes a hue, then two weighted bands.
 */
#include "edit/pages/AdvancedColorPages.h"

#include "edit/CEditViewTool.h"
#include "edit/pages/PageSupport.h"
#include "edit/viewtools/CDragTool.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/ColourBands.h"
#include "imaging/FastScaling.h"
#include "imaging/develop/tune/CAdvancedColorProcessor.h"
#include "imaging/filters/effects/CColorCube.h"
#include "imaging/filters/effects/CVibrance.h"
#include "imaging/params/ToneParams.h"
#include "ui/sliders/ColourBandBitmap.h"

#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using orquil::pages::PageString;

constexpr int kAdvancedTitleId = 26216;
constexpr int kBandsTitleId = 29480;
constexpr int kBandsDescriptionId = 29481;
// The position in this array is the set number. The id, prefix and count arrays here and the
// slider ids use the same order, so they have to change together.
constexpr int kSetTextIds[] = {28924, 29482, 28923}; // saturation, brightness, hue
constexpr int kBandNameIds[] = {29483, 29484, 29485, 29486, 29487, 29488, 29489, 29490};
constexpr int kVibranceTextId = 28922;
constexpr int kSaturationTextId = 28924;
constexpr int kAdvancedDragToolKind = 9;
constexpr int kHueCurvesTitleId = 29491;
constexpr int kHueCurvesDescriptionId = 29492;
constexpr int kVibranceStrengthTextId = 28922;
// Indexed by set like kCountIds below. The curves page writes and reads its nodes through these
// same strings, so a changed spelling makes stored texts lose their nodes.
constexpr char16_t kNodePrefixes[3][16] = {u"SaturationNodes", u"BlueNodes", u"HueNodes"};
constexpr const char16_t* kCountIds[3] = {u"NumSaturationNodes", u"NumBrightnessNodes", u"NumHueNodes"};

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Infinities and NaN give 0, and the
// clamp keeps the cast to int within range.
int RoundHalfAway(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::round(value), -1e6, 1e6));
}

// Appends the number in decimal: "Hue" and 3 give "Hue3". The curves page also builds node ids
// with it, such as "HueNodesX0". The digits are plain ASCII, so widening each char is enough.
std::u16string BandId(const char16_t* prefix, int band)
{
    std::u16string id(prefix);
    for (char c : std::to_string(band))
        id.push_back(static_cast<char16_t>(c));
    return id;
}

constexpr const char16_t* kSetPrefixes[] = {u"Saturation", u"Brightness", u"Hue"};

/// Drags up and down on the picture move the band of the hue under the pointer.
void InstallBandDragTool(IFilterCB* host, IObserver* page)
{
    if (!host)
        return;
    // The host may give no tool, and then nothing is installed. Attaching the page as observer is
    // what brings the drag reports to its OnToolNotify; the cursor is set only when the tool
    // really is a CDragTool.
    if (CEditViewTool* tool = host->SetViewTool(kAdvancedDragToolKind)) {
        tool->Attach(page);
        if (auto* drag = dynamic_cast<CDragTool*>(tool)) {
            const QCursor cursor(Qt::SizeVerCursor);
            drag->SetCursor(&cursor);
        }
    }
}

/// The track of an upright slider of the hue curves: a strip up its middle, running from the
/// colour of the lowest value at the bottom to that of the highest at the top; grey without a band.
QImage UprightTrack(int width, int height, COLORREF background, int property, int band)
{
    // At least one pixel each way, since a QImage with a zero side is null and couldn't be filled
    // or drawn on.
    QImage track(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    track.fill(QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    const QImage along = band >= 0 ? CreateBandSliderTrack(property, band) : QImage();
    constexpr int kStrip = 6;
    const int left = (track.width() - kStrip) / 2;
    for (int row = 0; row < track.height(); ++row) {
        QRgb colour = qRgb(0x93, 0x93, 0x93);
        if (!along.isNull()) {
            // Turns a row into a column of the lying track: row 0, the top, reads the rightmost
            // column and the last row reads column 0. The division is kept from a zero divisor
            // when the track is one pixel high.
            const int x = (track.height() - 1 - row) * (along.width() - 1) / std::max(1, track.height() - 1);
            // Samples about five sixths of the way down the lying track: with a height of 24 that
            // is row 16 + 4 = 20.
            colour = along.pixel(x, along.height() * 2 / 3 + along.height() / 6);
        }
        for (int x = 0; x < kStrip; ++x)
            track.setPixel(left + x, row, x == 0 || x == kStrip - 1 ? qRgb(0x60, 0x60, 0x60) : colour);
    }
    return track;
}

/// Puts the upright track and the centred thumb on a slider of the hue curves.
void SetUprightTrack(CFancySlider* control, COLORREF background, int property, int band)
{
    CBitmapSlider* slider = control->GetBitmapSlider();
    const QImage track = UprightTrack(control->width(), control->height() - 16, background, property, band);
    slider->SetBitmapChannel(&track, &track, FALSE, 0, QPoint());
    slider->SetMargin(std::max(0, (control->width() - slider->GetThumbSize().width()) / 2), 0, 0, 0);
}

} // namespace

// ---- band arithmetic ------------------------------------------------------------------------

HueBandMatch CAdvancedColorNewDlg::MatchBands(double x)
{
    // Only renames the fields: the primary band becomes the nearest one, the secondary the second.
    const HueBands bands = FindHueBands(x);
    return HueBandMatch{bands.primary, bands.secondary, bands.primaryWeight, bands.secondaryWeight};
}

double CAdvancedColorNewDlg::HueOfColor(BYTE red, BYTE green, BYTE blue)
{
    return HueFractionOfPixel(red, green, blue);
}

POINT CAdvancedColorNewDlg::PickedPixel(int width, int height, double x, double y)
{
    // The leading colons reach the free function; without them the method would call itself
    // without end.
    return ::PickedPixel(width, height, x, y);
}

// ---- the band page --------------------------------------------------------------------------

CAdvancedColorNewDlg::CAdvancedColorNewDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent) {}

CAdvancedColorNewDlg::~CAdvancedColorNewDlg() = default;

BOOL CAdvancedColorNewDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x20147, 5);
}

std::u16string CAdvancedColorNewDlg::GetPageTitle() const
{
    return PageString(kBandsTitleId);
}

std::u16string CAdvancedColorNewDlg::GetPageDescription() const
{
    return PageString(kBandsDescriptionId);
}

CSafeFancySlider& CAdvancedColorNewDlg::BandSlider(int set, int band)
{
    // The sliders lie set after set in one array. With eight bands, set 2 and band 3 give 2 * 8 +
    // 3 = 19. Both numbers are clamped, so an index out of range reaches the closest slider and
    // not memory outside the array.
    return m_bands[static_cast<std::size_t>(std::clamp(set, 0, 2) * kBands + std::clamp(band, 0, kBands - 1))];
}

const CSafeFancySlider& CAdvancedColorNewDlg::BandSlider(int set, int band) const
{
    return m_bands[static_cast<std::size_t>(std::clamp(set, 0, 2) * kBands + std::clamp(band, 0, kBands - 1))];
}

int CAdvancedColorNewDlg::GetBand(int set, int band) const
{
    return BandSlider(set, band).GetValue();
}

void CAdvancedColorNewDlg::SetBand(int set, int band, int value)
{
    // Drags and preset texts can ask for more than a slider holds; the limit is kept here, so
    // callers pass their numbers as they come.
    BandSlider(set, band).SetValue(std::clamp(value, -100, 100));
}

void CAdvancedColorNewDlg::SetGlobals(int vibrance, int saturation)
{
    m_vibrance.SetValue(std::clamp(vibrance, -100, 100));
    m_saturation.SetValue(std::clamp(saturation, -100, 100));
}

// Makes the controls for sliders that already hold values, and returns the height used. The three
// sets of band sliders are laid on top of each other and only those of m_set are visible, so a
// change of tab needs no new layout.
int CAdvancedColorNewDlg::BuildControls(QWidget* surface)
{
    m_tabs = new QTabBar(surface);
    m_tabs->setProperty("controlId", kTabsId);
    for (int id : kSetTextIds)
        m_tabs->addTab(QString::fromStdU16String(PageString(id)));
    // Set before the signal is connected, so filling the tab bar and choosing the tab don't call
    // SelectSet while the sliders have no controls yet.
    m_tabs->setCurrentIndex(m_set);
    int y = 4;
    for (auto [slider, id, caption] : {std::tuple{&m_vibrance, kVibranceId, kVibranceTextId},
                                       std::tuple{&m_saturation, kSaturationId, kSaturationTextId}}) {
        // Read before the control is made and put back after it, so a value set while the page had
        // no window is what the new control shows.
        const int value = slider->GetValue();
        CFancySlider* control = orquil::pages::MakeCaptionedSlider(*slider, surface, id, y, caption, -100, 100, 36);
        slider->SetValue(value);
        y = control->geometry().bottom() + 6;
    }
    m_tabs->adjustSize();
    m_tabs->move(std::max(7, (260 - m_tabs->width()) / 2), y);
    QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { SelectSet(index); });
    y += m_tabs->height() + 5;
    for (int set = 0; set < 3; ++set)
        for (int band = 0; band < kBands; ++band) {
            CSafeFancySlider& slider = BandSlider(set, band);
            const int value = slider.GetValue();
            // The id counts through the sets in the order of BandSlider's array. The row depends
            // on the band alone, 27 pixels apiece, which is what makes the sets overlap.
            CFancySlider* control = orquil::pages::MakeCaptionedSlider(
                slider, surface, kFirstBandId + set * kBands + band, y + band * 27, kBandNameIds[band], -100, 100, 36);
            slider.SetValue(value);
            const QImage track = CreateBandSliderTrack(set, band);
            control->GetBitmapSlider()->SetBitmapChannel(&track, &track, FALSE, 0, QPoint());
            control->setVisible(set == m_set);
        }
    return y + kBands * 27 + 4;
}

// Lights the thumb of one band in the shown set and puts out the others. A band of -1 matches no
// slider and so clears the highlight. Sliders without a control are passed over.
void CAdvancedColorNewDlg::ShowHighlight(int band)
{
    m_highlight = band;
    for (int b = 0; b < kBands; ++b)
        if (CFancySlider* slider = BandSlider(m_set, b).GetSlider()) {
            slider->GetBitmapSlider()->SetForceActiveThumb(b == band);
            slider->GetBitmapSlider()->update();
        }
}

bool CAdvancedColorNewDlg::IsBandHighlighted(int set, int band) const
{
    CFancySlider* slider = BandSlider(set, band).GetSlider();
    return slider && slider->GetBitmapSlider()->GetForceActiveThumb();
}

void CAdvancedColorNewDlg::SelectSet(int set)
{
    m_set = std::clamp(set, 0, 2);
    if (m_tabs && m_tabs->currentIndex() != m_set) {
        // Moving the tab would emit currentChanged and come back into this method. When the user
        // clicks a tab, its index is already the new one and this branch isn't taken.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(m_set);
    }
    for (int s = 0; s < 3; ++s)
        for (int band = 0; band < kBands; ++band)
            if (CFancySlider* slider = BandSlider(s, band).GetSlider())
                slider->setVisible(s == m_set);
}

bool CAdvancedColorNewDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

void CAdvancedColorNewDlg::OnPageActivate()
{
    InstallBandDragTool(GetHost(), this);
}

void CAdvancedColorNewDlg::OnPageDeactivate()
{
    CloseColourPicker();
    CTabFilterPage::OnPageDeactivate();
}

// Gives the hue of the working image's pixel at a place stated as fractions 0 to 1 of width and
// height. The host is asked for the image at each call, so the hue follows the current picture.
// Each early exit returns 0.0, the same number as hue 0.
double CAdvancedColorNewDlg::HueAt(double x, double y) const
{
    // Written as a negated test so that NaN, for which each comparison is false, is refused as
    // well.
    if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1) || !GetHost())
        return 0.0;
    CDIBPtr image;
    GetHost()->GetWorkingImage(&image);
    if (!image.IsValid() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return 0.0;
    const POINT p = PickedPixel(image->GetWidth(), image->GetHeight(), x, y);
    const int bits = image->GetBitCount();
    const BYTE* row = image->GetScanLine(p.y);
    if (!row)
        return 0.0;
    if (bits == 24 || bits == 32) {
        // Samples lie in the order blue, green, red, so red is q[2]. A pixel is 3 or 4 bytes wide,
        // the fourth being passed over.
        const BYTE* q = row + (bits / 8) * p.x;
        return HueOfColor(q[2], q[1], q[0]);
    }
    if (bits == 48 || bits == 64) {
        // Here bits / 16 is 3 or 4 samples of 16 bits. Only the high byte of each goes on, because
        // HueOfColor takes bytes: 0xFFFF becomes 0xFF.
        const auto* q = reinterpret_cast<const std::uint16_t*>(row) + (bits / 16) * p.x;
        return HueOfColor(static_cast<BYTE>(q[2] >> 8), static_cast<BYTE>(q[1] >> 8), static_cast<BYTE>(q[0] >> 8));
    }
    return 0.0;
}

// Turns reports of the drag tool into slider moves of the shown set. The start of a drag fixes the
// two bands and their values, each move sets both from there, and a move without a drag only
// lights the band under the pointer.
void CAdvancedColorNewDlg::OnToolNotify(int code, void* data)
{
    if (code != CDragTool::kReport || !data)
        return;
    const auto& event = *static_cast<const DragEvent*>(data);
    const bool inside = event.x >= 0 && event.x <= 1 && event.y >= 0 && event.y <= 1;
    switch (event.kind) {
    case DragStarted:
        m_drag = MatchBands(HueAt(event.x, event.y));
        // The values at the press are kept because each move is worked out from them and the whole
        // distance, not from the last move; rounding therefore can't pile up during a long drag.
        m_startNearest = m_drag.nearest >= 0 ? GetBand(m_set, m_drag.nearest) : 0;
        m_startSecond = m_drag.second >= 0 ? GetBand(m_set, m_drag.second) : 0;
        break;
    case Dragging: {
        if (m_drag.nearest < 0)
            break;
        // Screen rows count downwards, so dragging up gives a positive number: pressed at 200 and
        // now at 150 makes 50.
        const int d = event.pressPoint.y - event.point.y;
        SetBand(m_set, m_drag.nearest, DraggedValue(d, m_drag.weight, m_startNearest));
        if (m_drag.second >= 0)
            SetBand(m_set, m_drag.second, DraggedValue(d, m_drag.secondWeight, m_startSecond));
        RefreshPreview();
        break;
    }
    // Outside the picture the band is -1, which puts out the highlight.
    case MovedWithoutDrag: ShowHighlight(inside ? MatchBands(HueAt(event.x, event.y)).nearest : -1); break;
    default: break;
    }
}

// Builds the lookup table anew for each render from the present slider values, then runs it over
// the source. The output and the render key are for a finished render: each failure returns FALSE
// before the key is remembered.
BOOL CAdvancedColorNewDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator,
                                               int denominator, ImagingProgress progress, void* context, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    AdvancedColorSettings settings;
    settings.mode = 1;
    // Sliders run from -100 to 100 and the settings from -1 to 1, so -50 becomes -0.5.
    settings.saturation = GetSaturation() / 100.0f;
    settings.vibrance = GetVibrance() / 100.0f;
    for (int band = 0; band < kBands; ++band) {
        const auto i = static_cast<std::size_t>(band);
        settings.hueSliders[i] = GetBand(HueSet, band) / 100.0f;
        settings.saturationSliders[i] = GetBand(SaturationSet, band) / 100.0f;
        settings.brightnessSliders[i] = GetBand(BrightnessSet, band) / 100.0f;
    }
    const int bits = source->GetBitCount();
    CAdvancedColorProcessor processor;
    // The second argument is 1 for pictures with 16-bit samples (48 or 64 bits per pixel) and 0
    // for the rest.
    if (!processor.SetParameters(settings, bits == 48 || bits == 64 ? 1 : 0, 0, 0))
        return FALSE;
    const ColorLookupTable3D* table = processor.GetLookupTable();
    if (!table || !table->IsValid())
        return FALSE;
    constexpr int points = ColorLookupTable3D::kGrid;
    // Three samples for each grid point, and kGrid points along each of three axes, hence 3 *
    // points cubed.
    const std::vector<std::uint16_t> samples(table->Samples(), table->Samples() + 3 * points * points * points);
    const ColorCubeHolder cube(points, samples);
    if (!cube.IsValid())
        return FALSE;
    CColorCubeParams params;
    // The parameters hold only a pointer, so the cube has to live until the filter has run.
    params.cube = &cube;
    CColorCube filter;
    // The result counts only when the filter made one.
    if (!orquil::pages::ApplyFilter(filter, params, source, output, progress, context))
        return FALSE;
    RememberRenderKey(numerator, denominator, rect, bits);
    return TRUE;
}

void CAdvancedColorNewDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Advanced Color - Standard");
    parser.WriteInt(u"Vibrance", GetVibrance());
    parser.WriteInt(u"Saturation", GetSaturation());
    // "Saturation" without a number is the slider for the whole picture; "Saturation0" and onwards
    // are the bands. The sets go through kSetPrefixes, as they do when the text is read back.
    for (int set : {SaturationSet, BrightnessSet, HueSet})
        for (int band = 0; band < kBands; ++band)
            parser.WriteInt(BandId(kSetPrefixes[set], band), GetBand(set, band));
    parser.Write(text);
}

void CAdvancedColorNewDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    // A text that can't be parsed leaves all sliders as they are; the preview is refreshed in both
    // cases.
    if (parser.Parse(entry.text)) {
        using orquil::pages::ReadIntOr;
        // A value the text lacks is 0, as every text the page writes carries them all.
        SetGlobals(ReadIntOr(parser, u"Vibrance", 0), ReadIntOr(parser, u"Saturation", 0));
        for (int band = 0; band < kBands; ++band)
            for (int set : {SaturationSet, BrightnessSet, HueSet})
                SetBand(set, band, ReadIntOr(parser, BandId(kSetPrefixes[set], band), 0));
    }
    RefreshPreview();
}

void CAdvancedColorNewDlg::ResetToDefaults()
{
    SetGlobals(0, 0);
    for (CSafeFancySlider& slider : m_bands)
        slider.SetValue(0);
    RefreshPreview();
}

// The page has something to apply as soon as one slider of any set is off 0, including sets whose
// tab is hidden, because rendering reads all three.
BOOL CAdvancedColorNewDlg::CanApply()
{
    if (GetVibrance() != 0 || GetSaturation() != 0)
        return TRUE;
    for (const CSafeFancySlider& slider : m_bands)
        if (slider.GetValue() != 0)
            return TRUE;
    return FALSE;
}

// ---- the hue curves page --------------------------------------------------------------------

const std::array<CAdvancedColorOldDlg::Band, 8>& CAdvancedColorOldDlg::Bands()
{
    static const std::array<Band, 8> bands = {{{0.0f, 0.103f},
                                               {0.0977f, 0.062f},
                                               {0.1608f, 0.082f},
                                               {0.3098f, 0.193f},
                                               {0.494f, 0.1f},
                                               {0.6594f, 0.177f},
                                               {0.8272f, 0.141f},
                                               {0.9099f, 0.082f}}};
    return bands;
}

// Takes a slider position of -100 to 100 to the -128 to 128 used by the curve, the engine and the
// stored text: 50 gives 64, and 25 gives 32.
int CAdvancedColorOldDlg::ValueOfPosition(int position)
{
    return RoundHalfAway(position * 1.28);
}

// The way back, multiplying by 1 / 1.28. A whole position survives the trip through
// ValueOfPosition: 2 becomes 2.56, stored as 3, and 3 becomes 2.34, read as 2. Stored values
// beyond the range end at the slider's limits, so 200 gives 100.
int CAdvancedColorOldDlg::PositionOfValue(int value)
{
    return std::clamp(RoundHalfAway(value * 0.78125), -100, 100);
}

// Averages nine terms, each 128 less a bell of eight times the band's value. With all values 0 the
// curve is flat at 128. A positive value lowers it: with only band 2 set, to 128, its centre is at
// trunc(256 * 0.1608) = 41, and there the curve is (9 * 128 - 8 * 128) / 9, about 14.2.
std::array<float, 256> CAdvancedColorOldDlg::BandCurve(const std::array<int, kBands>& values)
{
    std::array<float, 256> curve{};
    const auto& bands = Bands();
    for (int k = 0; k < 256; ++k) {
        double sum = 0;
        for (int j = 0; j <= kBands; ++j) {
            // The ninth term is band 0 again at the far end, so red reaches both ends of the axis.
            const Band& band = bands[static_cast<std::size_t>(j % kBands)];
            const double a = j == kBands ? 255 : std::trunc(256.0 * band.centre);
            // The bell's spread grows with the band's width: 0.1 makes 15 steps of the 256, so
            // band 2 with 0.082 gets 12.3.
            const double sigma = band.width / 0.1 * 15;
            const int x = values[static_cast<std::size_t>(j % kBands)];
            sum += 128 - 8.0 * x * std::exp(-(k - a) * (k - a) / (2 * sigma * sigma));
        }
        curve[static_cast<std::size_t>(k)] = static_cast<float>(sum / 9);
    }
    return curve;
}

// Finds the two bands closest to a hue and weighs each by how far inside its own width the hue
// lies. The closest needn't weigh more: for 0.05, band 1 is nearest at 0.0477 with weight 1 -
// 0.0477 / 0.062 = 0.23, while band 0 at 0.05 gets 1 - 0.05 / 0.103 = 0.51.
HueBandMatch CAdvancedColorOldDlg::MatchBands(double x)
{
    HueBandMatch match;
    // Refuses NaN as well as negative hues; both give the match as constructed.
    if (!(x >= 0))
        return match;
    const auto& bands = Bands();
    auto distance = [&](int j) {
        const double c = bands[static_cast<std::size_t>(j)].centre;
        // Band 0 sits where the axis closes on itself, so it is also measured from the far end:
        // for 0.98 its distance is 0.02 and not 0.98.
        return j == 0 ? std::min(std::fabs(x - c), std::fabs(x - 1 - c)) : std::fabs(x - c);
    };
    // Skips one band, so the second call can't return the first result again; -1 skips none. On
    // equal distances the lower band number wins.
    auto nearestOf = [&](int skip) {
        int best = 0;
        double d = 1;
        for (int j = 0; j < kBands; ++j)
            if (j != skip && distance(j) < d) {
                d = distance(j);
                best = j;
            }
        return std::pair{best, d};
    };
    const auto [first, d1] = nearestOf(-1);
    const auto [second, d2] = nearestOf(first);
    const double w1 = bands[static_cast<std::size_t>(first)].width;
    const double w2 = bands[static_cast<std::size_t>(second)].width;
    match.nearest = first;
    // Falls in a straight line from 1 at the centre to 0 at the band's width and stays 0 beyond
    // it, so a far band is reported but not moved with any weight.
    match.weight = d1 < w1 ? 1 - d1 / w1 : 0;
    match.second = second;
    match.secondWeight = d2 < w2 ? 1 - d2 / w2 : 0;
    return match;
}

CAdvancedColorOldDlg::CAdvancedColorOldDlg(QWidget* parent)
    : CTabFilterPage(kTemplateId, parent), m_engine(std::make_unique<CVibrance>())
{
    // The curve editor exists without the page's window: a replayed text is sampled through it.
    RegisterCurveControlClass(nullptr);
    // The editor is a child widget, deleted by its Qt parent; BuildControls later makes the page's
    // surface that parent.
    m_curve = new CurveControl(this);
    m_curve->Create(u"CurveControl", RECT{0, 0, kCurveSize, kCurveSize}, this, kCurveId);
    m_curve->hide();
    SendCurve(CCM_SHOWHISTOGRAM, 0, 0);
    SendCurve(CCM_SETINTERPOLATION, 0, 1);
    SendCurve(CCM_SHOWMARKER, 0, 1);
    SendCurve(CCM_SHOWREFERENCE, 1, 0); // the flag travels in wParam
    for (CurveSet& set : m_sets)
        set.display.fill(128.0f);
    Reset();
}

CAdvancedColorOldDlg::~CAdvancedColorOldDlg() = default;

// Calls the editor's window procedure directly, so buffers passed by address are filled on return.
// Without an editor the answer is 0 and the buffers keep what the caller put in them.
LRESULT CAdvancedColorOldDlg::SendCurve(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_curve ? m_curve->WindowProc(message, wParam, lParam) : 0;
}

BOOL CAdvancedColorOldDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x20147, 5);
}

std::u16string CAdvancedColorOldDlg::GetPageTitle() const
{
    return PageString(kHueCurvesTitleId);
}

std::u16string CAdvancedColorOldDlg::GetPageDescription() const
{
    return PageString(kHueCurvesDescriptionId);
}

// Lays out tabs, vibrance, editor, masters and bands, and returns the height used. Values held
// before the controls existed are read first and put back after styling, and the sliders of the
// three sets share their places. Activate at the end loads the shown set into the editor.
int CAdvancedColorOldDlg::BuildControls(QWidget* surface)
{
    m_tabs = new QTabBar(surface);
    m_tabs->setProperty("controlId", kTabsId);
    for (int id : kSetTextIds)
        m_tabs->addTab(QString::fromStdU16String(PageString(id)));
    m_tabs->adjustSize();
    m_tabs->move(std::max(7, (260 - m_tabs->width()) / 2), 4);
    m_tabs->setCurrentIndex(m_set);
    QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { SelectSet(index); });
    int y = 4 + m_tabs->height() + 4;
    {
        const int value = m_vibrance.GetValue();
        CFancySlider* control = orquil::pages::MakeCaptionedSlider(m_vibrance, surface, kVibranceId, y,
                                                                   kVibranceStrengthTextId, -100, 100, 36);
        m_vibrance.SetValue(value);
        y = control->geometry().bottom() + 6;
    }
    // A square editor with the shown set's master beside it; under it each band's slider stands at
    // its eighth of the hue axis.
    constexpr int kSliderWidth = 24;
    const int left = 7 + kSliderWidth + 2;
    m_curve->setParent(surface);
    m_curve->setGeometry(left, y, kCurveSize, kCurveSize);
    m_curve->show();
    const int middle = y + kCurveSize / 2;
    constexpr int kMasterStyles[] = {27, 28, 29};
    for (int set = 0; set < 3; ++set) {
        CSafeFancySlider& master = m_sets[static_cast<std::size_t>(set)].master;
        const int value = master.GetValue();
        // The order matters: create, size, style, then the track, which needs the final size, and
        // last the saved value.
        CFancySlider* control =
            master.Create(surface, kFirstMasterId + set, 7, middle - 99, u"", -100, 100, kMasterStyles[set]);
        // A vertical slider lays out its track and box at the size it has when styled.
        control->setGeometry(7, middle - 99, kSliderWidth, 99 + 121);
        control->ApplyStyle(kMasterStyles[set]);
        SetUprightTrack(control, GetBackgroundColor(), set, -1);
        master.SetValue(value);
        control->setToolTip(QString::fromStdU16String(PageString(kSetTextIds[set])));
        control->setVisible(set == m_set);
    }
    const int bandTop = y + kCurveSize + 2;
    // A sixteenth of the editor's width is the middle of the first eighth, and 12 is half a
    // slider's width. An editor 160 wide would put the first slider at left + 10 - 12, and the
    // next ones 20 pixels apart.
    const int firstLeft = left + static_cast<int>(std::lround(kCurveSize * 0.0625 - 12));
    for (int set = 0; set < 3; ++set)
        for (int band = 0; band < kBands; ++band) {
            CSafeFancySlider& slider = m_sets[static_cast<std::size_t>(set)].bands[static_cast<std::size_t>(band)];
            // The saturation set's tracks have their own colours.
            const int style = (set == SaturationSet ? 10 : 19) + band;
            // Multiplies before dividing, so the loss from whole numbers stays below one pixel for
            // each band and doesn't add up along the row.
            const int x = firstLeft + kCurveSize * band / kBands;
            const int value = slider.GetValue();
            CFancySlider* control =
                slider.Create(surface, kFirstBandId + set * kBands + band, x, bandTop, u"", -100, 100, style);
            control->setGeometry(x, bandTop, kSliderWidth, 101);
            control->ApplyStyle(style);
            SetUprightTrack(control, GetBackgroundColor(), set, band);
            slider.SetValue(value);
            control->setToolTip(QString::fromStdU16String(PageString(kBandNameIds[band])));
            control->setVisible(set == m_set);
        }
    Activate(m_set);
    return bandTop + 101 + 4;
}

// Takes the editor's present curve into the given set and works out its display again. It reads
// whatever the editor holds, so the set must be the active one, or it would receive another set's
// nodes. It has to run after each change of nodes or bands, because rendering looks only at the
// display.
void CAdvancedColorOldDlg::Recompute(int index)
{
    CurveSet& set = m_sets[static_cast<std::size_t>(index)];
    std::array<std::int32_t, 256> samples{};
    SendCurve(CCM_SAMPLE, 256, reinterpret_cast<LPARAM>(samples.data()));
    for (int k = 0; k < 256; ++k)
        set.sampled[static_cast<std::size_t>(k)] = static_cast<float>(samples[static_cast<std::size_t>(k)]);
    std::int32_t count = 0;
    // Two calls: the first asks for the number of nodes through wParam, the second for the x and y
    // pairs through lParam.
    SendCurve(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), 0);
    std::array<std::int32_t, 2 * kMaxNodes + 2> pairs{};
    SendCurve(CCM_GETPOINTS, 0, reinterpret_cast<LPARAM>(pairs.data()));
    set.count = std::clamp<std::int32_t>(count, 0, kMaxNodes);
    std::copy_n(pairs.begin(), 2 * set.count, set.nodes.begin());
    std::array<int, kBands> values{};
    for (int band = 0; band < kBands; ++band)
        values[static_cast<std::size_t>(band)] = ValueOfPosition(set.bands[static_cast<std::size_t>(band)].GetValue());
    const std::array<float, 256> curve = BandCurve(values);
    std::array<std::int32_t, 256> background{};
    for (int k = 0; k < 256; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Joins the two sources: the band curve, lowered by positive sliders, and the drawn curve,
        // turned over around 128. With the bands at 0 and a sample of 160 this gives 128 + 128 -
        // 160 = 96.
        set.display[i] = curve[i] + 128 - set.sampled[i];
        background[i] = static_cast<std::int32_t>(std::floor(set.display[i] + 0.5f));
    }
    // The editor shows one set at a time, so only the active one may send its curve as the
    // reference.
    if (index == m_set)
        SendCurve(CCM_SETREFERENCE, 0, reinterpret_cast<LPARAM>(background.data()));
}

// Turns a display into what the engine adds up: 128 stands for no change and gives 0, while a
// display of 96 gives 128 - 96 + 0.5, cut to 32. Reading the stored display and not the editor
// lets hidden sets take part in each render.
std::array<std::int32_t, 256> CAdvancedColorOldDlg::EngineTable(int index) const
{
    const CurveSet& set = m_sets[static_cast<std::size_t>(std::clamp(index, 0, 2))];
    std::array<std::int32_t, 256> table{};
    for (int k = 0; k < 256; ++k)
        table[static_cast<std::size_t>(k)] =
            static_cast<std::int32_t>(128 - set.display[static_cast<std::size_t>(k)] + 0.5);
    return table;
}

// Makes a set the shown one and loads its stored nodes into the editor. What the editor held
// before is overwritten and not saved here, so the former set must have been through Recompute
// after its last change.
void CAdvancedColorOldDlg::Activate(int index)
{
    m_set = std::clamp(index, 0, 2);
    CurveSet& set = m_sets[static_cast<std::size_t>(m_set)];
    SendCurve(CCM_SETPOINTS, static_cast<WPARAM>(set.count), reinterpret_cast<LPARAM>(set.nodes.data()));
    SendCurve(CCM_SETBACKGROUND, 0, m_set + 1);
    SendCurve(CCM_SETHISTOGRAMCHANNEL, 0, m_set);
    for (int s = 0; s < 3; ++s) {
        CurveSet& other = m_sets[static_cast<std::size_t>(s)];
        if (CFancySlider* slider = other.master.GetSlider())
            slider->setVisible(s == m_set);
        for (CSafeFancySlider& band : other.bands)
            if (CFancySlider* slider = band.GetSlider())
                slider->setVisible(s == m_set);
    }
    // The stored nodes already carry the master's shift. CCM_STOREOFFSET tells the editor the
    // value here, and not CCM_SETOFFSET, which OnPageMessage uses to move the nodes.
    SendCurve(CCM_STOREOFFSET, 0, ValueOfPosition(set.master.GetValue()));
    std::array<std::int32_t, 256> background{};
    for (int k = 0; k < 256; ++k)
        background[static_cast<std::size_t>(k)] =
            static_cast<std::int32_t>(std::floor(set.display[static_cast<std::size_t>(k)] + 0.5f));
    SendCurve(CCM_SETREFERENCE, 0, reinterpret_cast<LPARAM>(background.data()));
    RefreshPreview();
}

void CAdvancedColorOldDlg::SelectSet(int index)
{
    if (m_tabs && m_tabs->currentIndex() != index) {
        // Keeps the tab's own signal from calling this method a second time; a click on a tab
        // arrives with the index already equal.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    Activate(index);
}

// Flattens the three sets one after the other through the single editor, keeping the samples and
// nodes of each, and sets all sliders to 0. The tab that was shown stays the shown one.
void CAdvancedColorOldDlg::Reset()
{
    for (CurveSet& set : m_sets)
        set.display.fill(128.0f);
    // The flat line of the hue modes lies at half height.
    for (int index = 0; index < 3; ++index) {
        // The background comes before CCM_RESET because the place of the flat line depends on the
        // editor's mode.
        SendCurve(CCM_SETBACKGROUND, 0, index + 1);
        SendCurve(CCM_RESET, 0, 0);
        CurveSet& set = m_sets[static_cast<std::size_t>(index)];
        std::array<std::int32_t, 256> samples{};
        SendCurve(CCM_SAMPLE, 256, reinterpret_cast<LPARAM>(samples.data()));
        for (int k = 0; k < 256; ++k)
            set.sampled[static_cast<std::size_t>(k)] = static_cast<float>(samples[static_cast<std::size_t>(k)]);
        std::int32_t count = 0;
        SendCurve(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), 0);
        set.count = std::clamp<std::int32_t>(count, 0, kMaxNodes);
        SendCurve(CCM_GETPOINTS, 0, reinterpret_cast<LPARAM>(set.nodes.data()));
        set.master.SetValue(0);
        for (CSafeFancySlider& band : set.bands)
            band.SetValue(0);
    }
    m_vibrance.SetValue(0);
    SendCurve(CCM_STOREOFFSET, 0, 0);
    // The loop leaves the last set in the editor. The shown one has to be loaded again before
    // Recompute reads it back; the other two keep the flat display filled in at the top.
    Activate(m_set);
    Recompute(m_set);
    RefreshPreview();
}

void CAdvancedColorOldDlg::ResetAfterApply()
{
    Reset();
    RefreshPreview();
}

// Compares each set with the untouched line: two nodes, at half height on the left and right edge.
// In an editor of 160 by 160 these are (0, 80) and (160, 80). The master isn't looked at, because
// it reaches the picture only through the nodes it has moved.
BOOL CAdvancedColorOldDlg::CanApply()
{
    if (m_vibrance.GetValue() != 0)
        return TRUE;
    const RECT client = m_curve ? m_curve->GetClientRect() : RECT{0, 0, 0, 0};
    const int w = client.right - client.left, h = client.bottom - client.top;
    for (const CurveSet& set : m_sets) {
        if (set.count != 2 || set.nodes[0] != 0 || set.nodes[1] != h / 2 || set.nodes[2] != w || set.nodes[3] != h / 2)
            return TRUE;
        for (const CSafeFancySlider& band : set.bands)
            if (band.GetValue() != 0)
                return TRUE;
    }
    return FALSE;
}

void CAdvancedColorOldDlg::OnImageChanged()
{
    // The next render then can't count as a repeat of the last one, even with the same scale,
    // rectangle and pixel format, and the engine won't keep its cache from the old picture.
    m_keepCache = false;
}

void CAdvancedColorOldDlg::MoveBand(int set, int band, int position)
{
    // The set is shown first, because OnPageMessage works on m_set only.
    SelectSet(set);
    CSafeFancySlider& slider =
        m_sets[static_cast<std::size_t>(m_set)].bands[static_cast<std::size_t>(std::clamp(band, 0, kBands - 1))];
    slider.SetValue(std::clamp(position, -100, 100));
    OnPageMessage(kPageSliderChanged, 0, kFirstBandId + m_set * kBands + band);
}

void CAdvancedColorOldDlg::MoveMaster(int set, int position)
{
    SelectSet(set);
    m_sets[static_cast<std::size_t>(m_set)].master.SetValue(std::clamp(position, -100, 100));
    // A wParam of 0 makes OnPageMessage take the id from lParam, as no slider window is named.
    OnPageMessage(kPageSliderChanged, 0, kFirstMasterId + m_set);
}

void CAdvancedColorOldDlg::MoveVibrance(int position)
{
    m_vibrance.SetValue(std::clamp(position, -100, 100));
    OnPageMessage(kPageSliderChanged, 0, kVibranceId);
}

int CAdvancedColorOldDlg::GetBandPosition(int set, int band) const
{
    return m_sets[static_cast<std::size_t>(std::clamp(set, 0, 2))]
        .bands[static_cast<std::size_t>(std::clamp(band, 0, kBands - 1))]
        .GetValue();
}

int CAdvancedColorOldDlg::GetMasterPosition(int set) const
{
    return m_sets[static_cast<std::size_t>(std::clamp(set, 0, 2))].master.GetValue();
}

std::vector<POINT> CAdvancedColorOldDlg::GetNodes(int index) const
{
    const CurveSet& set = m_sets[static_cast<std::size_t>(std::clamp(index, 0, 2))];
    std::vector<POINT> nodes;
    // Nodes lie flat as x, y, x, y: node i is at 2 * i and 2 * i + 1.
    for (int i = 0; i < set.count; ++i)
        nodes.push_back(
            POINT{set.nodes[static_cast<std::size_t>(2 * i)], set.nodes[static_cast<std::size_t>(2 * i + 1)]});
    return nodes;
}

// Handles slider changes and the editor's own reports. A slider change first passes the master on
// to the editor, then recomputes the shown set, and refreshes the preview last, so that the render
// finds the new display.
bool CAdvancedColorOldDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        int id = static_cast<int>(lParam);
        // A window in wParam overrules the id in lParam. It is looked up among masters and bands,
        // and the id stays 0 when it is neither.
        if (const void* window = reinterpret_cast<const void*>(wParam)) {
            id = 0;
            for (int set = 0; set < 3 && id == 0; ++set) {
                if (m_sets[static_cast<std::size_t>(set)].master.IsSlider(window))
                    id = kFirstMasterId + set;
                for (int band = 0; band < kBands && id == 0; ++band)
                    if (m_sets[static_cast<std::size_t>(set)].bands[static_cast<std::size_t>(band)].IsSlider(window))
                        id = kFirstBandId + set * kBands + band;
            }
        }
        // The editor moves every node by a change of the master and reports it.
        SendCurve(CCM_SETOFFSET, 0, ValueOfPosition(m_sets[static_cast<std::size_t>(m_set)].master.GetValue()));
        // The editor's report of moved nodes reaches a page with a window only: take them here.
        if (id != kVibranceId)
            Recompute(m_set);
        RefreshPreview();
        return true;
    }
    if (message == CCN_CHANGED) {
        Recompute(m_set);
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

void CAdvancedColorOldDlg::OnPageActivate()
{
    InstallBandDragTool(GetHost(), this);
}

void CAdvancedColorOldDlg::OnPageDeactivate()
{
    CloseColourPicker();
    CTabFilterPage::OnPageDeactivate();
}

// Like the band page's lookup, and with the same pixel choice, but 16-bit samples go to the
// conversion whole, without being cut to bytes. Bit depths other than 24, 32, 48 and 64 give 0.0.
double CAdvancedColorOldDlg::HueAt(double x, double y) const
{
    if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1) || !GetHost())
        return 0.0;
    CDIBPtr image;
    GetHost()->GetWorkingImage(&image);
    if (!image.IsValid() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return 0.0;
    const POINT p = CAdvancedColorNewDlg::PickedPixel(image->GetWidth(), image->GetHeight(), x, y);
    const int bits = image->GetBitCount();
    const BYTE* row = image->GetScanLine(p.y);
    // Starts below the axis: a hue left at -1 by the conversion is turned away by MatchBands.
    float hue = -1, saturation = 0, lightness = 0;
    if (!row)
        return 0.0;
    if (bits == 24 || bits == 32) {
        const BYTE* q = row + (bits / 8) * p.x;
        RGBToHSL(q[2], q[1], q[0], &hue, &saturation, &lightness);
    } else if (bits == 48 || bits == 64) {
        const auto* q = reinterpret_cast<const std::uint16_t*>(row) + (bits / 16) * p.x;
        RGBToHSL16(q[2], q[1], q[0], &hue, &saturation, &lightness);
    } else {
        return 0.0;
    }
    return hue;
}

void CAdvancedColorOldDlg::OnToolNotify(int code, void* data)
{
    if (code != CDragTool::kReport || !data)
        return;
    const auto& event = *static_cast<const DragEvent*>(data);
    CurveSet& set = m_sets[static_cast<std::size_t>(m_set)];
    switch (event.kind) {
    case DragStarted:
        m_drag = MatchBands(HueAt(event.x, event.y));
        // Kept for the whole drag, so that each move starts from the values at the press.
        m_startNearest = m_drag.nearest >= 0 ? set.bands[static_cast<std::size_t>(m_drag.nearest)].GetValue() : 0;
        m_startSecond = m_drag.second >= 0 ? set.bands[static_cast<std::size_t>(m_drag.second)].GetValue() : 0;
        break;
    case Dragging: {
        if (m_drag.nearest < 0)
            break;
        // A grey pixel weighs nothing: its drag moves no band.
        if (m_drag.weight == 0 && m_drag.secondWeight == 0)
            break;
        const int d = event.pressPoint.y - event.point.y;
        // These sliders are set directly, so the limits are applied here.
        set.bands[static_cast<std::size_t>(m_drag.nearest)].SetValue(
            std::clamp(CAdvancedColorNewDlg::DraggedValue(d, m_drag.weight, m_startNearest), -100, 100));
        if (m_drag.second >= 0)
            set.bands[static_cast<std::size_t>(m_drag.second)].SetValue(
                std::clamp(CAdvancedColorNewDlg::DraggedValue(d, m_drag.secondWeight, m_startSecond), -100, 100));
        // Moving a band slider from code changes only its value; the display that rendering uses
        // follows from this call.
        Recompute(m_set);
        RefreshPreview();
        break;
    }
    case MovedWithoutDrag: {
        const float hue = static_cast<float>(HueAt(event.x, event.y));
        // The editor gets the address of a local, so it has to read the hue during the call.
        SendCurve(CCM_SETMARKER, 0, reinterpret_cast<LPARAM>(&hue));
        break;
    }
    default: break;
    }
}

// Renders with the stored displays of all three sets. The engine may reuse its cache only when the
// last successful render had the same scale, rectangle and pixel format, the image hasn't changed
// since, and this isn't a final render.
BOOL CAdvancedColorOldDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator,
                                               int denominator, ImagingProgress progress, void* context,
                                               RenderRequest& request)
{
    if (!source.IsValid())
        return FALSE;
    const bool final = request.highQuality == 2;
    const bool same = m_keepCache && IsSameRenderKey(numerator, denominator, rect, source->GetPixelFormat());
    m_engine->SetKeepCache(same && !final ? 1 : 0);
    // The parameters below hold pointers to these three tables, so they must stay alive until
    // Apply has returned.
    const std::array<std::int32_t, 256> saturation = EngineTable(SaturationSet);
    const std::array<std::int32_t, 256> hue = EngineTable(HueSet);
    const std::array<std::int32_t, 256> brightness = EngineTable(BrightnessSet);
    CVibranceParams params;
    params.amount = ValueOfPosition(m_vibrance.GetValue());
    params.unread[0] = 1;
    params.saturationTable = saturation.data();
    params.hueTable = hue.data();
    params.lightnessTable = brightness.data();
    params.unreadAfterTables = 256;
    // Fixed numbers, which the page offers no control for. GetXMLParameterString writes two 50s
    // and two 85s as well, and SetXMLParameterString doesn't read them.
    params.protection = {50, 50, 85, 85};
    params.useCachedHSL = final ? 0 : 1;
    params.progress = progress;
    params.progressUser = context;
    CDIBPtr out;
    CDIBPtr result = m_engine->Apply(out, source, params);
    if (!result.IsValid())
        return FALSE;
    output = result;
    // Key and flag change only after a success, so a failed render doesn't pass for the one the
    // cache belongs to.
    RememberRenderKey(numerator, denominator, rect, source->GetPixelFormat());
    m_keepCache = true;
    return TRUE;
}

void CAdvancedColorOldDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Advanced HSL");
    // The counts tell the reader how many numbered nodes to ask for in each set.
    parser.WriteInt(u"NumBrightnessNodes", m_sets[BrightnessSet].count);
    parser.WriteInt(u"NumHueNodes", m_sets[HueSet].count);
    parser.WriteInt(u"NumSaturationNodes", m_sets[SaturationSet].count);
    parser.WriteInt(u"VibranceStrength", ValueOfPosition(m_vibrance.GetValue()));
    parser.WriteInt(u"VibranceSkinAvoidanceStrength", 85);
    parser.WriteInt(u"VibranceLipAvoidanceStrength", 85);
    parser.WriteInt(u"VibranceSkinAvoidanceRange", 50);
    parser.WriteInt(u"VibranceLipAvoidanceRage", 50);
    // The name without a number is the set's master, with one it is a band. Both are written on
    // the -128 to 128 scale, not as slider positions.
    for (int set : {SaturationSet, BrightnessSet, HueSet})
        parser.WriteInt(kSetPrefixes[set], ValueOfPosition(m_sets[static_cast<std::size_t>(set)].master.GetValue()));
    for (int set : {SaturationSet, BrightnessSet, HueSet})
        for (int band = 0; band < kBands; ++band)
            parser.WriteInt(
                BandId(kSetPrefixes[set], band),
                ValueOfPosition(
                    m_sets[static_cast<std::size_t>(set)].bands[static_cast<std::size_t>(band)].GetValue()));
    const RECT client = m_curve ? m_curve->GetClientRect() : RECT{0, 0, 0, 0};
    // Node coordinates are in the editor's own units, reaching from 0 to its width and height, so
    // its size is written beside them.
    parser.WriteInt(u"CurveControlWidth", client.right - client.left);
    parser.WriteInt(u"CurveControlHeight", client.bottom - client.top);
    for (int set : {BrightnessSet, HueSet, SaturationSet}) {
        const CurveSet& s = m_sets[static_cast<std::size_t>(set)];
        for (int i = 0; i < s.count; ++i) {
            parser.WriteInt(BandId((std::u16string(kNodePrefixes[set]) + u"X").c_str(), i),
                            s.nodes[static_cast<std::size_t>(2 * i)]);
            parser.WriteInt(BandId((std::u16string(kNodePrefixes[set]) + u"Y").c_str(), i),
                            s.nodes[static_cast<std::size_t>(2 * i + 1)]);
        }
    }
    parser.Write(text);
}

// Fills all three sets from the text first and works out their curves afterwards. A text that
// can't be parsed changes nothing; in a parsed one, a missing value counts as 0.
void CAdvancedColorOldDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (!parser.Parse(entry.text)) {
        RefreshPreview();
        return;
    }
    using orquil::pages::ReadIntOr;
    m_vibrance.SetValue(PositionOfValue(ReadIntOr(parser, u"VibranceStrength", 0)));
    for (int set : {SaturationSet, BrightnessSet, HueSet}) {
        CurveSet& s = m_sets[static_cast<std::size_t>(set)];
        // Sets the slider only and moves no nodes: those in the text were stored with the master's
        // shift already in them.
        s.master.SetValue(PositionOfValue(ReadIntOr(parser, kSetPrefixes[set], 0)));
        // The lists hold 256 nodes: a larger count keeps the first 256.
        s.count = std::clamp(ReadIntOr(parser, kCountIds[set], 0), 0, kMaxNodes);
        for (int i = 0; i < s.count; ++i) {
            s.nodes[static_cast<std::size_t>(2 * i)] =
                ReadIntOr(parser, BandId((std::u16string(kNodePrefixes[set]) + u"X").c_str(), i), 0);
            s.nodes[static_cast<std::size_t>(2 * i + 1)] =
                ReadIntOr(parser, BandId((std::u16string(kNodePrefixes[set]) + u"Y").c_str(), i), 0);
        }
        for (int band = 0; band < kBands; ++band)
            s.bands[static_cast<std::size_t>(band)].SetValue(
                PositionOfValue(ReadIntOr(parser, BandId(kSetPrefixes[set], band), 0)));
    }
    // Each set has to go through the editor once, since only there are its nodes turned into
    // samples. Without this pass the hidden sets would render with the curves they had before the
    // text was read.
    for (int set : {BrightnessSet, HueSet, SaturationSet}) {
        SelectSet(set);
        Recompute(set);
    }
    // Whatever tab was open before, the page ends on the saturation set.
    SelectSet(SaturationSet);
    RefreshPreview();
}

// ---- sheet ----------------------------------------------------------------------------------

CAdvancedColorDlg::CAdvancedColorDlg(int pixelFormat, int pageChoice) : CTabFilterSheet(u"Advanced Color", pixelFormat)
{
    (void)pageChoice; // both pages always
    m_bands = new CAdvancedColorNewDlg();
    m_owned.emplace_back(m_bands);
    m_curves = new CAdvancedColorOldDlg();
    m_owned.emplace_back(m_curves);
    // Pages are added in this order: bands first, curves second.
    AddPage(m_bands);
    AddPage(m_curves);
}

std::u16string CAdvancedColorDlg::GetSheetTitle() const
{
    return PageString(kAdvancedTitleId);
}
