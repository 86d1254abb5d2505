/*
 * Implements the colour adjustment pages of an image editor: automatic colour, channel mixer,
 * split tone, hue/saturation/lightness and colour cast removal. A page keeps its settings in
 * slider objects, turns them into filter parameters in RenderFilteredImage, and hands out the
 * filter's result only when it is valid. The same settings travel as XML text, which serves both
 * the page's current state and its built-in presets. Pages made only of sliders share a
 * table-driven base, where a row's position ties together slider, parameter name and value. Two of
 * them also run a hue spectrum through their own adjustment, so the strips must follow whenever
 * values change. Controls are built top down, with each builder answering the y at which the next
 * may start.
 */
#include "edit/pages/ColorPages.h"

#include "edit/pages/PageStrings.h"
#include "edit/pages/PageSupport.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/HistogramSet.h"
#include "imaging/HslConversion.h"
#include "imaging/ImageScaling.h"
#include "imaging/filters/adjust/CChannelMixer.h"
#include "imaging/filters/adjust/CColorCast.h"
#include "imaging/filters/blur/ToneFilters.h"
#include "imaging/filters/effects/CAutoColor.h"
#include "imaging/filters/effects/CVibrance.h"
#include "platform/gdi/CDC.h"
#include "ui/buttons/CZELGroupBox.h"
#include "imaging/params/ToneParams.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr int kColorAutoTitleId = 26637;
constexpr int kStrongPresetId = 28907;
constexpr int kGentlePresetId = 28908;
constexpr int kColorResetTextId = 28904;
constexpr int kStrengthStyle = 35;
constexpr int kMixerTitleId = 26635;
constexpr int kMixerPresetId = 28912;
constexpr int kSplitTitleId = 27549;

// Shared by the pages that set their host themselves; CColorAutoDlg goes through AttachPage
// instead.
void FillInfo(PageInfo& info, std::uint32_t flags, std::uint32_t kind, const std::u16string& title)
{
    info.flags = flags;
    info.kind = kind;
    orquil::pages::CopyTitle(info, title);
}

// Builds the text for both the current state and the presets, so the command and parameter names
// stay equal to what SetXMLParameterString reads.
std::u16string ColorAutoText(int strength)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"ColorAuto");
    parser.WriteInt(u"Strength", strength);
    std::u16string text;
    parser.Write(text);
    return text;
}

} // namespace

CColorAutoDlg::CColorAutoDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    // The same strength that ResetToDefaults and the gentle preset use; change the three together.
    m_strength.SetValue(20);
}

BOOL CColorAutoDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x00020107, 0x105);
}

std::u16string CColorAutoDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kColorAutoTitleId);
}

int CColorAutoDlg::BuildControls(QWidget* surface)
{
    // The range 0 to 400 is repeated as the clamp in SetXMLParameterString, and as 0 to 4 percent
    // of clipping in the render.
    CFancySlider* slider = m_strength.Create(surface, kStrengthId, 7, 4, u"", 0, 400, kStrengthStyle);
    FitSlider(slider);
    const int y = slider->geometry().bottom() + 8;
    MakePageButton(surface, kResetId, orquil::pages::PageString(kColorResetTextId), 12, y, false);
    return y + 34;
}

// Text that does not parse leaves the strength alone, but a preview is requested either way. A
// parsed strength is clamped, so 900 becomes 400 and -5 becomes 0.
void CColorAutoDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        std::int32_t strength = 0;
        parser.ReadInt(u"Strength", strength);
        m_strength.SetValue(std::clamp(strength, 0, 400));
    }
    RefreshPreview();
}

void CColorAutoDlg::GetXMLParameterString(std::u16string& text)
{
    text = ColorAutoText(m_strength.GetValue());
}

BOOL CColorAutoDlg::StoreParameters(IDefaultConfigListSet& list)
{
    const struct {
        int name, strength;
    } presets[] = {{kStrongPresetId, 80}, {kGentlePresetId, 20}};
    for (const auto& preset : presets) {
        const std::u16string text = ColorAutoText(preset.strength);
        orquil::pages::HandPreset(list, preset.name, text);
    }
    return TRUE;
}

void CColorAutoDlg::ResetToDefaults()
{
    m_strength.SetValue(20);
    RefreshPreview();
}

bool CColorAutoDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM)
{
    // wParam carries the identity of the slider that moved and is only compared, never
    // dereferenced here. Messages from other controls are answered with false.
    if (message == kPageSliderChanged && m_strength.IsSlider(reinterpret_cast<const void*>(wParam))) {
        RefreshPreview();
        return true;
    }
    return false;
}

