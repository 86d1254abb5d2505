#include "browser/CSelectiveBrowsingPane.h"

#include "browser/CViewFilter.h"
#include "browser/CWrapperWnd.h"
#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "browser/scope/SelectiveBrowsingTree.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "platform/lang/LanguageBundle.h"

#include <QFont>
#include <QHeaderView>
#include <QTreeWidget>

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

void SbPaneAddRows(QTreeWidgetItem* parent, const std::vector<orquil::scope::SelectiveBrowsingRow>& rows)
{
    for (const orquil::scope::SelectiveBrowsingRow& row : rows) {
        auto* item = new QTreeWidgetItem(parent);
        item->setText(0, QString::fromStdU16String(row.text));
        item->setData(0, Qt::UserRole, row.kind);
        SbPaneAddRows(item, row.children);
        item->setExpanded(true);
    }
}

} // namespace

CSelectiveBrowsingPane::CSelectiveBrowsingPane(IBrowser* browser, CWrapperWnd* wrapper)
    : CBasePane(browser, wrapper), m_pWrapper(wrapper), m_registryPath(kSbPaneProgramKey)
{
}

CSelectiveBrowsingPane::~CSelectiveBrowsingPane()
{
    if (m_observing && m_owner)
        m_owner->GetObservable()->RemoveObserver(this);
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
    m_pTree = new QTreeWidget(this);
    m_pTree->setObjectName(QStringLiteral("SelectiveBrowsingTree"));
    m_pTree->setHeaderHidden(true);
    m_pTree->setRootIsDecorated(true);
    m_pTree->show();
    if (m_owner && m_owner->GetObservable()) {
        m_owner->GetObservable()->AddObserver(this);
        m_observing = true;
    }
    RefreshTree();
    OnSize(width(), height());
    return 0;
}

bool CSelectiveBrowsingPane::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return false;
    switch (update->GetCode()) {
    case 19:
    case 20:
    case 22:
    case 27:
    case 41:
    case 42:
    case 43:
    case 44:
    case 76: RefreshTree(); return true;
    default: return false;
    }
}

void CSelectiveBrowsingPane::RefreshTree()
{
    if (!m_pTree)
        return;
    CViewFilter* scope = m_owner ? m_owner->GetViewFilter() : nullptr;
    m_pTree->clear();
    if (!scope)
        return;
    orquil::scope::CaptionContext context;
    if (COptions* options = m_owner->GetOptions()) {
        auto group = options->GetCategoryTreeOptions();
        auto guard = group.GetGuard();
        if (const CCategoryTreeOptions* values = guard.Lock()) {
            context.categoryMatchAll = values->CategoryTreeMatchAll != 0;
            context.keywordMatchAll = values->KeywordTreeMatchAll != 0;
        }
    }
    for (const orquil::scope::SelectiveBrowsingRow& head :
         orquil::scope::BuildSelectiveBrowsingTree(scope->GetSelection(), context)) {
        auto* item = new QTreeWidgetItem(m_pTree);
        // A section outside the scope says so under its title; one in it is bold.
        const std::u16string text = head.note.empty() ? head.text : head.text + u"\n" + head.note;
        item->setText(0, QString::fromStdU16String(text));
        item->setData(0, Qt::UserRole, head.kind);
        QFont font = item->font(0);
        font.setBold(head.included);
        item->setFont(0, font);
        SbPaneAddRows(item, head.children);
        item->setExpanded(true);
    }
}

void CSelectiveBrowsingPane::OnDestroy()
{
    if (m_observing && m_owner)
        m_owner->GetObservable()->RemoveObserver(this);
    m_observing = false;
    ClosePaneState(m_saved, m_registryPath, kSbPaneWidthValue, kSbPaneAutoHideValue);
    delete m_pInfoPane;
    m_pInfoPane = nullptr;
}

void CSelectiveBrowsingPane::OnSize(int cx, int cy)
{
    SetGripRect(RECT{std::max(0, cx - kGripWidth), 0, cx, cy});
    const int width = std::max(0, cx - kGripWidth);
    const int infoHeight = std::min(std::max(0, cy), m_dpi.ScaleY(kInfoHeight));
    if (m_pInfoPane)
        m_pInfoPane->setGeometry(0, 0, width, infoHeight);
    if (m_pTree)
        m_pTree->setGeometry(0, infoHeight, width, std::max(0, cy - infoHeight));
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
