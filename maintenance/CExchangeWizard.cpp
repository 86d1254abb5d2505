#include "maintenance/CExchangeWizard.h"
#include "maintenance/ImageTypeMap.h"

#include "catalog/interface/CLocalDatabase.h"
#include "maintenance/CMapImportedDrivesDlg.h"
#include "maintenance/JobWait.h"
#include "maintenance/PageControls.h"
#include "maintenance/WorkerProgressPage.h"
#include "catalog/requests/CAssetDatabase.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "core/RegistrySettings.h"
#include "core/ui/DialogTemplates.h"
#include "filemodel/catalog/CatalogVersionFiles.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace orquil::maintenance {

namespace exchangeimpl {

namespace fs = std::filesystem;
using pagecontrols::Control;
using pagecontrols::SetText;
using pagecontrols::ShowControl;

constexpr int kOk = 513;
constexpr int kPartCategories = 1;
constexpr int kPartKeywords = 2;
constexpr int kPartImages = 4;
constexpr std::uint32_t kOptimizeEverything = 7;
constexpr std::int32_t kCategoryAttributes = 17216;
constexpr const char16_t* kExportPathValue = u"ExportPath";
enum : int {
    IDS_BROWSE_TITLE = 6020,
    IDS_CATALOGUE = 6059,
    IDS_LOCATION = 6067,
    IDS_IMPORT_INTO = 6069,
    IDS_SOURCE = 6077,
    IDS_OWN_FOLDER = 6087,
    IDS_CREATE_FOLDER = 6088,
    IDS_TOO_OLD_OR_NEW = 6089,
    IDS_CATALOGUE_EXISTS = 6105,
    IDS_FILE_EXISTS = 6106,
    IDS_NO_SPACE = 6123,
    IDS_EXPORT_SUMMARY = 6138,
    IDS_CHOOSE_CATALOGUE = 6154,
    IDS_CHOOSE_EXCHANGE = 6155,
    IDS_FOLDER_TOO_LONG = 6166,
    IDS_FILE_TOO_LONG = 6167,
    IDS_INCOMPLETE = 6168,
    IDS_UNUSABLE = 6169,
    IDS_REASON_FIRST = 6170,
    IDS_TREES = 6228,
    IDS_KEYWORDS = 6233,
    IDS_CATEGORIES = 6238,
    IDS_EXCHANGE = 6246,
    IDS_UNREADABLE = 6281,
    IDS_IMAGES_AND_TREES = 11502,
    IDS_IMAGES = 11503,
    IDS_SELECTION_COPY = 11504,
    IDS_DISC_CATALOGUE = 11505,
    IDS_ID_FILE = 11527,
    IDS_EXPORT_CAPTION = 11461,
    IDS_IMPORT_CAPTION = 11462,
    IDS_PARTS = 11546,
    IDS_CATALOGUE_FILTER = 22780,
};
using backup::Done;
using backup::Failed;
using backup::Pending;

QString Str(int id)
{
    return QString::fromStdU16String(lang::LoadString(static_cast<UINT>(id)));
}

std::u16string U(const QString& text)
{
    return text.toStdU16String();
}

bool Checked(const QWidget* page, int id)
{
    auto* button = Control<QAbstractButton>(page, id);
    return button && button->isChecked();
}

void SetChecked(const QWidget* page, int id, bool on)
{
    if (auto* button = Control<QAbstractButton>(page, id))
        button->setChecked(on);
}

void Enable(const QWidget* page, int id, bool on)
{
    if (QWidget* control = ui::FindDialogControl(page, id))
        control->setEnabled(on);
}

std::u16string Field(const QWidget* page, int id)
{
    auto* edit = Control<QLineEdit>(page, id);
    return edit ? U(edit->text().trimmed()) : std::u16string();
}

int Box(QWidget* page, bool import, const std::u16string& text, UINT type = MB_OK | MB_ICONWARNING)
{
    const std::u16string caption = lang::LoadString(import ? IDS_IMPORT_CAPTION : IDS_EXPORT_CAPTION);
    return MessageBoxW(widgets::HandleFromWidget(page), text.c_str(), caption.c_str(), type);
}

std::u16string WithSlash(std::u16string folder)
{
    if (folder.empty() || folder.back() != u'/')
        folder += u'/';
    return folder;
}

bool EndsWith(const std::u16string& text, std::u16string_view tail, bool noCase)
{
    if (text.size() < tail.size())
        return false;
    const std::u16string_view end = std::u16string_view(text).substr(text.size() - tail.size());
    return noCase ? text::EqualsNoCase(end, tail) : end == tail;
}

std::u16string StoredExportPath(const std::u16string& key)
{
    CRegistrySettings settings;
    settings.SetReadKey(HKEY_CURRENT_USER, key.c_str());
    DWORD size = 0;
    char16_t* stored = settings.ReadString(kExportPathValue, &size);
    std::u16string value = stored ? std::u16string(stored) : std::u16string();
    delete[] reinterpret_cast<BYTE*>(stored);
    return value;
}

void StoreExportPath(const std::u16string& key, const std::u16string& folder)
{
    CRegistrySettings settings;
    settings.SetReadKey(HKEY_CURRENT_USER, key.c_str());
    settings.SetWriteKey(HKEY_CURRENT_USER, key.c_str());
    settings.WriteString(kExportPathValue, folder.c_str());
}

class CExchangeCatalogue : public IExchangeCatalogue {
public:
    CExchangeCatalogue(CAssetDatabase& catalogue, std::u16string settingsKey)
        : m_catalogue(catalogue), m_settingsKey(std::move(settingsKey))
    {
    }
    std::u16string CatalogFolder() override { return m_catalogue.GetPath(); }
    std::u16string SettingsKey() override { return m_settingsKey; }
    int LocalRoots(std::vector<CDBFolderRootRec>& roots) override
    {
        roots.clear();
        CDBFolderRootRec* records = nullptr;
        int count = 0;
        const int rc = CDatabaseRequestManager::Global().GetLocalFolderRootRecs(&m_catalogue, &records, &count);
        for (int i = 0; records && i < count; ++i)
            roots.push_back(records[i]);
        delete[] records;
        return rc;
    }
    std::u16string Identification() override
    {
        // The tag the current catalogue's own identification file carries.
        std::u16string folder = m_catalogue.GetPath();
        while (!folder.empty() && folder.back() == u'/')
            folder.pop_back();
        std::string tag;
        std::int32_t code = 0;
        if (ReadTaggedVersionFile(folder + u".dbin", tag, code) && !tag.empty())
            return text::Utf8ToUtf16(tag);
        return u"ZELDB";
    }
    int Export(int kind, int mode, int parts, const std::u16string& target, const std::vector<std::int64_t>& ids,
               const std::u16string& myDocuments, const std::u16string& desktop,
               const std::function<void(int)>& progress) override
    {
        CJobWait wait(progress, m_cancel);
        return wait.Wait(CDatabaseRequestManager::Global().ExportCatalogAsync(
            Handle(), &CJobWait::Callback, &wait, kind, mode, parts, target.c_str(), ids.empty() ? nullptr : ids.data(),
            static_cast<int>(ids.size()), myDocuments.c_str(), desktop.c_str()));
    }
    int SourceRoots(int kind, const std::u16string& source, std::vector<CDBFolderRootRec>& roots) override
    {
        roots.clear();
        CDBFolderRootList list;
        const int rc =
            CDatabaseRequestManager::Global().GetImportLocalFolderRootList(&m_catalogue, kind, source.c_str(), &list);
        for (int i = 0; i < list.GetCount(); ++i)
            roots.push_back(*list.GetAt(i));
        return rc;
    }
    int Import(int kind, const std::u16string& source, const std::u16string& myDocuments, const std::u16string& desktop,
               const std::map<std::u16string, std::int64_t>& driveMap, const std::function<void(int)>& progress) override
    {
        // Pictures that come without an image type get the one their extension names.
        return ImportWithImageTypeMap(m_catalogue, BuildImageTypeMap(), [&](CAssetDatabase* handle) {
            CJobWait wait(progress, m_cancel);
            return wait.Wait(CDatabaseRequestManager::Global().ImportCatalogAsync(
                handle, &CJobWait::Callback, &wait, kind, source.c_str(), 0, kCategoryAttributes,
                myDocuments.c_str(), desktop.c_str(), reinterpret_cast<std::int64_t>(&driveMap)));
        });
    }
    int Optimize(const std::function<void(int)>& progress) override
    {
        CJobWait wait(progress, m_cancel);
        return wait.Wait(CDatabaseRequestManager::Global().OptimizeDBAsync(Handle(), &CJobWait::Callback, &wait,
                                                                           kOptimizeEverything));
    }

