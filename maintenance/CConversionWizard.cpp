#include "maintenance/CConversionWizard.h"
#include "maintenance/ImageTypeMap.h"

#include "catalog/conversion/CDBConverter.h"
#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBEntityRecords.h"
#include "catalog/interface/CLocalDatabase.h"
#include "maintenance/JobWait.h"
#include "maintenance/PageControls.h"
#include "maintenance/WorkerProgressPage.h"
#include "catalog/requests/CAssetDatabase.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/tables/CDBSearch.h"
#include "core/FileSystem.h"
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
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <condition_variable>
#include <fstream>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace orquil::maintenance {

namespace conversionimpl {

namespace fs = std::filesystem;
using pagecontrols::Control;
using pagecontrols::SetText;
using pagecontrols::ShowControl;

constexpr int kOk = 513;
constexpr int kKind = 4; // among the catalogue wizards
constexpr int kUnknownFormat = 1019;
constexpr int kNameTaken = 1016;
constexpr std::uint32_t kOptimizeEverything = 7;
enum : int {
    IDS_CAPTION = 11464,
    IDS_VERSION_MISMATCH = 6025,
    IDS_NOT_A_CATALOGUE = 6051,
    IDS_BROWSE_TITLE = 6119,
    IDS_SUMMARY_SOURCE = 6126,
    IDS_SUMMARY_VERSION = 6127,
    IDS_SUMMARY_OPTIMISE = 6276,
    IDS_SUMMARY_REREAD = 6278,
    IDS_YES = 6141,
    IDS_NO = 6142,
    IDS_CONVERTING = 6299,
    IDS_CLEANING_RATINGS = 6288,
    IDS_REAPPLYING_EXCLUSIONS = 6289,
    IDS_CONVERSION_FAILED = 6274,
    IDS_TOO_NEW = 6280,
};
using backup::Done;
using backup::Failed;
using backup::Pending;

/// Each version code with its name's string and its format's display names.
struct VersionInfo {
    int code;
    int name;
    std::vector<int> format;
    const char16_t* key;
    const char16_t* folder;
};

const std::vector<VersionInfo>& Versions()
{
    static const std::vector<VersionInfo> versions = {
        {3, 6206, {6206}, u"Software\\ZEL Systems\\Orquil\\60", u"ZEL Systems/Catalogs/Default"},
        {4, 6291, {6291}, u"Software\\ZEL Systems\\Orquil\\70", u"ZEL Systems/Catalogs/70/Default"},
        {5, 6294, {6294}, u"Software\\ZEL Systems\\Orquil\\80", u"ZEL Systems/Catalogs/80/Default"},
        {6, 6300, {6300, 6301}, u"Software\\ZEL Systems\\Orquil\\81", u"ZEL Systems/Catalogs/81/Default"},
        {8, 6302, {6302}, u"Software\\ZEL Systems\\Orquil\\90", u"ZEL Systems/Catalogs/90/Default"},
        {7, 6301, {6300, 6301}, u"Software\\ZEL Systems\\Orquil\\80Vantor", u"ZEL Systems/Catalogs/80Vantor/Default"},
        {10, 11444, {11444, 11446}, u"Software\\ZEL Systems\\Orquil\\100", u"ZEL Systems/Catalogs/100/Default"},
        {9, 11446, {11444, 11446}, u"Software\\ZEL Systems\\Orquil Vantor\\20", u"ZEL Systems/Catalogs/Vantor20/Default"},
        {11, 11447, {11447, 6021}, u"Software\\ZEL Systems\\Orquil\\110", u"ZEL Systems/Catalogs/110/Default"},
        {12, 6021, {11447, 6021}, u"Software\\ZEL Systems\\Orquil Vantor\\25", u"ZEL Systems/Catalogs/25Vantor/Default"},
        {13, 6026, {6030, 6026}, u"Software\\ZEL Systems\\Orquil Vantor\\30", u"ZEL Systems/Catalogs/30Vantor/Default"},
        {14, 6030, {6030, 6026}, u"Software\\ZEL Systems\\Orquil\\120", u"ZEL Systems/Catalogs/120/Default"},
        {15, 6031, {6031}, u"Software\\ZEL Systems\\Orquil Vantor\\40", u"ZEL Systems/Catalogs/40Vantor/Default"},
        {16, 6032, {6032, 6033}, u"Software\\ZEL Systems\\Orquil\\140", u"ZEL Systems/Catalogs/140/Default"},
        {17, 6033, {6032, 6033}, u"Software\\ZEL Systems\\Orquil Vantor\\50", u"ZEL Systems/Catalogs/50Vantor/Default"},
        {18, 11523, {11523, 11524}, u"Software\\ZEL Systems\\Orquil\\150", u"ZEL Systems/Catalogs/150/Default"},
        {19, 11524, {11523, 11524}, u"Software\\ZEL Systems\\Orquil Vantor\\60", u"ZEL Systems/Catalogs/60Vantor/Default"},
        {20, 11528, {11528}, u"Software\\ZEL Systems\\Orquil\\160", u"ZEL Systems/Catalogs/160/Default"},
        // The two oldest versions keep an image database file, not a catalogue folder.
        {2, 6121, {6121}, u"Software\\ZEL Systems\\Orquil\\50", u"ZEL Systems/ImageDB/ImageDB.ddf"},
        {1, 6120, {6120}, u"Software\\ZEL Systems\\Orquil", u"ZEL Systems/Orquil/ImageDB.ddf"},
    };
    return versions;
}

const VersionInfo* VersionOf(int code)
{
    for (const VersionInfo& version : Versions())
        if (version.code == code)
            return &version;
    return nullptr;
}

QString Str(int id)
{
    return QString::fromStdU16String(lang::LoadString(static_cast<UINT>(id)));
}

std::u16string Field(const QWidget* page, int id)
{
    auto* edit = Control<QLineEdit>(page, id);
    return edit ? edit->text().trimmed().toStdU16String() : std::u16string();
}

int Box(QWidget* page, const std::u16string& text)
{
    const std::u16string caption = lang::LoadString(IDS_CAPTION);
    return MessageBoxW(widgets::HandleFromWidget(page), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

fs::path Native(const std::u16string& path)
{
    return fs::path(text::Utf16ToUtf8(path));
}

bool IsImageDatabaseCode(int code)
{
    return code == 1 || code == 2;
}

class CConvertCatalogue : public IConvertCatalogue {
public:
    CConvertCatalogue(CAssetDatabase& catalogue, AssetReReader reReader)
        : m_catalogue(catalogue),
          m_temporaryHandle(std::make_unique<CLocalDatabase>(u"", catalogue.GetProtocols())),
          m_reReader(std::move(reReader))
    {
    }
    ~CConvertCatalogue() override { RemoveTemporary(); }
    std::u16string CatalogFolder() override { return m_catalogue.GetPath(); }
    std::u16string TemporaryFolder() override { return m_temporary; }
    int PrepareTemporary() override
    {
        // Each run converts into a new private folder: a folder or link of a fixed name in the
        // shared temporary folder, which another user could have made first, is never used, and
        // what an earlier run left is never imported.
        if (RemoveTemporary() != kOk)
            return 1014;
        std::u16string folder;
        if (!GetTempFolderInTempFolder(folder, u"ConvDB"))
            return 1014;
        m_temporary = folder + u"/";
        m_temporaryHandle = std::make_unique<CLocalDatabase>(m_temporary, m_catalogue.GetProtocols());
        return CDatabaseRequestManager::Global().CreateCatalog(m_temporaryHandle.get());
    }
    int Convert(int code, const std::u16string& source, const std::function<void(int)>& progress) override
    {
        CJobWait wait(progress, m_cancel);
        m_listFiles.clear();
        wait.KeepFiles(&m_listFiles);
        CDBConverterIDs ids;
        return wait.Wait(CDatabaseRequestManager::Global().ConvertDatabaseAsync(
            new CLocalDatabase(m_temporary, m_catalogue.GetProtocols()), &CJobWait::Callback, &wait, code,
            source.c_str(), nullptr, &ids));
    }
    int SourceRoots(int code, const std::u16string& source, std::vector<CDBFolderRootRec>& roots) override
    {
        roots.clear();
        CDBFolderRootList list;
        const int rc =
            CDatabaseRequestManager::Global().GetConvertFolderRootList(m_temporaryHandle.get(), code, source.c_str(), &list);
        for (int i = 0; i < list.GetCount(); ++i)
            roots.push_back(*list.GetAt(i));
        return rc;
    }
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
    int ImportTemporary(const std::map<std::u16string, std::int64_t>& driveMap,
                        const std::function<void(int)>& progress) override
    {
        // The temporary catalogue is read through a connection of its own.
        CDatabaseRequestManager::Global().CloseCatalogConnections(m_temporaryHandle.get());
        std::u16string myDocuments, desktop;
        m_reReadList.clear();
        return ImportWithImageTypeMap(m_catalogue, BuildImageTypeMap(), [&](CAssetDatabase* handle) {
            CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
            // The noted pictures live with the session's connection: they are asked for before
            // the session ends.
            CLocalDatabase session(m_catalogue.GetPath(), m_catalogue.GetProtocols());
            session.SetSessionToken(handle->GetSessionToken());
            CJobWait wait(progress, m_cancel);
            const int rc = wait.Wait(manager.ImportCatalogAsync(
                handle, &CJobWait::Callback, &wait, 1, m_temporary.c_str(), m_reRead ? kImportNoteReRead : 0, 17216,
                myDocuments.c_str(), desktop.c_str(), reinterpret_cast<std::int64_t>(&driveMap)));
            CDBIDVector noted;
            if (rc == kOk && m_reRead && manager.GetReScanVector(&session, &noted) == kOk)
                m_reReadList = noted.Ids();
            return rc;
        });
    }
    void SetReReadAfterImport(bool reRead) override { m_reRead = reRead; }
    std::vector<std::int64_t> ReReadList() override { return m_reReadList; }
    void ReReadFiles(const std::vector<std::int64_t>& assetIds) override
    {
        if (m_reReader && !assetIds.empty())
            m_reReader(assetIds);
    }
    int RemoveTemporary() override
    {
        if (m_temporary.empty())
            return kOk;
        CDatabaseRequestManager::Global().CloseCatalogConnections(m_temporaryHandle.get());
        std::error_code error;
        fs::remove_all(Native(m_temporary), error);
        if (error)
            return 1014;
        m_temporary.clear();
        return kOk;
    }
    int ClearFolderRatings() override
    {
        // Folders are the assets of file type 1.
        CDBAssetListQuery query;
        query.Flags = kSearchNoFolder;
        query.IncludeFolderAssets = true;
        CDBQueryPhraseRec folders, rated;
        folders.Set(u"FILE_TP_ID", kPhraseEqual, u"1", nullptr, nullptr);
        rated.Set(u"RATING", kPhraseNotEqual, u"0", nullptr, nullptr);
        query.Phrases = {folders, rated};
        CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
        CDBIDVector ids;
        int rc = manager.GetAssetList(m_temporaryHandle.get(), &query, &ids);
        for (std::int64_t id : ids.Ids()) {
            if (rc != kOk)
                break;
            CDBAssetRec record;
            std::uint32_t flags = 0;
            rc = manager.GetAssetInfo(m_temporaryHandle.get(), id, &flags, nullptr, 0, &record);
            if (rc != kOk)
                break;
            record.RATING = 0;
            record.SetBit(assetbits::RATING);
            rc = manager.EditAsset(m_temporaryHandle.get(), &record);
        }
        CDatabaseRequestManager::Global().CloseCatalogConnections(m_temporaryHandle.get());
        return rc;
    }
    int ReapplyExclusions() override
    {
        CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
        CDBFolderRootRec* roots = nullptr;
        int count = 0;
        int rc = manager.GetFolderRootList(&m_catalogue, &roots, &count);
        const std::unique_ptr<CDBFolderRootRec[]> owned(roots);
        for (int i = 0; rc == kOk && roots && i < count; ++i) {
            std::int64_t top = 0;
            std::vector<std::u16string> paths;
            rc = manager.GetFolderID(&m_catalogue, roots[i].FOLD_RT_ID, u"", &top);
            if (rc == kOk)
                rc = manager.GetExclusionPaths(&m_catalogue, top, &paths);
            for (const std::u16string& path : paths) {
                std::int64_t folder = 0;
                // A path whose folder is not found has nothing below it to exclude.
                if (rc != kOk || manager.GetFolderID(&m_catalogue, roots[i].FOLD_RT_ID, path.c_str(), &folder) != kOk)
                    continue;
                rc = manager.SetFolderExclusionState(&m_catalogue, folder, 0);
                if (rc == kOk)
                    rc = manager.SetFolderExclusionState(&m_catalogue, folder, 1);
            }
        }
        return rc;
    }
    std::vector<std::u16string> ListFiles() override { return m_listFiles; }
    int AddListCategory(const std::u16string& name, const std::vector<CataloguedPicture>& pictures) override
    {
        // A category at the top of the tree is a category root.
        CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
        CDBCategoryRootRec root;
        root.NAME = name;
        std::int64_t categoryId = 0;
        int rc = manager.AddCategoryRoot(&m_catalogue, &root, &categoryId, 1);
        if (rc == kNameTaken) {
            // A second list of the same name adds to the first one's category.
            CDBCategoryRootRec* roots = nullptr;
            int count = 0;
            rc = manager.GetCategoryRootList(&m_catalogue, &roots, &count);
            const std::unique_ptr<CDBCategoryRootRec[]> owned(roots);
            const CDBCategoryRootRec* same = nullptr;
            for (int i = 0; rc == kOk && roots && i < count; ++i)
                if (text::EqualsNoCase(roots[i].NAME, name))
                    same = &roots[i];
            if (rc == kOk)
                rc = same ? manager.GetCategoryIDByRootID(&m_catalogue, same->CAT_ROOTID, &categoryId) : kNameTaken;
        }
        if (rc != kOk)
            return rc;
        std::vector<std::int64_t> assets;
        for (const CataloguedPicture& picture : pictures) {
            std::int64_t folder = 0, asset = 0;
            if (manager.GetFolderID(&m_catalogue, picture.rootId, picture.folder.c_str(), &folder) == kOk &&
                manager.GetAssetID(&m_catalogue, folder, picture.name.c_str(), &asset) == kOk)
                assets.push_back(asset);
        }
        if (assets.empty())
            return kOk;
        CDBIDVector categories;
        categories.Add(categoryId);
        return manager.AddAssetsToCategory(&m_catalogue, assets.data(), static_cast<int>(assets.size()), &categories);
    }
    int Optimize(const std::function<void(int)>& progress) override
    {
        CJobWait wait(progress, m_cancel);
        return wait.Wait(CDatabaseRequestManager::Global().OptimizeDBAsync(
            new CLocalDatabase(m_catalogue.GetPath(), m_catalogue.GetProtocols()), &CJobWait::Callback, &wait,
            kOptimizeEverything));
    }

    void SetCancelFlag(const std::atomic<bool>* cancel) override { m_cancel = cancel; }

private:
    const std::atomic<bool>* m_cancel = nullptr;
    std::vector<std::u16string> m_listFiles;
    CAssetDatabase& m_catalogue;
    std::u16string m_temporary; ///< the run's private folder, empty when there is none
    std::unique_ptr<CLocalDatabase> m_temporaryHandle;
    AssetReReader m_reReader;
    bool m_reRead = false;
    std::vector<std::int64_t> m_reReadList;
};

ConversionWizardRunner& Runner()
{
    static ConversionWizardRunner runner;
    return runner;
}

void ShowConversionHelp(QWidget* page)
{
    dialogs::ShowHelpTopic(widgets::HandleFromWidget(page), u"4200.html");
}

class CPage : public ui::CPropertyPage {
public:
    CPage(CConversionWizard& wizard, int templateId) : m_wizard(wizard)
    {
        SetContent(ui::LoadDialogTemplate(nullptr, templateId, nullptr));
    }
    void OnHelp() override { ShowConversionHelp(this); }

protected:
    ConversionState& State() { return m_wizard.State(); }
    CConversionWizard& m_wizard;
};

class CVersionPage : public CPage {
public:
    explicit CVersionPage(CConversionWizard& wizard) : CPage(wizard, IDD_CONVERT_VERSION)
    {
        auto* list = Control<QComboBox>(this, IDC_CONVERT_VERSION);
        if (list) {
            for (const VersionInfo& version : Versions())
                list->addItem(Str(version.name), version.code);
            QObject::connect(list, &QComboBox::currentIndexChanged, this, [this] { Chosen(); });
        }
        if (auto* browse = Control<QAbstractButton>(this, IDC_CONVERT_BROWSE))
            QObject::connect(browse, &QAbstractButton::clicked, this, [this] { Browse(); });
        // The newest version whose catalogue was found is offered first.
        const int preferred[] = {20, 19, 18, 17, 16, 15, 13, 14, 12, 11, 9, 10, 7, 8, 6, 5, 4, 2, 1};
        int initial = 0;
        for (int code : preferred)
            if (initial == 0 && !State().found[std::size_t(code)].empty())
                initial = code;
        if (list) {
            const int index = initial ? list->findData(initial) : 0;
            list->setCurrentIndex(std::max(index, 0));
        }
        Chosen();
    }
    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(State().code ? ui::PSWIZB_NEXT : 0u);
        return true;
    }
    int OnWizardNext() override
    {
        ConversionState& state = State();
        const std::u16string source = Field(this, IDC_CONVERT_SOURCE);
        if (!IsOlderCatalogPath(source, state.code)) {
            Box(this, lang::LoadString(IDS_NOT_A_CATALOGUE));
            return ui::kWizardStay;
        }
        std::int32_t found = 0;
        if (ReadVerBinFormatCode(source, found) && found != 0 && found != state.code &&
            !text::EqualsNoCase(CatalogFormatName(found), CatalogFormatName(state.code))) {
            std::u16string message = lang::LoadString(IDS_VERSION_MISMATCH);
            if (const auto at = message.find(u"%s"); at != std::u16string::npos)
                message.replace(at, 2, CatalogFormatName(found));
            Box(this, message);
            return ui::kWizardStay;
        }
        state.source = source;
        state.found[std::size_t(state.code)] = source;
        return ui::kWizardDefaultPage;
    }

private:
    void Chosen()
    {
        auto* list = Control<QComboBox>(this, IDC_CONVERT_VERSION);
        State().code = list && list->currentIndex() >= 0 ? list->currentData().toInt() : 0;
        if (auto* edit = Control<QLineEdit>(this, IDC_CONVERT_SOURCE); edit && State().code > 0)
            edit->setText(QString::fromStdU16String(State().found[std::size_t(State().code)]));
        if (Sheet())
            Sheet()->SetWizardButtons(State().code ? ui::PSWIZB_NEXT : 0u);
    }
    void Browse()
    {
        const QString start = QString::fromStdU16String(Field(this, IDC_CONVERT_SOURCE));
        const QString chosen =
            IsImageDatabaseCode(State().code)
                ? QFileDialog::getOpenFileName(this, Str(IDS_BROWSE_TITLE), start, QStringLiteral("ImageDB (*.ddf *.DDF)"))
                : QFileDialog::getExistingDirectory(this, Str(IDS_BROWSE_TITLE), start);
        if (!chosen.isEmpty())
            if (auto* edit = Control<QLineEdit>(this, IDC_CONVERT_SOURCE))
                edit->setText(chosen);
    }
};

class COptionsPage : public CPage {
public:
    explicit COptionsPage(CConversionWizard& wizard) : CPage(wizard, IDD_CONVERT_OPTIONS)
    {
        if (auto* box = Control<QAbstractButton>(this, IDC_CONVERT_OPTIMIZE))
            box->setChecked(true);
        if (auto* box = Control<QAbstractButton>(this, IDC_CONVERT_REREAD))
            box->setChecked(false);
    }
    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
        return true;
    }
    int OnWizardNext() override
    {
        auto* box = Control<QAbstractButton>(this, IDC_CONVERT_OPTIMIZE);
        State().optimizeAfter = box && box->isChecked();
        auto* reRead = Control<QAbstractButton>(this, IDC_CONVERT_REREAD);
        State().reReadFiles = reRead && reRead->isChecked();
        return ui::kWizardDefaultPage;
    }
};

QString Formatted(int id, const QString& argument)
{
    QString text = Str(id);
    return text.contains(QStringLiteral("%s")) ? text.replace(QStringLiteral("%s"), argument) : text + argument;
}

class CSummaryPage : public CPage {
public:
    explicit CSummaryPage(CConversionWizard& wizard) : CPage(wizard, 6013) {}
    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
        const ConversionState& state = State();
        const VersionInfo* version = VersionOf(state.code);
        SetText(this, 6081, Formatted(IDS_SUMMARY_SOURCE, QStringLiteral("  ") + QString::fromStdU16String(state.source)));
        SetText(this, 6082, Formatted(IDS_SUMMARY_VERSION, version ? Str(version->name) : QString()));
        SetText(this, 6083, Formatted(IDS_SUMMARY_REREAD, Str(state.reReadFiles ? IDS_YES : IDS_NO)));
        SetText(this, 6084, Formatted(IDS_SUMMARY_OPTIMISE, Str(state.optimizeAfter ? IDS_YES : IDS_NO)));
        SetText(this, 6085, QString());
        return true;
    }
};

