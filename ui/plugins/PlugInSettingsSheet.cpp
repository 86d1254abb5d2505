#include "ui/plugins/PlugInSettingsSheet.h"

#include "core/RegistrySettings.h"
#include "core/ui/DialogTemplates.h"
#include "core/ui/ScreenFunctions.h"
#include "plugins/PlugInManager.h"
#include "ui/dialogs/HelpPages.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QTreeWidget>

#include <algorithm>
#include <string>

namespace {

constexpr char16_t kPlugInKey[] = u"Software\\ZEL Systems\\PlugIns\\V2";
constexpr UINT kSheetCaption = 6767;
constexpr UINT kChooseFolderTitle = 6738;
constexpr UINT kFolderChangedText = 6739;
constexpr std::uint32_t kHelpTopic = 1;
constexpr std::uint32_t kHelpContentsCommand = 11;
constexpr std::uint32_t kControlHelpCommand = 12;
constexpr std::uint32_t kSheetHelpTopic = 700;

std::u16string Text(UINT id, std::size_t limit = 0)
{
    std::u16string text = orquil::lang::LoadString(id);
    if (limit && text.size() > limit)
        text.resize(limit);
    return text;
}

std::vector<PlugIn*> ListOrder(const QTreeWidget* list)
{
    std::vector<PlugIn*> order;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        order.push_back(PlugInOfItem(list->topLevelItem(i)));
    return order;
}

} // namespace

void RenumberPlugInPriorities(const std::vector<PlugIn*>& order)
{
    const std::size_t count = order.size();
    if (count == 0 || count > 0x10000)
        return;
    std::vector<std::int64_t> priorities(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t own = order[i]->GetPriority();
        priorities[i] = i == 0 ? own : std::max(own, priorities[i - 1] + 1);
    }
    // Pushed past the top of the range: pull the tail down, still one apart.
    for (std::size_t i = count; i-- > 0;)
        priorities[i] = std::min<std::int64_t>(priorities[i], 0xFFFF - static_cast<std::int64_t>(count - 1 - i));
    for (std::size_t i = 0; i < count; ++i)
        order[i]->SetPriority(static_cast<std::uint16_t>(priorities[i]));
}

PlugInFoldersPage::PlugInFoldersPage(const PlugInPageParam& param, std::uint32_t listTopic)
    : m_param(param), m_listTopic(listTopic)
{
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] { ShowControlHelp(QApplication::focusWidget()); });
}

bool PlugInFoldersPage::ShowControlHelp(QWidget* control)
{
    if (!control || !m_param.help)
        return false;
    m_controlHelp = {
        IDC_PLUGIN_FOLDER, 701, IDC_PLUGIN_LIST, m_listTopic, IDC_PLUGIN_UP, 712, IDC_PLUGIN_DOWN, 713, 0, 0};
    const QVariant id = control->property(orquil::ui::kControlIdProperty);
    if (!id.isValid())
        return false;
    for (std::size_t i = 0; m_controlHelp[i] != 0; i += 2) {
        if (m_controlHelp[i] == id.toUInt()) {
            m_param.help(control, kControlHelpCommand, reinterpret_cast<std::uintptr_t>(m_controlHelp.data()));
            return true;
        }
    }
    return false;
}

QWidget* PlugInFoldersPage::Control(int id) const
{
    return Content() ? orquil::ui::FindDialogControl(Content(), id) : nullptr;
}

bool PlugInFoldersPage::OnSetActive()
{
    // Filled when first shown, as a page's dialog is made then.
    if (!m_initialised)
        Initialise();
    return true;
}

void PlugInFoldersPage::Initialise()
{
    m_initialised = true;
    if (!Content())
        return;
    PlugInListBuilders(Content(), m_param);
    m_list = qobject_cast<QTreeWidget*>(Control(IDC_PLUGIN_LIST));
    if (m_list) {
        connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemChanged(item); });
        connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
        connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSettings(); });
        // Enter in the list opens the focused plug-in's settings instead of closing the sheet.
        auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), m_list);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] { OpenSettings(); });
        auto* keypadEnter = new QShortcut(QKeySequence(Qt::Key_Enter), m_list);
        keypadEnter->setContext(Qt::WidgetShortcut);
        connect(keypadEnter, &QShortcut::activated, this, [this] { OpenSettings(); });
    }
    const auto onClick = [this](int id, void (PlugInFoldersPage::*handler)()) {
        if (auto* button = qobject_cast<QAbstractButton*>(Control(id)))
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    onClick(IDC_PLUGIN_SETTINGS, &PlugInFoldersPage::OpenSettings);
    onClick(IDC_PLUGIN_HELP, &PlugInFoldersPage::OpenHelp);
    onClick(IDC_PLUGIN_UP, &PlugInFoldersPage::MoveUp);
    onClick(IDC_PLUGIN_DOWN, &PlugInFoldersPage::MoveDown);
    onClick(IDC_PLUGIN_CHANGE_FOLDER, &PlugInFoldersPage::ChangeFolder);
    if (auto* box = qobject_cast<QCheckBox*>(Control(IDC_IGNORE_FILE_EXTENSION)); box && m_param.manager) {
        connect(box, &QCheckBox::toggled, this,
                [this](bool on) { m_param.manager->SetIgnoreFileExtension(on ? 1 : 0); });
    }
    UpdateButtons();
}