bool CColorAutoDlg::OnCommand(int id, int code)
{
    // The reset button made in BuildControls arrives here by its id; other commands go on to the
    // base page.
    if (id == kResetId) {
        ResetToDefaults();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

BOOL CColorAutoDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                        ImagingProgress progress, void* context, RenderRequest&)
{
    // The host's histogram serves only as a condition for rendering; its contents are not read
    // here, since the filter gets the set computed from the source further down.
    if (!GetHost() || !source.IsValid() || !GetHost()->GetHistogram(source))
        return FALSE;
    const int strength = m_strength.GetValue();
    // Strength 0 means no correction, so the filter is skipped and the output becomes a copy of
    // the source.
    if (strength <= 0) {
        output = CDIBFactory::Acquire()->CopyDIB(source);
        return output.IsValid() ? TRUE : FALSE;
    }
    // The filter needs the three colour histograms of the very picture it corrects.
    HistogramSet histograms;
    if (!histograms.ComputeFromDIB(source))
        return FALSE;
    CAutoColorParams params;
    // The slider counts hundredths of a percent: 80 clips 0.8 percent at each end and the maximum
    // of 400 clips 4 percent. Dividing by 100.0 rather than 100 keeps the fraction, which would
    // otherwise be lost for values under 100.
    params.lowClipPercent = strength / 100.0;
    params.highClipPercent = strength / 100.0;
    // The parameters hold only a pointer, so the histogram set has to live until Apply has
    // returned.
    params.histograms = &histograms;
    params.progress = progress;
    params.progressUser = context;
    CAutoColor filter;
    CDIBPtr out;
    CDIBPtr result = filter.Apply(out, source, params);
    if (!result.IsValid())
        return FALSE;
    // The output is assigned only after success, so a failed filter leaves the caller's picture as
    // it was.
    output = result;
    return TRUE;
}

// ---- pages of sliders ----

CSliderParamsPage::CSliderParamsPage(int templateId, std::u16string command, std::vector<SliderRow> rows,
                                     QWidget* parent)
    : CTabFilterPage(templateId, parent), m_command(std::move(command)), m_rows(std::move(rows)),
      m_sliders(m_rows.size())
{
    // The slider vector is sized from m_rows, not from the constructor's argument, which has been
    // moved from by then. This relies on m_rows being declared before m_sliders. Values are set
    // before any control exists, so a page can render or write its text without having been built.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_sliders[i].SetValue(m_rows[i].initial);
}

// The index must be a valid row, as it is not checked. The value is clamped to that row, so a
// split tone balance of 80 ends at 50. No preview is requested here, which lets callers set
// several sliders and refresh once.
void CSliderParamsPage::SetSliderValue(int index, int value)
{
    const SliderRow& row = m_rows[static_cast<std::size_t>(index)];
    m_sliders[static_cast<std::size_t>(index)].SetValue(std::clamp(value, row.minimum, row.maximum));
}

// Stacks the sliders in row order. Each one starts 6 below the bottom of the one before, measured
// after FitSlider, so a slider's height may vary with its style. Control ids count up from 26351
// with the row index.
int CSliderParamsPage::BuildControls(QWidget* surface)
{
    int y = 4;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const SliderRow& row = m_rows[i];
        const std::u16string caption = row.caption ? orquil::pages::PageString(row.caption) : std::u16string();
        CFancySlider* slider =
            m_sliders[i].Create(surface, 26351 + static_cast<int>(i), 7, y, caption, row.minimum, row.maximum, row.style);
        FitSlider(slider);
        y = slider->geometry().bottom() + 6;
    }
    return y + 4;
}

// Pairs values with rows by position and stops at the shorter of the two, so surplus values are
// dropped and missing ones are not written. The command is a parameter because a preset may be
// written under another name than the page's own.
std::u16string CSliderParamsPage::TextOf(const std::u16string& command, const std::vector<int>& values) const
{
    CEITCCXMLParser parser;
    parser.CreateCommand(command);
    for (std::size_t i = 0; i < m_rows.size() && i < values.size(); ++i)
        parser.WriteInt(m_rows[i].id, values[i]);
    std::u16string text;
    parser.Write(text);
    return text;
}

void CSliderParamsPage::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    // The command name in the text is not compared with m_command; the parameters are found by
    // their names alone. That is why the mixer's preset, written as ColorRGB, loads into a page
    // whose own command is ChannelMixer.
    if (parser.Parse(entry.text)) {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            std::int32_t value = 0;
            parser.ReadInt(m_rows[i].id, value);
            SetSliderValue(static_cast<int>(i), value);
        }
    }
    RefreshPreview();
}

