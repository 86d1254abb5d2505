/*
 * Turns a sheet key into a tabbed sheet of effect pages, and a recorded class name, effect number
 * and parameter text back into one page that can render. MakeEffectSheet picks a dedicated sheet
 * class or a row of the shared table, whose numbers CEffectSheet makes into pages. A sheet owns
 * its pages through m_owned, while AddPage and m_effectPages take plain pointers to them. For
 * replay, ReplayClassOfPage supplies the name a step is recorded under, and the makers set up by
 * RegisterEffectPageReplay wrap a fresh page in CEffectPageReplay. The names in those two places
 * have to stay in step.
 */
#include "edit/pages/effects/EffectSheets.h"

#include "edit/operations/EditingOperations.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/effects/CEffectsBrowserDlg.h"
#include "edit/pages/effects/DetailBrushPage.h"
#include "edit/pages/effects/CSliderTabFilterPage.h"
#include "edit/pages/effects/DrawingToolsPage.h"
#include "edit/pages/effects/EdgePages.h"
#include "edit/pages/effects/ImageDifferencePage.h"
#include "edit/pages/effects/NoisePages.h"
#include "edit/pages/effects/RepairToolPage.h"
#include "edit/pages/effects/SelectionToolsPage.h"
#include "edit/pages/effects/SharpnessPages.h"
#include "edit/pages/effects/TiltShiftPage.h"
#include "edit/pages/effects/UserConvolutionPage.h"
#include "imaging/CDIB.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