class CFinishPage : public CPage {
public:
    explicit CFinishPage(CConversionWizard& wizard) : CPage(wizard, 6003) {}
    bool OnSetActive() override
    {
        // A run is never repeated: Back would import the converted catalogue a second time.
        Sheet()->SetWizardButtons(ui::PSWIZB_FINISH);
        Sheet()->CancelButton()->hide();
        pagecontrols::ShowFinishTexts(this, *Sheet(), kKind, State().result, State().resultMessage);
        return true;
    }
    int OnWizardBack() override { return ui::kWizardStay; }
    bool OnWizardFinish() override
    {
        State().finished = true;
        return true;
    }
};

} // namespace conversionimpl

using namespace conversionimpl;

class CConversionProgressPage : public backup::CStepRowsPage {
public:
    explicit CConversionProgressPage(CConversionWizard& wizard) : CStepRowsPage(6010), m_wizard(wizard)
    {
        // A conversion stopped halfway would leave part of the old catalogue imported.
        KeepOpenWhileRunning();
    }
    void OnHelp() override { ShowConversionHelp(this); }

protected:
    void Start() override
    {
        ConversionState& state = m_wizard.State();
        IConvertCatalogue& catalogue = m_wizard.Catalogue();
        catalogue.SetCancelFlag(&m_cancel);
        RunWorker([this, &state, &catalogue] {
            const auto row = RowReporter();
            const auto progress = ProgressReporter();
            const DriveMapper mapDrives = DriveMapping();
            state.result = RunConversion(catalogue, state, row, progress, mapDrives, StatusReporter());
            return true;
        });
    }

