#pragma once
// The catalogue export and import wizards. The export writes the whole catalogue or the selection
// as a catalogue copy (a ".dbin" identification file beside a folder of the same name) or an
// exchange file of keywords, categories and images; the import reads either back into the current
// catalogue and may optimise it afterwards. The catalogue work runs on a worker thread that waits
// for the request layer's job; the checks and questions stay on the pages.

#include "catalog/interface/CDBRecords.h"
#include "maintenance/CMapImportedDrivesDlg.h"
#include "ui/CPropertySheet.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAssetDatabase;

namespace orquil::maintenance {

inline constexpr int IDD_EXPORT_CHOICE = 6006;
inline constexpr int IDD_EXPORT_LOCATION = 6185;
inline constexpr int IDD_IMPORT_SOURCE = 6007;
inline constexpr int IDD_EXCHANGE_SUMMARY = 6013;
inline constexpr int IDD_EXCHANGE_PROGRESS = 6010;
inline constexpr int IDD_EXCHANGE_FINISH = 6003;

inline constexpr int IDC_EXPORT_WHOLE = 6213;
inline constexpr int IDC_EXPORT_SELECTED = 6105;
inline constexpr int IDC_EXPORT_EXCHANGE = 6202;
inline constexpr int IDC_EXPORT_KEYWORDS = 6177;
inline constexpr int IDC_EXPORT_CATEGORIES = 6178;
inline constexpr int IDC_EXPORT_IMAGES = 6179;
inline constexpr int IDC_EXPORT_FOLDER = 6219;
inline constexpr int IDC_EXPORT_NAME = 6229;
inline constexpr int IDC_EXCHANGE_BROWSE = 6226;
inline constexpr int IDC_IMPORT_CATALOG = 6213;
inline constexpr int IDC_IMPORT_EXCHANGE = 6202;
inline constexpr int IDC_IMPORT_SOURCE = 6178;
inline constexpr int IDC_IMPORT_OPTIMIZE = 6110;

// Progress rows, by their texts.
inline constexpr int kRowCheckSpace = 6122;
inline constexpr int kRowExport = 6103;
inline constexpr int kRowImport = 6104;
inline constexpr int kRowOptimizeAfter = 6114;

/// Whether a folder or file name can be used as an export target; reason gets 1 (a CD or DVD
/// drive), 2 (no such drive or a general failure), 3 (not ready) or 4 (an unusable name).
bool CheckTargetPath(const std::u16string& path, int& reason);
/// False for a reserved device name ("CON", "COM1"...) or a name with " * / : < > ? \ |.
bool IsValidFileName(const std::u16string& name);
/// The typed name with ".txt" (exchange file, compared with case) or ".dbin" (a catalogue copy,
/// compared without case) added when it does not end so.
std::u16string ExportFileName(const std::u16string& typed, bool exchangeFile);
/// The stored "ExportPath", else the catalogue folder's parent with "Export".
std::u16string InitialExportFolder(const std::u16string& catalogFolder, const std::u16string& stored);
/// The path in the "<root key>\path" form of the local root that holds it (the longest mount point
/// that is a prefix), or empty when none does.
std::u16string MakeRootRelativePath(const std::u16string& path, const std::vector<CDBFolderRootRec>& roots);

/// What the wizards ask of the catalogue; codes are the request layer's (513 success).
class IExchangeCatalogue {
public:
    virtual ~IExchangeCatalogue() = default;
    /// The run's cancel flag: a job running while it is set is asked to stop.
    virtual void SetCancelFlag(const std::atomic<bool>* cancel) { (void)cancel; }
    virtual std::u16string CatalogFolder() = 0;
    virtual std::u16string SettingsKey() = 0;
    /// The local folder roots of this catalogue.
    virtual int LocalRoots(std::vector<CDBFolderRootRec>& roots) = 0;
    /// The identification text of the current catalogue, written into a copy's ".dbin".
    virtual std::u16string Identification() = 0;
    virtual int Export(int kind, int mode, int parts, const std::u16string& target, const std::vector<std::int64_t>& ids,
                       const std::u16string& myDocuments, const std::u16string& desktop,
                       const std::function<void(int percent)>& progress) = 0;
    /// The local roots of the source (kind 0 exchange file, 1 catalogue folder).
    virtual int SourceRoots(int kind, const std::u16string& source, std::vector<CDBFolderRootRec>& roots) = 0;
    virtual int Import(int kind, const std::u16string& source, const std::u16string& myDocuments,
                       const std::u16string& desktop, const std::map<std::u16string, std::int64_t>& driveMap,
                       const std::function<void(int percent)>& progress) = 0;
    virtual int Optimize(const std::function<void(int percent)>& progress) = 0;
};

/// Over the request manager on the catalogue of the handle.
std::unique_ptr<IExchangeCatalogue> MakeExchangeCatalogue(CAssetDatabase& catalogue, const std::u16string& settingsKey);

/// What a wizard run chose and what came of it.
struct ExchangeState {
    bool import = false;
    int targetKind = 0;        ///< export: 0 catalogue copy, 1 exchange file; import: 0 catalogue, 1 exchange file
    bool selectionOnly = false;
    bool keywords = true;
    bool categories = true;
    bool images = false;
    int selectionMode = 0;     ///< from the browser: 1 asset IDs, 3 folder IDs
    std::vector<std::int64_t> ids;
    std::u16string folder;     ///< export folder
    std::u16string fileName;   ///< export file name
    std::u16string source;     ///< import source file
    bool optimizeAfter = true;
    int result = 1;            ///< 0 done, 1 failed
    int resultMessage = 0;     ///< the finish page's extra message, 0 none
    bool finished = false;     ///< the user pressed Finish
};

class CExchangeProgressPage;

class CExchangeWizard : public orquil::ui::CPropertySheet {
public:
    CExchangeWizard(IExchangeCatalogue& catalogue, ExchangeState state, QWidget* owner);
    IExchangeCatalogue& Catalogue() { return m_catalogue; }
    ExchangeState& State() { return m_state; }
    CExchangeProgressPage* ProgressPage() const { return m_progress; }
    /// The progress rows of the run, in order.
    std::vector<int> Rows() const;

private:
    IExchangeCatalogue& m_catalogue;
    ExchangeState m_state;
    CExchangeProgressPage* m_progress = nullptr;
};

/// Runs the export on this thread (the wizard's worker): 0 done, 1 failed.
int RunExport(IExchangeCatalogue& catalogue, ExchangeState& state, const std::function<void(int row, int state)>& row,
              const std::function<void(int percent)>& progress);
/// Runs the import on this thread: 0 done, 1 failed, with state.resultMessage for a refusal.
int RunImport(IExchangeCatalogue& catalogue, ExchangeState& state, const std::function<void(int row, int state)>& row,
              const std::function<void(int percent)>& progress, const DriveMapper& mapDrives = {});

/// Runs the export wizard over the browser's selection (mode 1 asset IDs, 3 folder IDs).
ExchangeState RunExportWizard(IExchangeCatalogue& catalogue, QWidget* owner, int mode,
                              const std::vector<std::int64_t>& ids);
ExchangeState RunImportWizard(IExchangeCatalogue& catalogue, QWidget* owner);
/// Tests script the wizards; empty: modally.
using ExchangeWizardRunner = std::function<void(CExchangeWizard&)>;
void SetExchangeWizardRunner(ExchangeWizardRunner runner);

} // namespace orquil::maintenance
