/*
 * Builds the sheet for a tool key and page choice, and registers the tone and colour pages so that
 * recorded steps can be replayed without a sheet. Each sheet constructor makes its pages, keeps
 * them in an owning list and adds as tabs those that the page choice asks for. The factory rejects
 * page kinds that cannot be built, tries the tone and colour keys, then the geometry sheets and
 * finally the effect sheets. Registration happens once, however it is reached.
 */
#include "edit/pages/ToolSheets.h"

#include "edit/pages/AdvancedColorPages.h"
#include "edit/pages/ColorPages.h"
#include "edit/pages/CurvesPage.h"
#include "edit/pages/DodgeBurnPage.h"
#include "edit/pages/ExposurePages.h"
#include "edit/pages/LevelsPage.h"
#include "edit/pages/LightingPages.h"
#include "edit/pages/TemperaturePage.h"
#include "platform/registry/Registry.h"
#include "edit/pages/effects/EffectSheets.h"
#include "edit/pages/geometry/GeometrySheets.h"
#include "edit/operations/EditingOperations.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace {

// A choice of -1 asks for all ordinary pages; any other number matches a single kind.
bool Wanted(int choice, int kind)
{
    return choice == -1 || choice == kind;
}

/// The colour temperature page is there only while its switch value exists, of any type.
bool TemperaturePageEnabled()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Orquil", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // Type and data pointers are null because only the presence of the value counts, so its
    // contents never matter.
    const bool present = RegQueryValueExW(key, u"ZearnlLfd4", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return present;
}

// The list takes ownership, and the returned pointer is a typed view of the same page, valid as
// long as the list holds it.
template <class Page> Page* Own(std::vector<std::unique_ptr<CTabFilterPage>>& owned)
{
    auto page = std::make_unique<Page>();
    Page* raw = page.get();
    owned.push_back(std::move(page));
    return raw;
}

} // namespace

// The four ordinary pages are made even when the choice leaves them out, because SetSchemeColors
// and SetExtendedControls use their pointers without a check. Only the AddPage calls depend on the
// choice, and their order is the order in which the pages join the sheet.
CExposureDlg::CExposureDlg(int pixelFormat, int pageChoice) : CTabFilterSheet(u"Exposure", pixelFormat)
{
    m_brightness = Own<CExposureBrightnessDlg>(m_owned);
    m_levels = Own<CExposureLevelsDlg>(m_owned);
    m_auto = Own<CExposureAutoDlg>(m_owned);
    m_curves = Own<CCurvesDlg>(m_owned);
    if (Wanted(pageChoice, 2))
        AddPage(m_brightness);
    if (Wanted(pageChoice, 3))
        AddPage(m_levels);
    if (Wanted(pageChoice, 1))
        AddPage(m_auto);
    if (Wanted(pageChoice, 4))
        AddPage(m_curves);
    // Not tested through Wanted, so a choice of -1 does not bring this page along. A choice of 86
    // matches none of the kinds above, which makes this the only page added.
    if (pageChoice == 86) {
        m_dodgeBurn = Own<CDodgeAndBurnToolDlg>(m_owned);
        AddPage(m_dodgeBurn);
    }
}

// Passes the setting on to the four pages directly, whether or not they were added.
void CExposureDlg::SetSchemeColors(int on)
{
    CTabFilterSheet::SetSchemeColors(on);
    m_auto->SetSchemeColors(on);
    m_brightness->SetSchemeColors(on);
    m_levels->SetSchemeColors(on);
    m_curves->SetSchemeColors(on);
}

void CExposureDlg::SetExtendedControls(int value)
{
    CTabFilterSheet::SetExtendedControls(value);
    m_auto->SetExtendedControls(value);
    m_brightness->SetExtendedControls(value);
    m_levels->SetExtendedControls(value);
    m_curves->SetExtendedControls(value);
}

// The dodge and burn page exists only for choice 86, hence the null check before asking whether it
// is visible.
int CExposureDlg::DrawsOnView() const
{
    return m_dodgeBurn && m_dodgeBurn->isVisible() ? 1 : 0;
}

// Five pages are always made, while the temperature page is made only when it is both wanted and
// switched on, so its getter can return null. Opened for kind 10 without the switch, the sheet
// gets no page from this constructor.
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
    if (Wanted(pageChoice, 10) && TemperaturePageEnabled()) {
        m_temperature = Own<CColorTemperatureDlg>(m_owned);
        AddPage(m_temperature);
    }
    if (Wanted(pageChoice, 11))
        AddPage(m_mixer);
    if (Wanted(pageChoice, 14))
        AddPage(m_splitTone);
}

namespace {

// Keeps the flag shared by all tone pages in one place, so a registration names only the page type
// and its tool key.
template <class Page> FilterPageMaker ToneReplay(const char16_t* key)
{
    return PageReplayMaker<Page>(key, true);
}

// The program's Edit mode reaches this library through MakeToolSheet, so registering here lets
// recipes and the history replay tone steps before any sheet was opened.
[[maybe_unused]] const bool kRegistered = (RegisterTonePageReplay(), true);

} // namespace