    std::vector<int> StepRows() const override { return m_wizard.Rows(); }

private:
    CConversionWizard& m_wizard;
};

std::u16string CatalogFormatName(int code)
{
    const VersionInfo* version = VersionOf(code);
    if (!version)
        return {};
    std::u16string name;
    for (int id : version->format) {
        if (!name.empty())
            name += u", ";
        name += lang::LoadString(static_cast<UINT>(id));
    }
    return name;
}

bool IsOlderCatalogPath(const std::u16string& path, int code)
{
    if (path.empty() || code < 1 || code > 20)
        return false;
    std::error_code error;
    if (IsImageDatabaseCode(code))
        return fs::is_regular_file(Native(path), error) && text::EqualsNoCase(Native(path).extension().u16string(), u".ddf");
    return fs::is_regular_file(Native(path) / "Config.dbf", error);
}

namespace {

std::u16string StoredPath(const char16_t* key, const char16_t* value)
{
    CRegistrySettings settings;
    settings.SetReadKey(HKEY_CURRENT_USER, key);
    DWORD size = 0;
    char16_t* stored = settings.ReadString(value, &size);
    std::u16string path = stored ? std::u16string(stored).substr(0, 260) : std::u16string();
    delete[] reinterpret_cast<BYTE*>(stored);
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return path;
}

/// The image database file of version 4 or 5: the "ImageDB" value of its key (version 5 also
/// the image server's), else the default file.
std::u16string FindImageDatabase(const VersionInfo& version, const std::u16string& dataFolder)
{
    std::vector<std::u16string> candidates{StoredPath(version.key, u"ImageDB")};
    if (version.code == 2)
        candidates.push_back(StoredPath(u"Software\\ZEL Systems\\IDBSvr", u"ImageDB"));
    if (!dataFolder.empty())
        candidates.push_back(dataFolder + u"/" + version.folder);
    for (const std::u16string& path : candidates)
        if (IsOlderCatalogPath(path, version.code))
            return path;
    return {};
}

} // namespace

