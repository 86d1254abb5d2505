#include "import/acquire/CAcquireWizard.h"

#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "import/ImportNaming.h"
#include "import/acquire/AcquireFolderHistory.h"
#include "import/acquire/AcquireNaming.h"
#include "import/acquire/CAcquireEditTemplateDlg.h"
#include "options/AcquireOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/scan/SaneSourceManager.h"
#include "platform/window/PromptService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <set>
#include <cstring>
#include <unistd.h>
#include <QSignalBlocker>

namespace orquil::acquire {
namespace {

namespace fs = std::filesystem;

constexpr UINT kSourceTitle = 607;
constexpr UINT kCaption = 608;
constexpr UINT kSyncCaption = 31;
constexpr UINT kSourceSubtitle = 610;
constexpr UINT kSourceColumn = 677;
constexpr UINT kSourceCameraSettings = 3349;
constexpr UINT kSourceOpenFailed = 679;
constexpr UINT kModeTitle = 883;
constexpr UINT kModeSubtitle = 884;
constexpr UINT kFilenameTitle = 885;
constexpr UINT kFilenameSubtitle = 886;
constexpr UINT kOrganizeTitle = 887;
constexpr UINT kOrganizeSubtitle = 888;
constexpr UINT kFolderNotWritable = 63;
constexpr UINT kNoNewPictures = 859;
constexpr UINT kMultiPageFailed = 22957;
constexpr UINT kFinishText = 22958;
constexpr UINT kFinishFolder = 22959;
constexpr UINT kMultiScan = 22961;
constexpr UINT kFilePerPage = 22962;
constexpr UINT kMultiPageFile = 22963;
constexpr UINT kFormatLabel = 22964;
constexpr UINT kOptions = 22965;
constexpr UINT kSaveIn = 22966;
constexpr UINT kBrowse = 22967;
constexpr UINT kNewFolder = 22968;
constexpr UINT kFileNames = 22969;
constexpr UINT kDefault = 22970;
constexpr UINT kEditTemplate = 3135;
constexpr UINT kStartNumber = 22971;
constexpr UINT kUp = 22972;
constexpr UINT kDown = 22973;
constexpr UINT kDelete = 22974;
constexpr UINT kScanMore = 22975;
constexpr UINT kBrowseTitle = 22976;
constexpr UINT kFinishButton = 22977;
constexpr UINT kFinishBrowse = 22998;
constexpr UINT kPageLabel = 22978;

constexpr int kHelpContext = 1016;

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

std::u16string U(const QString& text)
{
    return text.toStdU16String();
}

void Error(QWidget*, const QString& text)
{
    const std::u16string message = U(text);
    const std::u16string caption = U(Text(kCaption));
    MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(message.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                MB_OK | MB_ICONERROR);
}


} // namespace

// ---------------------------------------------------------------------------------------------
// Settings

CTwainWizardSettings::CTwainWizardSettings(std::u16string keyPath) : m_keyPath(std::move(keyPath))
{
    Load();
}

void CTwainWizardSettings::Load()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
    ShowFirstPage = settings.ReadInt(u"TwainWizardShowFirstPage", 1);
    BrowseToFiles = settings.ReadInt(u"TwainWizardBrowseToFiles", 1);
    MultiScan = settings.ReadInt(u"TwainWizardMultiScan", 0);
    MultiPage = settings.ReadInt(u"TwainWizardMultiPage", 0);
    OutputFormatS = static_cast<std::uint32_t>(settings.ReadInt(u"TwainWizardOutputFormatS", static_cast<std::int32_t>(kFormatJpg)));
    OutputFormatM = static_cast<std::uint32_t>(settings.ReadInt(u"TwainWizardOutputFormatM", static_cast<std::int32_t>(kFormatTiff)));
    Sequence = settings.ReadInt(u"TwainWizardSequence", 1);
    const auto readString = [&settings](const char16_t* name) {
        const std::vector<std::uint8_t> bytes = ReadBinaryValue(settings, name);
        std::u16string text(bytes.size() / 2, u'\0');
        if (!text.empty())
            std::memcpy(text.data(), bytes.data(), text.size() * 2);
        text.resize(std::u16string_view(text.c_str()).size()); // up to the first NUL, within the bytes
        return text;
    };
    ScannerName = readString(u"TwainWizardScannerName");
    Filename = readString(u"TwainWizardFilename");
}

void CTwainWizardSettings::Save()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
    settings.WriteInt(u"TwainWizardShowFirstPage", ShowFirstPage);
    settings.WriteInt(u"TwainWizardBrowseToFiles", BrowseToFiles);
    settings.WriteInt(u"TwainWizardMultiScan", MultiScan);
    settings.WriteInt(u"TwainWizardMultiPage", MultiPage);
    settings.WriteInt(u"TwainWizardOutputFormatS", static_cast<std::int32_t>(OutputFormatS));
    settings.WriteInt(u"TwainWizardOutputFormatM", static_cast<std::int32_t>(OutputFormatM));
    settings.WriteString(u"TwainWizardScannerName", ScannerName.c_str());
    settings.WriteInt(u"TwainWizardSequence", Sequence);
    settings.WriteString(u"TwainWizardFilename", Filename.c_str());
}

std::vector<std::u16string> ParseStringList(const std::uint8_t* bytes, std::size_t size)
{
    std::vector<std::u16string> names;
    std::u16string current;
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        const char16_t c = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
        if (c != 0) {
            current += c;
            continue;
        }
        if (current.empty())
            break; // the list's own terminator
        names.push_back(std::move(current));
        current.clear();
    }
    // A last name without its terminator is dropped: the value was cut short.
    return names;
}

std::vector<std::uint8_t> MakeStringList(const std::vector<std::u16string>& names)
{
    std::vector<std::uint8_t> bytes;
    const auto put = [&bytes](char16_t c) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    };
    for (const std::u16string& name : names) {
        for (char16_t c : name)
            put(c);
        put(0);
    }
    put(0);
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Source page

