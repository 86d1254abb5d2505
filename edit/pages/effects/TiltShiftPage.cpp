/*
 * Collects five slider values, a blur type and a band of four points, and renders the tilt-shift
 * effect from them. When the view's band tool is present, its band goes into renders and written
 * presets; otherwise m_band does, which a loaded preset or a reset changes but a dragged handle
 * does not. Slider, combo and tool notices lead to a new preview, and each render builds its
 * settings block from the current state. The height of a point runs from the top in the page and
 * from the bottom in the engine's block, so it is flipped wherever a band crosses between them.
 */
#include "edit/pages/effects/TiltShiftPage.h"

#include "edit/pages/PageStrings.h"
#include "edit/pages/PageSupport.h"
#include "edit/pages/effects/PageToolHost.h"
#include "edit/viewtools/CTiltShiftTool.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/filters/effects/CTiltShift.h"
#include "imaging/params/ConvolutionParams.h"
#include "ui/sliders/CFancySlider.h"

#include "platform/widgets/CWnd.h"

#include <QComboBox>
#include <QTimer>

#include <algorithm>
#include <cmath>

using orquil::pages::PageString;

namespace {

// Entry i names element i of the band array, for reading and for writing alike, so the order here
// must match that of BandFromBlock.
constexpr const char16_t* kBandIds[8] = {u"StartGradientX",   u"StartGradientY", u"StopGradientX",
                                         u"StopGradientY",    u"RestartGradientX", u"RestartGradientY",
                                         u"RestartBlurX",     u"RestartBlurY"};

// A start point at 0.1 in the block comes out as 0.9. BandIntoBlock applies the same 1 - y the
// other way.
std::array<double, 8> BandFromBlock(const CTiltShiftParams& block)
{
    // The block's y counts from the bottom; the document's from the top.
    return {block.startGradient[0],   1 - block.startGradient[1], block.stopGradient[0],
            1 - block.stopGradient[1], block.restartGradient[0],  1 - block.restartGradient[1],
            block.restartBlur[0],      1 - block.restartBlur[1]};
}

// Sets only the four points and leaves the rest of the block as it was.
void BandIntoBlock(const std::array<double, 8>& band, CTiltShiftParams& block)
{
    block.startGradient = {band[0], 1 - band[1]};
    block.stopGradient = {band[2], 1 - band[3]};
    block.restartGradient = {band[4], 1 - band[5]};
    block.restartBlur = {band[6], 1 - band[7]};
}

CFancySlider* MakeTiltSlider(CSafeFancySlider& slider, QWidget* surface, int id, int y, int captionId, int lo, int hi)
{
    return orquil::pages::MakeCaptionedSlider(slider, surface, id, y, captionId, lo, hi, 36);
}

} // namespace

namespace orquil::effects {

// A 4000 x 3000 picture has the diagonal 5000 and so the radius 500; 15 x 10 gives 18.03, cut to
// 18, then 1.8, cut to 1. The products are formed in double, so large sizes cannot overflow an
// int.
int TiltShiftReferenceRadius(int width, int height)
{
    const double diagonal = std::trunc(std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height));
    const int r = static_cast<int>(diagonal * 0.1);
    return r < 2 ? 1 : r;
}

} // namespace orquil::effects

CTiltShiftDlg::CTiltShiftDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    // The same five values as in ResetToDefaults; the two have to stay in step.
    SetValues(30, 20, 30, 30, 8);
}

// The limits repeat the slider ranges in BuildControls and must change together with them. They
// also mend a preset's zeros: a blur of 0 becomes 1 and 0 sides become 3.
void CTiltShiftDlg::SetValues(int saturation, int blur, int frequency, int brightness, int sides)
{
    m_saturation.SetValue(std::clamp(saturation, 0, 100));
    m_blur.SetValue(std::clamp(blur, 1, 100));
    m_frequency.SetValue(std::clamp(frequency, 0, 100));
    m_brightness.SetValue(std::clamp(brightness, 1, 100));
    m_sides.SetValue(std::clamp(sides, 3, 11));
}

BOOL CTiltShiftDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x106, 133);
}

std::u16string CTiltShiftDlg::GetPageTitle() const
{
    return PageString(26226);
}

// Looked up on each call, so the page keeps no pointer to the tool. Null when there is no tool
// host, no current tool, or a tool of another kind; callers then work with m_band.
CTiltShiftTool* CTiltShiftDlg::Tool() const
{
    IPageToolHost* tools = PageToolHostOf(GetHost());
    return tools ? dynamic_cast<CTiltShiftTool*>(tools->GetPageTool()) : nullptr;
}

void CTiltShiftDlg::OpenTool()
{
    IPageToolHost* tools = PageToolHostOf(GetHost());
    if (!tools)
        return;
    // The host may give no tool, and the page then goes on with the band it holds itself.
    if (CEditViewTool* tool = tools->SetPageTool(13)) {
        tool->Attach(this);
        if (auto* band = dynamic_cast<CTiltShiftTool*>(tool)) {
            // The tool takes y from the top.
            CTiltShiftParams top;
            top.startGradient = {m_band[0], m_band[1]};
            top.stopGradient = {m_band[2], m_band[3]};
            top.restartGradient = {m_band[4], m_band[5]};
            top.restartBlur = {m_band[6], m_band[7]};
            band->LoadBand(top);
        }
    }
}