void CSliderParamsPage::GetXMLParameterString(std::u16string& text)
{
    // Collected in slider order, which is the row order TextOf expects.
    std::vector<int> values;
    for (const CSafeFancySlider& slider : m_sliders)
        values.push_back(slider.GetValue());
    text = TextOf(m_command, values);
}

bool CSliderParamsPage::OnPageMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message != kPageSliderChanged)
        return false;
    // Looks for the slider that sent the message. The reaction goes through the virtual
    // OnSliderChanged, so a derived page can add to it without repeating the search.
    for (const CSafeFancySlider& slider : m_sliders) {
        if (slider.IsSlider(reinterpret_cast<const void*>(wParam))) {
            OnSliderChanged();
            return true;
        }
    }
    return false;
}

// ---- channel mixer ----

namespace orquil::pages {

CDIBPtr CreateHueStrip(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    CDIBFactory::CreateInstance();
    CDIBPtr strip = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    if (!strip.IsValid())
        return {};
    // All rows are alike, so one is computed and then copied. Its size is the pixel bytes alone,
    // 660 for a width of 220, so padding at the end of a scan line is not written.
    std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        BYTE* p = &row[static_cast<std::size_t>(x) * 3];
        // A pixel is stored as blue, green, red, hence red goes to p[2]. Hue runs from 0 up to
        // just under 1: with 220 columns, column 110 gets 0.5 and the last one 219/220, so the red
        // at the start is not repeated exactly at the end.
        HSLToRGB(static_cast<float>(x) / static_cast<float>(width), 1.0f, 0.5f, &p[2], &p[1], &p[0]);
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(strip->GetScanLine(y), row.data(), row.size());
    return strip;
}

namespace {

// Also used for the mixer's channel previews. An invalid picture gives an empty pixmap, which
// shows as nothing.
QPixmap StripPixmap(const CDIBPtr& strip)
{
    return strip.IsValid() ? QPixmap::fromImage(DibToQImage(strip->GetBitmapInfo(), strip->GetBits())) : QPixmap();
}

} // namespace

// Both labels belong to the surface, and the guarded pointers turn null when it deletes them. The
// after-label stays empty until Update is called. The pair takes 33 in height: 12 for each strip,
// 3 between them and 6 below.
int HueStripPair::Build(QWidget* surface, int y)
{
    m_strip = CreateHueStrip(kWidth, kHeight);
    m_before = new QLabel(surface);
    m_before->setGeometry(7, y, kWidth, kHeight);
    m_before->setPixmap(StripPixmap(m_strip));
    y += kHeight + 3;
    m_after = new QLabel(surface);
    m_after->setGeometry(7, y, kWidth, kHeight);
    return y + kHeight + 6;
}

void HueStripPair::Update(const std::function<CDIBPtr(const CDIBPtr&)>& adjust)
{
    // The old result is dropped first, in the member and on the label, so a failing adjustment
    // leaves an empty strip instead of one that belongs to earlier values. Before Build there is
    // no spectrum, and the call ends without running the adjustment.
    m_adjusted = {};
    if (m_after)
        m_after->clear();
    if (!m_strip.IsValid())
        return;
    m_adjusted = adjust(m_strip);
    if (m_after && m_adjusted.IsValid())
        m_after->setPixmap(StripPixmap(m_adjusted));
}

} // namespace orquil::pages

int CHueStripSliderPage::BuildControls(QWidget* surface)
{
    // The inner call builds the sliders first, and the y it answers is where the strips begin. The
    // after-strip is filled at once, so it matches the initial values before any slider moves.
    const int y = m_strips.Build(surface, CSliderParamsPage::BuildControls(surface));
    UpdateAfterStrip();
    return y;
}

void CHueStripSliderPage::OnSliderChanged()
{
    RefreshPreview();
    UpdateAfterStrip();
}

void CHueStripSliderPage::SetXMLParameterString(const PresetEntry& entry, int flag)
{
    // The base sets the sliders without going through OnSliderChanged, so the strip has to be
    // brought up to date here.
    CSliderParamsPage::SetXMLParameterString(entry, flag);
    UpdateAfterStrip();
}

void CHueStripSliderPage::UpdateAfterStrip()
{
    // AdjustStrip is virtual, so the strip goes through the same adjustment code as the page's
    // picture, with the slider values of this moment.
    m_strips.Update([this](const CDIBPtr& strip) { return AdjustStrip(strip); });
}