CAcquireSource::CAcquireSource(CAcquireWizard& wizard, int sourceFlag) : m_wizard(wizard), m_sourceFlag(sourceFlag)
{
    SetHeader(Text(kSourceTitle), Text(kSourceSubtitle));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(new QLabel(Text(kSourceColumn), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("c3132"));
    m_list->setSortingEnabled(true);
    layout->addWidget(m_list, 1);
    QObject::connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    QObject::connect(m_list, &QListWidget::itemActivated, this, [this] {
        if (m_wizard.Session().SourceCount() > 0)
            m_wizard.PressButton(orquil::ui::PSBTN_NEXT);
    });
    // A camera that a plug-in of the program also drives is set up in that plug-in's dialog.
    m_cameraSettings = new QPushButton(Text(kSourceCameraSettings), this);
    m_cameraSettings->setObjectName(QStringLiteral("c3349"));
    m_cameraSettings->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_cameraSettings);
    layout->addLayout(row);
    QObject::connect(m_cameraSettings, &QPushButton::clicked, this, [this] {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        if (selected.isEmpty() || !m_wizard.Services().cameraSettings)
            return;
        if (const auto show = m_wizard.Services().cameraSettings(U(selected.front()->text())))
            show(&m_wizard);
    });
}

void CAcquireSource::ListTwainSources()
{
    m_list->clear();
    CTwainSession& session = m_wizard.Session();
    if (!session.OpenSourceManager(&m_wizard)) {
        // Without the manager's module no scanner can be listed: say which file is missing.
        const std::u16string error = orquil::scan::SourceManagerError();
        if (!error.empty())
            Error(&m_wizard, QStringLiteral("No scanner can be used: the scanner module could not be opened (%1).")
                                 .arg(QString::fromStdU16String(error)));
        return;
    }
    std::vector<std::u16string> names;
    session.GetSourceNames(names);
    const std::u16string last = m_wizard.Options() ? m_wizard.Options()->AcquireTWAINSource : std::u16string();
    const QIcon icon = QIcon::fromTheme(QStringLiteral("scanner"));
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* item = new QListWidgetItem(icon, Q(names[i]));
        item->setData(Qt::UserRole, static_cast<int>(i));
        m_list->addItem(item);
        if (!last.empty() && names[i] == last) {
            m_list->setCurrentItem(item);
            item->setSelected(true);
        }
    }
}

void CAcquireSource::UpdateButtons()
{
    unsigned flags = 0;
    if (Sheet() && Sheet()->GetActiveIndex() > 0)
        flags |= orquil::ui::PSWIZB_BACK;
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (m_list->count() > 0 && !selected.isEmpty())
        flags |= orquil::ui::PSWIZB_NEXT;
    m_wizard.SetWizardButtons(flags);
    const auto& settings = m_wizard.Services().cameraSettings;
    m_cameraSettings->setEnabled(!selected.isEmpty() && settings && settings(U(selected.front()->text())));
}

bool CAcquireSource::OnSetActive()
{
    if (!m_listed) {
        m_listed = true;
        ListTwainSources();
    }
    UpdateButtons();
    return true;
}

int CAcquireSource::OnWizardNext()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return orquil::ui::kWizardStay;
    QListWidgetItem* item = selected.front();
    const int index = item->data(Qt::UserRole).toInt();
    CAcquireOptions* options = m_wizard.Options();
    if (m_sourceFlag == 0 && options)
        options->AcquireDeviceType = 0;
    if (!m_controller || index != m_openIndex) {
        m_controller = false;
        CTwainSession& session = m_wizard.Session();
        session.CloseSource();
        if (!session.OpenSource(index)) {
            m_openIndex = -1;
            Error(this, Text(kSourceOpenFailed));
            return orquil::ui::kWizardStay;
        }
        m_openIndex = index;
        if (options)
            options->AcquireTWAINSource = U(item->text());
        m_controller = true;
    }
    m_wizard.PushPage(IDD_ACQUIRE_SOURCE);
    return IDD_TWAIN_MODE;
}

int CAcquireSource::OnWizardBack()
{
    return m_wizard.PopPage();
}

void CAcquireSource::OnHelp()
{
    if (m_wizard.Services().help)
        m_wizard.Services().help(kHelpContext);
}

// ---------------------------------------------------------------------------------------------
// Mode page

CTwainModePage::CTwainModePage(CAcquireWizard& wizard) : m_wizard(wizard)
{
    SetHeader(Text(kModeTitle), Text(kModeSubtitle));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    m_multiScan = new QCheckBox(Text(kMultiScan), this);
    m_multiScan->setObjectName(QStringLiteral("c3465"));
    m_filePerPage = new QRadioButton(Text(kFilePerPage), this);
    m_filePerPage->setObjectName(QStringLiteral("c3561"));
    m_multiPage = new QRadioButton(Text(kMultiPageFile), this);
    m_multiPage->setObjectName(QStringLiteral("c3678"));
    layout->addWidget(m_multiScan);
    auto* radios = new QVBoxLayout;
    radios->setContentsMargins(20, 0, 0, 0);
    radios->addWidget(m_filePerPage);
    radios->addWidget(m_multiPage);
    layout->addLayout(radios);
    auto* formatRow = new QHBoxLayout;
    auto* formatLabel = new QLabel(Text(kFormatLabel), this);
    formatRow->addWidget(formatLabel);
    m_formats = new QComboBox(this);
    m_formats->setObjectName(QStringLiteral("c3437"));
    formatLabel->setBuddy(m_formats);
    formatRow->addWidget(m_formats, 1);
    m_options = new QPushButton(Text(kOptions), this);
    m_options->setObjectName(QStringLiteral("c3679"));
    formatRow->addWidget(m_options);
    layout->addLayout(formatRow);
    layout->addStretch(1);

    CTwainWizardSettings& settings = m_wizard.Settings();
    m_multiScan->setChecked(settings.MultiScan != 0);
    m_multiPage->setChecked(settings.MultiPage == 1);
    m_filePerPage->setChecked(settings.MultiPage != 1);
    if (m_wizard.Services().formats) {
        for (const ScanFormat& format : m_wizard.Services().formats()) {
            m_single.push_back(format);
            if (format.multiPage)
                m_multi.push_back(format);
        }
    }
    FillFormatList();
    QObject::connect(m_multiScan, &QCheckBox::toggled, this, [this] { OnModeChanged(); });
    QObject::connect(m_filePerPage, &QRadioButton::toggled, this, [this] { OnModeChanged(); });
    QObject::connect(m_formats, &QComboBox::currentIndexChanged, this, [this] { OnFormatChanged(); });
    QObject::connect(m_options, &QPushButton::clicked, this, [this] {
        if (!m_options->isEnabled() || !m_wizard.Services().formatOptions || m_formats->currentIndex() < 0)
            return;
        m_wizard.Services().formatOptions(this, m_formats->currentData().toUInt());
    });
}