std::array<std::u16string, 21> FindOlderCatalogs(const std::u16string& dataFolder)
{
    std::array<std::u16string, 21> found;
    for (const VersionInfo& version : Versions()) {
        if (IsImageDatabaseCode(version.code)) {
            found[std::size_t(version.code)] = FindImageDatabase(version, dataFolder);
            continue;
        }
        CRegistrySettings settings;
        settings.SetReadKey(HKEY_CURRENT_USER, version.key);
        DWORD size = 0;
        char16_t* stored = settings.ReadString(u"DBPath", &size);
        std::u16string path = stored ? std::u16string(stored).substr(0, 260) : std::u16string();
        delete[] reinterpret_cast<BYTE*>(stored);
        std::replace(path.begin(), path.end(), u'\\', u'/');
        // The "8.0" key was shared with the "8.1" edition, whose path is its own.
        if (version.code == 5 && path.find(u"81") != std::u16string::npos)
            path.clear();
        if (!IsOlderCatalogPath(path, version.code)) {
            path = dataFolder.empty() ? std::u16string() : dataFolder + u"/" + version.folder;
            if (!IsOlderCatalogPath(path, version.code))
                path.clear();
        }
        found[std::size_t(version.code)] = path;
    }
    return found;
}

bool PlaceOfOldPath(const std::u16string& oldPath, const std::vector<CDBFolderRootRec>& sourceRoots,
                    const std::map<std::u16string, std::int64_t>& driveMap,
                    const std::vector<CDBFolderRootRec>& localRoots, CataloguedPicture& place, fs::path& file)
{
    const auto isSeparator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    // The root of the longest path that holds it.
    const CDBFolderRootRec* holder = nullptr;
    std::size_t rest = 0;
    for (const CDBFolderRootRec& root : sourceRoots) {
        std::u16string_view top = root.NAME;
        while (!top.empty() && isSeparator(top.back()))
            top.remove_suffix(1);
        if (top.empty() || oldPath.size() <= top.size() + 1 || !isSeparator(oldPath[top.size()]) ||
            !text::EqualsNoCase(std::u16string_view(oldPath).substr(0, top.size()), top))
            continue;
        if (!holder || top.size() + 1 > rest) {
            holder = &root;
            rest = top.size() + 1;
        }
    }
    if (!holder)
        return false;
    const auto mapped = driveMap.find(DriveMapKey(*holder));
    if (mapped == driveMap.end())
        return false;
    const auto here = std::find_if(localRoots.begin(), localRoots.end(),
                                   [&](const CDBFolderRootRec& root) { return root.FOLD_RT_ID == mapped->second; });
    if (here == localRoots.end() || here->NAME.empty())
        return false;
    std::vector<std::u16string> parts;
    std::u16string part;
    for (std::size_t i = rest; i <= oldPath.size(); ++i) {
        if (i == oldPath.size() || isSeparator(oldPath[i])) {
            // A list written elsewhere must not lead out of the root.
            if (part == u"." || part == u"..")
                return false;
            if (!part.empty())
                parts.push_back(std::move(part));
            part.clear();
        } else {
            part += oldPath[i];
        }
    }
    if (parts.empty())
        return false;
    place.rootId = here->FOLD_RT_ID;
    place.folder.clear();
    file = Native(here->NAME);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        place.folder += parts[i] + u"/";
        file /= Native(parts[i]);
    }
    place.name = parts.back();
    file /= Native(place.name);
    return true;
}

