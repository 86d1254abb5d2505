#pragma once
// The conversion of the oldest catalogues: an image database ("*.ddf", read by imagedb::ImageDB)
// whose "Local" and "Remote" volumes become folder roots, its folder entries catalogue folders
// (their own items filling the folder assets) and its items assets. Unlike the schema converters
// it writes through the catalogue's own operations, so every row gets a new identifier. The
// database file is only read; what it lacks is made in memory.

#include "catalog/conversion/CDBConverter.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CDBAssetRec;
class CDBFolderRootRec;

namespace imagedb {
class Folder;
class ImageDB;
struct Item;
} // namespace imagedb

class CDB4XConverter : public CDBConverterBase {
public:
    /// Upper-cased full path ("C:\PHOTOS\BEACH.JPG") to the new asset's identifier.
    using PathTable = std::map<std::u16string, std::int64_t>;

    /// database names the ".ddf" file. With paths the conversion runs embedded in a version-5
    /// conversion: its progress runs from 0 to 50, it posts no final entry on success, catalogue
    /// dates are taken as local time and every converted file leaves its path in paths.
    CDB4XConverter(CDBConnectionCore& target, std::filesystem::path database, CQueryResultQueue* queue,
                   PathTable* paths = nullptr);
    ~CDB4XConverter() override;

    /// The volumes of the "Local" and "Remote" groups with their folders and items.
    int Convert() override;
    /// The items of the offline disc named discName (its first 7 characters and " 0000-0000" are
    /// its label) into a new "Vaultrine" root: 1015 when there is no such disc.
    int ConvertDisc(const std::u16string& discId, const std::u16string& discName);
    /// The volumes of the "Local" group as folder roots, their root paths as stored.
    int ListLocalFolderRoots(std::vector<CDBFolderRootRec>& roots);

    /// The full paths of the list files (".ZID") met on the way.
    const std::vector<std::u16string>& ListFiles() const { return m_listFiles; }

private:
    int OpenSource();
    void CloseSource();
    void CountFrom(std::int32_t entry);
    void Advance();
    int ConvertGroup(std::int32_t kind);
    int AddVolumeRoot(std::int32_t volume, std::int64_t& rootId, std::int64_t& topFolder, std::u16string& rootName);
    int ConvertTree(std::int32_t parentEntry, std::int64_t rootId, std::int64_t parentFolder, const std::u16string& parentPath);
    int ConvertFolder(std::int32_t entry, std::int32_t parentEntry, std::int64_t parentFolder,
                      const std::u16string& parentPath, std::int64_t& folderId, std::u16string& path);
    int ConvertItems(std::int32_t entry, std::int64_t folderId, const std::u16string& path, std::int64_t rootId);
    int ConvertItem(const imagedb::Item& item, std::int64_t folderId, const std::u16string& path, std::int64_t rootId);
    int SetFolderAsset(std::int64_t parentFolder, const std::u16string& name, const imagedb::Item* item);
    int JoinKeywords(std::int64_t assetId, const std::string& keywords);
    int FileTypeOf(const std::u16string& name, std::int64_t& fileType);
    /// The item of the catalogue's image-type list keyed by the old code's digits; 0 for codes 0
    /// to 2 (no type) and for codes the list does not hold.
    std::int64_t ImageTypeOf(std::int32_t code);

    std::filesystem::path m_database;
    std::unique_ptr<imagedb::ImageDB> m_db;
    PathTable* m_paths;
    bool m_disc = false;
    std::uint32_t m_total = 0;
    std::uint32_t m_position = 0;
    int m_lastPercent = -1;
    std::set<std::int32_t> m_visitedBlocks;
    std::set<std::int32_t> m_visitedEntries;
    std::map<std::u16string, std::int64_t> m_fileTypes;
    std::map<std::uint32_t, std::int64_t> m_imageTypes;
    std::map<std::u16string, std::int64_t> m_keywords;
    std::vector<std::u16string> m_listFiles;
};

/// The final entry's object of a conversion that met list files (none when it met none).
void* ListFilesResult(const std::vector<std::u16string>& paths);

/// The volumes of the "Local" group of the image database file, as ListLocalFolderRoots gives
/// them, without a catalogue: 1019 when the file cannot be read.
int ListOldImageDBLocalRoots(const std::filesystem::path& database, std::vector<CDBFolderRootRec>& roots);

/// The keyword tokens of an old keyword string: split at blanks, ";" and "," turned into "_",
/// trailing "_" removed, each once, empty ones dropped.
std::vector<std::string> OldKeywordTokens(const std::string& keywords);