bool CTwainModePage::UsesMultiPageList() const
{
    return m_multiScan->isChecked() && !m_filePerPage->isChecked();
}

void CTwainModePage::FillFormatList()
{
    const bool multi = UsesMultiPageList();
    const std::vector<ScanFormat>& list = multi ? m_multi : m_single;
    const std::uint32_t stored = multi ? m_wizard.Settings().OutputFormatM : m_wizard.Settings().OutputFormatS;
    {
        const QSignalBlocker block(m_formats);
        m_formats->clear();
        int selected = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            m_formats->addItem(QStringLiteral("%1 (%2)").arg(Q(list[i].name), Q(list[i].extension).toUpper()),
                               QVariant::fromValue(list[i].id));
            if (list[i].id == stored)
                selected = static_cast<int>(i);
        }
        if (!list.empty())
            m_formats->setCurrentIndex(selected);
    }
    OnFormatChanged();
}

void CTwainModePage::OnFormatChanged()
{
    const int index = m_formats->currentIndex();
    const bool multi = UsesMultiPageList();
    const std::vector<ScanFormat>& list = multi ? m_multi : m_single;
    if (index < 0 || index >= static_cast<int>(list.size())) {
        m_options->setEnabled(false);
        return;
    }
    m_options->setEnabled(list[static_cast<std::size_t>(index)].hasSettingsDialog);
    const std::uint32_t id = list[static_cast<std::size_t>(index)].id;
    if (multi)
        m_wizard.Settings().OutputFormatM = id;
    else
        m_wizard.Settings().OutputFormatS = id;
}

void CTwainModePage::OnModeChanged()
{
    m_filePerPage->setEnabled(m_multiScan->isChecked());
    m_multiPage->setEnabled(m_multiScan->isChecked());
    FillFormatList();
}

bool CTwainModePage::OnSetActive()
{
    m_wizard.SetWizardButtons(orquil::ui::PSWIZB_BACK | orquil::ui::PSWIZB_NEXT);
    m_filePerPage->setEnabled(m_multiScan->isChecked());
    m_multiPage->setEnabled(m_multiScan->isChecked());
    FillFormatList();
    return true;
}

int CTwainModePage::OnWizardNext()
{
    CTwainWizardSettings& settings = m_wizard.Settings();
    settings.MultiPage = m_filePerPage->isChecked() ? 0 : 1;
    settings.MultiScan = m_multiScan->isChecked() ? 1 : 0;
    OnFormatChanged();
    m_wizard.PushPage(IDD_TWAIN_MODE);
    return orquil::ui::kWizardDefaultPage;
}

int CTwainModePage::OnWizardBack()
{
    return m_wizard.PopPage();
}

void CTwainModePage::OnHelp()
{
    if (m_wizard.Services().help)
        m_wizard.Services().help(kHelpContext);
}

// ---------------------------------------------------------------------------------------------
// File name page

CTwainFilenamePage::CTwainFilenamePage(CAcquireWizard& wizard) : m_wizard(wizard)
{
    SetHeader(Text(kFilenameTitle), Text(kFilenameSubtitle));
    auto* form = new QFormLayout;
    auto* folderRow = new QHBoxLayout;
    m_within = new QComboBox(this);
    m_within->setObjectName(QStringLiteral("c3403"));
    folderRow->addWidget(m_within, 1);
    auto* browse = new QPushButton(Text(kBrowse), this);
    browse->setObjectName(QStringLiteral("c3093"));
    folderRow->addWidget(browse);
    // Labels over rows of controls are given their fields, so their shortcut letters work.
    auto* folderLabel = new QLabel(Text(kSaveIn), this);
    folderLabel->setBuddy(m_within);
    form->addRow(folderLabel, folderRow);
    m_newFolder = new QComboBox(this);
    m_newFolder->setObjectName(QStringLiteral("c3402"));
    m_newFolder->setEditable(true);
    form->addRow(Text(kNewFolder), m_newFolder);
    auto* templateRow = new QHBoxLayout;
    m_template = new QLineEdit(this);
    m_template->setObjectName(QStringLiteral("c3099"));
    templateRow->addWidget(m_template, 1);
    auto* byDefault = new QPushButton(Text(kDefault), this);
    byDefault->setObjectName(QStringLiteral("c3004"));
    templateRow->addWidget(byDefault);
    auto* editTemplate = new QPushButton(Text(kEditTemplate), this);
    editTemplate->setObjectName(QStringLiteral("c3135"));
    templateRow->addWidget(editTemplate);
    auto* templateLabel = new QLabel(Text(kFileNames), this);
    templateLabel->setBuddy(m_template);
    form->addRow(templateLabel, templateRow);
    m_start = new QLineEdit(this);
    m_start->setObjectName(QStringLiteral("c3694"));
    m_start->setMaxLength(3);
    form->addRow(Text(kStartNumber), m_start);
    static_cast<QVBoxLayout*>(layout())->addLayout(form);
    static_cast<QVBoxLayout*>(layout())->addStretch(1);

    const CTwainWizardSettings& settings = m_wizard.Settings();
    m_template->setText(Q(settings.Filename.empty() ? GetDefaultTemplate() : settings.Filename));
    m_start->setText(QString::number(settings.Sequence));
    FillNewFolderList();
    FillWithinFolderList();
    QObject::connect(byDefault, &QPushButton::clicked, this, [this] { m_template->setText(Q(GetDefaultTemplate())); });
    QObject::connect(editTemplate, &QPushButton::clicked, this, [this] { OnEditTemplate(); });
    QObject::connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen =
            QFileDialog::getExistingDirectory(this, Text(kBrowseTitle), m_within->currentData().toString());
        if (!chosen.isEmpty())
            AddFolder(U(QFileInfo(chosen).canonicalFilePath().isEmpty() ? chosen
                                                                         : QFileInfo(chosen).canonicalFilePath()),
                      true);
    });
}