bool ReadListFile(const fs::path& file, std::vector<std::u16string>& paths)
{
    paths.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string path;
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        if (line[start] == '"') {
            const std::size_t end = line.find('"', start + 1);
            path = line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        } else {
            path = line.substr(start, line.find_first_of(" \t", start) - start);
        }
        if (!path.empty())
            paths.push_back(text::Utf8ToUtf16(LegacyToUtf8(path)));
    }
    return !in.bad();
}

namespace {

/// Each list file the conversion met that is here becomes a category of the pictures it lists.
void ImportListFiles(IConvertCatalogue& catalogue, const std::vector<CDBFolderRootRec>& sourceRoots,
                     const std::map<std::u16string, std::int64_t>& driveMap,
                     const std::vector<CDBFolderRootRec>& localRoots, const std::function<void(int)>& progress)
{
    const std::vector<std::u16string> lists = catalogue.ListFiles();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        CataloguedPicture where;
        fs::path file;
        std::vector<std::u16string> paths;
        std::error_code error;
        if (PlaceOfOldPath(lists[i], sourceRoots, driveMap, localRoots, where, file) &&
            fs::is_regular_file(file, error) && ReadListFile(file, paths)) {
            std::vector<CataloguedPicture> pictures;
            for (const std::u16string& path : paths) {
                CataloguedPicture picture;
                fs::path listed;
                if (PlaceOfOldPath(path, sourceRoots, driveMap, localRoots, picture, listed) &&
                    fs::is_regular_file(listed, error))
                    pictures.push_back(std::move(picture));
            }
            std::u16string name = where.name;
            if (const auto dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0)
                name.resize(dot);
            catalogue.AddListCategory(name, pictures);
        }
        progress(static_cast<int>((i + 1) * 100 / lists.size()));
    }
}

} // namespace