void CTiltShiftDlg::OnPageActivate()
{
    OpenTool();
}

void CTiltShiftDlg::OnImageChanged()
{
    if (GetHost())
        OpenTool();
}

void CTiltShiftDlg::SetBlurType(int type)
{
    // Anything but 1 counts as bokeh. The value doubles as the combo index, so it depends on the
    // order in which BuildControls adds the two items.
    m_blurType = type == 1 ? 1 : 0;
    if (m_combo) {
        // Without the blocker the index change could come back as a command and enter this method
        // again. No preview is requested here; the callers do that once they are done.
        const QSignalBlocker quiet(m_combo);
        m_combo->setCurrentIndex(m_blurType);
    }
    ShowBokeh();
}

void CTiltShiftDlg::ShowBokeh()
{
    // The sliders have no widget until BuildControls has run, so a type set earlier shows its
    // effect only through the call at the end of that method.
    for (CSafeFancySlider* slider : {&m_frequency, &m_brightness, &m_sides})
        if (slider->GetSlider())
            slider->GetSlider()->setVisible(AreBokehSlidersShown());
}

// Stacks the controls from the top, moving y on by each slider's height plus 8, and returns the
// height used.
int CTiltShiftDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    y += MakeTiltSlider(m_saturation, surface, 27678, y, 26796, 0, 100)->height() + 8;
    y += MakeTiltSlider(m_blur, surface, 27679, y, 26723, 1, 100)->height() + 8;
    auto* combo = new QComboBox(surface);
    combo->setProperty("controlId", kBlurTypeId);
    combo->addItem(QString::fromStdU16String(PageString(27687)));
    combo->addItem(QString::fromStdU16String(PageString(26607)));
    combo->setGeometry(7, y, 180, 22);
    combo->setCurrentIndex(m_blurType);
    m_combo = combo;
    y += 30;
    y += MakeTiltSlider(m_frequency, surface, 27680, y, 26227, 0, 100)->height() + 8;
    y += MakeTiltSlider(m_brightness, surface, 27681, y, 26228, 1, 100)->height() + 8;
    y += MakeTiltSlider(m_sides, surface, 26478, y, 26229, 3, 11)->height() + 8;
    ShowBokeh();
    // The band is placed over the whole picture.
    if (IPageToolHost* tools = PageToolHostOf(GetHost()))
        tools->FitPictureToView();
    // Guarded so that building the controls again does not start a second timer. The page is the
    // timer's parent and deletes it; the QPointer then turns null by itself.
    if (!m_altPoll) {
        auto* poll = new QTimer(this);
        poll->setInterval(kAltPollMilliseconds);
        connect(poll, &QTimer::timeout, this, [this] { OnTimer(kAltPollTimer); });
        poll->start();
        m_altPoll = poll;
    }
    return y;
}

bool CTiltShiftDlg::IsAltPollRunning() const
{
    return m_altPoll && m_altPoll->isActive();
}

void CTiltShiftDlg::OnTimer(int id)
{
    if (id != kAltPollTimer)
        return;
    // Only the high bit, key down, is kept. The low bit is a toggle that flips with each press and
    // would look like a change after the key is released.
    const int alt = GetKeyState(VK_MENU) & 0x8000;
    if (alt == m_altState)
        return;
    m_altState = alt;
    if (IPageToolHost* tools = PageToolHostOf(GetHost()))
        tools->RefreshPageToolView();
}