CTwainFilenamePage::~CTwainFilenamePage()
{
    SaveFolderLists();
}

void CTwainFilenamePage::OnEditTemplate()
{
    // A scan has no file yet to show a sample of.
    CAcquireEditTemplateDlg editor(this, m_wizard.Services().pickFields);
    editor.SetTemplate(U(m_template->text()));
    if (editor.exec() == QDialog::Accepted)
        m_template->setText(Q(editor.GetTemplate()));
}

std::u16string CTwainFilenamePage::GetDefaultTemplate() const
{
    return m_wizard.Services().defaultTemplate.empty() ? std::u16string(u"Scan_####")
                                                       : m_wizard.Services().defaultTemplate;
}

void CTwainFilenamePage::FillNewFolderList()
{
    FillNewFolderBox(*m_newFolder, m_wizard.Settings().GetKeyPath(), kTwainFolderHistory);
}

void CTwainFilenamePage::FillWithinFolderList()
{
    std::u16string pictures = m_wizard.Services().picturesFolder;
    if (pictures.empty())
        pictures = U(QDir::homePath());
    FillWithinFolderBox(*m_within, m_wizard.Settings().GetKeyPath(), kTwainFolderHistory, pictures);
}

void CTwainFilenamePage::AddFolder(const std::u16string& folder, bool atTop)
{
    AddFolderToBox(*m_within, folder, atTop);
}

bool CTwainFilenamePage::OnSetActive()
{
    m_wizard.SetWizardButtons(orquil::ui::PSWIZB_BACK | orquil::ui::PSWIZB_NEXT);
    return true;
}

int CTwainFilenamePage::OnWizardNext()
{
    std::u16string folder = U(m_within->currentData().toString());
    const std::u16string name = U(m_newFolder->currentText().trimmed());
    if (!name.empty()) {
        if (!orquil::import::IsSafeNameComponent(name)) {
            Error(this, Text(kFolderNotWritable).replace(QStringLiteral("%1"), Q(name)));
            return orquil::ui::kWizardStay;
        }
        folder += u"/" + name;
    }
    std::error_code ec;
    fs::create_directories(fs::path(folder), ec);
    if (folder.empty() || !IsFolderWritable(folder)) {
        Error(this, Text(kFolderNotWritable).replace(QStringLiteral("%1"), Q(folder)));
        return orquil::ui::kWizardStay;
    }
    m_destination = folder;
    CTwainWizardSettings& settings = m_wizard.Settings();
    settings.Filename = U(m_template->text());
    // Leading digits; none gives 0.
    const QString start = m_start->text().trimmed();
    int digits = 0;
    while (digits < start.size() && start[digits].isDigit())
        ++digits;
    settings.Sequence = digits ? start.left(digits).toInt() : 0;
    m_wizard.PushPage(IDD_TWAIN_FILENAME);
    return orquil::ui::kWizardDefaultPage;
}

int CTwainFilenamePage::OnWizardBack()
{
    return m_wizard.PopPage();
}

void CTwainFilenamePage::OnHelp()
{
    if (m_wizard.Services().help)
        m_wizard.Services().help(kHelpContext);
}

void CTwainFilenamePage::SaveFolderLists()
{
    if (m_saved)
        return;
    m_saved = true;
    SaveFolderBoxes(*m_newFolder, *m_within, m_wizard.Settings().GetKeyPath(), kTwainFolderHistory);
}

// ---------------------------------------------------------------------------------------------
// Organize page