int RunConversion(IConvertCatalogue& catalogue, ConversionState& state, const std::function<void(int, int)>& row,
                  const std::function<void(int)>& progress, const DriveMapper& mapDrives,
                  const std::function<void(int)>& status)
{
    const auto show = [&status](int text) {
        if (status)
            status(text);
    };
    state.resultMessage = 0;
    row(kRowPrepare, Pending);
    if (catalogue.PrepareTemporary() != kOk) {
        row(kRowPrepare, Failed);
        state.resultMessage = IDS_CONVERSION_FAILED;
        return 1;
    }
    row(kRowPrepare, Done);
    row(kRowConvert, Pending);
    // The older catalogue's drives go to this catalogue's drives of the same key, or where the
    // user sends them; a cancel abandons the run.
    std::vector<CDBFolderRootRec> sourceRoots, localRoots;
    std::map<std::u16string, std::int64_t> driveMap;
    if (catalogue.SourceRoots(state.code, state.source, sourceRoots) == kOk &&
        catalogue.LocalRoots(localRoots) == kOk && !BuildDriveMap(sourceRoots, localRoots, driveMap, mapDrives)) {
        row(kRowConvert, Failed);
        catalogue.RemoveTemporary();
        return 1;
    }
    show(IDS_CONVERTING);
    const int converted = catalogue.Convert(state.code, state.source, progress);
    if (converted == kOk) {
        // A rating left on a folder is not worth failing the run for: the pictures come across.
        show(IDS_CLEANING_RATINGS);
        catalogue.ClearFolderRatings();
    }
    show(0);
    int result = 0;
    if (converted != kOk) {
        row(kRowConvert, Failed);
        state.resultMessage = converted == 1023 ? IDS_TOO_NEW : IDS_CONVERSION_FAILED;
        result = converted == kUnknownFormat ? 2 : 1;
    } else {
        row(kRowConvert, Done);
        row(kRowImportConverted, Pending);
        catalogue.SetReReadAfterImport(state.reReadFiles);
        const int imported = catalogue.ImportTemporary(driveMap, progress);
        if (imported == kOk) {
            // The pictures are in; the row tells of the import itself.
            show(IDS_REAPPLYING_EXCLUSIONS);
            catalogue.ReapplyExclusions();
            show(0);
        }
        row(kRowImportConverted, imported == kOk ? Done : Failed);
        if (imported != kOk) {
            state.resultMessage = IDS_CONVERSION_FAILED;
            result = 1;
        }
    }
    // The temporary catalogue goes whatever came of the run.
    row(kRowRemoveTemporary, Pending);
    row(kRowRemoveTemporary, catalogue.RemoveTemporary() == kOk ? Done : Failed);
    if (result == 0 && state.reReadFiles) {
        // The pictures are handed to the scan in batches, each exactly once, the bar following.
        row(kRowReReadFiles, Pending);
        show(0);
        const std::vector<std::int64_t> ids = catalogue.ReReadList();
        const std::size_t batch = ReReadBatchSize(ids.size());
        for (std::size_t from = 0; from < ids.size(); from += batch) {
            const std::size_t to = std::min(ids.size(), from + batch);
            catalogue.ReReadFiles(std::vector<std::int64_t>(ids.begin() + std::ptrdiff_t(from), ids.begin() + std::ptrdiff_t(to)));
            progress(static_cast<int>(to * 100 / ids.size()));
        }
        progress(100);
        row(kRowReReadFiles, Done);
    }
    if (result == 0 && state.optimizeAfter) {
        row(kRowOptimizeConverted, Pending);
        row(kRowOptimizeConverted, catalogue.Optimize(progress) == kOk ? Done : Failed);
    }
    // Version 6 kept no list files.
    if (state.code != 3) {
        if (result != 0) {
            row(kRowLists, Failed);
        } else {
            row(kRowLists, Pending);
            ImportListFiles(catalogue, sourceRoots, driveMap, localRoots, progress);
            row(kRowLists, Done);
        }
    }
    return result;
}

