#pragma once
// The conversion wizard: an older catalogue, found where its version kept it or chosen by the
// user, is converted into a temporary catalogue (a private "ConvDB-XXXXXX" folder made for the run
// in the temporary folder), which is then imported into the current catalogue and removed; the
// pictures it brought can be read again from their files, and the catalogue optimised.

#include "maintenance/CMapImportedDrivesDlg.h"
#include "ui/CPropertySheet.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAssetDatabase;

namespace orquil::maintenance {

inline constexpr int IDD_CONVERT_VERSION = 11450;
inline constexpr int IDD_CONVERT_OPTIONS = 6302;
inline constexpr int IDC_CONVERT_VERSION = 6108;
inline constexpr int IDC_CONVERT_SOURCE = 6223;
inline constexpr int IDC_CONVERT_BROWSE = 6078;
inline constexpr int IDC_CONVERT_OPTIMIZE = 6249;
inline constexpr int IDC_CONVERT_REREAD = 6357;

inline constexpr int kRowPrepare = 6143;
inline constexpr int kRowConvert = 6144;
inline constexpr int kRowImportConverted = 6145;
inline constexpr int kRowRemoveTemporary = 6146;
inline constexpr int kRowReReadFiles = 6200;
inline constexpr int kRowOptimizeConverted = 6114;
inline constexpr int kRowLists = 6153;

/// The display name of a version code's format (versions sharing a format joined by ", "), empty
/// outside 1 to 20.
std::u16string CatalogFormatName(int code);
/// Whether the path can hold a catalogue of the code: for codes 3 to 20 a folder with "Config.dbf",
/// for codes 1 and 2 (versions 4 and 5) an image database file ("*.ddf").
bool IsOlderCatalogPath(const std::u16string& path, int code);
/// The catalogue folder each version code keeps (empty when none was found): its "DBPath"
/// under the version's key when that folder holds a catalogue, else the version's default folder;
/// for codes 1 and 2 the image database file of the "ImageDB" value or the default file.
std::array<std::u16string, 21> FindOlderCatalogs(const std::u16string& dataFolder);

/// A picture of the current catalogue: its root and its folder's path below the root ("a/b/").
struct CataloguedPicture {
    std::int64_t rootId = 0;
    std::u16string folder;
    std::u16string name;
};

/// Where an older catalogue's path ("C:\Photos\a.jpg") is here, by the root the drive map sent
/// its drive to; false when no root of the older catalogue holds it or its drive went nowhere.
bool PlaceOfOldPath(const std::u16string& oldPath, const std::vector<CDBFolderRootRec>& sourceRoots,
                    const std::map<std::u16string, std::int64_t>& driveMap,
                    const std::vector<CDBFolderRootRec>& localRoots, CataloguedPicture& place,
                    std::filesystem::path& file);
/// The paths of a list file of an older version: one a line in the old code page, quoted or up
/// to the first blank or tab; empty lines are skipped. False when the file cannot be read.
bool ReadListFile(const std::filesystem::path& file, std::vector<std::u16string>& paths);

/// What the conversion asks of the catalogues; codes are the request layer's (513 success).
class IConvertCatalogue {
public:
    virtual ~IConvertCatalogue() = default;
    /// The run's cancel flag: a job running while it is set is asked to stop.
    virtual void SetCancelFlag(const std::atomic<bool>* cancel) { (void)cancel; }
    virtual std::u16string CatalogFolder() = 0;
    /// The folder of the temporary catalogue.
    virtual std::u16string TemporaryFolder() = 0;
    /// Makes an empty catalogue in the temporary folder, emptied first.
    virtual int PrepareTemporary() = 0;
    virtual int Convert(int code, const std::u16string& source, const std::function<void(int)>& progress) = 0;
    /// The local roots the older catalogue records, and those of the current catalogue.
    virtual int SourceRoots(int code, const std::u16string& source, std::vector<CDBFolderRootRec>& roots) = 0;
    virtual int LocalRoots(std::vector<CDBFolderRootRec>& roots) = 0;
    /// Imports the temporary catalogue into the current one, its roots sent by the drive map.
    virtual int ImportTemporary(const std::map<std::u16string, std::int64_t>& driveMap,
                                const std::function<void(int)>& progress) = 0;
    /// Whether the next import notes the pictures it brings to be read again from their files.
    virtual void SetReReadAfterImport(bool reRead) { (void)reRead; }
    /// The catalogue IDs of the pictures the last import noted.
    virtual std::vector<std::int64_t> ReReadList() { return {}; }
    /// Reads the pictures of these IDs again from their files into the catalogue.
    virtual void ReReadFiles(const std::vector<std::int64_t>& assetIds) { (void)assetIds; }
    virtual int RemoveTemporary() = 0;
    virtual int Optimize(const std::function<void(int)>& progress) = 0;
    /// Older versions rated folders as if they were pictures: folders of the temporary catalogue
    /// lose their ratings before the import.
    virtual int ClearFolderRatings() { return 513; }
    /// Sets every excluded folder of the current catalogue's roots to included and back, so that
    /// the exclusion holds for what the import brought below it.
    virtual int ReapplyExclusions() { return 513; }
    /// The list files the last conversion met, as the older catalogue wrote their paths.
    virtual std::vector<std::u16string> ListFiles() { return {}; }
    /// A category named name at the top of the category tree (one already there of that name
    /// serves), holding those of the pictures the current catalogue has.
    virtual int AddListCategory(const std::u16string& name, const std::vector<CataloguedPicture>& pictures)
    {
        (void)name;
        (void)pictures;
        return 513;
    }
};

/// Reads the pictures of catalogue IDs again from their files (the browser's scan); called on the
/// run's worker thread, after the import's session has ended.
using AssetReReader = std::function<void(const std::vector<std::int64_t>& assetIds)>;

/// Over the request manager on the catalogue of the handle; the re-read goes to reReader (none:
/// the pictures are not read again).
std::unique_ptr<IConvertCatalogue> MakeConvertCatalogue(CAssetDatabase& catalogue, AssetReReader reReader = {});

/// How many IDs of a re-read of count pictures go to the scan at once: a hundredth, 1 to 500.
std::size_t ReReadBatchSize(std::size_t count);

struct ConversionState {
    std::array<std::u16string, 21> found; ///< by version code
    int code = 0;
    std::u16string source;
    bool optimizeAfter = true;
    bool reReadFiles = false; ///< the imported pictures are read again from their files
    int result = 1;        ///< 0 done, 1 failed, 2 the old catalogue's format is not known
    int resultMessage = 0; ///< the finish page's message, 0 none
    bool finished = false;
};

class CConversionProgressPage;

class CConversionWizard : public orquil::ui::CPropertySheet {
public:
    CConversionWizard(IConvertCatalogue& catalogue, ConversionState state, QWidget* owner);
    IConvertCatalogue& Catalogue() { return m_catalogue; }
    ConversionState& State() { return m_state; }
    std::vector<int> Rows() const;

private:
    IConvertCatalogue& m_catalogue;
    ConversionState m_state;
};

/// The run on the wizard's worker: 0 done, 1 failed (state.resultMessage tells why).
/// Runs a conversion, marking its rows, moving the bar and showing the status text of this id
/// (0 hides it) through the reporters.
int RunConversion(IConvertCatalogue& catalogue, ConversionState& state, const std::function<void(int, int)>& row,
                  const std::function<void(int)>& progress, const DriveMapper& mapDrives = {},
                  const std::function<void(int)>& status = {});

ConversionState RunConversionWizard(IConvertCatalogue& catalogue, QWidget* owner, std::array<std::u16string, 21> found);
using ConversionWizardRunner = std::function<void(CConversionWizard&)>;
void SetConversionWizardRunner(ConversionWizardRunner runner);

} // namespace orquil::maintenance