CTwainOrganizePage::CTwainOrganizePage(CAcquireWizard& wizard) : m_wizard(wizard)
{
    SetHeader(Text(kOrganizeTitle), Text(kOrganizeSubtitle));
    auto* row = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("c100"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pictures = std::make_unique<CAcquirePictureFiller>(m_list);
    row->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    m_up = new QPushButton(Text(kUp), this);
    m_up->setObjectName(QStringLiteral("c3114"));
    m_down = new QPushButton(Text(kDown), this);
    m_down->setObjectName(QStringLiteral("c3101"));
    m_delete = new QPushButton(Text(kDelete), this);
    m_delete->setObjectName(QStringLiteral("c3674"));
    m_scan = new QPushButton(Text(kScanMore), this);
    m_scan->setObjectName(QStringLiteral("c3676"));
    for (QPushButton* b : {m_up, m_down, m_delete, m_scan})
        buttons->addWidget(b);
    buttons->addStretch(1);
    row->addLayout(buttons);
    static_cast<QVBoxLayout*>(layout())->addLayout(row, 1);
    QObject::connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    QObject::connect(m_up, &QPushButton::clicked, this, [this] {
        const int first = m_list->row(m_list->selectedItems().value(0));
        MoveSelectionTo(std::max(first - 1, 0));
    });
    QObject::connect(m_down, &QPushButton::clicked, this, [this] {
        int last = -1;
        for (QListWidgetItem* item : m_list->selectedItems())
            last = std::max(last, m_list->row(item));
        MoveSelectionTo(std::min(last + 2, m_list->count()));
    });
    QObject::connect(m_delete, &QPushButton::clicked, this, [this] { DeletePages(); });
    QObject::connect(m_scan, &QPushButton::clicked, this, [this] {
        m_wizard.Session().SetCounter(m_counter);
        m_wizard.Session().EnableSource();
    });
}

CTwainOrganizePage::~CTwainOrganizePage()
{
    m_pictures.reset();
    if (!m_tempFolder.empty()) {
        std::error_code ec;
        fs::remove_all(fs::path(m_tempFolder), ec);
    }
}

std::u16string CTwainOrganizePage::ScanTempFolder()
{
    if (m_tempFolder.empty()) {
        const std::u16string base = m_wizard.Services().session.temporaryFolder.empty()
                                        ? U(QDir::tempPath())
                                        : m_wizard.Services().session.temporaryFolder;
        // Private and unguessable: the scanned pages wait here until they are arranged.
        GetTempFolderInFolder(m_tempFolder, base, u"twain");
    }
    return m_tempFolder;
}

std::vector<std::u16string> CTwainOrganizePage::Pages() const
{
    std::vector<std::u16string> pages;
    for (int i = 0; i < m_list->count(); ++i)
        pages.push_back(U(m_list->item(i)->data(Qt::UserRole).toString()));
    return pages;
}

void CTwainOrganizePage::UpdateButtons()
{
    m_wizard.SetWizardButtons(m_list->count() > 0 ? orquil::ui::PSWIZB_BACK | orquil::ui::PSWIZB_NEXT
                                                  : orquil::ui::PSWIZB_BACK);
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    const int n = m_list->count();
    const int first = selected.size() == 1 ? m_list->row(selected.front()) : -1;
    m_up->setEnabled(selected.size() == 1 && n > 0 && first > 0);
    m_down->setEnabled(selected.size() == 1 && n > 0 && first < n - 1);
    m_delete->setEnabled(selected.size() == 1 && n > 0);
}

bool CTwainOrganizePage::OnSetActive()
{
    CTwainWizardSettings& settings = m_wizard.Settings();
    const bool oneFile = settings.OneMultiPageFile();
    m_up->setVisible(oneFile);
    m_down->setVisible(oneFile);
    m_counter = settings.Sequence;
    const std::uint32_t format = oneFile ? settings.OutputFormatM : settings.OutputFormatS;
    CTwainSession& session = m_wizard.Session();
    session.SetFormat(format);
    session.SetEncodeParameters(m_wizard.Services().encodeParams ? m_wizard.Services().encodeParams(format)
                                                                 : std::vector<std::uint8_t>{});
    if (oneFile) {
        session.SetDestinationFolder(ScanTempFolder());
        session.SetNameTemplate(u"Scan ###");
    } else {
        session.SetDestinationFolder(m_wizard.GetDestinationFolder());
        session.SetNameTemplate(settings.Filename);
    }
    UpdateButtons();
    session.SetCounter(m_counter);
    session.EnableSource();
    return true;
}

void CTwainOrganizePage::AddPages(const std::vector<std::u16string>& files)
{
    const bool label = m_wizard.Settings().MultiPage != 0;
    for (const std::u16string& file : files) {
        auto* item = new QListWidgetItem(QString());
        item->setData(Qt::UserRole, Q(file));
        m_list->addItem(item);
    }
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setText(label ? Text(kPageLabel).replace(QStringLiteral("%1"), QString::number(i + 1))
                                       : QFileInfo(m_list->item(i)->data(Qt::UserRole).toString()).fileName());
    // The program's thumbnails and decoders read the formats its encoders write; a large page is
    // not decoded on the interface thread.
    if (!files.empty())
        m_pictures->Start(m_wizard.Services().pictures, AcquireThumbnailBox(m_wizard.Services().thumbAspect));
}

void CTwainOrganizePage::OnScanComplete()
{
    CTwainSession& session = m_wizard.Session();
    const std::vector<std::u16string> files = session.TakeSavedFiles();
    m_counter = session.Counter();
    AddPages(files);
    UpdateButtons();
    CTwainWizardSettings& settings = m_wizard.Settings();
    if (settings.MultiScan == 0 && !files.empty()) {
        m_results = Pages();
        ++settings.Sequence;
        m_wizard.PushPage(IDD_TWAIN_ORGANIZE);
        m_wizard.ShowFinishPage();
        return;
    }
    if (files.empty() && m_list->count() == 0)
        m_wizard.EndCancelled();
}

void CTwainOrganizePage::MoveSelectionTo(int target)
{
    std::vector<int> rows;
    for (QListWidgetItem* item : m_list->selectedItems())
        rows.push_back(m_list->row(item));
    std::sort(rows.begin(), rows.end());
    if (rows.empty())
        return;
    QListWidgetItem* focus = m_list->currentItem();
    std::vector<QListWidgetItem*> moved;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        moved.insert(moved.begin(), m_list->takeItem(*it));
    for (int row : rows)
        if (row < target)
            --target;
    target = std::clamp(target, 0, m_list->count());
    for (std::size_t i = 0; i < moved.size(); ++i)
        m_list->insertItem(target + static_cast<int>(i), moved[i]);
    m_list->clearSelection();
    for (QListWidgetItem* item : moved)
        item->setSelected(true);
    if (focus)
        m_list->setCurrentItem(focus, QItemSelectionModel::NoUpdate);
    AddPages({});
    UpdateButtons();
}

void CTwainOrganizePage::DeletePages()
{
    std::vector<int> rows;
    for (QListWidgetItem* item : m_list->selectedItems())
        rows.push_back(m_list->row(item));
    std::sort(rows.rbegin(), rows.rend());
    std::error_code ec;
    for (int row : rows) {
        QListWidgetItem* item = m_list->takeItem(row);
        fs::remove(fs::path(U(item->data(Qt::UserRole).toString())), ec);
        delete item;
    }
    AddPages({});
    UpdateButtons();
}

bool CTwainOrganizePage::AssembleMultiPageFile()
{
    const std::vector<std::u16string> pages = Pages();
    if (pages.empty())
        return true;
    CTwainWizardSettings& settings = m_wizard.Settings();
    const AcquireWizardServices& services = m_wizard.Services();
    std::u16string extension = u"tif";
    if (services.session.extension)
        extension = services.session.extension(settings.OutputFormatM);
    const std::u16string temp = ScanTempFolder() + u"/zel-assembled." + extension;
    const std::vector<std::uint8_t> params =
        services.encodeParams ? services.encodeParams(settings.OutputFormatM) : std::vector<std::uint8_t>{};
    std::error_code ec;
    if (!services.assemble || !services.assemble(pages, settings.OutputFormatM, params, temp)) {
        fs::remove(fs::path(temp), ec);
        Error(this, Text(kMultiPageFailed));
        return false;
    }
    std::u16string name;
    const orquil::import::TemplateTokenFormatter tokens =
        services.session.tokens ? services.session.tokens(temp) : orquil::import::TemplateTokenFormatter{};
    ExpandNameTemplate(settings.Filename, name, &tokens, settings.Sequence);
    if (name.empty() || name == u" ")
        name = DateTimeFileName();
    std::u16string target = m_wizard.GetDestinationFolder() + u"/" + name + u"." + extension;
    if (fs::exists(fs::symlink_status(fs::path(target), ec))) {
        int policy = kDuplicateAsk;
        const DuplicateDecision decision = ResolveDuplicateName(policy, target, services.session.askDuplicate);
        if (decision.skip || decision.stop) {
            // Skipped (or the question cancelled): the existing file stands for the run.
            fs::remove(fs::path(temp), ec);
            for (const std::u16string& page : pages)
                fs::remove(fs::path(page), ec);
            m_results = {target};
            return true;
        }
    }
    if (!MoveFileOver(temp, target)) {
        fs::remove(fs::path(temp), ec);
        Error(this, Text(kMultiPageFailed));
        return false;
    }
    // The pages go only once the assembled file stands under its name.
    for (const std::u16string& page : pages)
        fs::remove(fs::path(page), ec);
    m_results = {target};
    return true;
}

int CTwainOrganizePage::OnWizardNext()
{
    CTwainWizardSettings& settings = m_wizard.Settings();
    if (settings.OneMultiPageFile()) {
        if (!m_assembled) {
            if (!AssembleMultiPageFile())
                return orquil::ui::kWizardStay;
            m_assembled = true;
            ++settings.Sequence;
        }
    } else {
        m_results = Pages();
        settings.Sequence = m_counter;
    }
    m_wizard.PushPage(IDD_TWAIN_ORGANIZE);
    return IDD_ACQUIRE_FINISH;
}

int CTwainOrganizePage::OnWizardBack()
{
    m_wizard.Session().DisableSource();
    return m_wizard.PopPage();
}

void CTwainOrganizePage::OnHelp()
{
    if (m_wizard.Services().help)
        m_wizard.Services().help(kHelpContext);
}

// ---------------------------------------------------------------------------------------------
// Finish page

CAcquireFinish::CAcquireFinish(CAcquireWizard& wizard) : m_wizard(wizard)
{
    SetExterior(true);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(AcquirePageTitle(Text(kFinishText), this));
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    m_browse = new QCheckBox(Text(kFinishBrowse), this);
    m_browse->setObjectName(QStringLiteral("c3126"));
    layout->addWidget(m_browse);
    layout->addStretch(1);
    if (CAcquireOptions* options = m_wizard.Options())
        m_browse->setChecked(options->AcquireBrowseImages != 0);
    else
        m_browse->setChecked(true);
}

bool CAcquireFinish::OnSetActive()
{
    m_text->setText(Text(kFinishFolder).replace(QStringLiteral("%1"), Q(m_wizard.GetDestinationFolder())));
    m_wizard.SetFinishText(Text(kFinishButton));
    return true;
}

void CAcquireFinish::OnHelp()
{
    m_wizard.ShowHelp(kHelpContext);
}

bool CAcquireFinish::OnWizardFinish()
{
    if (CAcquireOptions* options = m_wizard.Options())
        options->AcquireBrowseImages = m_browse->isChecked() ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Wizard

CAcquireWizard::CAcquireWizard(QWidget* owner, CAcquireOptions* options, AcquireWizardServices services,
                               int sourceFlag, const AcquireDeviceRequest* request)
    : CPropertySheet(Text(kCaption), owner, Style{true, true}), m_services(std::move(services)), m_options(options),
      m_settings(m_services.keyPath), m_session(m_services.session)
{
    setObjectName(QStringLiteral("AcquireWizard"));
    m_source = new CAcquireSource(*this, sourceFlag);
    m_mode = new CTwainModePage(*this);
    m_filename = new CTwainFilenamePage(*this);
    m_organize = new CTwainOrganizePage(*this);
    m_finish = new CAcquireFinish(*this);
    bool deviceMode = request && (request->kind == 0 || request->kind == 1) && !request->text.empty();
    if (deviceMode && request->kind == 1) {
        // A camera or phone that does not answer leaves the scanner road, source page first.
        if (m_services.openDevice)
            m_controller = m_services.openDevice(request->text);
        deviceMode = m_controller != nullptr;
    }
    if (deviceMode) {
        BuildDevicePages(*request);
    } else {
        AddPage(m_source, QString(), IDD_ACQUIRE_SOURCE);
        AddPage(m_finish, QString(), IDD_ACQUIRE_FINISH);
        AddPage(m_mode, QString(), IDD_TWAIN_MODE);
        AddPage(m_filename, QString(), IDD_TWAIN_FILENAME);
        AddPage(m_organize, QString(), IDD_TWAIN_ORGANIZE);
    }
    QObject::connect(this, &QDialog::finished, this, [this] {
        m_session.CloseSourceManager();
        SaveOptions();
    });
    resize(560, 420);
}

CAcquireWizard::~CAcquireWizard()
{
    m_cleanupCancel = true;
    if (m_progress)
        m_progress->RequestCancel();
    if (m_cleanup.joinable())
        m_cleanup.join();
    // The device pages use the controller and the card: they go first.
    for (orquil::ui::CPropertyPage* page : std::initializer_list<orquil::ui::CPropertyPage*>{
             m_progress, m_name, m_choice, m_delete, m_welcomeSync, m_syncSettings})
        delete page;
    m_session.CloseSourceManager();
    SaveOptions();
    // The pages use the settings and the session: they go before those members do.
    for (orquil::ui::CPropertyPage* page :
         std::initializer_list<orquil::ui::CPropertyPage*>{m_organize, m_filename, m_mode, m_source, m_finish})
        delete page;
}

void CAcquireWizard::SaveOptions()
{
    // Written whether the run finished or was cancelled.
    m_filename->SaveFolderLists();
    if (m_saved)
        return;
    m_saved = true;
    if (m_options)
        m_options->Save();
    m_settings.Save();
}

int CAcquireWizard::DoModal()
{
    // A device that picks its pictures in its own dialog is asked first; refused, no sheet shows.
    if (m_controller && m_controller->UsesDeviceDialog() && !m_controller->ShowDeviceDialog(parentWidget()))
        return IDCANCEL;
    return CPropertySheet::DoModal() == 1 ? ID_WIZFINISH : IDCANCEL;
}

void CAcquireWizard::Start()
{
    SetActivePage(0);
    show();
}

bool CAcquireWizard::event(QEvent* event)
{
    // The scanner's messages come as events of the sheet; they are the session's.
    if (m_session.ProcessEvent(event, this))
        return true;
    return CPropertySheet::event(event);
}

std::u16string CAcquireWizard::GetDestinationFolder() const
{
    if (!m_controller)
        return m_filename->Destination();
    std::u16string folder = m_services.picturesFolder;
    const bool named = m_name && !m_name->GetDestination().empty();
    if (named && (!m_sync || m_sync->Rules().DestinationMode == 0))
        return m_name->GetDestination();
    if (m_sync) {
        const AcquireSyncRules& rules = m_sync->Rules();
        if (rules.DestinationMode == 2 && !RuleText(rules.DestinationRoot).empty())
            folder = RuleText(rules.DestinationRoot);
        const std::u16string subfolder = RuleText(rules.SubfolderName);
        if (!subfolder.empty())
            folder += u"/" + subfolder;
    }
    return folder;
}

std::vector<std::u16string> CAcquireWizard::GetAcquiredEntries() const
{
    if (!m_controller)
        return m_organize->GetResultEntries();
    return m_acquired;
}

void CAcquireWizard::BuildDevicePages(const AcquireDeviceRequest& request)
{
    m_deviceRoot = request.text;
    std::optional<VolumeInfo> volume;
    // A camera or phone (its controller opened already) has no card rules.
    if (request.kind != 1) {
        m_controller = std::make_unique<CAcquireFLControllerMSD>(m_deviceRoot, m_services.files);
        volume = m_services.volume ? m_services.volume(m_deviceRoot) : FindVolumeForPath(m_deviceRoot);
    }
    // A removable card with a serial number is known again by it.
    if (m_services.catalog && volume && volume->removable && volume->hasSerial && volume->serial != 0) {
        m_sync = std::make_unique<CAcquireSyncDevice>(*m_services.catalog, m_deviceRoot, volume->serial,
                                                      m_services.picturesFolder);
        m_newDevice = m_sync->IsNew();
        AcquireSyncRules& rules = m_sync->Rules();
        if (rules.DestinationMode == 1)
            SetRuleText(rules.DestinationRoot, m_services.picturesFolder);
        // Each run goes into a folder of its day.
        if (rules.FolderPolicy == 0 || rules.DestinationMode == 1)
            SetRuleText(rules.SubfolderName, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdU16String());
        else if (rules.FolderPolicy == 1)
            SetRuleText(rules.SubfolderName, u"");
    }
    m_progress = new CAcquireProgress(*this);
    if (m_sync)
        setWindowTitle(Text(kSyncCaption));
    if (m_sync) {
        const AcquireSyncRules& rules = m_sync->Rules();
        if (m_newDevice) {
            m_welcomeSync = new CAcquireWelcomeSync(*this, *m_sync);
            AddPage(m_welcomeSync, QString(), IDD_ACQUIRE_WELCOME_SYNC);
            m_syncSettings = new CAcquireSyncSettings(*this, m_sync->Rules());
            AddPage(m_syncSettings, QString(), IDD_ACQUIRE_SYNC_SETTINGS);
        }
        if (m_newDevice || rules.ChooseImages != 0) {
            m_choice = new CAcquireImages(*this, false);
            AddPage(m_choice, QString(), IDD_ACQUIRE_IMAGES);
        }
        if (m_newDevice || rules.DestinationMode == 0) {
            m_name = new CAcquireName(*this, m_options, m_services.picturesFolder, m_services.keyPath, NameServices());
            AddPage(m_name, QString(), IDD_ACQUIRE_NAME);
        }
        AddPage(m_progress, QString(), IDD_ACQUIRE_PROGRESS);
        if (m_newDevice || rules.DeleteMode == 0 || (rules.DeleteMode == 2 && rules.DeleteChoice == 1)) {
            m_delete = new CAcquireImages(*this, true);
            AddPage(m_delete, QString(), IDD_ACQUIRE_DELETE);
        }
    } else {
        if (!m_controller->UsesDeviceDialog()) {
            m_choice = new CAcquireImages(*this, false);
            AddPage(m_choice, QString(), IDD_ACQUIRE_IMAGES);
        }
        m_name = new CAcquireName(*this, m_options, m_services.picturesFolder, m_services.keyPath, NameServices());
        AddPage(m_name, QString(), IDD_ACQUIRE_NAME);
        AddPage(m_progress, QString(), IDD_ACQUIRE_PROGRESS);
    }
    AddPage(m_finish, QString(), IDD_ACQUIRE_FINISH);
}

AcquireNameServices CAcquireWizard::NameServices() const
{
    return {m_services.deviceTemplate, m_services.pickFields, m_services.session.tokens};
}

void CAcquireWizard::CheckNewDeviceImages()
{
    if (m_sync && m_controller)
        m_sync->CheckNewDeviceImages(*m_controller);
}

void CAcquireWizard::ApplyDeletePageChoice()
{
    if (m_sync && m_controller)
        m_sync->ApplyDeletePageChoice(*m_controller, m_transferred);
}

AcquireTransferSettings CAcquireWizard::TransferSettings()
{
    AcquireTransferSettings settings;
    if (m_sync) {
        // A card met the first time is stored now, with the name of its first page.
        if (m_newDevice && m_welcomeSync)
            m_sync->Register(m_welcomeSync->Name());
        // Without a choice page every new picture is taken; a card with none ends the wizard.
        if (!m_choice && m_sync->CheckNewDeviceImages(*m_controller) == 0)
            settings.refusal = kNoNewPictures;
        const AcquireSyncRules& rules = m_sync->Rules();
        settings.rename = rules.RenameFiles != 0;
        settings.nameTemplate = RuleText(rules.NameTemplate);
        settings.rotate = rules.AutoRotate != 0;
        settings.deleteAfter = false; // the card's rules decide
    } else if (m_options) {
        settings.rename = m_options->AcquireRenameFiles != 0;
        settings.nameTemplate = m_options->AcquireNameTemplate;
        settings.rotate = m_options->AcquireAutoRotate != 0;
        settings.deleteAfter = m_options->AcquireDeleteFiles != 0 && m_controller->CanDeleteFromDevice();
    }
    settings.destination = GetDestinationFolder();
    if (settings.refusal != 0)
        return settings;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(settings.destination), ec);
    if (settings.destination.empty() || !std::filesystem::is_directory(std::filesystem::path(settings.destination), ec))
        settings.refusal = kFolderNotWritable;
    return settings;
}

AcquireTransferServices CAcquireWizard::TransferServices()
{
    AcquireTransferServices services = m_services.transfer;
    if (!services.expandName) {
        // The template's tokens read the copied file, as the scan pages' do.
        services.expandName = [tokensFor = m_services.session.tokens](const std::u16string& nameTemplate,
                                                                      const std::u16string& path, int counter,
                                                                      std::u16string& name) {
            const orquil::import::TemplateTokenFormatter tokens =
                tokensFor ? tokensFor(path) : orquil::import::TemplateTokenFormatter{};
            return ExpandNameTemplate(nameTemplate, name, &tokens, counter);
        };
    }
    if (!services.askDuplicate) {
        QPointer<CAcquireWizard> self(this);
        services.askDuplicate = [self] { return AskDuplicateName(self.data()); };
    }
    return services;
}

bool CAcquireWizard::OnTransferFinished(const AcquireTransferResult& result)
{
    m_transferred = result.transferredRows;
    m_acquired.insert(m_acquired.end(), result.written.begin(), result.written.end());
    if (!m_sync)
        return false;
    AcquireSyncRules& rules = m_sync->Rules();
    if (rules.DeleteMode == 0) {
        // Asked once, after the first transfer; Cancel keeps what was taken on the card.
        AcquireSyncRules edited = rules;
        bool ok = false;
        if (m_services.deleteSettings) {
            ok = m_services.deleteSettings(edited);
        } else {
            CAcquireSyncDeleteSettings dialog(edited, this);
            ok = dialog.exec() == QDialog::Accepted;
        }
        if (ok)
            rules = edited;
        else
            rules.DeleteChoice = 0;
        rules.DeleteMode = 2;
    }
    // A new card was stored with the rules of its first pages; a known one keeps what changed.
    m_sync->SaveRules();
    if (rules.DeleteMode == 2 && rules.DeleteChoice == 1)
        return false; // on to the delete page
    std::vector<std::u16string> files =
        m_sync->FinishSyncTransfer(*m_controller, m_transferred, CDBTimestamp::Now().GetTicks());
    if (files.empty())
        ShowFinishPage();
    else
        StartCleanup(std::move(files));
    return true;
}

void CAcquireWizard::StartCleanup(std::vector<std::u16string> files)
{
    m_cleanupDone = false;
    QPointer<CAcquireWizard> self(this);
    // The transfer page's Cancel stops the clean-up too; the page lives as long as the wizard.
    const std::atomic<bool>* cancel = m_progress ? &m_progress->CancelFlag() : &m_cleanupCancel;
    m_cleanup = std::thread([this, self, cancel, files = std::move(files)] {
        const std::size_t count = files.size();
        RunDeviceCleanup(m_deviceRoot, files, *cancel, [self, count](std::size_t index, const std::u16string& path) {
            QMetaObject::invokeMethod(
                self.data(), [self, index, count, path] {
                    if (self && self->m_progress)
                        self->m_progress->ShowCleanup(index, count, path);
                },
                Qt::QueuedConnection);
        });
        m_cleanupDone = true;
        QMetaObject::invokeMethod(
            self.data(), [self] {
                if (!self)
                    return;
                if (self->m_cleanup.joinable())
                    self->m_cleanup.join();
                self->ShowFinishPage();
            },
            Qt::QueuedConnection);
    });
}

bool CAcquireWizard::WaitForCleanup(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!m_cleanupDone || m_cleanup.joinable()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void CAcquireWizard::PushPage(int id)
{
    m_pageHistory.push_back(id);
}

int CAcquireWizard::PopPage()
{
    if (m_pageHistory.empty())
        return orquil::ui::kWizardDefaultPage;
    const int id = m_pageHistory.back();
    m_pageHistory.pop_back();
    return id;
}

void CAcquireWizard::OnScanComplete(int)
{
    m_organize->OnScanComplete();
}

void CAcquireWizard::ShowFinishPage()
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (GetPage(i) == m_finish)
            SetActivePage(i);
}

void CAcquireWizard::EndCancelled()
{
    PressButton(orquil::ui::PSBTN_CANCEL);
}

} // namespace orquil::acquire
