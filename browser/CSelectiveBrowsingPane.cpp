#include "browser/CSelectiveBrowsingPane.h"

#include "browser/CWrapperWnd.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>

namespace {

constexpr char16_t kSbPaneProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
constexpr char16_t kSbPaneWidthValue[] = u"SBPaneWidth";
constexpr char16_t kSbPaneAutoHideValue[] = u"SBPaneAutoHide";

std::u16string SbPaneCaption(int id)
{
    // Command strings read "prompt\nlabel"; the caption is the label.
    std::u16string text = orquil::lang::LoadString(static_cast<UINT>(id));
    if (const auto cut = text.rfind(u'\n'); cut != std::u16string::npos)
        text = text.substr(cut + 1);
    return text;
}

} // namespace

CSelectiveBrowsingPane::CSelectiveBrowsingPane(IBrowser* browser, CWrapperWnd* wrapper)
    : CBasePane(browser, wrapper), m_pWrapper(wrapper), m_registryPath(kSbPaneProgramKey)
{
}

CSelectiveBrowsingPane::~CSelectiveBrowsingPane()
{
    DestroyHandle();
    // A pane that lost its handle early still owns its caption strip.
    delete m_pInfoPane;
}

BOOL CSelectiveBrowsingPane::Create(QWidget* frame)
{
    setObjectName(QStringLiteral("SelectiveBrowsingPane"));
    hide();
    return CWnd::Create({}, RECT{0, 0, 0, 0}, frame, kControlId);
}

int CSelectiveBrowsingPane::OnCreate()
{
    LoadPaneState(m_registryPath, kSbPaneWidthValue, kSbPaneAutoHideValue, m_dpi.ScaleX(kDefaultWidth));

    m_pInfoPane = new CSelectiveBrowsingInfoPane(TRUE, this);
    m_pInfoPane->Create(CSelectiveBrowsingInfoPane::kControlId, this);
    m_pInfoPane->SetCaption(SbPaneCaption(kCaptionString));
    m_pInfoPane->show();
    OnSize(width(), height());
    return 0;
}

void CSelectiveBrowsingPane::OnDestroy()
{
    ClosePaneState(m_saved, m_registryPath, kSbPaneWidthValue, kSbPaneAutoHideValue);
    delete m_pInfoPane;
    m_pInfoPane = nullptr;
}

void CSelectiveBrowsingPane::OnSize(int cx, int cy)
{
    SetGripRect(RECT{std::max(0, cx - kGripWidth), 0, cx, cy});
    if (m_pInfoPane)
        m_pInfoPane->setGeometry(0, 0, std::max(0, cx - kGripWidth), std::min(std::max(0, cy), m_dpi.ScaleY(kInfoHeight)));
}

BOOL CSelectiveBrowsingPane::OnPaneMoved(const RECT& rect)
{
    return m_pWrapper && m_pWrapper->PlaceTOCPaneBeside(rect) ? TRUE : FALSE;
}

void CSelectiveBrowsingPane::OnSlideStep()
{
    if (m_pWrapper)
        m_pWrapper->FollowSelectiveBrowsingPane();
}

void CSelectiveBrowsingPane::UpdateInfoPane()
{
    if (m_pInfoPane)
        m_pInfoPane->Refresh();
}
