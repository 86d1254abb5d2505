// Exchange rows of assets and folder roots, and the restore of backed-up asset rows. Locations in
// the exchange document are "<database path of the root>/path below the root"; the exporting
// user's Documents and Desktop folders travel as "%MyDocuments%" and "%Desktop%".

#include "catalog/exchange/CXMLZELDatabase.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBProgress.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBText.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace {

namespace text = orquil::text;
namespace bits = assetbits;

// The import compares these tokens exactly, with regard to case, so both directions must use these
// same constants. A token replaces the whole front part of a location, including the root in angle
// brackets.
constexpr char16_t kMyDocumentsToken[] = u"%MyDocuments%";
constexpr char16_t kDesktopToken[] = u"%Desktop%";
/// Longest file or folder name the file systems take (in UTF-8 bytes).
constexpr std::size_t kMaxNameBytes = 255;

// Later steps look for "/" and ">/" only, so a location written with backslashes must pass through
// here first. The length stays the same, so positions found in the result also hold for the input.
std::u16string Slashes(std::u16string value)
{
    std::replace(value.begin(), value.end(), u'\\', u'/');
    return value;
}

// An empty prefix counts as no match. Otherwise an unset Documents folder would match every
// location, and the export would put the token in front of all of them.
bool StartsWithNoCase(const std::u16string& value, const std::u16string& prefix)
{
    return !prefix.empty() && value.size() >= prefix.size() &&
           text::EqualsNoCase(std::u16string_view(value).substr(0, prefix.size()), prefix);
}

/// A root's own values as an export wrote them.
CDBFolderRootRec RootRecordOf(const CXMLFolderRoot& element)
{
    // FOLD_RT_ID is left unset because an identifier from another catalogue means nothing here:
    // ImportRootsFromXML takes the one AddFolderRoot assigns, and GetImportLocalRoots counts its
    // own. The DBRootPath attribute is not copied either; callers that need it read it from the
    // element.
    CDBFolderRootRec record;
    record.NAME = element.GetAttribute(u"Name");
    record.DISC_ID = element.GetAttribute(u"DiscID");
    record.ROOT_TYPE = element.GetAttribute(u"RootType");
    record.SYS_PATH = element.GetAttribute(u"SysPath");
    record.VOL_NAME = element.GetAttribute(u"VolumeLabel");
    record.FS_TYPE = element.GetAttribute(u"FileSystemType");
    return record;
}

// Writes 7 March 2009, 14:05:09 and 42 ms as "20090307 14:05:09.042", the layout ParseDateText
// reads back. No time zone is applied in either direction.
std::u16string DateText(const FILETIME& time)
{
    SYSTEMTIME t{};
    FileTimeToSystemTime(&time, &t);
    return text::Utf8ToUtf16(DBPrintf("%04d%02d%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
                                      t.wMinute, t.wSecond, t.wMilliseconds));
}

// Reverse of DateText. The field widths split the unseparated date, so "20090307" becomes 2009, 3
// and 7, and all seven parts must be present: a date without milliseconds is refused. Up to the
// final conversion, a failure leaves out as it was.
bool ParseDateText(const std::u16string& value, FILETIME& out)
{
    const std::string s = text::Utf16ToUtf8(value);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    if (std::sscanf(s.c_str(), "%4d%2d%2d %2d:%2d:%2d.%3d", &y, &mo, &d, &h, &mi, &sec, &ms) != 7)
        return false;
    // 1601 is the first year a FILETIME can express. The ranges are checked before the values are
    // narrowed to WORD, where an oversized number would wrap into a plausible one.
    if (y < 1601 || y > 3000 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59 || ms > 999)
        return false;
    SYSTEMTIME t{};
    t.wYear = WORD(y);
    t.wMonth = WORD(mo);
    t.wDay = WORD(d);
    t.wHour = WORD(h);
    t.wMinute = WORD(mi);
    t.wSecond = WORD(sec);
    t.wMilliseconds = WORD(ms);
    // The check above lets day 31 through for any month, so the result of the conversion is passed
    // on and a date it refuses counts as not parsed.
    return SystemTimeToFileTime(&t, &out) != 0;
}

// Accepts the text only if the whole of it is one number in the 32-bit range: "-5" passes, while
// "", " 5", "+5", "12a" and "2147483648" do not. For "12a" out already holds 12 when false is
// returned, so callers may use it only after true.
bool ParseNumber(const std::u16string& value, std::int32_t& out)
{
    const std::string s = text::Utf16ToUtf8(value);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

/// A file or folder name the catalogue can hold.
bool UsableName(const std::u16string& name)
{
    // A slash inside a name would turn it into two path levels, and "." or ".." would point at
    // another folder. The length is measured in UTF-8: 100 characters of three bytes each make 300
    // bytes and are refused, though the string has only 100 units.
    return !name.empty() && name.find(u'/') == std::u16string::npos && name.find(u'\0') == std::u16string::npos &&
           name != u"." && name != u".." && text::Utf16ToUtf8(name).size() <= kMaxNameBytes;
}

} // namespace

// ---------------------------------------------------------------- roots