// May be called from any thread and any number of times; call_once lets one call do the work. The
// name given here is the one a recorded step is looked up by, as with CColorTemperatureDlg, whose
// GetPageClassName returns the same text.
void RegisterTonePageReplay()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterFilterPageMaker(u"CExposureAutoDlg", ToneReplay<CExposureAutoDlg>(u"EXPOSURE"));
        RegisterFilterPageMaker(u"CExposureBrightnessDlg", ToneReplay<CExposureBrightnessDlg>(u"EXPOSURE"));
        RegisterFilterPageMaker(u"CExposureLevelsDlg", ToneReplay<CExposureLevelsDlg>(u"EXPOSURE"));
        RegisterFilterPageMaker(u"CCurvesDlg", ToneReplay<CCurvesDlg>(u"EXPOSURE"));
        RegisterFilterPageMaker(u"CColorHSLDlg", ToneReplay<CColorHSLDlg>(u"COLOR"));
        RegisterFilterPageMaker(u"CColorCastDlg", ToneReplay<CColorCastDlg>(u"COLOR"));
        RegisterFilterPageMaker(u"CChannelMixerDlg", ToneReplay<CChannelMixerDlg>(u"COLOR"));
        RegisterFilterPageMaker(u"CAdvancedColorOldDlg", ToneReplay<CAdvancedColorOldDlg>(u"ADVANCEDCOLOR"));
        RegisterFilterPageMaker(u"CAdvancedColorNewDlg", ToneReplay<CAdvancedColorNewDlg>(u"ADVANCEDCOLOR"));
        RegisterFilterPageMaker(u"CColorAutoDlg", ToneReplay<CColorAutoDlg>(u"COLOR"));
        // Registered without asking for the switch value, so recorded temperature steps can be
        // replayed even where the colour sheet does not offer the page.
        RegisterFilterPageMaker(u"CColorTemperatureDlg", ToneReplay<CColorTemperatureDlg>(u"COLOR"));
        RegisterFilterPageMaker(u"CSplitToneDlg", ToneReplay<CSplitToneDlg>(u"COLOR"));
        // A recorded "LCE" step names the simple page; an equaliser text replays on the equaliser.
        RegisterFilterPageMaker(u"CLCESimple2Dlg", [](const std::u16string& xml, IFilterCB& host, int effect) {
            // The choice depends on the recorded text, so the page maker is created anew at each
            // replay and called at once.
            return IsToneEQText(xml) ? ToneReplay<CLCEToneEQDlg>(u"LCE")(xml, host, effect)
                                     : ToneReplay<CLCESimple2Dlg>(u"LCE")(xml, host, effect);
        });
        RegisterFilterPageMaker(u"CLCEToneEQDlg", ToneReplay<CLCEToneEQDlg>(u"LCE"));
        RegisterFilterPageMaker(u"CLCELightCurveDlg", ToneReplay<CLCELightCurveDlg>(u"LCE"));
    });
}

// Returns null both for a page kind that is not built and for a key that no maker knows; otherwise
// the caller owns the sheet. The page choice does not select the sheet class for the keys handled
// here, only the pages inside it.
std::unique_ptr<CTabFilterSheet> MakeToolSheet(const std::u16string& key, int pageChoice, int pixelFormat,
                                               IFilterCB* host, int formatCode)
{
    // Pages still to come: a tool command that asks for one of them opens nothing.
    static constexpr int kBuiltKinds[] = {1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 14, 85, 86};
    // Comes before the early returns, so even a request that opens nothing leaves the replay table
    // filled.
    RegisterTonePageReplay();
    // Kind 5, for instance, is not in the list, so it gets through only if the effect or geometry
    // code claims it.
    if (pageChoice != -1 && std::find(std::begin(kBuiltKinds), std::end(kBuiltKinds), pageChoice) ==
                                std::end(kBuiltKinds) &&
        !IsEffectPageKind(pageChoice) && !orquil::geometry::IsGeometryPageChoice(pageChoice))
        return nullptr;
    std::unique_ptr<CTabFilterSheet> sheet;
    // The last branches are a fallback chain: the geometry maker's result is assigned inside the
    // condition, and only a null there lets the effect maker try the key.
    if (key == u"EXPOSURE")
        sheet = std::make_unique<CExposureDlg>(pixelFormat, pageChoice);
    else if (key == u"COLOR")
        sheet = std::make_unique<CColorDlg>(pixelFormat, pageChoice);
    else if (key == u"LCE")
        sheet = std::make_unique<CLCEDlg>(pixelFormat, pageChoice);
    else if (key == u"ADVANCEDCOLOR")
        sheet = std::make_unique<CAdvancedColorDlg>(pixelFormat, pageChoice);
    else if (!(sheet = orquil::geometry::MakeGeometrySheet(key, pageChoice, pixelFormat, formatCode)))
        sheet = MakeEffectSheet(key, pixelFormat, pageChoice);
    if (!sheet)
        return nullptr;
    // Reached for every kind of sheet, so the individual makers need not record the key, the
    // choice or the host themselves.
    sheet->SetToolKey(key);
    sheet->SetPageChoice(pageChoice);
    sheet->SetHost(host);
    return sheet;
}