CChannelMixerDlg::CChannelMixerDlg(QWidget* parent)
    : CHueStripSliderPage(kTemplateId, u"ChannelMixer",
                        {{u"Red", 26697, 0, 100, 30, 44},
                         {u"Green", 26698, 0, 100, 59, 45},
                         {u"Blue", 26699, 0, 100, 11, 46},
                         {u"Brightness", 27018, -100, 100, 0, 47}},
                        parent)
{
}

BOOL CChannelMixerDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    FillInfo(info, 0x00020107, 7, GetPageTitle());
    return TRUE;
}

std::u16string CChannelMixerDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kMixerTitleId);
}

BOOL CChannelMixerDlg::StoreParameters(IDefaultConfigListSet& list)
{
    // The built-in preset has always been written under this name; its values read all the same.
    const std::u16string text = TextOf(u"ColorRGB", {30, 59, 11, 0});
    orquil::pages::HandPreset(list, kMixerPresetId, text);
    return TRUE;
}

// Adds the preview request to the reset, which itself sets the sliders and redraws the
// after-strip.
void CChannelMixerDlg::ResetAfterApply()
{
    ResetToDefaults();
    RefreshPreview();
}

void CChannelMixerDlg::ResetToDefaults()
{
    // These repeat the initial values of the constructor's rows and the values of the built-in
    // preset. Red, green and blue add up to 100.
    SetSliderValue(0, 30);
    SetSliderValue(1, 59);
    SetSliderValue(2, 11);
    SetSliderValue(3, 0);
    UpdateAfterStrip();
}

BOOL CChannelMixerDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                           ImagingProgress, void*, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    // The single-channel previews are made on the first render that finds one missing and a
    // channel box to size them by. They depend on the picture and not on the sliders, so later
    // renders reuse them until OnImageChanged empties them. A failure here does not stop the
    // render; the next one tries again.
    if (m_channelBox && (!m_previews[0].IsValid() || !m_previews[1].IsValid() || !m_previews[2].IsValid()))
        BuildChannelPreviews(source);
    CDIBPtr result = Mix(source);
    if (!result.IsValid())
        return FALSE;
    output = result;
    return TRUE;
}

CDIBPtr CChannelMixerDlg::Mix(const CDIBPtr& source, int red, int green, int blue, int brightness)
{
    CChannelMixerParams params;
    params.Red = red;
    params.Green = green;
    params.Blue = blue;
    params.Constant = brightness;
    CChannelMixer filter;
    CDIBPtr out;
    return filter.Apply(out, source, params);
}

CDIBPtr CChannelMixerDlg::Mix(const CDIBPtr& source)
{
    // The indexes follow the constructor's rows: red, green, blue, brightness.
    return Mix(source, GetSliderValue(0), GetSliderValue(1), GetSliderValue(2), GetSliderValue(3));
}

int CChannelMixerDlg::BuildControls(QWidget* surface)
{
    // Sliders and strips come first; the channel box goes under them at the y they answer.
    int y = CHueStripSliderPage::BuildControls(surface);
    // Resting the pointer on a colour slider shows what that channel alone gives.
    for (int i = 0; i < 3; ++i)
        if (CFancySlider* slider = SliderAt(i).GetSlider())
            slider->SetReportMouseMoves(1, i + 1);
    // The box and the view are both children of the surface, so the box's geometry can be used
    // directly to place the view. The view stays hidden until ShowChannel has a picture for it.
    auto* box = new CZELGroupBox(surface);
    box->setGeometry(7, y, orquil::pages::HueStripPair::kWidth, 130);
    m_channelBox = box;
    m_channelView = new QLabel(surface);
    m_channelView->setScaledContents(true);
    m_channelView->hide();
    return y + 136;
}

QRect CChannelMixerDlg::GetPreviewRect() const
{
    // The ratio comes from the shrunken red preview; without one a square is assumed.
    const CDIBPtr& any = m_previews[0];
    return PreviewRectFor(any.IsValid() && any->GetHeight() > 0
                              ? static_cast<double>(any->GetWidth()) / any->GetHeight()
                              : 1.0);
}