int CDBFolderRootTable::ImportRootsFromXML(CDBProgress* progress, const CXMLZELDatabase& document,
                                           std::map<std::u16string, std::int64_t>& map)
{
    // Matches each root of the document to a root of this catalogue, or adds it, and records the
    // result in map as database path to FOLD_RT_ID. That is the form in which ImportAssetsFromXML
    // looks roots up, so this belongs before it. The folder table is needed because AddFolderRoot
    // works on it as well.
    auto* folders = static_cast<CDBFolderTable*>(Sibling(DBTable::Folder));
    if (!folders || !IsOpen() || !folders->IsOpen())
        return kDBTableNotOpen;
    for (int i = 0; i < document.GetFolderRootCount(); ++i) {
        // A null progress means no reporting and no way to cancel. Roots added before a cancel
        // stay in the catalogue.
        if (progress && !progress->Report(u"", 1))
            return kDBCancelled;
        const CXMLFolderRoot& element = *document.GetFolderRoot(i);
        const std::u16string dbPath = Slashes(element.GetAttribute(u"DBRootPath"));
        // Entries already in the map are respected, so a caller can decide in advance where a root
        // goes. It also makes a path that occurs twice in the document count once.
        if (map.contains(dbPath))
            continue;
        CDBFolderRootRec record = RootRecordOf(element);
        const bool vaultrine = text::EqualsNoCase(record.ROOT_TYPE, u"Vaultrine");

        std::vector<CDBFolderRootRec> roots;
        // The list is read again for each element so that it includes the roots added in earlier
        // turns, both for the match and for the test of taken names.
        int rc = GetFolderRootList(roots, false);
        if (rc != kDBSuccess)
            return rc;
        // Roots of type Vaultrine are recognised by their disc ID, other roots by the path derived
        // from their values. An element with an empty path never matches by path, so it cannot be
        // tied to some other root without one.
        const auto match = std::find_if(roots.begin(), roots.end(), [&](const CDBFolderRootRec& root) {
            if (vaultrine)
                return text::EqualsNoCase(root.ROOT_TYPE, u"Vaultrine") && text::EqualsNoCase(root.DISC_ID, record.DISC_ID);
            return !dbPath.empty() && text::EqualsNoCase(DerivedDBPath(root), dbPath);
        });
        if (match != roots.end()) {
            map[dbPath] = match->FOLD_RT_ID;
            continue;
        }
        if (vaultrine) {
            // Names are compared exactly. If "Photos" and "Photos (1)" exist, a new "Photos"
            // becomes "Photos (2)".
            auto taken = [&](const std::u16string& name) {
                return std::any_of(roots.begin(), roots.end(), [&](const CDBFolderRootRec& r) { return r.NAME == name; });
            };
            if (taken(record.NAME)) {
                std::u16string numbered;
                for (int n = 1; n <= 999 && numbered.empty(); ++n) {
                    std::u16string candidate = record.NAME + text::Utf8ToUtf16(" (" + std::to_string(n) + ")");
                    if (!taken(candidate))
                        numbered = std::move(candidate);
                }
                // With all 999 numbers taken the root is passed over without an error and without
                // a map entry.
                if (numbered.empty())
                    continue;
                record.NAME = numbered;
            }
        }
        std::int64_t top = 0;
        if ((rc = AddFolderRoot(folders, &record, &top)) != kDBSuccess)
            return rc;
        // The derived path can differ from the one in the document, for instance after the
        // renaming above, so the new root is entered under both. Asset locations use the
        // document's path.
        map[DerivedDBPath(record)] = record.FOLD_RT_ID;
        map[dbPath] = record.FOLD_RT_ID;
    }
    return kDBSuccess;
}

int CDBFolderRootTable::GetImportLocalRoots(const CXMLZELDatabase& document, std::vector<CDBFolderRootRec>& roots)
{
    // Lists the document's local roots without touching the catalogue; whatever roots held before
    // is dropped.
    roots.clear();
    for (int i = 0; i < document.GetFolderRootCount(); ++i) {
        const CXMLFolderRoot& element = *document.GetFolderRoot(i);
        if (!text::EqualsNoCase(element.GetAttribute(u"RootType"), u"Local"))
            continue;
        CDBFolderRootRec record = RootRecordOf(element);
        // The identifiers are only places in this list, counted over local roots: a document with
        // Local, Vaultrine, Local yields 1 and 2. They must not be used as catalogue identifiers.
        record.FOLD_RT_ID = std::int64_t(roots.size()) + 1;
        roots.push_back(std::move(record));
    }
    return kDBSuccess;
}

// ---------------------------------------------------------------- export

namespace {

/// The tables an XML export or import of assets reads and writes besides the asset table.
struct AssetExchangeTables {
    // ExportToXML and ImportAssetsFromXML unpack this struct with structured bindings, which go by
    // position. A member that is added or moved must be changed at the same place in both, or two
    // pointers of one type could swap unnoticed. The tables are borrowed and are not released
    // through these pointers.
    CDBFolderTable* folders = nullptr;
    CDBFolderRootTable* roots = nullptr;
    CDBDeclaredTable* fileTypes = nullptr;
    CDBLookupListItemTable* items = nullptr;
    CDBJoinCategoryAssetTable* categoryJoins = nullptr;
    CDBCategoryTable* categories = nullptr;
    CDBJoinKeywordAssetTable* keywordJoins = nullptr;
    CDBKeywordTable* keywords = nullptr;
};

/// False unless the asset table and every one of its exchange siblings is there and open.
bool OpenAssetExchangeTables(CDBAssetTable& assets, AssetExchangeTables& out)
{
    // The casts are unchecked and rely on Sibling returning the class that belongs to each
    // constant. A null result stays null through the cast and is caught in the loop below, so out
    // must not be used after a false return.
    out.folders = static_cast<CDBFolderTable*>(assets.Sibling(DBTable::Folder));
    out.roots = static_cast<CDBFolderRootTable*>(assets.Sibling(DBTable::FolderRoot));
    out.fileTypes = static_cast<CDBDeclaredTable*>(assets.Sibling(DBTable::FileType));
    out.items = static_cast<CDBLookupListItemTable*>(assets.Sibling(DBTable::LookupListItem));
    out.categoryJoins = static_cast<CDBJoinCategoryAssetTable*>(assets.Sibling(DBTable::JoinCategoryAsset));
    out.categories = static_cast<CDBCategoryTable*>(assets.Sibling(DBTable::Category));
    out.keywordJoins = static_cast<CDBJoinKeywordAssetTable*>(assets.Sibling(DBTable::JoinKeywordAsset));
    out.keywords = static_cast<CDBKeywordTable*>(assets.Sibling(DBTable::Keyword));
    for (CDBTableBase* table : std::initializer_list<CDBTableBase*>{
             &assets, out.folders, out.roots, out.fileTypes, out.items, out.categoryJoins, out.categories,
             out.keywordJoins, out.keywords}) {
        if (!table || !table->IsOpen())
            return false;
    }
    return true;
}

} // namespace