void PlugInFoldersPage::OnItemChanged(QTreeWidgetItem* item)
{
    // Only the focused item's box acts at once; the others at apply.
    if (!m_list || item != m_list->currentItem())
        return;
    if (PlugIn* plugIn = PlugInOfItem(item))
        plugIn->SetEnabled(item->checkState(0) == Qt::Checked);
    UpdateButtons();
}

void PlugInFoldersPage::UpdateButtons()
{
    QTreeWidgetItem* item = m_list ? m_list->currentItem() : nullptr;
    const PlugIn* plugIn = PlugInOfItem(item);
    const std::uint16_t state = plugIn ? plugIn->GetState() : 0;
    const int index = item ? m_list->indexOfTopLevelItem(item) : -1;
    const auto enable = [this](int id, bool on) {
        if (QWidget* control = Control(id))
            control->setEnabled(on);
    };
    const bool enabled = (state & PLUGIN_STATE_ENABLED) != 0;
    enable(IDC_PLUGIN_SETTINGS, enabled && (state & PLUGIN_STATE_HAS_DIALOG));
    enable(IDC_PLUGIN_HELP, enabled && (state & PLUGIN_STATE_HAS_HELP));
    enable(IDC_PLUGIN_UP, index > 0);
    enable(IDC_PLUGIN_DOWN, index >= 0 && index + 1 < (m_list ? m_list->topLevelItemCount() : 0));
}

void PlugInFoldersPage::SortList()
{
    std::vector<QTreeWidgetItem*> items;
    QTreeWidgetItem* current = m_list->currentItem();
    const QSignalBlocker block(m_list);
    while (m_list->topLevelItemCount() > 0)
        items.push_back(m_list->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return ComparePlugIns(PlugInOfItem(a), PlugInOfItem(b)) < 0;
    });
    for (QTreeWidgetItem* item : items)
        m_list->addTopLevelItem(item);
    if (current) {
        m_list->setCurrentItem(current);
        current->setSelected(true);
        m_list->scrollToItem(current);
    }
}

void PlugInFoldersPage::Move(int direction)
{
    if (!m_list)
        return;
    const int index = m_list->indexOfTopLevelItem(m_list->currentItem());
    const int neighbour = index + direction;
    if (index < 0 || neighbour < 0 || neighbour >= m_list->topLevelItemCount())
        return;
    const std::vector<PlugIn*> order = ListOrder(m_list);
    RenumberPlugInPriorities(order);
    PlugIn* moved = order[static_cast<std::size_t>(index)];
    PlugIn* other = order[static_cast<std::size_t>(neighbour)];
    const std::uint16_t priority = moved->GetPriority();
    moved->SetPriority(other->GetPriority());
    other->SetPriority(priority);
    SortList();
    UpdateButtons();
}

void PlugInFoldersPage::RefreshItem(QTreeWidgetItem* item)
{
    PlugIn* plugIn = PlugInOfItem(item);
    if (!plugIn)
        return;
    static constexpr int kCodes[] = {0, 2, 3};
    for (int column = 0; column < item->columnCount() && column < 3; ++column)
        item->setText(column, QString::fromStdU16String(plugIn->GetColumnText(kCodes[column], 256)));
}

void PlugInFoldersPage::OpenSettings()
{
    QTreeWidgetItem* item = m_list ? m_list->currentItem() : nullptr;
    PlugIn* plugIn = PlugInOfItem(item);
    if (!plugIn || !plugIn->IsEnabled() || !(plugIn->GetState() & PLUGIN_STATE_HAS_DIALOG))
        return;
    plugIn->ShowSettingsDialog(nullptr);
    // What the plug-in offers may have changed with its settings.
    plugIn->ReloadInfo();
    RefreshItem(item);
}

void PlugInFoldersPage::OpenHelp()
{
    PlugIn* plugIn = PlugInOfItem(m_list ? m_list->currentItem() : nullptr);
    if (plugIn && plugIn->IsEnabled() && (plugIn->GetState() & PLUGIN_STATE_HAS_HELP))
        plugIn->ShowHelp(nullptr, 1, 0);
}