    void SetCancelFlag(const std::atomic<bool>* cancel) override { m_cancel = cancel; }

private:
    const std::atomic<bool>* m_cancel = nullptr;
    /// A handle for one job: the job owns it.
    CAssetDatabase* Handle() { return new CLocalDatabase(m_catalogue.GetPath(), m_catalogue.GetProtocols()); }

    CAssetDatabase& m_catalogue;
    std::u16string m_settingsKey;
};

ExchangeWizardRunner& Runner()
{
    static ExchangeWizardRunner runner;
    return runner;
}

/// The user's Documents and Desktop folders in the "<root key>\path" form of this catalogue's roots.
void SpecialFolderTexts(IExchangeCatalogue& catalogue, std::u16string& myDocuments, std::u16string& desktop)
{
    std::vector<CDBFolderRootRec> roots;
    catalogue.LocalRoots(roots);
    myDocuments = MakeRootRelativePath(text::Utf8ToUtf16(SpecialFolderPath(SpecialFolder::Personal).string()), roots);
    desktop = MakeRootRelativePath(text::Utf8ToUtf16(SpecialFolderPath(SpecialFolder::Desktop).string()), roots);
}

// ---- pages

/// The export's and the import's own help pages.
void ShowExchangeHelp(QWidget* page, bool import)
{
    dialogs::ShowHelpTopic(widgets::HandleFromWidget(page), import ? u"4100.html" : u"4000.html");
}

class CPage : public ui::CPropertyPage {
public:
    CPage(CExchangeWizard& wizard, int templateId) : m_wizard(wizard)
    {
        SetContent(ui::LoadDialogTemplate(nullptr, templateId, nullptr));
    }
    void OnHelp() override { ShowExchangeHelp(this, m_wizard.State().import); }

protected:
    ExchangeState& State() { return m_wizard.State(); }
    CExchangeWizard& m_wizard;
};

class CExportChoicePage : public CPage {
public:
    explicit CExportChoicePage(CExchangeWizard& wizard) : CPage(wizard, IDD_EXPORT_CHOICE)
    {
        SetChecked(this, IDC_EXPORT_WHOLE, true);
        for (const int id : {IDC_EXPORT_WHOLE, IDC_EXPORT_SELECTED, IDC_EXPORT_EXCHANGE, IDC_EXPORT_KEYWORDS,
                             IDC_EXPORT_CATEGORIES, IDC_EXPORT_IMAGES})
            if (auto* button = Control<QAbstractButton>(this, id))
                QObject::connect(button, &QAbstractButton::toggled, this, [this] { Update(); });
    }
    bool OnSetActive() override
    {
        const bool selection = !State().ids.empty();
        if (!selection && Checked(this, IDC_EXPORT_SELECTED))
            SetChecked(this, IDC_EXPORT_WHOLE, true);
        Enable(this, IDC_EXPORT_SELECTED, selection);
        SetChecked(this, IDC_EXPORT_KEYWORDS, State().keywords);
        SetChecked(this, IDC_EXPORT_CATEGORIES, State().categories);
        SetChecked(this, IDC_EXPORT_IMAGES, selection && State().images);
        Update();
        return true;
    }
    int OnWizardNext() override
    {
        Store();
        return ui::kWizardDefaultPage;
    }

private:
    void Store()
    {
        ExchangeState& state = State();
        const bool exchange = Checked(this, IDC_EXPORT_EXCHANGE);
        state.targetKind = exchange ? 1 : 0;
        state.selectionOnly = exchange || Checked(this, IDC_EXPORT_SELECTED);
        state.keywords = Checked(this, IDC_EXPORT_KEYWORDS);
        state.categories = Checked(this, IDC_EXPORT_CATEGORIES);
        state.images = Checked(this, IDC_EXPORT_IMAGES);
    }
    void Update()
    {
        const bool exchange = Checked(this, IDC_EXPORT_EXCHANGE);
        Enable(this, IDC_EXPORT_KEYWORDS, exchange);
        Enable(this, IDC_EXPORT_CATEGORIES, exchange);
        Enable(this, IDC_EXPORT_IMAGES, exchange && !State().ids.empty());
        const bool any = Checked(this, IDC_EXPORT_KEYWORDS) || Checked(this, IDC_EXPORT_CATEGORIES) ||
                         (Checked(this, IDC_EXPORT_IMAGES) && !State().ids.empty());
        if (Sheet())
            Sheet()->SetWizardButtons(!exchange || any ? ui::PSWIZB_NEXT : 0u);
    }
};

class CExportLocationPage : public CPage {
public:
    explicit CExportLocationPage(CExchangeWizard& wizard) : CPage(wizard, IDD_EXPORT_LOCATION)
    {
        for (const int id : {IDC_EXPORT_FOLDER, IDC_EXPORT_NAME})
            if (auto* edit = Control<QLineEdit>(this, id))
                QObject::connect(edit, &QLineEdit::textChanged, this, [this] { Update(); });
        if (auto* browse = Control<QAbstractButton>(this, IDC_EXCHANGE_BROWSE))
            QObject::connect(browse, &QAbstractButton::clicked, this, [this] { Browse(); });
    }
    bool OnSetActive() override
    {
        const bool exchange = State().targetKind == 1;
        ShowControl(this, 11525, !exchange);
        ShowControl(this, 11526, exchange);
        if (auto* edit = Control<QLineEdit>(this, IDC_EXPORT_FOLDER); edit && edit->text().isEmpty())
            edit->setText(QString::fromStdU16String(State().folder));
        Update();
        return true;
    }
    int OnWizardNext() override { return Check() ? ui::kWizardDefaultPage : ui::kWizardStay; }

private:
    void Update()
    {
        const bool ready = !Field(this, IDC_EXPORT_FOLDER).empty() && !Field(this, IDC_EXPORT_NAME).empty();
        if (Sheet())
            Sheet()->SetWizardButtons(ui::PSWIZB_BACK | (ready ? ui::PSWIZB_NEXT : 0u));
    }
    void Browse()
    {
        std::u16string start = Field(this, IDC_EXPORT_FOLDER);
        std::error_code error;
        while (!start.empty() && !fs::is_directory(fs::path(text::Utf16ToUtf8(start)), error))
            start = U(QString::fromStdU16String(start).section(u'/', 0, -2));
        const QString chosen = QFileDialog::getExistingDirectory(this, Str(IDS_BROWSE_TITLE), QString::fromStdU16String(start));
        if (!chosen.isEmpty())
            if (auto* edit = Control<QLineEdit>(this, IDC_EXPORT_FOLDER))
                edit->setText(chosen);
    }
    bool Refuse(int textId)
    {
        Box(this, false, lang::LoadString(static_cast<UINT>(textId)));
        return false;
    }
    bool RefuseTarget(int reason)
    {
        std::u16string text = lang::LoadString(IDS_UNUSABLE);
        if (reason >= 1 && reason <= 4)
            text += lang::LoadString(static_cast<UINT>(IDS_REASON_FIRST + reason - 1));
        Box(this, false, text);
        return false;
    }
    bool Check()
    {
        ExchangeState& state = State();
        state.folder = Field(this, IDC_EXPORT_FOLDER);
        const std::u16string folder = WithSlash(state.folder);
        const bool exchange = state.targetKind == 1;
        const std::u16string typed = Field(this, IDC_EXPORT_NAME);
        const std::u16string name = ExportFileName(typed, exchange);
        int reason = 0;
        if (!exchange) {
            if (text::EqualsNoCase(folder, WithSlash(m_wizard.Catalogue().CatalogFolder())))
                return Refuse(IDS_OWN_FOLDER);
            if (!CheckTargetPath(folder, reason))
                return RefuseTarget(reason);
            if (folder.size() > 220)
                return Refuse(IDS_FOLDER_TOO_LONG);
        } else {
            // The name as typed: "NUL" is refused although "NUL.txt" would be written.
            if (!CheckTargetPath(folder, reason) || !CheckTargetPath(typed, reason))
                return RefuseTarget(reason);
            if ((folder + name).size() >= 230)
                return Refuse(IDS_FILE_TOO_LONG);
        }
        std::error_code error;
        if (fs::exists(fs::path(text::Utf16ToUtf8(folder + name)), error) &&
            Box(this, false, lang::LoadString(exchange ? IDS_FILE_EXISTS : IDS_CATALOGUE_EXISTS),
                MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return false;
        state.fileName = name;
        return true;
    }
};

class CImportSourcePage : public CPage {
public:
    explicit CImportSourcePage(CExchangeWizard& wizard) : CPage(wizard, IDD_IMPORT_SOURCE)
    {
        SetChecked(this, IDC_IMPORT_CATALOG, true);
        SetChecked(this, IDC_IMPORT_OPTIMIZE, true);
        if (auto* edit = Control<QLineEdit>(this, IDC_IMPORT_SOURCE))
            QObject::connect(edit, &QLineEdit::textChanged, this, [this] { Update(); });
        if (auto* browse = Control<QAbstractButton>(this, IDC_EXCHANGE_BROWSE))
            QObject::connect(browse, &QAbstractButton::clicked, this, [this] { Browse(); });
    }
    bool OnSetActive() override
    {
        Update();
        return true;
    }
    int OnWizardNext() override
    {
        ExchangeState& state = State();
        state.source = Field(this, IDC_IMPORT_SOURCE);
        state.optimizeAfter = Checked(this, IDC_IMPORT_OPTIMIZE);
        state.targetKind = Checked(this, IDC_IMPORT_EXCHANGE) ? 1 : 0;
        if (state.targetKind == 0) {
            const std::u16string folder =
                WithSlash(state.source.size() > 5 ? state.source.substr(0, state.source.size() - 5) : std::u16string());
            std::error_code error;
            if (text::EqualsNoCase(folder, WithSlash(m_wizard.Catalogue().CatalogFolder()))) {
                Box(this, true, lang::LoadString(IDS_OWN_FOLDER));
                return ui::kWizardStay;
            }
            if (!fs::is_directory(fs::path(text::Utf16ToUtf8(folder)), error) ||
                !fs::exists(fs::path(text::Utf16ToUtf8(folder + u"Asset.dbf")), error)) {
                Box(this, true, lang::LoadString(IDS_INCOMPLETE));
                return ui::kWizardStay;
            }
        }
        return ui::kWizardDefaultPage;
    }

private:
    void Update()
    {
        const std::u16string source = Field(this, IDC_IMPORT_SOURCE);
        std::error_code error;
        const fs::path path(text::Utf16ToUtf8(source));
        const bool ready = !source.empty() && fs::exists(path, error) && !fs::is_directory(path, error);
        if (Sheet())
            Sheet()->SetWizardButtons(ready ? ui::PSWIZB_NEXT : 0u);
    }
    void Browse()
    {
        const bool catalogue = !Checked(this, IDC_IMPORT_EXCHANGE);
        const QString filter = catalogue ? Str(IDS_CATALOGUE_FILTER) + QStringLiteral(" (*.dbin)") : QString();
        const QString chosen = QFileDialog::getOpenFileName(
            this, Str(catalogue ? IDS_CHOOSE_CATALOGUE : IDS_CHOOSE_EXCHANGE),
            QString::fromStdU16String(Field(this, IDC_IMPORT_SOURCE)).section(u'/', 0, -2), filter);
        if (!chosen.isEmpty())
            if (auto* edit = Control<QLineEdit>(this, IDC_IMPORT_SOURCE))
                edit->setText(chosen);
    }
};

class CSummaryPage : public CPage {
public:
    explicit CSummaryPage(CExchangeWizard& wizard) : CPage(wizard, IDD_EXCHANGE_SUMMARY) {}
    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
        const ExchangeState& state = State();
        if (state.import) {
            SetText(this, 6081, Str(IDS_IMPORT_INTO));
            SetText(this, 6082, Str(state.targetKind == 1 ? IDS_EXCHANGE : IDS_CATALOGUE));
            SetText(this, 6083, Str(IDS_SOURCE));
            SetText(this, 6084, QStringLiteral("  ") + QString::fromStdU16String(state.source));
            SetText(this, 6085, QString());
            return true;
        }
        const bool exchange = state.targetKind == 1;
        int what = state.selectionOnly ? IDS_SELECTION_COPY : IDS_CATALOGUE;
        if (exchange)
            what = state.images ? (state.keywords || state.categories ? IDS_IMAGES_AND_TREES : IDS_IMAGES) : IDS_TREES;
        SetText(this, 6081, Str(IDS_EXPORT_SUMMARY));
        SetText(this, 6082, Str(what));
        QStringList parts;
        if (exchange && state.categories)
            parts << Str(IDS_CATEGORIES);
        if (exchange && state.keywords)
            parts << Str(IDS_KEYWORDS);
        SetText(this, 6085, parts.isEmpty() ? QString() : Str(IDS_PARTS) + QStringLiteral(" ") + parts.join(u", "));
        SetText(this, 6083, Str(IDS_LOCATION));
        SetText(this, 6084, QStringLiteral("  ") + QString::fromStdU16String(WithSlash(state.folder) + state.fileName));
        return true;
    }
    int OnWizardNext() override
    {
        if (State().import)
            return ui::kWizardDefaultPage;
        // A folder typed but not there yet is made on request.
        const fs::path folder(text::Utf16ToUtf8(State().folder));
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            if (Box(this, false, lang::LoadString(IDS_CREATE_FOLDER), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
                return ui::kWizardStay;
            fs::create_directories(folder, error);
        }
        return ui::kWizardDefaultPage;
    }
};

} // namespace exchangeimpl

using namespace exchangeimpl;

class CExchangeProgressPage : public backup::CStepRowsPage {
public:
    explicit CExchangeProgressPage(CExchangeWizard& wizard) : CStepRowsPage(IDD_EXCHANGE_PROGRESS), m_wizard(wizard)
    {
        // An import stopped halfway would leave part of the file in the catalogue.
        KeepOpenWhileRunning();
    }
    void OnHelp() override { ShowExchangeHelp(this, m_wizard.State().import); }

protected:
    void Start() override
    {
        ExchangeState& state = m_wizard.State();
        IExchangeCatalogue& catalogue = m_wizard.Catalogue();
        // The work runs on the worker; what it reports goes to this page in order.
        catalogue.SetCancelFlag(&m_cancel);
        RunWorker([this, &state, &catalogue] {
            const auto row = RowReporter();
            const auto progress = ProgressReporter();
            const DriveMapper mapDrives = DriveMapping();
            state.result = state.import ? RunImport(catalogue, state, row, progress, mapDrives)
                                        : RunExport(catalogue, state, row, progress);
            return true;
        });
    }