// Writes the chosen assets, then the roots they lie in, to the document. With kind 1 the ids go
// through ExpandFolderAssets and select assets, with 2 they are folder IDs, with 3 root IDs; any
// other kind applies no filter. Rows whose folder, path or root cannot be found are left out
// silently, whereas a failed read of an asset row ends the export.
int CDBAssetTable::ExportToXML(int kind, const std::vector<std::int64_t>& ids, CXMLZELDatabase& document,
                               const std::u16string& myDocuments, const std::u16string& desktop)
{
    AssetExchangeTables tables;
    if (!OpenAssetExchangeTables(*this, tables))
        return kDBTableNotOpen;
    const auto [folders, roots, fileTypes, items, categoryJoins, categories, keywordJoins, keywords] = tables;
    std::set<std::int64_t> selection;
    if (kind == 1) {
        std::vector<std::int64_t> expanded;
        const int rc = ExpandFolderAssets(ids, expanded);
        if (rc != kDBSuccess)
            return rc;
        selection.insert(expanded.begin(), expanded.end());
    } else if (kind == 2 || kind == 3) {
        selection.insert(ids.begin(), ids.end());
    }

    std::vector<CDBFolderRootRec> rootList;
    int rc = roots->GetFolderRootList(rootList, false);
    if (rc != kDBSuccess)
        return rc;
    // The IDs are collected first and the rows read afterwards. The second loop fetches records of
    // this same table by ID, which would disturb the current position and tag if it ran inside the
    // walk.
    std::vector<std::int64_t> assetIds;
    Data4* data = GetDataHandle();
    data->TagSelect(GetTag("ID_ND_TAG"));
    for (int step = data->Top(); !data->Eof(); step = data->Skip(1)) {
        // A negative step is an engine error, which must be told apart from an ordinary move and
        // turned into a catalogue code before the record is read.
        if (step < 0)
            return MapEngineResult(step);
        assetIds.push_back(GetInt64("ASSET_ID"));
    }

    std::vector<std::int64_t> usedRoots;
    // Requests every column except these three. None of them goes into the document, and the
    // location is put together below from folder and root.
    const std::uint64_t mask = ~(bits::Mask(bits::ISTHMBROT) | bits::Mask(bits::ZELONLINE) | bits::Mask(bits::Path));
    for (std::int64_t id : assetIds) {
        CDBAssetRec record;
        if ((rc = GetRecord(id, mask, {}, record, true)) != kDBSuccess)
            return rc;
        if (record.FOLDER_ID <= 0)
            continue;
        CDBFolderRec folder;
        folder.FOLDER_ID = record.FOLDER_ID;
        if (folders->GetFolder(folder) != kDBSuccess)
            continue;
        // Kind 2 compares the asset's own folder only, so assets in a subfolder come along only if
        // that subfolder's ID is in ids as well.
        if ((kind == 1 && !selection.contains(id)) || (kind == 2 && !selection.contains(record.FOLDER_ID)) ||
            (kind == 3 && !selection.contains(folder.FOLD_RT_ID)))
            continue;
        const auto root = std::find_if(rootList.begin(), rootList.end(),
                                       [&](const CDBFolderRootRec& r) { return r.FOLD_RT_ID == folder.FOLD_RT_ID; });
        if (root == rootList.end())
            continue;
        std::u16string path;
        if (folders->GetFolderPath(record.FOLDER_ID, path) != kDBSuccess)
            continue;
        // For a derived root path P and the folder path 2009 this gives "<P>/2009". The import
        // cuts it apart again at the first ">/".
        std::u16string location = u"<" + CDBFolderRootTable::DerivedDBPath(*root) + u">/" + path;
        // Both folders must be passed in this same "<root>/path" form to match. Documents is
        // tested first, so a Desktop that lies below it travels under the Documents token.
        if (StartsWithNoCase(location, myDocuments))
            location = kMyDocumentsToken + location.substr(myDocuments.size());
        else if (StartsWithNoCase(location, desktop))
            location = kDesktopToken + location.substr(desktop.size());
        // Keeps each root once, in the order of first use. Roots without an exported asset do not
        // enter the document.
        if (std::find(usedRoots.begin(), usedRoots.end(), root->FOLD_RT_ID) == usedRoots.end())
            usedRoots.push_back(root->FOLD_RT_ID);

        auto element = std::make_unique<CXMLAsset>();
        element->SetName(record.NAME);
        element->SetFolder(location);
        bool found = false;
        // FindByID can succeed without a hit, so found has to be tested too before the current row
        // is read.
        if (fileTypes->FindByID(record.FILE_TP_ID, found) == kDBSuccess && found)
            element->SetFileType(fileTypes->GetString("NAME"));
        CDBLookupListItemRec item;
        // The item's key travels instead of its identifier, because identifiers differ between
        // catalogues. The import finds the local item again by that key.
        if (record.IMAGE_TYPE != 0 && items->GetItem(record.IMAGE_TYPE, item) == kDBSuccess)
            element->SetImageType(text::Utf8ToUtf16(item.KEY));
        // From here to the notes, zero and empty values are left out. The import changes only what
        // it finds in the document, so a missing caption leaves the existing one of the target
        // alone. The rating is handed over even when it is 0, which the import accepts as a value.
        if (record.SORT_ORDER != 0)
            element->SetSortOrder(record.SORT_ORDER);
        if (record.CRC != 0)
            element->SetCRC(record.CRC);
        if (orquil::time::ToTicks(record.ZELDATE) != 0)
            element->SetDBDate(DateText(record.ZELDATE));
        if (!record.CAPTION.empty())
            element->SetCaption(record.CAPTION);
        if (!record.LABEL.empty())
            element->SetLabel(record.LABEL);
        if (!record.AUTHOR.empty())
            element->SetAuthor(record.AUTHOR);
        if (!record.NOTES.empty())
            element->SetNotes(record.NOTES);
        element->SetRating(record.RATING);
        std::vector<CDBJoinCategoryAssetRec> joins;
        categoryJoins->GetAssetJoins(id, joins);
        for (const CDBJoinCategoryAssetRec& join : joins) {
            std::u16string name;
            if (categories->GetCategoryText(join.CAT_ID, name) != kDBSuccess)
                break;
            element->AddCategory(std::make_unique<CXMLAssetCategory>(name));
        }
        // Keyword joins come in the same record type as category joins, so in this loop CAT_ID
        // holds the keyword's identifier.
        keywordJoins->GetAssetJoins(id, joins);
        for (const CDBJoinCategoryAssetRec& join : joins) {
            std::u16string name;
            if (keywords->GetKeywordText(join.CAT_ID, name) != kDBSuccess)
                break;
            element->AddKeyword(std::make_unique<CXMLAssetKeyword>(name));
        }
        document.AddAsset(std::move(element));
    }
    for (std::int64_t rootId : usedRoots) {
        // The result needs no test against end(): usedRoots was filled from entries of rootList,
        // which has not changed since.
        const auto& root = *std::find_if(rootList.begin(), rootList.end(),
                                         [&](const CDBFolderRootRec& r) { return r.FOLD_RT_ID == rootId; });
        auto element = std::make_unique<CXMLFolderRoot>();
        element->SetName(root.NAME);
        element->SetDiscID(root.DISC_ID);
        element->SetRootType(root.ROOT_TYPE);
        // This path is what connects an asset to its root on import; it must be built the same way
        // as the part in angle brackets of the locations above.
        element->SetDBRootPath(CDBFolderRootTable::DerivedDBPath(root));
        element->SetSysPath(root.SYS_PATH);
        element->SetVolumeLabel(root.VOL_NAME);
        element->SetFileSystemType(root.FS_TYPE);
        document.AddFolderRoot(std::move(element));
    }
    return kDBSuccess;
}

// ---------------------------------------------------------------- import

