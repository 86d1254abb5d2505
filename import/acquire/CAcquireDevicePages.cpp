#include "import/acquire/CAcquireDevicePages.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orquil::acquire {

namespace {

// The page headers, the welcome texts and the tick buttons.
constexpr UINT kImagesChoiceTitle = 611;
constexpr UINT kImagesChoiceSubtitle = 612;
constexpr UINT kImagesDeleteTitle = 855;
constexpr UINT kImagesDeleteSubtitle = 856;
constexpr UINT kDeviceWelcomeTitle = 22999;
constexpr UINT kDeviceWelcomeText = 23000;
constexpr UINT kImagesTickAll = 23003;
constexpr UINT kImagesUntickAll = 23004;
constexpr UINT kSyncDefaultName = 799;
constexpr UINT kSyncNameTaken = 858;
constexpr UINT kSyncWelcomeTitle = 800;
constexpr UINT kSyncNameLabel = 802;
constexpr UINT kDeviceCaption = 608;

QString DeviceText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

QLabel* DeviceTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);
    title->setWordWrap(true);
    return title;
}

} // namespace

CAcquireWelcome::CAcquireWelcome(IAcquireDeviceHost& host) : m_host(host)
{
    SetExterior(true);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    QLabel* title = DeviceTitle(DeviceText(kDeviceWelcomeTitle), this);
    title->setObjectName(QStringLiteral("c3037"));
    layout->addWidget(title);
    auto* text = new QLabel(DeviceText(kDeviceWelcomeText), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch(1);
}

bool CAcquireWelcome::OnSetActive()
{
    if (orquil::ui::CPropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(orquil::ui::PSWIZB_NEXT);
    return true;
}

int CAcquireWelcome::OnWizardNext()
{
    m_host.PushPage(IDD_ACQUIRE_WELCOME);
    const int next = m_host.RunDeviceDialog();
    if (next < 0)
        return orquil::ui::kWizardStay;
    return next == 0 ? orquil::ui::kWizardDefaultPage : next;
}

// ---------------------------------------------------------------------------------------------

CAcquireWelcomeSync::CAcquireWelcomeSync(IAcquireDeviceHost& host, CAcquireSyncDevice& device)
    : m_host(host), m_device(device)
{
    SetExterior(true);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    QLabel* title = DeviceTitle(DeviceText(kSyncWelcomeTitle), this);
    title->setObjectName(QStringLiteral("c3581"));
    layout->addWidget(title);
    layout->addWidget(new QLabel(DeviceText(kSyncNameLabel), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("c10906"));
    m_name->setMaxLength(255);
    m_name->setText(QString::fromStdU16String(m_device.DefaultName(orquil::lang::LoadString(kSyncDefaultName))));
    layout->addWidget(m_name);
    layout->addStretch(1);
}

bool CAcquireWelcomeSync::OnSetActive()
{
    if (orquil::ui::CPropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(orquil::ui::PSWIZB_NEXT);
    return true;
}

std::u16string CAcquireWelcomeSync::Name() const
{
    return m_name->text().toStdU16String();
}

int CAcquireWelcomeSync::OnWizardNext()
{
    if (!m_device.IsNameFree(Name())) {
        const std::u16string text = orquil::lang::LoadString(kSyncNameTaken);
        const std::u16string caption = orquil::lang::LoadString(kDeviceCaption);
        MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                    MB_OK | MB_ICONERROR);
        return orquil::ui::kWizardStay;
    }
    m_host.PushPage(IDD_ACQUIRE_WELCOME_SYNC);
    return orquil::ui::kWizardDefaultPage;
}

// ---------------------------------------------------------------------------------------------

CAcquireImages::CAcquireImages(IAcquireDeviceHost& host, bool deleteVariant)
    : m_host(host), m_deleteVariant(deleteVariant)
{
    SetHeader(DeviceText(deleteVariant ? kImagesDeleteTitle : kImagesChoiceTitle), DeviceText(deleteVariant ? kImagesDeleteSubtitle : kImagesChoiceSubtitle));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("c3091"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    m_list->setGridSize(QSize(110, 64));
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_tickAll = new QPushButton(DeviceText(kImagesTickAll), this);
    m_tickAll->setObjectName(QStringLiteral("c3127"));
    m_untickAll = new QPushButton(DeviceText(kImagesUntickAll), this);
    m_untickAll->setObjectName(QStringLiteral("c3129"));
    buttons->addWidget(m_tickAll);
    buttons->addWidget(m_untickAll);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    QObject::connect(m_tickAll, &QPushButton::clicked, this, [this] { TickAll(); });
    QObject::connect(m_untickAll, &QPushButton::clicked, this, [this] { UntickAll(); });
    QObject::connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { OnItemChanged(item); });
}

void CAcquireImages::ResetList()
{
    m_showingChecks = true;
    m_list->clear();
    m_showingChecks = false;
    m_controller = nullptr;
}

void CAcquireImages::FillList()
{
    m_showingChecks = true;
    m_list->clear();
    if (m_controller) {
        for (int row = 0; row < m_controller->GetCount(); ++row) {
            auto* item = new QListWidgetItem(QString::fromStdU16String(m_controller->GetItemFileName(row)), m_list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setToolTip(QString::fromStdU16String(m_controller->GetItemSourcePath(row)));
        }
    }
    m_showingChecks = false;
    ShowChecks();
}

void CAcquireImages::ShowChecks()
{
    if (!m_controller)
        return;
    m_showingChecks = true;
    for (int row = 0; row < m_list->count(); ++row)
        m_list->item(row)->setCheckState(m_controller->IsChecked(row) ? Qt::Checked : Qt::Unchecked);
    m_showingChecks = false;
}

void CAcquireImages::OnItemChanged(QListWidgetItem* item)
{
    if (m_showingChecks || !m_controller || !item)
        return;
    const int row = m_list->row(item);
    const bool checked = item->checkState() == Qt::Checked;
    if (item->isSelected()) {
        // A tick changed on a selected picture changes every selected one alike.
        std::vector<int> selected;
        for (QListWidgetItem* other : m_list->selectedItems())
            selected.push_back(m_list->row(other));
        m_controller->SetCheck(row, !checked);
        m_controller->ToggleSelectedChecks(row, selected);
    } else {
        m_controller->SetCheck(row, checked);
    }
    ShowChecks();
    UpdateButtons();
}

void CAcquireImages::TickAll()
{
    if (!m_controller)
        return;
    m_controller->SetAllChecks(true);
    ShowChecks();
    UpdateButtons();
}

void CAcquireImages::UntickAll()
{
    if (!m_controller)
        return;
    m_controller->SetAllChecks(false);
    ShowChecks();
    UpdateButtons();
}

void CAcquireImages::UpdateButtons()
{
    orquil::ui::CPropertySheet* sheet = Sheet();
    if (!sheet)
        return;
    unsigned flags = 0;
    if (sheet->GetActiveIndex() > 0 && !m_deleteVariant)
        flags |= orquil::ui::PSWIZB_BACK;
    if ((m_controller && m_controller->CheckedCount() > 0) || (m_deleteVariant && m_host.IsSyncMode()))
        flags |= orquil::ui::PSWIZB_NEXT;
    sheet->SetWizardButtons(flags);
}

bool CAcquireImages::OnSetActive()
{
    if (!m_controller) {
        m_controller = m_host.GetController();
        FillList();
        if (m_controller)
            m_controller->StartThumbnailFetch();
    }
    // Every visit ticks the card's new pictures afresh.
    if (m_host.IsSyncMode() && !m_deleteVariant && m_controller) {
        m_host.CheckNewDeviceImages();
        ShowChecks();
    }
    UpdateButtons();
    return true;
}

int CAcquireImages::OnWizardNext()
{
    m_host.PushPage(IDD_ACQUIRE_IMAGES);
    if (m_host.IsSyncMode()) {
        if (m_deleteVariant) {
            m_host.ApplyDeletePageChoice();
            return orquil::ui::kWizardDefaultPage;
        }
        if (m_host.IsNewSyncDevice() && m_host.SyncDestinationMode() != 0)
            return IDD_ACQUIRE_PROGRESS;
    }
    return orquil::ui::kWizardDefaultPage;
}

int CAcquireImages::OnWizardBack()
{
    const int id = m_host.PopPage();
    return id > 0 ? id : orquil::ui::kWizardDefaultPage;
}

} // namespace orquil::acquire