// Fits a picture of ratio q into the box, leaving 20 above for the caption and 5 below, and
// centres it across. An empty rectangle means that there is no box yet.
QRect CChannelMixerDlg::PreviewRectFor(double q) const
{
    if (!m_channelBox)
        return {};
    const QRect box = m_channelBox->geometry();
    const int l = box.left(), t = box.top(), r = box.left() + box.width(), b = box.top() + box.height();
    const int available = b - t - 25;
    const int cx = l + (r - l) / 2;
    // Wide pictures start from the full width less 10 and shrink when too tall. In the 220 by 130
    // box, 210 by 105 is available: ratio 1.5 would need a height of 140, so it shrinks by 0.75 to
    // 157 by 105. Ratio 3 fits as it is, at 210 by 70.
    if (q > 1) {
        const int fullWidth = r - l - 10;
        const int heightAtFull = static_cast<int>(fullWidth / q);
        int w = fullWidth, h = heightAtFull;
        if (heightAtFull > available) {
            const double shrink = static_cast<double>(available) / heightAtFull;
            w = static_cast<int>(fullWidth * shrink);
            h = static_cast<int>(heightAtFull * shrink);
        }
        const int cy = t + 20 + (b - t - 25) / 2;
        // A QRect made from two points includes both corners, so halving 157 to 78 on either side
        // of the centre gives a width of 157 again, while an even size comes out one larger.
        return QRect(QPoint(cx - w / 2, cy - h / 2), QPoint(cx + w / 2, cy + h / 2));
    }
    // Square and tall pictures take the full available height, and only the width follows the
    // ratio: 0.5 gives a w of 52 from a height of 105.
    const int bottom = b - 5, top = bottom - available;
    const int w = static_cast<int>(available * q);
    return QRect(QPoint(cx - w / 2, top), QPoint(cx + w / 2, bottom));
}

void CChannelMixerDlg::BuildChannelPreviews(const CDIBPtr& source)
{
    // The height is the divisor of the ratio below, so zero must be ruled out first.
    if (!source.IsValid() || source->GetHeight() <= 0)
        return;
    const QRect rect = PreviewRectFor(static_cast<double>(source->GetWidth()) / source->GetHeight());
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The picture is shrunk once and mixed three times, so the mixer works on preview-sized pixels
    // instead of the full source.
    const CDIBPtr small = ResampleDIBToSize(source, SIZE{rect.width(), rect.height()}, 1);
    if (!small.IsValid())
        return;
    // Old previews are dropped only once the small picture exists; an earlier return leaves them
    // as they were.
    for (CDIBPtr& preview : m_previews)
        preview = {};
    // Each preview gives one channel the full 100 and the others 0, with no brightness added,
    // independent of the sliders.
    m_previews[0] = Mix(small, 100, 0, 0, 0);
    m_previews[1] = Mix(small, 0, 100, 0, 0);
    m_previews[2] = Mix(small, 0, 0, 100, 0);
}

const CDIBPtr& CChannelMixerDlg::GetChannelPreview(int channel) const
{
    // The answer is a reference, so a channel outside 1 to 3 needs an empty picture that outlives
    // the call.
    static const CDIBPtr none;
    return channel >= 1 && channel <= 3 ? m_previews[channel - 1] : none;
}

QString CChannelMixerDlg::GetChannelCaption() const
{
    return m_channelBox ? m_channelBox->title() : QString();
}

void CChannelMixerDlg::ShowChannel(int channel)
{
    // Mouse moves arrive in quick succession, so a channel already on show is not set up again.
    // Nothing happens before the first render has made the previews, or for a number outside 1 to
    // 3.
    if (!m_previews[0].IsValid() || channel == m_lastShown || channel < 1 || channel > 3)
        return;
    m_current = channel;
    const CDIBPtr& preview = m_previews[channel - 1];
    if (m_channelView && preview.IsValid()) {
        m_channelView->setGeometry(GetPreviewRect());
        m_channelView->setPixmap(orquil::pages::StripPixmap(preview));
        // The view overlaps the box as a sibling, so it is raised to be drawn above it.
        m_channelView->raise();
        m_channelView->show();
    }
    // 26696 plus the channel gives 26697 to 26699, the same strings that caption the red, green
    // and blue sliders.
    if (m_channelBox)
        m_channelBox->setTitle(QString::fromStdU16String(orquil::pages::PageString(26696 + channel)));
    m_lastShown = channel;
}

bool CChannelMixerDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // lParam is taken as the channel number, matching the i + 1 given to each colour slider in
    // BuildControls. The message counts as handled even when ShowChannel has nothing to do.
    if (message == kFancySliderMouseMove) {
        ShowChannel(static_cast<int>(lParam));
        return true;
    }
    return CHueStripSliderPage::OnPageMessage(message, wParam, lParam);
}

void CChannelMixerDlg::OnImageChanged()
{
    // The previews show the former picture; emptying them makes the next render build new ones.
    for (CDIBPtr& preview : m_previews)
        preview = {};
}

// ---- split tone ----