namespace {

/// The file type of an imported name: by the element's type name, else by extension, else 2 without one.
std::int64_t ImportFileType(CDBDeclaredTable& fileTypes, const std::u16string& typeName, const std::u16string& name)
{
    // Both candidates are gathered over the whole walk and weighed only afterwards, so a match by
    // type name wins even if a row matching the extension comes first. Within each kind the first
    // live row counts.
    std::int64_t byName = 0;
    std::int64_t byExtension = 0;
    const auto dot = name.rfind(u'.');
    // Only the part after the last dot counts: "a.tar.gz" gives "GZ". A name without a dot and one
    // ending in a dot both give an empty extension.
    const std::u16string extension = dot == std::u16string::npos ? std::u16string() : text::ToUpper(name.substr(dot + 1));
    fileTypes.ForEachLiveRow([&] {
        const std::int64_t id = fileTypes.GetInt64("FILE_TP_ID");
        if (byName == 0 && !typeName.empty() && text::EqualsNoCase(fileTypes.GetString("NAME"), typeName))
            byName = id;
        if (byExtension == 0 && !extension.empty()) {
            // Lists may be written in several styles. "*.jpg, .jpeg;tif" is upper-cased, its comma
            // becomes a semicolon, and the entries reduce to JPG, JPEG and TIF.
            std::u16string list = text::ToUpper(fileTypes.GetString("EXT_LIST"));
            std::replace(list.begin(), list.end(), u',', u';');
            std::size_t start = 0;
            // The bound includes list.size() so that the last entry, which has no separator after
            // it, is handled; start then becomes size + 1 and the loop ends. An empty list makes
            // one turn with an empty entry, which cannot match.
            while (start <= list.size()) {
                std::size_t end = list.find(u';', start);
                if (end == std::u16string::npos)
                    end = list.size();
                std::u16string entry = list.substr(start, end - start);
                // For an entry of blanks and dots only, the search returns npos and the whole
                // entry is erased, which leaves nothing that could match.
                entry.erase(0, entry.find_first_not_of(u" ."));
                if (entry.starts_with(u"*."))
                    entry.erase(0, 2);
                // "*.*" has been reduced to "*" by now, so both spellings accept any extension.
                if (entry == extension || entry == u"*") {
                    byExtension = id;
                    break;
                }
                start = end + 1;
            }
        }
        // Success tells the walk to go on. It is not cut short after a match by extension, since a
        // later row may still match by name.
        return kDBSuccess;
    });
    if (byName)
        return byName;
    if (byExtension)
        return byExtension;
    // "README" gets 2, while a name with an extension that no row lists gets 0.
    return extension.empty() ? 2 : 0;
}

} // namespace