void PlugInFoldersPage::ChangeFolder()
{
    if (!m_param.manager)
        return;
    std::u16string buffer = m_param.manager->GetSettingsFolder();
    buffer.resize(MAX_PATH + 1, u'\0');
    if (!BrowseForFolder(this, buffer.data(), CString(Text(kChooseFolderTitle).c_str()), TRUE))
        return;
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kPlugInKey);
    settings.WriteString(u"PIFolderV2", buffer.c_str());
    if (auto* folder = qobject_cast<QLabel*>(Control(IDC_PLUGIN_FOLDER)))
        folder->setText(QString::fromStdU16String(buffer));
    // The new folder is searched from the next start on.
    MessageBoxW(nullptr, Text(kFolderChangedText).c_str(), Text(kSheetCaption, 80).c_str(), MB_OK);
}

bool PlugInFoldersPage::OnApply()
{
    if (!m_initialised || !m_param.manager)
        return true;
    if (m_list) {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_list->topLevelItem(i);
            if (PlugIn* plugIn = PlugInOfItem(item))
                plugIn->SetEnabled(item->checkState(0) == Qt::Checked);
        }
    }
    m_param.manager->SaveInfoCache(m_param.kindBit);
    return true;
}

void PlugInFoldersPage::OnHelp()
{
    if (m_param.help)
        m_param.help(this, kHelpTopic, kSheetHelpTopic);
}

CPlugInSettingsSheet::CPlugInSettingsSheet(PlugInManager& manager, HINSTANCE resourceModule, QWidget* owner,
                                           PlugInHelpCallback help, int kindMask)
    : CPropertySheet(QString::fromStdU16String(Text(kSheetCaption, 80)), owner, Style{false, true}), m_manager(manager),
      m_ignoreFileExtension(manager.GetIgnoreFileExtension())
{
    for (const PlugInSheetPage& kind : kPlugInSheetPages) {
        if (!(kindMask & kind.kindBit))
            continue;
        PlugInPageParam param{resourceModule, help, kind.kindBit, &manager, &m_centred};
        auto* page = new PlugInFoldersPage(param, kind.listTopic);
        // A missing template leaves an empty page rather than no sheet.
        std::unique_ptr<QDialog> content = orquil::ui::LoadDialogTemplateWithShellFont(resourceModule, kind.templateId);
        QString title;
        if (content) {
            title = content->windowTitle();
            page->SetContent(std::move(content));
        }
        AddPage(page, title, kind.templateId);
        m_kindPages.emplace_back(kind.kindBit, page);
    }
}

PlugInFoldersPage* CPlugInSettingsSheet::PageOfKind(int kindBit) const
{
    for (const auto& [kind, page] : m_kindPages) {
        if (kind == kindBit)
            return page;
    }
    return nullptr;
}

int CPlugInSettingsSheet::Finish(int result)
{
    // Up and down changed priorities, kept for the run even when cancelled; the extension tables
    // keep their order.
    for (PlugInManager::TableIndex table : {PlugInManager::kArchiveTable, PlugInManager::kCameraTable,
                                            PlugInManager::kDecoderTable, PlugInManager::kEncoderTable})
        m_manager.SortKindTable(table);
    const std::uint8_t ignore = m_manager.GetIgnoreFileExtension();
    if (result == 1 && ignore != m_ignoreFileExtension) {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kPlugInKey);
        settings.WriteValue(u"IgnoreFileExtension", &ignore, 1, REG_BINARY);
    }
    return result;
}

std::u16string PlugInSheetHelpTopic(QWidget* window, std::uint32_t command, std::uintptr_t data)
{
    switch (command) {
    case kHelpTopic: return orquil::text::Utf8ToUtf16(std::to_string(data));
    case kHelpContentsCommand: return u"index";
    case kControlHelpCommand: {
        const QVariant id = window ? window->property(orquil::ui::kControlIdProperty) : QVariant();
        const auto* table = reinterpret_cast<const std::uint32_t*>(data);
        if (!id.isValid() || !table)
            return {};
        for (std::size_t i = 0; table[i] != 0; i += 2) {
            if (table[i] == id.toUInt())
                return orquil::text::Utf8ToUtf16(std::to_string(table[i + 1]));
        }
        return {};
    }
    default: return {};
    }
}

PlugInHelpCallback HelpPagesForPlugInSheet()
{
    return [](QWidget* window, std::uint32_t command, std::uintptr_t data) {
        const std::u16string topic = PlugInSheetHelpTopic(window, command, data);
        if (!topic.empty())
            orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(window), topic);
    };
}

int ShowSettingsSheet(PlugInManager& manager, HINSTANCE resourceModule, QWidget* owner, PlugInHelpCallback help,
                      int kindMask)
{
    CPlugInSettingsSheet sheet(manager, resourceModule, owner, std::move(help), kindMask);
    if (sheet.GetPageCount() == 0)
        return -1;
    return sheet.Finish(sheet.DoModal());
}