CSplitToneDlg::CSplitToneDlg(QWidget* parent)
    : CSliderParamsPage(kTemplateId, u"Split Tone",
                        {{u"HighlightsHue", 28913, 0, 360, 0, 51},
                         {u"HighlightsSaturation", 28914, 0, 100, 0, 36},
                         {u"ShadowsHue", 28915, 0, 360, 0, 51},
                         {u"ShadowsSaturation", 28916, 0, 100, 0, 36},
                         {u"Balance", 28917, -50, 50, 0, 36}},
                        parent)
{
}

BOOL CSplitToneDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    FillInfo(info, 0x00020007, 0x107, GetPageTitle());
    return TRUE;
}

std::u16string CSplitToneDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kSplitTitleId);
}

void CSplitToneDlg::ResetAfterApply()
{
    // Zero is the initial value of all five rows, balance included, as its range runs from -50 to
    // 50.
    for (int i = 0; i < 5; ++i)
        SetSliderValue(i, 0);
    RefreshPreview();
}

BOOL CSplitToneDlg::CanApply()
{
    // Only the two saturations count: a hue or a balance set while both are 0 is not enough to
    // apply.
    return GetSliderValue(1) != 0 || GetSliderValue(3) != 0;
}

BOOL CSplitToneDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator,
                                        int denominator, ImagingProgress progress, void* context, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    CSplitToningParams params;
    // The indexes follow the constructor's rows, so reordering those means changing these and
    // CanApply too.
    params.HighlightsHue = GetSliderValue(0);
    params.HighlightsSaturation = GetSliderValue(1);
    params.ShadowsHue = GetSliderValue(2);
    params.ShadowsSaturation = GetSliderValue(3);
    params.Balance = GetSliderValue(4);
    params.progress = progress;
    params.progressUser = context;
    CSplitTone filter;
    CDIBPtr out;
    CDIBPtr result = filter.Apply(out, source, params);
    if (!result.IsValid())
        return FALSE;
    output = result;
    RememberRenderKey(numerator, denominator, rect, source->GetPixelFormat());
    return TRUE;
}

// ---- hue, saturation and lightness ----


CColorHSLDlg::CColorHSLDlg(QWidget* parent)
    : CHueStripSliderPage(kTemplateId, u"Hue",
                        {{u"Vibrance", 28922, -100, 100, 0, 36},
                         {u"Hue", 28923, -100, 100, 0, 36},
                         {u"Saturation", 28924, -100, 100, 0, 36},
                         {u"Lightness", 28925, -100, 100, 0, 36},
                         {u"Red", 26697, -100, 100, 0, 36},
                         {u"Green", 26698, -100, 100, 0, 36},
                         {u"Blue", 26699, -100, 100, 0, 36}},
                        parent),
      m_vibrance(std::make_unique<CVibrance>()), m_stripVibrance(std::make_unique<CVibrance>())
{
}

// Defined here because the header only declares CVibrance, and the unique_ptr members need the
// complete type to delete it.
CColorHSLDlg::~CColorHSLDlg() = default;

CDIBPtr CColorHSLDlg::AdjustStrip(const CDIBPtr& strip)
{
    // The spectrum stays the same bitmap from one call to the next, so the filter may keep its
    // cache. The strip has a filter object of its own; sharing the picture's would mix the cached
    // data of two different sources.
    m_stripVibrance->SetKeepCache(1);
    return Adjust(*m_stripVibrance, strip, false, nullptr, nullptr);
}

BOOL CColorHSLDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    FillInfo(info, 0x00020147, 7, GetPageTitle());
    return TRUE;
}

std::u16string CColorHSLDlg::GetPageTitle() const
{
    return orquil::pages::PageString(26634);
}

BOOL CColorHSLDlg::StoreParameters(IDefaultConfigListSet& list)
{
    const struct {
        int name;
        std::vector<int> values;
    } presets[] = {{28926, {0, 0, 30, 0, 0, 0, 0}}, {28927, {0, 0, -20, 0, 0, 0, 0}}, {28928, {0, 50, 0, 0, 0, 0, 0}}};
    for (const auto& preset : presets) {
        const std::u16string text = TextOf(u"Hue", preset.values);
        orquil::pages::HandPreset(list, preset.name, text);
    }
    return TRUE;
}

void CColorHSLDlg::ResetAfterApply()
{
    for (int i = 0; i < 7; ++i)
        SetSliderValue(i, 0);
    RefreshPreview();
    UpdateAfterStrip();
}

BOOL CColorHSLDlg::CanApply()
{
    // Any slider away from 0 is enough, since 0 is neutral for each of them here.
    for (int i = 0; i < 7; ++i)
        if (GetSliderValue(i) != 0)
            return TRUE;
    return FALSE;
}