// For each element this resolves the location to a root and folder, finds or makes the asset row,
// sets the values the document has, and replaces its keywords and categories. A row that cannot be
// stored is counted in failed and the import goes on; an unusable location or a failing helper
// table ends it at once. Nothing is rolled back, so assets handled before an early return remain.
int CDBAssetTable::ImportAssetsFromXML(CDBProgress* progress, CXMLZELDatabase& document, bool categoryFlag,
                                       const std::u16string& myDocumentsIn, const std::u16string& desktopIn,
                                       std::map<std::u16string, std::int64_t>& rootMap, int* failed,
                                       bool noteForReRead)
{
    if (failed)
        *failed = 0;
    const std::u16string myDocuments = Slashes(myDocumentsIn);
    const std::u16string desktop = Slashes(desktopIn);
    // These texts take the place of the tokens, and the result must pass the location test below.
    // Without ">/" each location with a token would fail there, so the call is refused before
    // anything is changed.
    if (myDocuments.find(u">/") == std::u16string::npos || desktop.find(u">/") == std::u16string::npos)
        return kDBMissingArgument;
    AssetExchangeTables tables;
    if (!OpenAssetExchangeTables(*this, tables))
        return kDBTableNotOpen;
    const auto [folders, roots, fileTypes, items, categoryJoins, categories, keywordJoins, keywords] = tables;
    std::vector<CDBFolderRootRec> rootList;
    int rc = roots->GetFolderRootList(rootList, false);
    if (rc != kDBSuccess)
        return rc;
    // Taken once, so all rows of one import carry the same LMTSCNCMPL.
    FILETIME started{};
    GetSystemTimeAsFileTime(&started);
    int firstFailure = kDBSuccess;

    for (int i = 0; i < document.GetAssetCount(); ++i) {
        if (progress && !progress->Report(u"", 1))
            return kDBCancelled;
        const CXMLAsset& element = *document.GetAsset(i);
        std::u16string location = Slashes(element.GetAttribute(u"Folder"));
        // With desktop "<P>/Desktop", the location "%Desktop%/Trip" becomes "<P>/Desktop/Trip".
        if (location.starts_with(kMyDocumentsToken))
            location = myDocuments + location.substr(std::char_traits<char16_t>::length(kMyDocumentsToken));
        else if (location.starts_with(kDesktopToken))
            location = desktop + location.substr(std::char_traits<char16_t>::length(kDesktopToken));
        const auto marker = location.find(u">/");
        if (location.empty() || location.front() != u'<' || marker == std::u16string::npos)
            return kDBImportUnusable;
        // In "<P>/2009/Rome" the marker is at 2, so the root path is the one character from 1,
        // "P", and the folder part starts at 4 with "2009/Rome".
        const std::u16string dbPath = location.substr(1, marker - 1);
        std::int64_t rootId = 0;
        // The map comes first, so a root placed elsewhere by ImportRootsFromXML or the caller wins
        // over a catalogue root that has the same path. The map compares exactly, the fallback
        // ignores case.
        if (auto hit = rootMap.find(dbPath); hit != rootMap.end()) {
            rootId = hit->second;
        } else {
            for (const CDBFolderRootRec& root : rootList) {
                if (!dbPath.empty() && text::EqualsNoCase(CDBFolderRootTable::DerivedDBPath(root), dbPath))
                    rootId = root.FOLD_RT_ID;
            }
        }
        if (rootId == 0)
            return kDBImportUnusable;
        const std::u16string name = element.GetAttribute(u"Name");
        const std::vector<std::u16string> parts = SplitFolderPath(location.substr(marker + 2));
        // Names are tested before the folder lookup, which may create folders, so an unusable path
        // leaves none behind. An asset directly in the root has no parts and passes.
        if (!UsableName(name) ||
            std::any_of(parts.begin(), parts.end(), [](const std::u16string& p) { return !UsableName(p); }))
            return kDBImportUnusable;
        std::u16string below;
        for (const std::u16string& part : parts)
            below += part + u"/";

        bool created = false;
        std::int64_t folderId = 0;
        if ((rc = folders->GetFolderIDByPath(rootId, below, true, false, created, folderId, nullptr)) != kDBSuccess)
            return rc;
        // Assets in an excluded folder are passed over without counting as failed.
        if (folders->IsExcluded(folderId))
            continue;

        CDBAssetRec record;
        std::int64_t assetId = 0;
        const bool exists = FindAssetByName(folderId, name, assetId) == kDBSuccess;
        if (exists) {
            // The row is loaded in full, then its set bits are cleared so that only columns the
            // document supplies are marked as changed. Name, folder, file type and image type of
            // an existing asset stay as they are.
            const std::uint64_t mask = ~(bits::Mask(bits::ISTHMBROT) | bits::Mask(bits::ZELONLINE) | bits::Mask(bits::Path));
            if ((rc = GetRecord(assetId, mask, {}, record, true)) != kDBSuccess)
                return rc;
            record.m_setMask = 0;
        } else {
            record.NAME = name;
            record.FOLDER_ID = folderId;
            record.FILE_TP_ID = ImportFileType(*fileTypes, element.GetAttribute(u"FileType"), name);
            // Assigning a member is not enough: its bit in the set mask marks it as supplied. Each
            // assignment in this method is therefore paired with its bit.
            record.SetBit(bits::NAME);
            record.SetBit(bits::FOLDER_ID);
            record.SetBit(bits::FILE_TP_ID);
            const auto root = std::find_if(rootList.begin(), rootList.end(),
                                           [&](const CDBFolderRootRec& r) { return r.FOLD_RT_ID == rootId; });
            if (root != rootList.end() && text::EqualsNoCase(root->ROOT_TYPE, u"Vaultrine")) {
                record.ISREADONLY = record.HASEXIFSCN = record.HASZELDBSC = 1;
                for (int bit : {bits::ISREADONLY, bits::HASEXIFSCN, bits::HASZELDBSC})
                    record.SetBit(bit);
            }
            const std::u16string imageType = element.GetAttribute(u"ImageType");
            std::int64_t item = 0;
            // A type named in the document is looked up by key only; the extension is consulted
            // just when the document names none. If no item is found the column stays unset.
            if (!imageType.empty())
                items->FindItemID(kImageTypeListId, text::Utf16ToUtf8(imageType), item);
            else
                GetImageTypeByExtension(name, item);
            if (item != 0) {
                record.IMAGE_TYPE = item;
                record.SetBit(bits::IMAGE_TYPE);
            }
        }
        for (const auto& [attribute, member, bit] :
             {std::tuple{u"Caption", &record.CAPTION, bits::CAPTION}, std::tuple{u"Label", &record.LABEL, bits::LABEL},
              std::tuple{u"Notes", &record.NOTES, bits::NOTES}, std::tuple{u"Author", &record.AUTHOR, bits::AUTHOR}}) {
            const std::u16string value = element.GetAttribute(attribute);
            // An empty or missing attribute is ignored, so an import can replace a text but not
            // clear it.
            if (!value.empty()) {
                *member = value;
                record.SetBit(bit);
            }
        }
        std::int32_t number = 0;
        // number is shared by the three attributes and may hold a leftover, so it is read only
        // when ParseNumber returned true.
        if (ParseNumber(element.GetAttribute(u"SortOrder"), number)) {
            record.SORT_ORDER = number;
            record.SetBit(bits::SORT_ORDER);
        }
        if (ParseNumber(element.GetAttribute(u"CRC"), number)) {
            record.CRC = number;
            record.SetBit(bits::CRC);
        }
        // A rating outside 0 to 5 is dropped, and the rest of the asset is still stored.
        if (ParseNumber(element.GetAttribute(u"Rating"), number) && number >= 0 && number <= 5) {
            record.RATING = number;
            record.SetBit(bits::RATING);
        }
        if (ParseDateText(element.GetAttribute(u"DBDate"), record.ZELDATE))
            record.SetBit(bits::ZELDATE);
        record.LMTSCNCMPL = started;
        record.SetBit(bits::LMTSCNCMPL);

        // A row that cannot be stored is reported, and the rest of the file still goes in.
        const int stored = exists ? EditRecord(record) : AddRecord(record);
        if (stored != kDBSuccess) {
            if (failed)
                ++*failed;
            // Only the first failure code is kept; the count tells how many rows it concerns.
            if (firstFailure == kDBSuccess)
                firstFailure = stored;
            continue;
        }
        // For a new asset the identifier is known only now, from the record AddRecord has filled
        // in. The joins below need it.
        assetId = record.ASSET_ID;
        if (noteForReRead && (rc = FinishMerge(assetId, folderId, record.IMAGE_TYPE, 4)) != kDBSuccess)
            return rc;

        // The document's keywords replace the present ones instead of adding to them. An element
        // without keywords leaves the present ones untouched, which is why the removal stands
        // inside the test. Categories below follow the same rule.
        if (!element.Keywords().empty()) {
            keywordJoins->RemoveAssetJoins(assetId);
            for (const auto& keyword : element.Keywords()) {
                std::int64_t keywordId = 0;
                rc = keywords->FindOrAddKeyword(keyword->GetText(), true, keywordId);
                if (rc == kDBSuccess)
                    rc = keywordJoins->AddJoins(keywordId, {assetId});
                // A duplicate is accepted, so a keyword listed twice in one element does not end
                // the import.
                if (rc != kDBSuccess && rc != kDBDuplicate)
                    return rc;
            }
        }
        if (!element.Categories().empty()) {
            categoryJoins->RemoveAssetJoins(assetId);
            for (const auto& category : element.Categories()) {
                std::int64_t categoryId = 0;
                rc = categories->FindOrAddCategory(category->GetText(), true, categoryFlag ? 1 : 0, categoryId);
                CDBJoinCategoryAssetRec join;
                join.CAT_ID = categoryId;
                join.ASSET_ID = assetId;
                if (rc == kDBSuccess)
                    rc = categoryJoins->AddRecord(join, false);
                if (rc != kDBSuccess && rc != kDBDuplicate)
                    return rc;
            }
        }
    }
    // A failure code here does not mean that nothing was imported: the other rows have been
    // stored.
    return firstFailure;
}

// ---------------------------------------------------------------- subset copy

