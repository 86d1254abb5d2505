#include "edit/pages/ToolSheets.h"

#include "edit/pages/ColorPages.h"
#include "edit/pages/ExposurePages.h"
#include "edit/pages/LevelsPage.h"
#include "edit/pages/effects/EffectSheets.h"
#include "edit/pages/geometry/GeometrySheets.h"

#include <algorithm>
#include <iterator>

namespace {

bool Wanted(int choice, int kind)
{
    return choice == -1 || choice == kind;
}

template <class Page> Page* Own(std::vector<std::unique_ptr<CTabFilterPage>>& owned)
{
    auto page = std::make_unique<Page>();
    Page* raw = page.get();
    owned.push_back(std::move(page));
    return raw;
}

} // namespace

CExposureDlg::CExposureDlg(int pixelFormat, int pageChoice) : CTabFilterSheet(u"Exposure", pixelFormat)
{
    m_brightness = Own<CExposureBrightnessDlg>(m_owned);
    m_levels = Own<CExposureLevelsDlg>(m_owned);
    m_auto = Own<CExposureAutoDlg>(m_owned);
    if (Wanted(pageChoice, 2))
        AddPage(m_brightness);
    if (Wanted(pageChoice, 3))
        AddPage(m_levels);
    if (Wanted(pageChoice, 1))
        AddPage(m_auto);
}

void CExposureDlg::SetSchemeColors(int on)
{
    CTabFilterSheet::SetSchemeColors(on);
    m_auto->SetSchemeColors(on);
    m_brightness->SetSchemeColors(on);
    m_levels->SetSchemeColors(on);
}

void CExposureDlg::SetExtendedControls(int value)
{
    CTabFilterSheet::SetExtendedControls(value);
    m_auto->SetExtendedControls(value);
    m_brightness->SetExtendedControls(value);
    m_levels->SetExtendedControls(value);
}

CColorDlg::CColorDlg(int pixelFormat, int pageChoice) : CTabFilterSheet(u"Color", pixelFormat)
{
    m_hsl = Own<CColorHSLDlg>(m_owned);
    m_cast = Own<CColorCastDlg>(m_owned);
    m_auto = Own<CColorAutoDlg>(m_owned);
    m_mixer = Own<CChannelMixerDlg>(m_owned);
    m_splitTone = Own<CSplitToneDlg>(m_owned);
    if (Wanted(pageChoice, 6))
        AddPage(m_hsl);
    if (Wanted(pageChoice, 8))
        AddPage(m_cast);
    if (Wanted(pageChoice, 9))
        AddPage(m_auto);
    if (Wanted(pageChoice, 11))
        AddPage(m_mixer);
    if (Wanted(pageChoice, 14))
        AddPage(m_splitTone);
}

std::unique_ptr<CTabFilterSheet> MakeToolSheet(const std::u16string& key, int pageChoice, int pixelFormat,
                                               IFilterCB* host, int formatCode)
{
    // Pages still to come: a tool command that asks for one of them opens nothing.
    static constexpr int kBuiltKinds[] = {1, 2, 3, 6, 8, 9, 11, 14};
    if (pageChoice != -1 && std::find(std::begin(kBuiltKinds), std::end(kBuiltKinds), pageChoice) ==
                                std::end(kBuiltKinds) &&
        !IsEffectPageKind(pageChoice) && !orquil::geometry::IsGeometryPageChoice(pageChoice))
        return nullptr;
    std::unique_ptr<CTabFilterSheet> sheet;
    if (key == u"EXPOSURE")
        sheet = std::make_unique<CExposureDlg>(pixelFormat, pageChoice);
    else if (key == u"COLOR")
        sheet = std::make_unique<CColorDlg>(pixelFormat, pageChoice);
    else if (!(sheet = orquil::geometry::MakeGeometrySheet(key, pageChoice, pixelFormat, formatCode)))
        sheet = MakeEffectSheet(key, pixelFormat, pageChoice);
    if (!sheet)
        return nullptr;
    sheet->SetToolKey(key);
    sheet->SetPageChoice(pageChoice);
    sheet->SetHost(host);
    return sheet;
}