    std::vector<int> StepRows() const override { return m_wizard.Rows(); }

private:
    CExchangeWizard& m_wizard;
};

namespace exchangeimpl {

class CFinishPage : public CPage {
public:
    explicit CFinishPage(CExchangeWizard& wizard) : CPage(wizard, IDD_EXCHANGE_FINISH) {}
    bool OnSetActive() override
    {
        // A run is never repeated: Back would import or export a second time.
        Sheet()->SetWizardButtons(ui::PSWIZB_FINISH);
        Sheet()->CancelButton()->hide();
        const ExchangeState& state = State();
        pagecontrols::ShowFinishTexts(this, *Sheet(), state.import ? 2 : 1, state.result, state.resultMessage);
        return true;
    }
    int OnWizardBack() override { return ui::kWizardStay; }
    bool OnWizardFinish() override
    {
        State().finished = true;
        return true;
    }
};

} // namespace exchangeimpl

std::unique_ptr<IExchangeCatalogue> MakeExchangeCatalogue(CAssetDatabase& catalogue, const std::u16string& settingsKey)
{
    return std::make_unique<exchangeimpl::CExchangeCatalogue>(catalogue, settingsKey);
}

// ---- checks

bool IsValidFileName(const std::u16string& name)
{
    const std::u16string upper = text::ToUpper(name);
    for (std::u16string_view reserved : {u"CLOCK$", u"AUX", u"CON", u"NUL", u"PRN"})
        if (upper == reserved)
            return false;
    if (upper.size() == 4 && (upper.starts_with(u"COM") || upper.starts_with(u"LPT")) && upper[3] >= u'1' &&
        upper[3] <= u'9')
        return false;
    return upper.find_first_of(u"\"*/:<>?\\|") == std::u16string::npos;
}

bool CheckTargetPath(const std::u16string& path, int& reason)
{
    reason = 0;
    if (path.empty()) {
        reason = 4;
        return false;
    }
    // The last component (of a folder ending in a separator, the one before it) must be a usable name.
    std::u16string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == u'/')
        trimmed.pop_back();
    if (trimmed != u"/") {
        const std::size_t slash = trimmed.rfind(u'/');
        const std::u16string last = slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
        if (last.empty() || !IsValidFileName(last)) {
            reason = 4;
            return false;
        }
    }
    return true;
}

std::u16string ExportFileName(const std::u16string& typed, bool exchangeFile)
{
    if (exchangeFile)
        return EndsWith(typed, u".txt", false) ? typed : typed + u".txt";
    return EndsWith(typed, u".dbin", true) ? typed : typed + u".dbin";
}

std::u16string InitialExportFolder(const std::u16string& catalogFolder, const std::u16string& stored)
{
    if (!stored.empty())
        return stored.substr(0, 260);
    std::u16string folder = catalogFolder;
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    const std::size_t slash = folder.rfind(u'/');
    const std::u16string parent = slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
    return (parent + u"Export").substr(0, 260);
}

std::u16string MakeRootRelativePath(const std::u16string& path, const std::vector<CDBFolderRootRec>& roots)
{
    const CDBFolderRootRec* best = nullptr;
    std::size_t bestLength = 0;
    for (const CDBFolderRootRec& root : roots) {
        std::u16string mount = root.NAME;
        while (mount.size() > 1 && mount.back() == u'/')
            mount.pop_back();
        const bool inside = path == mount || (path.starts_with(mount) &&
                                              (mount == u"/" || (path.size() > mount.size() && path[mount.size()] == u'/')));
        if (inside && (!best || mount.size() > bestLength)) {
            best = &root;
            bestLength = mount.size();
        }
    }
    if (!best)
        return {};
    std::u16string below = bestLength == 1 ? path : path.substr(bestLength);
    if (below.empty() || below.front() != u'/')
        below.insert(below.begin(), u'/');
    std::replace(below.begin(), below.end(), u'/', u'\\');
    return u"<" + best->ROOT_TYPE + u"\\" + best->DISC_ID + u">" + below;
}

// ---- the runs

int RunExport(IExchangeCatalogue& catalogue, ExchangeState& state, const std::function<void(int, int)>& row,
              const std::function<void(int)>& progress)
{
    state.resultMessage = 0;
    StoreExportPath(catalogue.SettingsKey(), state.folder);
    const std::u16string folder = WithSlash(state.folder);
    const bool exchange = state.targetKind == 1;
    std::u16string target = folder + state.fileName;
    int parts = 0;
    if (exchange) {
        parts = (state.categories ? kPartCategories : 0) | (state.keywords ? kPartKeywords : 0) |
                (state.images && !state.ids.empty() ? kPartImages : 0);
    } else {
        // The copy is named by its identification file, with the tables in a folder beside it.
        if (!WriteCatalogIdFile(target, text::Utf16ToUtf8(catalogue.Identification()), kCurrentCatalogVersion, true)) {
            state.resultMessage = IDS_ID_FILE;
            return 1;
        }
        target = target.substr(0, target.size() - 5) + u"/";
    }
    int mode = state.selectionMode == 0 ? 1 : state.selectionMode;
    if (!state.selectionOnly && !(parts & kPartImages))
        mode = 0;

    row(kRowCheckSpace, Pending);
    std::error_code error;
    std::uintmax_t used = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(text::Utf16ToUtf8(catalogue.CatalogFolder())), error))
        if (entry.is_regular_file(error))
            used += entry.file_size(error) / 1024;
    const fs::space_info space = fs::space(fs::path(text::Utf16ToUtf8(folder)), error);
    if (error || space.available / 1024 <= used) {
        row(kRowCheckSpace, Failed);
        state.resultMessage = IDS_NO_SPACE;
        return 1;
    }
    row(kRowCheckSpace, Done);
    row(kRowExport, Pending);
    std::u16string myDocuments, desktop;
    SpecialFolderTexts(catalogue, myDocuments, desktop);
    const int rc = catalogue.Export(exchange ? 0 : 1, mode, parts, target, mode == 0 ? std::vector<std::int64_t>{} : state.ids,
                                    myDocuments, desktop, progress);
    row(kRowExport, rc == kOk ? Done : Failed);
    return rc == kOk ? 0 : 1;
}