namespace {

/// A scratch copy of table's structure without engine numbering or stamping, so copied rows keep both.
int MakeKeepingCopy(CDBTableBase& table, CDBDeclaredTable& copy)
{
    // FieldInfo and TagInfo describe the table as it is, with its identifier, timestamp and
    // standard tags. With numbering and stamping off, a copied row keeps its values instead of
    // getting new ones.
    std::vector<Field4Info> fields = table.GetDataHandle()->FieldInfo();
    for (Field4Info& field : fields)
        field.autoIncrement = field.autoTimestamp = false;
    const std::vector<Tag4Info> tags = table.GetDataHandle()->TagInfo();
    // The field and tag lists already contain the standard ones, so CreateTableFiles must not add
    // them a second time.
    const int all = kCreateNoStandardFields | kCreateIdNotAutomatic | kCreateNoTimestamp |
                    kCreateTimestampNotAutomatic | kCreateMemoBlock64 | kCreateMemoCompression;
    return copy.CreateTableFiles("", &fields, &tags, nullptr, all);
}

/// Copies the rows of table whose key in tagName is one of keys into dest under the table's name.
int CopyRowsByKey(CDBDeclaredTable& table, const char* tagName, const std::vector<std::int64_t>& keys,
                  const std::filesystem::path& dest)
{
    // A table that is not open counts as having nothing to copy. Callers that cannot do without it
    // must check beforehand, as ExportSubset and RestoreFrom do for their joined tables.
    if (!table.IsOpen())
        return kDBSuccess;
    CDBDeclaredTable copy(table.GetCore(), table.Schema(), table.TableName());
    int rc = MakeKeepingCopy(table, copy);
    // Rows arrive in the order of keys; a key without rows is no error, and a key given twice
    // would copy its rows twice. The index takes numbers as double, which is exact for identifiers
    // up to 2^53.
    for (std::size_t i = 0; i < keys.size() && rc == kDBSuccess; ++i)
        rc = table.ForEachNumberRow(tagName, double(keys[i]), [&](bool&) { return table.AppendCopyTo(copy); });
    if (rc == kDBSuccess)
        rc = copy.ExportTable(dest, table.TableName(), nullptr, false);
    // Runs after a failure too, so the scratch copy is closed on both paths.
    copy.CloseTable();
    return rc;
}

/// Copies the rows of table whose ASSET_ID is a key of newIds into dest under the table's name, each
/// carrying its asset's new ID.
int CopyRowsToNewIDs(CDBDeclaredTable& table, const char* tagName, const std::map<std::int64_t, std::int64_t>& newIds,
                     const std::filesystem::path& dest)
{
    if (!table.IsOpen())
        return kDBSuccess;
    CDBDeclaredTable copy(table.GetCore(), table.Schema(), table.TableName());
    int rc = MakeKeepingCopy(table, copy);
    // it->first, the old ID, finds the rows and it->second goes into the copies. The source table
    // is only read.
    for (auto it = newIds.begin(); it != newIds.end() && rc == kDBSuccess; ++it) {
        const std::int64_t newId = it->second;
        rc = table.ForEachNumberRow(tagName, double(it->first), [&](bool&) {
            // The appended row is the current one in copy, so setting the ID and writing the
            // record affects just that row. The order of the three calls therefore matters.
            int copied = table.AppendCopyTo(copy);
            if (copied == kDBSuccess)
                copied = copy.SetInt64("ASSET_ID", newId);
            return copied == kDBSuccess ? copy.WriteRecord() : copied;
        });
    }
    if (rc == kDBSuccess)
        rc = copy.ExportTable(dest, table.TableName(), nullptr, false);
    copy.CloseTable();
    return rc;
}

} // namespace

// Copies the chosen assets, with what refers to them and the folders and roots they need, into
// table files in dest, all under their present identifiers. Kinds up to 1 select by asset, 2 by
// folder, 3 by root, and an empty ids takes every live asset whatever the kind. Files exported
// before a failure are not removed here.
int CDBAssetTable::ExportSubset(const std::filesystem::path& dest, int kind, const std::vector<std::int64_t>& ids)
{
    auto* folders = static_cast<CDBFolderTable*>(Sibling(DBTable::Folder));
    auto* roots = static_cast<CDBFolderRootTable*>(Sibling(DBTable::FolderRoot));
    for (DBTable needed : {DBTable::Folder, DBTable::FolderRoot, DBTable::LookupValueItem, DBTable::JoinCategoryAsset,
                           DBTable::JoinKeywordAsset}) {
        // The joined tables are checked here because CopyRowsByKey would treat a closed one as
        // empty, and the copy would lack its rows without any error.
        CDBTableBase* table = Sibling(needed);
        if (!table || !table->IsOpen())
            return kDBTableNotOpen;
    }
    if (!IsOpen())
        return kDBTableNotOpen;
    std::set<std::int64_t> selection;
    if (kind <= 1) {
        std::vector<std::int64_t> expanded;
        const int rc = ExpandFolderAssets(ids, expanded);
        if (rc != kDBSuccess)
            return rc;
        selection.insert(expanded.begin(), expanded.end());
    } else {
        selection.insert(ids.begin(), ids.end());
    }

    std::vector<long> rows;
    std::vector<std::int64_t> assetIds;
    std::set<std::int64_t> folderIds;
    Data4* data = GetDataHandle();
    data->TagSelect(GetTag("ID_ND_TAG"));
    for (int step = data->Top(); !data->Eof(); step = data->Skip(1)) {
        if (step < 0)
            return MapEngineResult(step);
        const std::int64_t id = GetInt64("ASSET_ID");
        const std::int64_t folder = GetInt64("FOLDER_ID");
        bool take = ids.empty() || (kind <= 1 && selection.contains(id)) || (kind == 2 && selection.contains(folder));
        if (!take && kind == 3 && !ids.empty()) {
            // The position is saved and then restored with its tag, so that looking up the folder
            // cannot change where the next Skip continues.
            const long recno = data->RecNo();
            CDBFolderRec row;
            row.FOLDER_ID = folder;
            take = folders->GetFolder(row) == kDBSuccess && selection.contains(row.FOLD_RT_ID);
            data->TagSelect(GetTag("ID_ND_TAG"));
            data->Go(recno);
        }
        if (!take)
            continue;
        // Record numbers are noted for the second pass, asset IDs for the dependent tables, and
        // folder IDs for the climb to the roots.
        rows.push_back(data->RecNo());
        assetIds.push_back(id);
        folderIds.insert(folder);
    }
    CDBDeclaredTable copy(GetCore(), Schema(), TableName());
    int rc = MakeKeepingCopy(*this, copy);
    for (std::size_t i = 0; i < rows.size() && rc == kDBSuccess; ++i) {
        // Record numbers address rows directly, so this pass does not depend on the selected tag.
        rc = MapEngineResult(data->Go(rows[i]));
        if (rc == kDBSuccess)
            rc = AppendCopyTo(copy);
    }
    if (rc == kDBSuccess)
        rc = copy.ExportTable(dest, TableName(), nullptr, false);
    copy.CloseTable();
    for (auto it = m_subTables.begin(); it != m_subTables.end() && rc == kDBSuccess; ++it)
        rc = CopyRowsByKey(*it->second, "ID_ND_TAG", assetIds, dest);
    // LookupValueItem needs AID_ND_TAG because its ASS_ID_TAG also lists deleted rows. In the two
    // join tables ASS_ID_TAG itself is limited to live rows.
    for (DBTable joined : {DBTable::LookupValueItem, DBTable::JoinCategoryAsset, DBTable::JoinKeywordAsset}) {
        if (rc == kDBSuccess)
            rc = CopyRowsByKey(*static_cast<CDBDeclaredTable*>(Sibling(joined)),
                               joined == DBTable::LookupValueItem ? "AID_ND_TAG" : "ASS_ID_TAG", assetIds, dest);
    }
    // The thumbnail tables also have an ASS_ID_TAG that includes deleted rows, hence AID_ND_TAG
    // here.
    for (CDBThumbTable* thumbs : GetCore().GetTableManager()->GetThumbTables()) {
        if (rc == kDBSuccess)
            rc = CopyRowsByKey(*thumbs, "AID_ND_TAG", assetIds, dest);
    }
    if (rc != kDBSuccess)
        return rc;

    // The folders of the copied assets with every ancestor up to the top, then their roots.
    std::set<std::int64_t> allFolders;
    for (std::int64_t folder : folderIds) {
        // Climbs until the parent is 0 or the folder is already in the set. With 7 below 3 below
        // 1, and 8 also below 3, the first climb adds 7, 3 and 1 and the second only 8. An
        // ancestor that cannot be read ends the export, since the copied tree would have a gap.
        for (std::int64_t current = folder; current != 0 && !allFolders.contains(current);) {
            CDBFolderRec row;
            row.FOLDER_ID = current;
            if ((rc = folders->GetFolder(row)) != kDBSuccess)
                return rc;
            allFolders.insert(current);
            current = row.PRNT_ID;
        }
    }
    std::set<std::int64_t> rootIds;
    CDBDeclaredTable folderCopy(GetCore(), folders->Schema(), folders->TableName());
    rc = MakeKeepingCopy(*folders, folderCopy);
    for (auto it = allFolders.begin(); it != allFolders.end() && rc == kDBSuccess; ++it) {
        bool found = false;
        if ((rc = folders->FindByID(*it, found)) == kDBSuccess && found) {
            // The roots are taken from the folder rows that were copied, so the root table gets
            // only those that are needed.
            rootIds.insert(folders->GetInt64("FOLD_RT_ID"));
            rc = folders->AppendCopyTo(folderCopy);
        }
    }
    if (rc == kDBSuccess)
        rc = folderCopy.ExportTable(dest, folders->TableName(), nullptr, false);
    folderCopy.CloseTable();
    if (rc == kDBSuccess)
        rc = CopyRowsByKey(*roots, "ID_ND_TAG", std::vector<std::int64_t>(rootIds.begin(), rootIds.end()), dest);
    return rc;
}

