#pragma once
// The catalogue side of the exchange file: the keyword and category trees, the chosen assets and
// their folder roots into a document and out of it into the tables, in the file's order (keywords,
// categories, folder roots, assets). The document holds what the file holds: "\" separates the
// parts of Folder and DBRootPath there, while the tables keep "/".

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class CDBTableManager;
class CDBProgress;
class CXMLZELDatabase;
class CDBFolderRootRec;

namespace catalogexchange {

/// Parts of an exchange export.
inline constexpr int kPartCategories = 1;
inline constexpr int kPartKeywords = 2;
inline constexpr int kPartAssets = 4;

/// What an export takes: the parts, the selection (mode 0 every asset, 1 asset IDs, 2 or 3 folder
/// IDs, 4 folder-root IDs) and the exporting user's special folders in the "<root key>\path" form.
struct ExportRequest {
    int parts = 0;
    int selectionMode = 0;
    std::vector<std::int64_t> ids;
    std::u16string myDocuments;
    std::u16string desktop;
};

/// What an import takes. The drive map (upper-cased root key to the ID of a root of this
/// catalogue, 0 for none) sends the file's roots onto this catalogue's.
struct ImportRequest {
    std::u16string myDocuments;
    std::u16string desktop;
    bool categoryFlag = false;
    std::map<std::u16string, std::int64_t> driveMap;
    /// When set, every root of the source goes onto this root of the catalogue (a disc's own catalogue).
    std::int64_t everyRootTo = 0;
    /// The pictures brought onto local roots are noted to be read again from their files.
    bool noteForReRead = false;
};

/// The key that matches a root between catalogues and drives: "type\serial", or for "Remote"
/// roots "Remote\" and the share without its leading separators.
std::u16string RootKeyOf(const CDBFolderRootRec& root);

/// Adds the keyword tree (every keyword without a parent and its descendants) to the document.
int ExportKeywordTree(CDBTableManager& tables, CXMLZELDatabase& document);
/// Adds the category tree: each category root as a top category with its icon, its categories below.
int ExportCategoryTree(CDBTableManager& tables, CXMLZELDatabase& document);
/// Builds the document of the request (version, the chosen parts) in memory.
int BuildExportDocument(CDBTableManager& tables, const ExportRequest& request, CXMLZELDatabase& document);
/// Writes the document of the request to target through a temporary file: a failed or
/// cancelled export leaves an older file as it was. 1030 without a part.
int ExportExchangeFile(CDBTableManager& tables, const std::filesystem::path& target, const ExportRequest& request,
                       CDBProgress* progress);

/// Merges the keyword tree: items found by name under the same parent (without regard to case)
/// are kept, a NewName renames the one found, missing ones are added.
int ImportKeywordTree(CDBTableManager& tables, const CXMLZELDatabase& document, CDBProgress* progress);
int ImportCategoryTree(CDBTableManager& tables, const CXMLZELDatabase& document, CDBProgress* progress);
/// Merges a whole document in the file's order, stopping at the first failure (1059 on cancel).
/// 1052 when its version is not this catalogue's.
int ImportExchangeDocument(CDBTableManager& tables, CXMLZELDatabase& document, const ImportRequest& request,
                           CDBProgress* progress);
/// Reads the file and merges it; 1052 when it is missing, unreadable or of another version.
int ImportExchangeFile(CDBTableManager& tables, const std::filesystem::path& source, const ImportRequest& request,
                       CDBProgress* progress);

/// The separators of a document's Folder and DBRootPath values: "/" in memory, "\" in the file,
/// the root type "CD/DVD" keeping its own slash.
std::u16string ToFileSeparators(const std::u16string& value);

} // namespace catalogexchange