int RunImport(IExchangeCatalogue& catalogue, ExchangeState& state, const std::function<void(int, int)>& row,
              const std::function<void(int)>& progress, const DriveMapper& mapDrives)
{
    state.resultMessage = 0;
    const std::size_t slash = state.source.rfind(u'/');
    StoreExportPath(catalogue.SettingsKey(), slash == std::u16string::npos ? std::u16string() : state.source.substr(0, slash));
    const bool exchange = state.targetKind == 1;
    const int kind = exchange ? 0 : 1;
    const std::u16string source = exchange ? state.source : state.source.substr(0, state.source.size() - 5);
    std::u16string myDocuments, desktop;
    SpecialFolderTexts(catalogue, myDocuments, desktop);

    row(kRowImport, Pending);
    // Each root of the source goes to this catalogue's local root of the same key, if it has one.
    std::vector<CDBFolderRootRec> sourceRoots, localRoots;
    int rc = catalogue.SourceRoots(kind, source, sourceRoots);
    if (rc == kOk)
        rc = catalogue.LocalRoots(localRoots);
    std::map<std::u16string, std::int64_t> driveMap;
    if (rc == kOk) {
        // The user sends the roots without a drive of their own key; a cancel abandons the import.
        if (!BuildDriveMap(sourceRoots, localRoots, driveMap, mapDrives)) {
            row(kRowImport, Failed);
            return 1;
        }
        rc = catalogue.Import(kind, source, myDocuments, desktop, driveMap, progress);
    }
    if (rc != kOk) {
        row(kRowImport, Failed);
        state.resultMessage = rc == 1022 || rc == 1023 ? IDS_TOO_OLD_OR_NEW
                              : rc == 1052          ? IDS_UNREADABLE
                              : rc == 1063          ? IDS_DISC_CATALOGUE
                                                    : 0;
        return 1;
    }
    row(kRowImport, Done);
    if (state.optimizeAfter) {
        row(kRowOptimizeAfter, Pending);
        const int optimized = catalogue.Optimize(progress);
        row(kRowOptimizeAfter, optimized == kOk ? Done : Failed);
    }
    return 0;
}