BOOL CColorHSLDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator,
                                       int denominator, ImagingProgress progress, void* context,
                                       RenderRequest& request)
{
    if (!source.IsValid())
        return FALSE;
    // The cache may be kept only while the picture and the render key are the same as at the last
    // successful render. OnImageChanged clears m_keepCache because a new picture could come with
    // an identical key.
    const bool same = m_keepCache && IsSameRenderKey(numerator, denominator, rect, source->GetPixelFormat());
    const bool final = request.highQuality == 2;
    // A final render does not keep the cache even when the key matches, and Adjust then also turns
    // useCachedHSL off.
    m_vibrance->SetKeepCache(same && !final ? 1 : 0);
    CDIBPtr result = Adjust(*m_vibrance, source, final, progress, context);
    if (!result.IsValid())
        return FALSE;
    output = result;
    // Key and flag are set only after success, so a failed render does not vouch for the cache.
    RememberRenderKey(numerator, denominator, rect, source->GetPixelFormat());
    m_keepCache = true;
    return TRUE;
}

CDIBPtr CColorHSLDlg::Adjust(CVibrance& filter, const CDIBPtr& source, bool final, ImagingProgress progress,
                             void* context)
{
    // Every entry of a table gets the same value, so the slider acts alike over the whole table. A
    // saturation of 30 becomes 38 (38.4 cut off), -20 becomes -25 and 100 becomes 128. The
    // parameters point into these arrays, which must therefore live until Apply returns.
    std::array<std::int32_t, 256> saturation, hue, lightness;
    saturation.fill(TableValue(GetSliderValue(2)));
    hue.fill(TableValue(GetSliderValue(1)));
    lightness.fill(TableValue(GetSliderValue(3)));
    CVibranceParams params;
    params.amount = TableValue(GetSliderValue(0));
    params.saturationTable = saturation.data();
    params.hueTable = hue.data();
    params.lightnessTable = lightness.data();
    params.unreadAfterTables = 10;
    params.useCachedHSL = final ? 0 : 1;
    params.progress = progress;
    params.progressUser = context;
    CDIBPtr out;
    CDIBPtr result = filter.Apply(out, source, params);
    if (!result.IsValid())
        return {};
    m_lastPasses = 1;
    const int red = GetSliderValue(4), green = GetSliderValue(5), blue = GetSliderValue(6);
    // The second pass runs on the result of the first and is left out when all three scales are 0.
    // If it fails, the whole adjustment fails rather than answering the half-done picture.
    if (red != 0 || green != 0 || blue != 0) {
        CRGBParams channels;
        channels.Red = red;
        channels.Green = green;
        channels.Blue = blue;
        channels.progress = progress;
        channels.progressUser = context;
        CRGB scale;
        CDIBPtr scaledOut;
        result = scale.Apply(scaledOut, result, channels);
        if (!result.IsValid())
            return {};
        m_lastPasses = 2;
    }
    return result;
}

// ---- colour cast ----

namespace {

/// The reference colour with, in its lower right half, the colour it becomes.
class CCastSwatch : public QWidget {
public:
    CCastSwatch(QWidget* parent, const CColorCastDlg* page) : QWidget(parent), m_page(page) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Colours are read from the page at each paint and not stored, so a change of reference or
        // strength needs only an update() of the swatch. The corrected half is drawn last, over
        // the filled background.
        QPainter painter(this);
        const auto toQ = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
        const COLORREF reference = m_page->GetReference();
        painter.fillRect(rect(), toQ(reference));
        const QColor corrected = toQ(CColorCastDlg::CorrectedColor(reference, m_page->GetStrength()));
        painter.setPen(corrected);
        painter.setBrush(corrected);
        painter.drawPolygon(QPolygon({rect().bottomLeft(), rect().topRight(), rect().bottomRight()}));
    }

private:
    const CColorCastDlg* m_page;
};

} // namespace

CColorCastDlg::CColorCastDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    m_strength.SetValue(100);
}

BOOL CColorCastDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    FillInfo(info, 0x00020107, 7, GetPageTitle());
    // The neutral colour is picked on the picture with the eyedropper.
    AskForColourPicker(1);
    return TRUE;
}

void CColorCastDlg::OnPageDeactivate()
{
    // Gives back the picker that AttachManager asked for, before the base page handles its own
    // deactivation.
    CloseColourPicker();
    CTabFilterPage::OnPageDeactivate();
}

std::u16string CColorCastDlg::GetPageTitle() const
{
    return orquil::pages::PageString(26636);
}

