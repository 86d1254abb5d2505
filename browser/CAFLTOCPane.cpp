/*
 * Stacks an information strip above the table of contents in a pane beside the file list, and
 * leaves a grip along the right edge. OnCreate restores the saved width and auto-hide state,
 * builds both children, colours them and lays them out; OnDestroy saves the state and deletes
 * them. The child pointers are null outside that span, so the layout, refresh and colour methods
 * check them first.
 */
#include "browser/CAFLTOCPane.h"

#include "browser/CWrapperWnd.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/CTOCWnd.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"

#include <QCursor>
#include <QPainter>

#include <algorithm>

namespace {

constexpr char16_t kTocPaneProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
constexpr char16_t kTocPaneWidthValue[] = u"TOCPaneWidth";
constexpr char16_t kTocPaneAutoHideValue[] = u"TOCPaneAutoHide";

// The list's own contents colours, so the pane's table matches the list's drop-down one.
constexpr int kTocListBackground = 56;
constexpr int kTocListText = 51;
constexpr int kTocListHot = 62;
constexpr int kTocListHighlight = 57;
constexpr int kTocButtonText = 51;
constexpr int kTocButtonFace = 54;
constexpr int kTocButtonDisabled = 52;
constexpr int kTocButtonHotText = 59;
constexpr int kTocButtonHot = 57;
constexpr int kTocButtonBackground = 56;

} // namespace

CAFLTOCPane::CAFLTOCPane(IBrowser* browser, CWrapperWnd* wrapper, HWND listWindow)
    : CBasePane(browser, wrapper), m_pWrapper(wrapper), m_listWindow(listWindow), m_registryPath(kTocPaneProgramKey)
{
}

CAFLTOCPane::~CAFLTOCPane()
{
    // Has to be called from this destructor: once the base destructor runs, a virtual call no
    // longer reaches this class's OnDestroy.
    DestroyHandle();
    // A pane that lost its handle early still owns its children.
    delete m_pTOC;
    // OnDestroy sets both pointers to null after deleting, so a child is not deleted twice.
    delete m_pInfoPane;
}

int CAFLTOCPane::OnCreate()
{
    LoadPaneState(m_registryPath, kTocPaneWidthValue, kTocPaneAutoHideValue, m_dpi.ScaleX(kDefaultWidth));

    m_pInfoPane = new CSelectiveBrowsingInfoPane(FALSE, this);
    m_pInfoPane->Create(CSelectiveBrowsingInfoPane::kControlId, this);
    m_pInfoPane->SetCaption(orquil::lang::LoadString(kCaptionString));
    m_pInfoPane->show();

    m_pTOC = new CTOCWnd(m_listWindow, this, false);
    m_pTOC->Create();
    m_pTOC->show();
    // Colours and layout come after both children exist, because ApplyColorScheme returns early
    // without the table and OnSize skips a missing child.
    ApplyColorScheme();
    OnSize(width(), height());
    return 0;
}

void CAFLTOCPane::OnDestroy()
{
    ClosePaneState(m_saved, m_registryPath, kTocPaneWidthValue, kTocPaneAutoHideValue);
    delete m_pTOC;
    m_pTOC = nullptr;
    delete m_pInfoPane;
    m_pInfoPane = nullptr;
}

// The strip takes its height first and the table gets the rest. Unscaled, a pane 300 high gives 75
// and 225; one 50 high gives 50 and 0. The clamps keep a pane narrower than its grip from
// producing negative sizes.
void CAFLTOCPane::OnSize(int cx, int cy)
{
    const int inner = std::max(0, cx - kGripWidth);
    SetGripRect(RECT{std::max(0, cx - kGripWidth), 0, cx, cy});
    const int infoHeight = std::min(std::max(0, cy), m_dpi.ScaleY(kInfoHeight));
    if (m_pInfoPane)
        m_pInfoPane->setGeometry(0, 0, inner, infoHeight);
    if (m_pTOC)
        m_pTOC->setGeometry(0, infoHeight, inner, std::max(0, cy - infoHeight));
}

int CAFLTOCPane::GetLeftOffset() { return m_pWrapper ? m_pWrapper->GetSelectiveBrowsingWidth() : 0; }

// Lays the table out again at its present size, for when its contents changed but the pane did
// not.
void CAFLTOCPane::LayoutTOC()
{
    if (m_pTOC)
        m_pTOC->Layout(m_pTOC->width(), m_pTOC->height());
}

void CAFLTOCPane::UpdateInfoPane()
{
    if (m_pInfoPane)
        m_pInfoPane->Refresh();
}

CTOCListBox* CAFLTOCPane::GetTOCList() const { return m_pTOC ? m_pTOC->GetList() : nullptr; }

// Does nothing before the table exists, so colours set up earlier have to be applied again after
// creation, as OnCreate does.
void CAFLTOCPane::ApplyColorScheme()
{
    if (!m_pTOC)
        return;
    m_pTOC->SetListBackground(GetSchemeColor(kTocListBackground));
    m_pTOC->SetListText(GetSchemeColor(kTocListText));
    m_pTOC->SetListHotText(GetSchemeColor(kTocListHot));
    m_pTOC->SetListHighlight(GetSchemeColor(kTocListHighlight));
    m_pTOC->SetButtonColors(GetSchemeColor(kTocButtonText), GetSchemeColor(kTocButtonFace),
                            GetSchemeColor(kTocButtonDisabled), GetSchemeColor(kTocButtonHotText),
                            GetSchemeColor(kTocButtonHot), GetSchemeColor(kTocButtonBackground));
    update();
}

void CAFLTOCPane::OnTimer(UINT id) { RunSlideTimer(id); }