// ---- the wizard

CExchangeWizard::CExchangeWizard(IExchangeCatalogue& catalogue, ExchangeState state, QWidget* owner)
    : ui::CPropertySheet(Str(state.import ? IDS_IMPORT_CAPTION : IDS_EXPORT_CAPTION), owner, {true, true}),
      m_catalogue(catalogue), m_state(std::move(state))
{
    if (m_state.folder.empty())
        m_state.folder = InitialExportFolder(catalogue.CatalogFolder(), StoredExportPath(catalogue.SettingsKey()));
    if (m_state.import) {
        AddPage(new CImportSourcePage(*this), QString(), IDD_IMPORT_SOURCE);
    } else {
        AddPage(new CExportChoicePage(*this), QString(), IDD_EXPORT_CHOICE);
        AddPage(new CExportLocationPage(*this), QString(), IDD_EXPORT_LOCATION);
    }
    AddPage(new CSummaryPage(*this), QString(), IDD_EXCHANGE_SUMMARY);
    m_progress = new CExchangeProgressPage(*this);
    AddPage(m_progress, QString(), IDD_EXCHANGE_PROGRESS);
    AddPage(pagecontrols::Exterior(new CFinishPage(*this)), QString(), IDD_EXCHANGE_FINISH);
}

std::vector<int> CExchangeWizard::Rows() const
{
    if (m_state.import)
        return m_state.optimizeAfter ? std::vector<int>{kRowImport, kRowOptimizeAfter} : std::vector<int>{kRowImport};
    return {kRowCheckSpace, kRowExport};
}

ExchangeState RunExportWizard(IExchangeCatalogue& catalogue, QWidget* owner, int mode,
                              const std::vector<std::int64_t>& ids)
{
    ExchangeState state;
    state.selectionMode = mode;
    state.ids = ids;
    state.images = !ids.empty();
    CExchangeWizard wizard(catalogue, std::move(state), owner);
    if (Runner())
        Runner()(wizard);
    else
        wizard.DoModal();
    return wizard.State();
}

ExchangeState RunImportWizard(IExchangeCatalogue& catalogue, QWidget* owner)
{
    ExchangeState state;
    state.import = true;
    CExchangeWizard wizard(catalogue, std::move(state), owner);
    if (Runner())
        Runner()(wizard);
    else
        wizard.DoModal();
    return wizard.State();
}

void SetExchangeWizardRunner(ExchangeWizardRunner runner)
{
    Runner() = std::move(runner);
}

} // namespace orquil::maintenance