CConversionWizard::CConversionWizard(IConvertCatalogue& catalogue, ConversionState state, QWidget* owner)
    : ui::CPropertySheet(Str(IDS_CAPTION), owner, {true, true}), m_catalogue(catalogue), m_state(std::move(state))
{
    AddPage(new CVersionPage(*this), QString(), IDD_CONVERT_VERSION);
    AddPage(new COptionsPage(*this), QString(), IDD_CONVERT_OPTIONS);
    AddPage(new CSummaryPage(*this), QString(), 6013);
    AddPage(new CConversionProgressPage(*this), QString(), 6010);
    AddPage(pagecontrols::Exterior(new CFinishPage(*this)), QString(), 6003);
}

std::vector<int> CConversionWizard::Rows() const
{
    std::vector<int> rows{kRowPrepare, kRowConvert, kRowImportConverted, kRowRemoveTemporary};
    if (m_state.reReadFiles)
        rows.push_back(kRowReReadFiles);
    if (m_state.optimizeAfter)
        rows.push_back(kRowOptimizeConverted);
    if (m_state.code != 3)
        rows.push_back(kRowLists);
    return rows;
}

std::unique_ptr<IConvertCatalogue> MakeConvertCatalogue(CAssetDatabase& catalogue, AssetReReader reReader)
{
    return std::make_unique<CConvertCatalogue>(catalogue, std::move(reReader));
}

std::size_t ReReadBatchSize(std::size_t count)
{
    return std::clamp<std::size_t>(count / 100, 1, 500);
}

ConversionState RunConversionWizard(IConvertCatalogue& catalogue, QWidget* owner, std::array<std::u16string, 21> found)
{
    ConversionState state;
    state.found = std::move(found);
    CConversionWizard wizard(catalogue, std::move(state), owner);
    if (Runner())
        Runner()(wizard);
    else
        wizard.DoModal();
    return wizard.State();
}

void SetConversionWizardRunner(ConversionWizardRunner runner)
{
    Runner() = std::move(runner);
}

} // namespace orquil::maintenance