bool CTiltShiftDlg::OnCommand(int id, int code)
{
    if (id == kBlurTypeId && m_combo) {
        SetBlurType(m_combo->currentIndex());
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

bool CTiltShiftDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message is not searched for which slider moved, since MakeParams reads all five again.
    if (message == kPageSliderChanged) {
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

void CTiltShiftDlg::OnToolNotify(int code, void*)
{
    // A moved band needs a new render, whereas a hover change below only repaints the view.
    if (code == CTiltShiftTool::kBandMoved && GetHost())
        GetHost()->RequestPreview(1, 1, 1, 0);
    // The hovered handle is drawn filled: show the change now, not at the next repaint.
    if (code == CTiltShiftTool::kHoverChanged)
        if (IPageToolHost* tools = PageToolHostOf(GetHost()))
            tools->RefreshPageToolView();
}

CTiltShiftParams CTiltShiftDlg::MakeParams(int width, int height, int quality) const
{
    CTiltShiftParams params;
    // StoreBand leaves the points with y from the bottom, as the block wants them, although
    // LoadBand takes y from the top. Only m_band needs the flip here.
    if (CTiltShiftTool* tool = Tool())
        tool->StoreBand(params);
    else
        BandIntoBlock(m_band, params);
    // The two numberings are opposite: page type 0, bokeh, is blurType 1 in the block, and page
    // type 1 is 0.
    if (m_blurType == 0) {
        params.blurType = 1;
        // 3 to 11 sides become types 0 to 8; the default of 8 sides gives 5.
        params.lensBlur.bokehType = m_sides.GetValue() - 3;
        params.lensBlur.strength = m_blur.GetValue() / 100.0;
        params.lensBlur.bokehBrightness = m_brightness.GetValue();
        params.lensBlur.bokehFrequency = m_frequency.GetValue();
        params.lensBlur.quality = quality ? 1 : 0;
    } else {
        params.blurType = 0;
    }
    const int r = orquil::effects::TiltShiftReferenceRadius(width, height);
    // Blur 20 on a 4000 x 3000 picture is 0.2 x 500 = 100. The cut to int gives 0 when the
    // reference radius is 1 and the blur is below 100.
    params.blurStrength = static_cast<int>(m_blur.GetValue() / 100.0 * r);
    params.saturationStrength = m_saturation.GetValue();
    return params;
}

BOOL CTiltShiftDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator,
                                        int denominator, ImagingProgress progress, void* context,
                                        RenderRequest& request)
{
    if (!source.IsValid())
        return FALSE;
    // The radius is measured on the full picture when its size is known, so a reduced preview does
    // not get a radius of its own; sizeScale carries the reduction, 0.25 for 1/4.
    const bool full = request.fullSize.cx > 0 && request.fullSize.cy > 0;
    CTiltShiftParams params = MakeParams(full ? request.fullSize.cx : source->GetWidth(),
                                         full ? request.fullSize.cy : source->GetHeight(), request.highQuality);
    params.sizeScale = static_cast<float>(static_cast<double>(numerator) / (denominator ? denominator : 1));
    params.progress = progress;
    params.progressUser = context;
    // The nested lens blur block has its own callback pair, so the progress has to be set in both.
    params.lensBlur.progress = progress;
    params.lensBlur.progressUser = context;
    CTiltShift engine;
    CDIBPtr result;
    result = engine.Apply(result, source, params);
    if (!result.IsValid())
        return FALSE;
    // The output and the render key are touched only after success, so a failed render leaves the
    // caller's picture as it was.
    output = result;
    RememberRenderKey(numerator, denominator, rect, source->GetPixelFormat());
    return TRUE;
}

void CTiltShiftDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        // Each value starts at 0, and the clamping in SetValues then brings it into range.
        auto read = [&](std::u16string_view id) {
            std::int32_t v = 0;
            parser.ReadInt(id, v);
            return v;
        };
        SetValues(read(u"SaturationStrength"), read(u"BlurStrength"), read(u"BokehFrequency"),
                  read(u"BokehBrightness"), read(u"BokehSides"));
        SetBlurType(read(u"BlurType"));
        // The band: an absent or unreadable point keeps the default band's value.
        std::array<double, 8> band{0.5, 0.9, 0.5, 0.6, 0.5, 0.4, 0.5, 0.1};
        for (int i = 0; i < 8; ++i) {
            double value = 0;
            // The finite test has to come first, because std::clamp lets NaN through. Points may
            // lie up to one picture size outside: 3.5 becomes 2.
            if (parser.ReadFloat(kBandIds[i], value) && std::isfinite(value))
                band[i] = std::clamp(value, -1.0, 2.0);
        }
        // Stored even when a tool is present, because OpenTool loads the band from here.
        m_band = band;
        if (CTiltShiftTool* tool = Tool()) {
            CTiltShiftParams top;
            top.startGradient = {band[0], band[1]};
            top.stopGradient = {band[2], band[3]};
            top.restartGradient = {band[4], band[5]};
            top.restartBlur = {band[6], band[7]};
            tool->LoadBand(top);
        }
    }
    // Reached for unreadable text too, which has changed no setting by then.
    ShowBokeh();
    RefreshPreview();
}

void CTiltShiftDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"TiltShift");
    parser.WriteInt(u"SaturationStrength", m_saturation.GetValue());
    parser.WriteInt(u"BlurStrength", m_blur.GetValue());
    parser.WriteInt(u"BokehFrequency", m_frequency.GetValue());
    parser.WriteInt(u"BokehBrightness", m_brightness.GetValue());
    parser.WriteInt(u"BokehSides", m_sides.GetValue());
    parser.WriteInt(u"BlurType", m_blurType);
    // The page's own band is the fallback. The tool's band arrives with y from the bottom and is
    // flipped back, so presets hold y from the top either way.
    std::array<double, 8> band = m_band;
    if (CTiltShiftTool* tool = Tool()) {
        CTiltShiftParams block;
        tool->StoreBand(block);
        band = BandFromBlock(block);
    }
    for (int i = 0; i < 8; ++i)
        parser.WriteFloat(kBandIds[i], band[i]);
    parser.Write(text);
}

void CTiltShiftDlg::ResetToDefaults()
{
    SetValues(30, 20, 30, 30, 8);
    // Restored as well as the tool, so that a tool opened later starts from the default band.
    m_band = {0.5, 0.9, 0.5, 0.6, 0.5, 0.4, 0.5, 0.1};
    if (CTiltShiftTool* tool = Tool())
        tool->Reset();
    RefreshPreview();
}