// ---------------------------------------------------------------- restore

namespace {

/// Finds or makes the folders of path below the root, level by level. A folder made here gets its
/// folder entry (the asset of file type 1 under its name in its parent) in the restored assets, as
/// every folder the program catalogues has one.
int MakeRestoredFolders(CDBFolderTable& folders, CDBDeclaredTable& assets, std::int64_t rootId,
                        const std::u16string& path, std::int64_t& folderId)
{
    // Stays 0 unless the whole path was resolved. An empty path yields the root's top folder.
    folderId = 0;
    std::int64_t current = 0;
    int rc = folders.GetRootFolderID(rootId, current);
    for (const std::u16string& name : SplitFolderPath(path)) {
        // This also catches a failure of GetRootFolderID above, before any folder is made.
        if (rc != kDBSuccess)
            break;
        bool created = false;
        std::int64_t child = 0;
        rc = folders.GetOrAddChild(rootId, current, name, true, false, created, child);
        if (rc == kDBSuccess && created) {
            rc = assets.AppendRow([&] {
                int set = assets.SetString("NAME", name);
                // A name too long for the column is stored shortened, which does not count as a
                // failure.
                if (set == kDBTextCut)
                    set = kDBSuccess;
                if (set == kDBSuccess)
                    set = assets.SetInt64("FOLDER_ID", current);
                return set == kDBSuccess ? assets.SetInt64("FILE_TP_ID", kPseudoAssetFileType) : set;
            });
        }
        // Must come after the folder entry is written, because the entry belongs in the parent,
        // which current still names up to here.
        current = child;
    }
    if (rc == kDBSuccess)
        folderId = current;
    return rc;
}

} // namespace