namespace {

// MakeEffectSheet matches key exactly, case included. A titleId of 0 means no title string of its
// own, and the order of effects is the order in which CEffectSheet adds tabs. The views point at
// string literals, which last as long as the program.
struct SheetRow {
    std::u16string_view key;
    std::u16string_view name;
    int titleId;
    std::vector<int> effects;
};

const std::vector<SheetRow>& SheetRows()
{
    // Built on the first call and shared afterwards. IsEffectPageKind searches the same rows, so a
    // number added here is both built as a page and recognised as a kind.
    static const std::vector<SheetRow> rows = {
        {u"DISTORT", u"Distort", 26791, {22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
        {u"NATURE", u"Nature", 26942, {56, 57, 58, 59, 60}},
        {u"PAINTING", u"Painting", 26943, {51, 52, 53, 54}},
        {u"EDGES", u"Edges", 26802, {62, 63, 64}},
        // The coloured edges, furry edges and wind pages have pages of their own.
        // 37, 39 and 44 are the coloured edges, furry edges and wind pages of their own.
        {u"ARTISTIC", u"Artistic", 26794, {32, 36, 37, 38, 39, 35, 34, 33, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49}},
        // 89, the image difference, joins only where "Difference Enabled" lists it.
        {u"EFFECTS_COLOR", u"Effects Color", 26625, {66, 67, 68, 69, 89}},
        {u"LIGHT", u"Light", 0, {70, 91}},
        {u"DISTORTCORRECT", u"DistortCorrect", 0, {81, 82}},
    };
    return rows;
}

/// Registered before main runs, so a recipe replays an effect whether or not a sheet was opened.
const bool g_registered = [] {
    RegisterEffectPageReplay();
    return true;
}();

} // namespace

// Goes by the page's dynamic type, so a null page, or one without a maker such as
// CImageDifferenceDlg, gives an empty name. A class that gains a maker needs a test here too, or
// its steps carry no name to replay them by.
std::u16string ReplayClassOfPage(const CTabFilterPage* page)
{
    // The names the replay makers are registered under.
    if (dynamic_cast<const CSliderTabFilterPage*>(page))
        return u"CSliderTabFilterPage";
    if (dynamic_cast<const CSharpnessBlurDlg*>(page))
        return u"CSharpnessBlurDlg";
    if (dynamic_cast<const CSharpnessUnsharpMaskDlg*>(page))
        return u"CSharpnessUnsharpMaskDlg";
    if (dynamic_cast<const CSharpnessSimpleDlg*>(page))
        return u"CSharpnessSimpleDlg";
    if (dynamic_cast<const CNoiseRemoveDlg*>(page))
        return u"CNoiseRemoveDlg";
    if (dynamic_cast<const CNoiseAddDlg*>(page))
        return u"CNoiseAddDlg";
    if (dynamic_cast<const CColoredEdgesDlg*>(page))
        return u"CColoredEdgesDlg";
    if (dynamic_cast<const CFurryEdgesDlg*>(page))
        return u"CFurryEdgesDlg";
    if (dynamic_cast<const CWindDlg*>(page))
        return u"CWindDlg";
    if (dynamic_cast<const CTiltShiftDlg*>(page))
        return u"CTiltShiftDlg";
    if (dynamic_cast<const CUserDefinedConvolutionDlg*>(page))
        return u"CUserDefinedConvolutionDlg";
    return {};
}

int CReplayableSheet::GetEffectNumber() const
{
    // The cast also covers a sheet with no active page. For a page that is not a slider page the
    // answer is 0, and its class name alone identifies it.
    const auto* slider = dynamic_cast<const CSliderTabFilterPage*>(GetActivePage());
    return slider ? slider->GetEffectNumber() : 0;
}

// Builds a page for every number, but adds as tabs only those pageChoice lets through: -1 means
// all, another value the page with that number. ARTISTIC with pageChoice 37 makes 18 pages and one
// tab, the CColoredEdgesDlg; a number outside the row gives a sheet without tabs. Pages left out
// stay owned, so GetEffectPage can still return the slider ones.
CEffectSheet::CEffectSheet(std::u16string name, int titleId, const std::vector<int>& effects, int pixelFormat,
                           int pageChoice)
    : CReplayableSheet(std::move(name), pixelFormat), m_titleId(titleId)
{
    for (int effect : effects) {
        // These numbers have page classes of their own and stay out of m_effectPages. A number
        // added to this test needs its own branch below, because the last else makes a CWindDlg of
        // whatever is left.
        if (effect == 37 || effect == 39 || effect == 44 || effect == 89) {
            std::unique_ptr<CTabFilterPage> own;
            if (effect == 37)
                own = std::make_unique<CColoredEdgesDlg>();
            else if (effect == 39)
                own = std::make_unique<CFurryEdgesDlg>();
            else if (effect == 89)
                own = std::make_unique<CImageDifferenceDlg>();
            else
                own = std::make_unique<CWindDlg>();
            // The pointer is taken before the move, which leaves own empty.
            CTabFilterPage* raw = own.get();
            m_owned.push_back(std::move(own));
            if (pageChoice == -1 || pageChoice == effect)
                AddPage(raw);
            continue;
        }
        auto page = std::make_unique<CSliderTabFilterPage>();
        page->SetEffectNumber(effect);
        page->ConfigureEffect();
        CSliderTabFilterPage* raw = page.get();
        m_owned.push_back(std::move(page));
        m_effectPages.push_back(raw);
        if (pageChoice == -1 || pageChoice == effect)
            AddPage(raw);
    }
}

std::u16string CEffectSheet::GetSheetTitle() const
{
    // The base title is used in two cases: a titleId of 0, as for LIGHT, and an id for which
    // PageString gives an empty text.
    if (m_titleId) {
        std::u16string title = orquil::pages::PageString(m_titleId);
        if (!title.empty())
            return title;
    }
    return CReplayableSheet::GetSheetTitle();
}

void CEffectSheet::SetSchemeColors(int on)
{
    CReplayableSheet::SetSchemeColors(on);
    // Slider pages that pageChoice kept from becoming tabs are in this list as well, so they get
    // the setting too.
    for (CSliderTabFilterPage* page : m_effectPages)
        page->SetSchemeColors(on);
}

// Searches slider pages only. On the ARTISTIC sheet 38 finds its page, while 37, 39 and 44 give
// null although the sheet owns pages for them. The sheet keeps ownership of the result.
CSliderTabFilterPage* CEffectSheet::GetEffectPage(int effect) const
{
    for (CSliderTabFilterPage* page : m_effectPages)
        if (page->GetEffectNumber() == effect)
            return page;
    return nullptr;
}

/// The effects gallery's sheet: its one page.
/// The sharpness sheet: sharpen, unsharp mask, blur and clarity.
class CSharpnessDlg : public CReplayableSheet {
public:
    CSharpnessDlg(int pixelFormat, int pageChoice) : CReplayableSheet(u"Sharpness", pixelFormat)
    {
        Add(std::make_unique<CSharpnessSimpleDlg>(), pageChoice);
        Add(std::make_unique<CSharpnessUnsharpMaskDlg>(), pageChoice);
        Add(std::make_unique<CSharpnessBlurDlg>(), pageChoice);
        auto clarity = std::make_unique<CSliderTabFilterPage>();
        // Clarity is a slider effect rather than a class of its own. Its number stands in no row
        // of SheetRows, which is why IsEffectPageKind names 88 itself.
        clarity->SetEffectNumber(88);
        clarity->ConfigureEffect();
        Add(std::move(clarity), pageChoice);
    }

private:
    // Takes ownership whether or not the page becomes a tab. The choice is tested against the
    // page's kind, because pages made by class are given no effect number here; -1 lets them all
    // in.
    void Add(std::unique_ptr<CTabFilterPage> page, int pageChoice)
    {
        CTabFilterPage* raw = page.get();
        m_owned.push_back(std::move(page));
        if (pageChoice == -1 || pageChoice == raw->GetPageKind())
            AddPage(raw);
    }
};

/// A sheet of one page of its own.
template <class Page> class CSinglePageSheet : public CReplayableSheet {
public:
    CSinglePageSheet(std::u16string name, int pixelFormat) : CReplayableSheet(std::move(name), pixelFormat)
    {
        auto page = std::make_unique<Page>();
        CTabFilterPage* raw = page.get();
        m_owned.push_back(std::move(page));
        AddPage(raw);
    }
};

// The stroke tools' sheets: closing one without applying undoes its strokes (the sheet's
// OnCancelled).
class CDetailBrushSheet : public CSinglePageSheet<CDetailBrushDlg> {
public:
    explicit CDetailBrushSheet(int pixelFormat) : CSinglePageSheet(u"DetailBrush", pixelFormat) {}
    // This sheet draws on the view only while its page is visible, unlike the three stroke sheets
    // below, which answer 1 at all times. A null page counts as not drawing.
    int DrawsOnView() const override
    {
        const CTabFilterPage* page = GetPage(0);
        return page && page->isVisible() ? 1 : 0;
    }
};

class CRepairSheet : public CSinglePageSheet<CRepairToolDlg> {
public:
    explicit CRepairSheet(int pixelFormat) : CSinglePageSheet(u"HealingBrush", pixelFormat) {}
    int DrawsOnView() const override { return 1; }
};

class CDrawingToolsSheet : public CSinglePageSheet<CDrawingToolsDlg> {
public:
    explicit CDrawingToolsSheet(int pixelFormat) : CSinglePageSheet(u"DrawingTools", pixelFormat) {}
    int DrawsOnView() const override { return 1; }
};

class CSelectionsSheet : public CSinglePageSheet<CSelectionToolsDlg> {
public:
    explicit CSelectionsSheet(int pixelFormat) : CSinglePageSheet(u"Selections", pixelFormat) {}
    int DrawsOnView() const override { return 1; }
};

/// The noise sheet: removing and adding noise.
class CNoiseDlg : public CReplayableSheet {
public:
    CNoiseDlg(int pixelFormat, int pageChoice) : CReplayableSheet(u"Noise", pixelFormat)
    {
        auto remove = std::make_unique<CNoiseRemoveDlg>();
        // The format is set before Add, so the page has it by the time it can become a tab.
        remove->SetPixelFormat(pixelFormat);
        Add(std::move(remove), pageChoice);
        Add(std::make_unique<CNoiseAddDlg>(), pageChoice);
    }

private:
    void Add(std::unique_ptr<CTabFilterPage> page, int pageChoice)
    {
        CTabFilterPage* raw = page.get();
        m_owned.push_back(std::move(page));
        if (pageChoice == -1 || pageChoice == raw->GetPageKind())
            AddPage(raw);
    }
};

// Derives from CTabFilterSheet directly, so it does not take its page class name from
// ReplayClassOfPage as the CReplayableSheet classes do.
class CEffectsBrowserDlgParent : public CTabFilterSheet {
public:
    explicit CEffectsBrowserDlgParent(int pixelFormat) : CTabFilterSheet(u"Effects", pixelFormat)
    {
        auto page = std::make_unique<CEffectsBrowserDlg>();
        CEffectsBrowserDlg* raw = page.get();
        m_owned.push_back(std::move(page));
        AddPage(raw);
    }
};

// Fixed keys are tried before the table, so a row that reused one of them would not be reached.
// pageChoice matters only for SHARPNESS, NOISE and the table sheets; the others have a single page
// and ignore it. An unknown key gives null, which the caller must test for.
std::unique_ptr<CTabFilterSheet> MakeEffectSheet(const std::u16string& key, int pixelFormat, int pageChoice)
{
    RegisterEffectPageReplay();
    if (key == u"EFFECTS")
        return std::make_unique<CEffectsBrowserDlgParent>(pixelFormat);
    if (key == u"SHARPNESS")
        return std::make_unique<CSharpnessDlg>(pixelFormat, pageChoice);
    if (key == u"NOISE")
        return std::make_unique<CNoiseDlg>(pixelFormat, pageChoice);
    if (key == u"SELECTIONS")
        return std::make_unique<CSelectionsSheet>(pixelFormat);
    if (key == u"DETAIL_BRUSH")
        return std::make_unique<CDetailBrushSheet>(pixelFormat);
    if (key == u"HEALING_BRUSH")
        return std::make_unique<CRepairSheet>(pixelFormat);
    if (key == u"DRAWING_TOOLS")
        return std::make_unique<CDrawingToolsSheet>(pixelFormat);
    if (key == u"TILT_SHIFT")
        return std::make_unique<CSinglePageSheet<CTiltShiftDlg>>(u"TiltShift", pixelFormat);
    if (key == u"USER_DEFINED")
        return std::make_unique<CSinglePageSheet<CUserDefinedConvolutionDlg>>(u"UserDefined", pixelFormat);
    for (const SheetRow& row : SheetRows())
        if (row.key == key)
            return std::make_unique<CEffectSheet>(std::u16string(row.name), row.titleId, row.effects, pixelFormat,
                                                  pageChoice);
    return nullptr;
}

// Kinds come from the numbers written out here and from the table. 88 matches the first test, 62
// is found in the EDGES row, and 61 is in neither and gives false. A page built outside the table
// needs its kind added to the first test.
bool IsEffectPageKind(int kind)
{
    if (kind == 5 || kind == 90 || kind == 79 || kind == 80 || kind == 21 || kind == 15 || kind == 16 || kind == 17 || kind == 18 || kind == 19 || kind == 50 || kind == 65 || kind == 88)
        return true;
    for (const SheetRow& row : SheetRows())
        if (std::find(row.effects.begin(), row.effects.end(), kind) != row.effects.end())
            return true;
    return false;
}

// Attaches the host at once, so it is in place before a maker hands over the parameter text. The
// body goes through m_page because page is empty after the move. GetCapabilities asks the page for
// this host again, so the host has to outlive the replay.
CEffectPageReplay::CEffectPageReplay(std::unique_ptr<CTabFilterPage> page, std::u16string pageClass, IFilterCB& host)
    : m_page(std::move(page)), m_class(std::move(pageClass))
{
    PageInfo info;
    m_page->AttachManager(info, &host);
}

CEffectPageReplay::~CEffectPageReplay() = default;

std::u16string CEffectPageReplay::GetKey() const
{
    if (auto* slider = dynamic_cast<CSliderTabFilterPage*>(m_page.get()))
        return slider->GetPlan() ? std::u16string(slider->GetPlan()->sheetKey) : std::u16string();
    return u"SHARPNESS";
}

void CEffectPageReplay::GetCapabilities(SheetCaps& caps)
{
    // The constructor kept no PageInfo, so the page is attached again, to the host it already has,
    // to fill one in.
    PageInfo info;
    m_page->AttachManager(info, m_page->GetHost());
    caps.a = info.flags;
    caps.b = info.kind;
    const std::u16string title = m_page->GetPageTitle();
    // Cut to 255 units so that the terminator fits: a title of 300 units fills indexes 0 to 254
    // and puts the zero at 255, while one of 7 puts it at 7.
    const std::size_t count = std::min<std::size_t>(title.size(), 255);
    std::copy_n(title.begin(), count, caps.title);
    caps.title[count] = 0;
}

std::u16string CEffectPageReplay::GetPageTitle() const
{
    return m_page->GetPageTitle();
}

std::u16string CEffectPageReplay::GetParameterText() const
{
    std::u16string text;
    m_page->GetXMLParameterString(text);
    return text;
}

int CEffectPageReplay::HasChanges(int)
{
    return m_page->CanApply() ? 1 : 0;
}

int CEffectPageReplay::GetEffectNumber() const
{
    auto* slider = dynamic_cast<CSliderTabFilterPage*>(m_page.get());
    return slider ? slider->GetEffectNumber() : 0;
}

CDIBPtr CEffectPageReplay::RenderFilteredImage(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect,
                                               int n, int d, const SheetRenderProgress& progress,
                                               SheetRenderRequest& request)
{
    return RenderReplayedPage(*m_page, source, destination, rect, n, d, progress, request);
}

void RegisterEffectPageReplay()
{
    // Static initialisation and MakeEffectSheet both come here. The flag lets the makers be
    // registered a single time and makes a concurrent caller wait until they are in place.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterFilterPageMaker(u"CSliderTabFilterPage",
                                [](const std::u16string& xml, IFilterCB& host, int effect) -> std::unique_ptr<IFilterBase> {
                                    // One class serves every slider effect, so the recorded number
                                    // decides the page. A number FindEffect does not know is
                                    // refused with null before a page is made.
                                    if (!orquil::effects::FindEffect(effect))
                                        return nullptr;
                                    auto page = std::make_unique<CSliderTabFilterPage>();
                                    page->SetEffectNumber(effect);
                                    page->ConfigureEffect();
                                    auto replay = std::make_unique<CEffectPageReplay>(std::move(page),
                                                                                      u"CSliderTabFilterPage", host);
                                    // The recorded values go in last, onto a page that is already
                                    // configured and has its host.
                                    replay->GetPage().SetXMLParameterString(PresetEntry{xml, {}}, 0);
                                    return replay;
                                });
        // Shares one maker body among the pages known by class alone, which is why the effect
        // number goes unused. make and pageClass are captured by copy because the maker outlives
        // this call, and each replay gets a fresh page.
        auto single = [](auto make, std::u16string pageClass) {
            RegisterFilterPageMaker(pageClass, [make, pageClass](const std::u16string& xml, IFilterCB& host,
                                                                 int) -> std::unique_ptr<IFilterBase> {
                auto replay = std::make_unique<CEffectPageReplay>(make(), pageClass, host);
                replay->GetPage().SetXMLParameterString(PresetEntry{xml, {}}, 0);
                return replay;
            });
        };
        single([] { return std::make_unique<CSharpnessBlurDlg>(); }, u"CSharpnessBlurDlg");
        single([] { return std::make_unique<CSharpnessUnsharpMaskDlg>(); }, u"CSharpnessUnsharpMaskDlg");
        single([] { return std::make_unique<CSharpnessSimpleDlg>(); }, u"CSharpnessSimpleDlg");
        single([] { return std::make_unique<CNoiseRemoveDlg>(); }, u"CNoiseRemoveDlg");
        single([] { return std::make_unique<CNoiseAddDlg>(); }, u"CNoiseAddDlg");
        single([] { return std::make_unique<CColoredEdgesDlg>(); }, u"CColoredEdgesDlg");
        single([] { return std::make_unique<CFurryEdgesDlg>(); }, u"CFurryEdgesDlg");
        single([] { return std::make_unique<CWindDlg>(); }, u"CWindDlg");
        single([] { return std::make_unique<CTiltShiftDlg>(); }, u"CTiltShiftDlg");
        single([] { return std::make_unique<CUserDefinedConvolutionDlg>(); }, u"CUserDefinedConvolutionDlg");
    });
}