int CColorCastDlg::BuildControls(QWidget* surface)
{
    CFancySlider* slider = m_strength.Create(surface, kStrengthId, 7, 4, u"", 0, 100, 36);
    FitSlider(slider);
    const int y = slider->geometry().bottom() + 8;
    // The surface owns the swatch as its Qt parent; m_swatch is a plain pointer, null until this
    // runs, so the other methods test it first.
    m_swatch = new CCastSwatch(surface, this);
    m_swatch->setProperty("controlId", kSwatchId);
    m_swatch->setGeometry(12, y, 60, 40);
    return y + 48;
}

COLORREF CColorCastDlg::GetReference() const
{
    // The bytes are held as blue, green, red while RGB takes red first, hence the reversed
    // indexes. Pure green, held as 0, 255, 0, gives 65280, the colour the built-in preset stores.
    return RGB(m_reference[2], m_reference[1], m_reference[0]);
}

COLORREF CColorCastDlg::CorrectedColor(COLORREF reference, int strength)
{
    // RGBQUAD lists its members as blue, green, red, reserved, so the initialiser runs in that
    // order.
    const RGBQUAD cast{GetBValue(reference), GetGValue(reference), GetRValue(reference), 0};
    RGBQUAD corrected{};
    CorrectedCastColor(&corrected, strength, cast);
    return RGB(corrected.rgbRed, corrected.rgbGreen, corrected.rgbBlue);
}

void CColorCastDlg::OnToolNotify(int kind, void* data)
{
    if (kind != 1 || !data)
        return; // a hover only shows the values in the tool's own pop-up
    const auto* pixel = static_cast<const BYTE*>(data);
    // The data of a pick must hold at least three bytes in the order blue, green, red, as they are
    // copied unchanged into m_reference.
    std::copy_n(pixel, 3, m_reference);
    if (m_swatch)
        m_swatch->update();
    RefreshPreview();
}

void CColorCastDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        std::int32_t strength = 0, color = 0;
        parser.ReadInt(u"Strength", strength);
        parser.ReadInt(u"Color", color);
        // Goes through SetStrength for its clamp to 0 to 100, as the text may hold any number.
        SetStrength(strength);
        // Unpacked as a COLORREF with red in the low byte, the reverse of GetReference: 65280
        // gives blue 0, green 255, red 0. The unsigned copy keeps the shifts free of a sign.
        const auto bits = static_cast<std::uint32_t>(color);
        m_reference[0] = static_cast<BYTE>((bits >> 16) & 0xFF);
        m_reference[1] = static_cast<BYTE>((bits >> 8) & 0xFF);
        m_reference[2] = static_cast<BYTE>(bits & 0xFF);
        if (m_swatch)
            m_swatch->update();
    }
    RefreshPreview();
}

void CColorCastDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"ColorCast");
    parser.WriteInt(u"Strength", m_strength.GetValue());
    parser.WriteInt(u"Color", static_cast<std::int32_t>(GetReference()));
    parser.Write(text);
}

BOOL CColorCastDlg::StoreParameters(IDefaultConfigListSet& list)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"ColorCast");
    parser.WriteInt(u"Strength", 90);
    parser.WriteInt(u"Color", 65280);
    std::u16string text;
    parser.Write(text);
    orquil::pages::HandPreset(list, 28929, text);
    return TRUE;
}

void CColorCastDlg::ResetToDefaults()
{
    // Full strength and a white reference, the same as the constructor and the member's
    // initialiser set.
    m_strength.SetValue(100);
    std::fill(std::begin(m_reference), std::end(m_reference), BYTE{255});
    if (m_swatch)
        m_swatch->update();
    RefreshPreview();
}

bool CColorCastDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message == kPageSliderChanged && m_strength.IsSlider(reinterpret_cast<const void*>(wParam))) {
        RefreshPreview();
        // The swatch's lower half depends on the strength, so it is repainted along with the
        // preview.
        if (m_swatch)
            m_swatch->update();
        return true;
    }
    return false;
}

BOOL CColorCastDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                        ImagingProgress progress, void* context, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    CColorCastParams params;
    params.Strength = m_strength.GetValue();
    // Taken from the same bytes and strength that CorrectedColor gets for the swatch, so both
    // follow one setting.
    params.Color.rgbBlue = m_reference[0];
    params.Color.rgbGreen = m_reference[1];
    params.Color.rgbRed = m_reference[2];
    params.Color.rgbReserved = 0;
    params.progress = progress;
    params.progressUser = context;
    CColorCast filter;
    CDIBPtr out;
    CDIBPtr result = filter.Apply(out, source, params);
    if (!result.IsValid())
        return FALSE;
    output = result;
    return TRUE;
}
