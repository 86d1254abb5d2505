#include "edit/pages/ColorPages.h"

#include "edit/pages/PageStrings.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/HistogramSet.h"
#include "imaging/filters/effects/CAutoColor.h"
#include "imaging/params/ToneParams.h"

#include <algorithm>

namespace {

constexpr int kColorAutoTitleId = 26637;
constexpr int kStrongPresetId = 28907;
constexpr int kGentlePresetId = 28908;
constexpr int kColorResetTextId = 28904;
constexpr int kStrengthStyle = 35;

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
    m_strength.SetValue(20);
}

BOOL CColorAutoDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x00020107;
    info.kind = 0x105;
    const std::u16string title = GetPageTitle();
    const std::size_t count = std::min<std::size_t>(title.size(), 255);
    std::copy_n(title.begin(), count, info.title);
    info.title[count] = 0;
    return TRUE;
}

std::u16string CColorAutoDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kColorAutoTitleId);
}

int CColorAutoDlg::BuildControls(QWidget* surface)
{
    CFancySlider* slider = m_strength.Create(surface, kStrengthId, 7, 4, u"", 0, 400, kStrengthStyle);
    FitSlider(slider);
    const int y = slider->geometry().bottom() + 8;
    MakePageButton(surface, kResetId, orquil::pages::PageString(kColorResetTextId), 12, y, false);
    return y + 34;
}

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
        list.AddDefaultConfig(orquil::pages::PageString(preset.name), static_cast<int>((text.size() + 1) * 2), text);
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
    if (message == kPageSliderChanged && m_strength.IsSlider(reinterpret_cast<const void*>(wParam))) {
        RefreshPreview();
        return true;
    }
    return false;
}

bool CColorAutoDlg::OnCommand(int id, int code)
{
    if (id == kResetId) {
        ResetToDefaults();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

BOOL CColorAutoDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                        ImagingProgress progress, void* context, RenderRequest&)
{
    if (!GetHost() || !source.IsValid() || !GetHost()->GetHistogram(source))
        return FALSE;
    const int strength = m_strength.GetValue();
    if (strength <= 0) {
        output = CDIBFactory::Acquire()->CopyDIB(source);
        return output.IsValid() ? TRUE : FALSE;
    }
    // The filter needs the three colour histograms of the very picture it corrects.
    HistogramSet histograms;
    if (!histograms.ComputeFromDIB(source))
        return FALSE;
    CAutoColorParams params;
    params.lowClipPercent = strength / 100.0;
    params.highClipPercent = strength / 100.0;
    params.histograms = &histograms;
    params.progress = progress;
    params.progressUser = context;
    CAutoColor filter;
    CDIBPtr out;
    CDIBPtr result = filter.Apply(out, source, params);
    if (!result.IsValid())
        return FALSE;
    output = result;
    return TRUE;
}