// Builds new root, folder and asset tables from the locations in backup, copies each asset found
// there under a new ID, and exports them to dest together with their dependent rows. The backup
// rows receive the new IDs as they are handled. The live asset table is only read.
int CDBAssetTable::RestoreFrom(CDBTableBase& backup, const std::filesystem::path& dest, const std::string& fileName)
{
    if (!backup.IsOpen())
        return kDBBackupNotOpen;
    if (!IsOpen())
        return kDBTableNotOpen;
    // A table that is not open would leave the restored pictures without what hangs on them.
    for (DBTable needed : {DBTable::LookupValueItem, DBTable::JoinCategoryAsset, DBTable::JoinKeywordAsset,
                           DBTable::JoinSyncDeviceAsset, DBTable::Folder, DBTable::FolderRoot}) {
        CDBTableBase* table = Sibling(needed);
        if (!table || !table->IsOpen())
            return kDBTableNotOpen;
    }
    // These scratch tables start out without the catalogue's rows and number their own, so
    // identifiers in the result are unrelated to the live ones.
    CDBFolderRootTable restoredRoots(GetCore());
    CDBFolderTable restoredFolders(GetCore());
    CDBDeclaredTable restoredAssets(GetCore(), schema::Asset());
    int rc = restoredRoots.DefineAndCreate(nullptr, 0);
    if (rc == kDBSuccess)
        rc = restoredFolders.DefineAndCreate(nullptr, 0);
    if (rc == kDBSuccess)
        rc = restoredAssets.DefineAndCreate(nullptr, 0);
    if (rc != kDBSuccess)
        return rc;

    // Both maps use upper-case keys, so locations that differ only in case share one root or
    // folder. The folder key includes the root part, which keeps equal paths in different roots
    // apart.
    std::map<std::u16string, std::int64_t> rootIds;
    std::map<std::u16string, std::int64_t> folderIds;
    std::map<std::int64_t, std::int64_t> newIds; // old asset ID to its first restored ID
    Data4* rows = backup.GetDataHandle();
    rows->TagSelect(backup.GetTag("ASS_ID_TAG"));
    for (int step = rows->Top(); !rows->Eof(); step = rows->Skip(1)) {
        if (step < 0)
            return MapEngineResult(step);
        // ASS_ID_TAG of the backup table has no filter for deleted rows, so they are skipped by
        // hand.
        if (rows->Deleted())
            continue;
        const std::int64_t oldId = backup.GetInt64("ASSET_ID");
        const std::u16string target = Slashes(backup.GetString("TARGET_LOC"));
        // "<name,disc id,type,unused>:/folder/below/the/root/file"
        const auto rootEnd = target.rfind(u":/");
        // In "<Pics,AB12,Local,>:/2009/a.jpg" rootEnd is 18 and lastSlash is 24: the root part is
        // the first 18 characters, the folder path is "/2009/" and the file name starts at 25. For
        // a file directly in the root the last slash is the one of ":/", at rootEnd + 1, which the
        // test below allows.
        const auto lastSlash = target.rfind(u'/');
        if (rootEnd == std::u16string::npos || lastSlash == std::u16string::npos || lastSlash < rootEnd + 1)
            return kDBBadRestoreLocation;
        const std::u16string rootPart = target.substr(0, rootEnd);
        if (rootPart.size() < 2 || rootPart.front() != u'<' || rootPart.back() != u'>')
            return kDBBadRestoreLocation;
        const std::u16string rootKey = text::ToUpper(rootPart);
        if (!rootIds.contains(rootKey)) {
            std::vector<std::u16string> fields;
            std::u16string inside = rootPart.substr(1, rootPart.size() - 2);
            std::size_t start = 0;
            // Stops after four fields or at the last comma. If there are fewer, the resize below
            // adds empty ones, so the indexes used afterwards exist.
            while (fields.size() < 4) {
                const std::size_t comma = inside.find(u',', start);
                fields.push_back(inside.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
                if (comma == std::u16string::npos)
                    break;
                start = comma + 1;
            }
            fields.resize(4);
            CDBFolderRootRec root;
            root.NAME = root.SYS_PATH = fields[0];
            root.DISC_ID = fields[1];
            root.ROOT_TYPE = fields[2];
            std::int64_t top = 0;
            // The root gets its top folder in restoredFolders here; MakeRestoredFolders starts
            // from it.
            if ((rc = restoredRoots.AddFolderRoot(&restoredFolders, &root, &top)) != kDBSuccess)
                return rc;
            rootIds[rootKey] = root.FOLD_RT_ID;
        }
        const std::int64_t rootId = rootIds[rootKey];
        const std::u16string folderPart = target.substr(0, lastSlash + 1);
        const std::u16string folderKey = text::ToUpper(folderPart);
        if (!folderIds.contains(folderKey)) {
            std::int64_t folderId = 0;
            rc = MakeRestoredFolders(restoredFolders, restoredAssets, rootId, folderPart.substr(rootEnd + 1), folderId);
            if (rc != kDBSuccess)
                return rc;
            folderIds[folderKey] = folderId;
        }
        const std::int64_t folderId = folderIds[folderKey];

        // An asset that is no longer in the catalogue is passed over and its backup row stays
        // unchanged. Its folder has been made by then and remains in the result.
        if (SeekAsset(oldId) != kDBSuccess)
            continue;
        if ((rc = AppendCopyTo(restoredAssets)) != kDBSuccess)
            return rc;
        // The copy was numbered anew by the engine; it moves to its restored folder and name.
        const std::int64_t newId = restoredAssets.GetInt64("ASSET_ID");
        // emplace keeps the first entry. If an asset was backed up to two places, both copies are
        // restored as rows, but its metadata, joins and thumbnails go to the first one.
        newIds.emplace(oldId, newId);
        rc = restoredAssets.SetInt64("FOLDER_ID", folderId);
        if (rc == kDBSuccess) {
            rc = restoredAssets.SetString("NAME", target.substr(lastSlash + 1));
            if (rc == kDBTextCut)
                rc = kDBSuccess;
        }
        if (rc == kDBSuccess)
            rc = restoredAssets.WriteRecord();
        if (rc != kDBSuccess)
            return rc;
        if ((rc = backup.LockRecord(rows->RecNo())) != kDBSuccess)
            return rc;
        // Records where the asset went. The tag being walked is keyed on ASSET_ID, which is not
        // changed, so writing these columns does not move the row within the walk.
        rc = backup.SetInt64("NWASSET_ID", newId);
        if (rc == kDBSuccess)
            rc = backup.SetInt64("FOLDER_ID", folderId);
        if (rc == kDBSuccess)
            rc = backup.SetInt64("FOLD_RT_ID", rootId);
        if (rc == kDBSuccess)
            rc = backup.WriteRecord();
        // The result so far is passed through the unlock, so the lock taken above is also released
        // when one of the writes failed.
        if ((rc = backup.UnlockTable(rc)) != kDBSuccess)
            return rc;
    }
    rc = restoredRoots.ExportTable(dest, "FolderRoot", nullptr, false);
    if (rc == kDBSuccess)
        rc = restoredFolders.ExportTable(dest, "Folder", nullptr, false);
    if (rc == kDBSuccess)
        rc = restoredAssets.ExportTable(dest, fileName.empty() ? TableName() : fileName, nullptr, false);
    // What hangs on the restored assets follows them under their new IDs.
    for (auto it = m_subTables.begin(); it != m_subTables.end() && rc == kDBSuccess; ++it)
        rc = CopyRowsToNewIDs(*it->second, "ID_ND_TAG", newIds, dest);
    for (DBTable joined : {DBTable::LookupValueItem, DBTable::JoinCategoryAsset, DBTable::JoinKeywordAsset}) {
        auto* table = static_cast<CDBDeclaredTable*>(Sibling(joined));
        if (rc == kDBSuccess && table)
            rc = CopyRowsToNewIDs(*table, joined == DBTable::LookupValueItem ? "AID_ND_TAG" : "ASS_ID_TAG", newIds,
                                  dest);
    }
    // A connection without a table manager has no thumbnail tables to follow, and the restore
    // succeeds without them.
    if (CDBTableManager* manager = GetCore().GetTableManager()) {
        for (CDBThumbTable* thumbs : manager->GetThumbTables()) {
            if (rc == kDBSuccess)
                rc = CopyRowsToNewIDs(*thumbs, "AID_ND_TAG", newIds, dest);
        }
    }
    return rc;
}
