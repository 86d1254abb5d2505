// The catalogue side of the exchange file: trees, assets and roots between the tables and a document.

#include "catalog/exchange/CatalogExchange.h"

#include "catalog/exchange/CXMLZELDatabase.h"
#include "catalog/interface/CDBRecords.h"
#include "catalog/storage/CDBProgress.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBResults.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/RowLock.h"
#include "catalog/tables/SeekRowByID.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <functional>
#include <set>

namespace catalogexchange {

namespace {

namespace text = orquil::text;

// Works on its own copy, so the caller's text stays as it was: A\B comes back as A/B. Root paths
// go through here before they serve as keys of the import's root map, which makes the two slash
// styles meet in one key.
std::u16string Slashes(std::u16string value)
{
    std::replace(value.begin(), value.end(), u'\\', u'/');
    return value;
}

/// One live row of a keyword or category table.
struct TreeRow {
    std::int64_t id = 0;
    // Stays 0 unless the row was read with withRoot, so it must not be relied on for keywords or
    // in the export of nested rows.
    std::int64_t rootId = 0;
    std::u16string name;
    std::int32_t attributes = 0;
};

/// The live children of parentId, in row order.
int ChildrenOf(CDBDeclaredTable& table, const std::string& idField, std::int64_t parentId, bool withRoot,
               std::vector<TreeRow>& rows)
{
    // The rows are copied out in full before a caller acts on them. Callers recurse, rename and
    // append on this same table object, which must not happen in the middle of the walk below. The
    // id travels as a double, exact up to 2^53.
    rows.clear();
    return table.ForEachNumberRow("PRID_TAG", double(parentId), [&](bool&) {
        TreeRow row;
        row.id = table.GetInt64(idField);
        row.rootId = withRoot ? table.GetInt64("CAT_ROOTID") : 0;
        row.name = table.GetString("NAME");
        row.attributes = table.GetInt("ATTRIBS");
        rows.push_back(std::move(row));
        return kDBSuccess;
    });
}

/// Fills element's children below parentId; a row met twice (a loop of parents) ends that branch.
template <class Element>
int ExportChildren(CDBDeclaredTable& table, const std::string& idField, std::int64_t parentId, Element& element,
                   std::set<std::int64_t>& visited, void (Element::*add)(std::unique_ptr<Element>))
{
    // A list per level, since the recursion below reads the same table again and would otherwise
    // overwrite the rows still to be visited.
    std::vector<TreeRow> rows;
    int rc = ChildrenOf(table, idField, parentId, false, rows);
    for (std::size_t i = 0; i < rows.size() && rc == kDBSuccess; ++i) {
        // visited is shared by the whole tree export, top level included, so an id is written at
        // most once. That bounds the recursion even when the parent links do not form a proper
        // tree.
        if (!visited.insert(rows[i].id).second || rows[i].id == parentId)
            continue;
        auto child = std::make_unique<Element>();
        child->SetName(rows[i].name);
        // Only a top-level item carries its flags in the file; nested ones travel with 0.
        child->SetAttributes(0);
        // The child is attached after its subtree is filled, and also when that failed. On an
        // error the document therefore holds a partial tree, and the caller has to go by rc and
        // drop it.
        rc = ExportChildren(table, idField, rows[i].id, *child, visited, add);
        (element.*add)(std::move(child));
    }
    return rc;
}

/// A top-level keyword or category with this flag stays out of the file with everything below it.
constexpr std::int32_t kNotExported = 4;

// Tests the one bit and ignores the others: attributes 5 (4 + 1) keeps the item out, attributes 3
// (2 + 1) lets it through.
bool Exported(const TreeRow& top)
{
    return (top.attributes & kNotExported) == 0;
}

/// A sibling under parentId whose name equals name without regard to case (0 when none).
std::int64_t FindSibling(const std::vector<TreeRow>& siblings, const std::u16string& name, std::int64_t rootId,
                         bool checkRoot)
{
    // The first match in row order wins when several siblings share a name. With checkRoot set, an
    // equal name under another category root does not count as a match.
    for (const TreeRow& row : siblings) {
        if ((!checkRoot || row.rootId == rootId) && text::EqualsNoCase(row.name, name))
            return row.id;
    }
    return 0;
}

// Seeks, locks, then writes. Once the lock is held, every path leaves through UnlockTable, which
// is handed the result so far; a failed SetText skips the write but still unlocks.
int RenameRow(CDBDeclaredTable& table, std::int64_t id, const std::u16string& name)
{
    int rc = SeekRowByID(table, id);
    if (rc != kDBSuccess)
        return rc;
    if ((rc = LockCurrentRow(table)) != kDBSuccess)
        return rc;
    rc = table.SetText("NAME", name);
    if (rc == kDBSuccess)
        rc = table.WriteRecord();
    return table.UnlockTable(rc);
}

/// The item of element below parentId: found by name (or by its new name), renamed when the
/// element carries a new name, else added. id gets 0 for an element without a usable name.
template <class Element>
int MergeItem(CDBDeclaredTable& table, const std::string& idField, std::int64_t parentId, std::int64_t rootId,
              bool withRoot, const Element& element, std::int64_t& id)
{
    // Cleared first, because callers read success with id 0 as "nothing to merge here" and then
    // leave out the element's children as well.
    id = 0;
    const std::u16string name = element.GetAttribute(u"Name");
    const std::u16string newName = element.GetAttribute(u"NewName");
    if (name.empty() && newName.empty())
        return kDBSuccess;
    std::vector<TreeRow> siblings;
    int rc = ChildrenOf(table, idField, parentId, withRoot, siblings);
    if (rc != kDBSuccess)
        return rc;
    // Root ids tell items apart just at the top level of the categories. Deeper down the shared
    // parent already settles the tree, and keywords have no root.
    const bool topCategory = withRoot && parentId == 0;
    id = name.empty() ? 0 : FindSibling(siblings, name, rootId, topCategory);
    // This comparison heeds case while FindSibling does not. Renaming "birds" to "Birds" thus gets
    // here, finds the row itself as the holder of the new name (taken == id) and still rewrites it
    // with the new spelling.
    if (id != 0 && !newName.empty() && newName != name) {
        const std::int64_t taken = FindSibling(siblings, newName, rootId, topCategory);
        if (taken != 0 && taken != id)
            id = taken; // the new name is there already: the items meet in it
        else
            rc = RenameRow(table, id, newName);
        return rc;
    }
    // Lets a file with renames be imported twice. The first run turns "A" into "B"; the second
    // finds no "A", meets "B" here and adds no duplicate.
    if (id == 0 && !newName.empty())
        id = FindSibling(siblings, newName, rootId, topCategory);
    // A row that exists already keeps its stored attributes; the element's value is used just for
    // a new row.
    if (id != 0)
        return kDBSuccess;
    std::int32_t stored = 0;
    {
        // Missing or non-numeric text parses as 0. Values beyond 32 bits are clamped before the
        // cast, so "3000000000" is stored as 2147483647 and does not wrap to a negative number.
        const std::string digits = text::Utf16ToUtf8(element.GetAttribute(u"Attributes"));
        char* end = nullptr;
        const long long value = std::strtoll(digits.c_str(), &end, 10);
        stored = static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    }
    // The callback fills the new row's fields, each setter running while the ones before it
    // succeeded, and the first failure is what it returns. The new row's id comes back through the
    // last argument and becomes the parent id for the children.
    return table.AppendRow(
        [&] {
            // An item that was to be renamed but is not in this catalogue is added straight under
            // its new name.
            int set = table.SetText("NAME", newName.empty() ? name : newName);
            if (set == kDBSuccess)
                set = table.SetInt64("PRNT_ID", parentId);
            if (set == kDBSuccess && withRoot)
                set = table.SetInt64("CAT_ROOTID", rootId);
            if (set == kDBSuccess)
                set = table.SetInt("ATTRIBS", stored);
            if (set == kDBSuccess)
                set = table.SetFlag("IS_EXCLUDE", 255);
            return set;
        },
        &id);
}

// Depth first: an item is merged before its children, as they need its id for their parent link.
// Items merged before a cancel or an error are not taken back here.
template <class Element>
int ImportChildren(CDBDeclaredTable& table, const std::string& idField, std::int64_t parentId, std::int64_t rootId,
                   const std::vector<std::unique_ptr<Element>>& children, CDBProgress* progress)
{
    for (const auto& child : children) {
        if (progress && !progress->Report(u"", 1))
            return kDBCancelled;
        std::int64_t id = 0;
        // The id field decides whether root ids take part: "CAT_ID" stores rootId in a new row,
        // "KW_ID" leaves it out.
        int rc = MergeItem(table, idField, parentId, rootId, idField == "CAT_ID", *child, id);
        if (rc != kDBSuccess)
            return rc;
        if (id != 0 && (rc = ImportChildren(table, idField, id, rootId, child->Children(), progress)) != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// Export stamps the document with this text and import compares against it, so both sides must go
// through the same conversion from the UTF-8 of the config table.
std::u16string VersionOf(CDBTableManager& tables)
{
    return text::Utf8ToUtf16(tables.GetConfigTable().GetVersionText());
}

// Copies the fields of the element into a record for RootKeyOf. DBRootPath is left out, since the
// key is derived anew from the record and not taken from the path in the file.
CDBFolderRootRec RootRecordOf(const CXMLFolderRoot& element)
{
    CDBFolderRootRec record;
    record.NAME = element.GetAttribute(u"Name");
    record.DISC_ID = element.GetAttribute(u"DiscID");
    record.ROOT_TYPE = element.GetAttribute(u"RootType");
    record.SYS_PATH = element.GetAttribute(u"SysPath");
    record.VOL_NAME = element.GetAttribute(u"VolumeLabel");
    record.FS_TYPE = element.GetAttribute(u"FileSystemType");
    return record;
}

} // namespace

// Builds the key by which the import looks a root up in the user's drive map; the lookup
// upper-cases it first. A root with no derived path gives an empty key.
std::u16string RootKeyOf(const CDBFolderRootRec& root)
{
    const std::u16string derived = CDBFolderRootTable::DerivedDBPath(root);
    if (derived.empty())
        return {};
    // The type's own slash ("CD/DVD") stays; the one after the type becomes the key's separator.
    const std::size_t cut = root.ROOT_TYPE.size();
    // With type "CD/DVD" and derived path "CD/DVD/Disc", cut is 6: the first six characters stay,
    // a backslash replaces the slash at 6, and "Disc" follows from 7. The min keeps substr from
    // throwing when the path ends with the type itself.
    return derived.substr(0, cut) + u"\\" + derived.substr(std::min(derived.size(), cut + 1));
}

// Turns slashes into backslashes but spares the one inside a leading "CD/DVD", whatever its case:
// "CD/DVD/Disc/a" becomes "CD/DVD\Disc\a". That type may also stand first inside angle brackets,
// so "<CD/DVD/Disc>/a" becomes "<CD/DVD\Disc>\a".
std::u16string ToFileSeparators(const std::u16string& value)
{
    auto convert = [](std::u16string part) {
        std::size_t keep = 0;
        if (part.size() >= 6 && text::EqualsNoCase(std::u16string_view(part).substr(0, 6), u"CD/DVD"))
            keep = 6;
        std::replace(part.begin() + std::ptrdiff_t(keep), part.end(), u'/', u'\\');
        return part;
    };
    // The bracketed part and the rest are converted apart, because the spared prefix is looked for
    // at the start of a part. Without a closing bracket the value falls through and is converted
    // as a whole.
    if (!value.empty() && value.front() == u'<') {
        const std::size_t close = value.find(u'>');
        if (close != std::u16string::npos) {
            std::u16string rest = value.substr(close + 1);
            std::replace(rest.begin(), rest.end(), u'/', u'\\');
            return u"<" + convert(value.substr(1, close - 1)) + u">" + rest;
        }
    }
    if (!value.empty() && value.front() == u'%') {
        std::u16string copy = value;
        std::replace(copy.begin(), copy.end(), u'/', u'\\');
        return copy;
    }
    return convert(value);
}

// Walks down from parent id 0. The top level is handled here and not in ExportChildren, since the
// flags are written and the not-exported flag is tested at this level alone.
int ExportKeywordTree(CDBTableManager& tables, CXMLZELDatabase& document)
{
    auto& keywords = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::Keyword));
    if (!keywords.IsOpen())
        return kDBTableNotOpen;
    std::vector<TreeRow> tops;
    int rc = ChildrenOf(keywords, "KW_ID", 0, false, tops);
    std::set<std::int64_t> visited;
    for (std::size_t i = 0; i < tops.size() && rc == kDBSuccess; ++i) {
        // The id is marked as visited before the flag is tested, so a top item that is held back
        // cannot come in again as a child further on.
        if (!visited.insert(tops[i].id).second || !Exported(tops[i]))
            continue;
        auto keyword = std::make_unique<CXMLKeyword>();
        keyword->SetName(tops[i].name);
        keyword->SetAttributes(tops[i].attributes);
        rc = ExportChildren<CXMLKeyword>(keywords, "KW_ID", tops[i].id, *keyword, visited, &CXMLKeyword::AddKeyword);
        document.AddKeyword(std::move(keyword));
    }
    return rc;
}

// Same walk as for keywords, with the icon added: it belongs to the category root, so it is looked
// up by the top row's root id.
int ExportCategoryTree(CDBTableManager& tables, CXMLZELDatabase& document)
{
    auto& categories = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::Category));
    auto& roots = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::CategoryRoot));
    if (!categories.IsOpen() || !roots.IsOpen())
        return kDBTableNotOpen;
    // Gathered in one pass over the roots beforehand, which saves a seek in the root table for
    // each top category.
    std::map<std::int64_t, std::int32_t> icons;
    int rc = roots.ForEachLiveRow([&] {
        icons[roots.GetInt64("CAT_ROOTID")] = roots.GetInt("ICON_ID");
        return kDBSuccess;
    });
    std::vector<TreeRow> tops;
    if (rc == kDBSuccess)
        rc = ChildrenOf(categories, "CAT_ID", 0, true, tops);
    std::set<std::int64_t> visited;
    for (std::size_t i = 0; i < tops.size() && rc == kDBSuccess; ++i) {
        if (!visited.insert(tops[i].id).second || !Exported(tops[i]))
            continue;
        auto category = std::make_unique<CXMLCategory>();
        category->SetName(tops[i].name);
        category->SetAttributes(tops[i].attributes);
        // With no root row or icon 0 the element gets no IconID. The import parses the absent
        // value as 0, so both ends agree.
        if (auto icon = icons.find(tops[i].rootId); icon != icons.end() && icon->second != 0)
            category->SetIconID(icon->second);
        rc = ExportChildren<CXMLCategory>(categories, "CAT_ID", tops[i].id, *category, visited,
                                          &CXMLCategory::AddCategory);
        document.AddCategory(std::move(category));
    }
    return rc;
}

int BuildExportDocument(CDBTableManager& tables, const ExportRequest& request, CXMLZELDatabase& document)
{
    // At least one of the three known parts must be asked for; other bits alone count as nothing.
    // The parts then run in a fixed order, and a failure skips those that follow.
    if ((request.parts & (kPartCategories | kPartKeywords | kPartAssets)) == 0)
        return kDBMissingArgument;
    document.SetVersion(VersionOf(tables));
    int rc = kDBSuccess;
    if (request.parts & kPartKeywords)
        rc = ExportKeywordTree(tables, document);
    if (rc == kDBSuccess && (request.parts & kPartCategories))
        rc = ExportCategoryTree(tables, document);
    if (rc == kDBSuccess && (request.parts & kPartAssets)) {
        // Maps the request's mode to the kind the asset table expects: 0 to 0, 1 to 1, 2 and 3
        // both to 2, 4 to 3. Kinds other than 0 work on the given ids, so an empty list is
        // refused.
        int kind = 0;
        switch (request.selectionMode) {
        case 0: kind = 0; break;
        case 1: kind = 1; break;
        case 2:
        case 3: kind = 2; break;
        case 4: kind = 3; break;
        default: return kDBMissingArgument;
        }
        if (kind != 0 && request.ids.empty())
            return kDBMissingArgument;
        rc = tables.GetAssetTable().ExportToXML(kind, request.ids, document, Slashes(request.myDocuments),
                                                Slashes(request.desktop));
        // Done after the export call, on the elements it has put into the document. Folders and
        // root paths go through the same conversion, and the import turns the root paths back with
        // Slashes.
        for (int i = 0; rc == kDBSuccess && i < document.GetAssetCount(); ++i) {
            CXMLAsset& asset = *document.GetAsset(i);
            asset.SetFolder(ToFileSeparators(asset.GetAttribute(u"Folder")));
        }
        for (int i = 0; rc == kDBSuccess && i < document.GetFolderRootCount(); ++i) {
            CXMLFolderRoot& root = *document.GetFolderRoot(i);
            root.SetDBRootPath(ToFileSeparators(root.GetAttribute(u"DBRootPath")));
        }
    }
    return rc;
}

// The document is complete in memory before the target is touched, so an error or a cancel on the
// way leaves an existing file as it was.
int ExportExchangeFile(CDBTableManager& tables, const std::filesystem::path& target, const ExportRequest& request,
                       CDBProgress* progress)
{
    if (target.empty())
        return kDBMissingArgument;
    CXMLZELDatabase document;
    int rc = BuildExportDocument(tables, request, document);
    if (rc != kDBSuccess)
        return rc;
    if (progress && !progress->Report(u"", 50))
        return kDBCancelled;
    if (!document.Write(target))
        return kDBSystemError;
    // The answer is ignored on purpose: the file is already in place, so a cancel at this point
    // has nothing left to stop.
    if (progress)
        progress->Report(u"", 100);
    return kDBSuccess;
}

// Merges top keywords below parent 0 with root id 0, then their subtrees. An element without a
// usable name gets id 0 and is passed over together with its children, without an error.
int ImportKeywordTree(CDBTableManager& tables, const CXMLZELDatabase& document, CDBProgress* progress)
{
    auto& keywords = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::Keyword));
    if (!keywords.IsOpen())
        return kDBTableNotOpen;
    for (int i = 0; i < document.GetKeywordCount(); ++i) {
        if (progress && !progress->Report(u"", 1))
            return kDBCancelled;
        const CXMLKeyword& top = *document.GetKeyword(i);
        std::int64_t id = 0;
        int rc = MergeItem(keywords, "KW_ID", 0, 0, false, top, id);
        if (rc == kDBSuccess && id != 0)
            rc = ImportChildren(keywords, "KW_ID", id, 0, top.Children(), progress);
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// Keeps two tables in step: a top category row and the category root it points to through
// CAT_ROOTID. Levels below are merged like keywords, with the top's root id handed down to them.
int ImportCategoryTree(CDBTableManager& tables, const CXMLZELDatabase& document, CDBProgress* progress)
{
    auto& categories = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::Category));
    auto& roots = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::CategoryRoot));
    if (!categories.IsOpen() || !roots.IsOpen())
        return kDBTableNotOpen;
    for (int i = 0; i < document.GetCategoryCount(); ++i) {
        if (progress && !progress->Report(u"", 1))
            return kDBCancelled;
        const CXMLCategory& top = *document.GetCategory(i);
        const std::u16string name =
            top.GetAttribute(u"NewName").empty() ? top.GetAttribute(u"Name") : top.GetAttribute(u"NewName");
        if (name.empty())
            continue;
        // A top category is a category root's: the root found by name, else made with its icon.
        std::vector<TreeRow> tops;
        // Read afresh for each top element, because the turn before may have added or renamed a
        // row. Two elements of the same name in one file then meet in one category.
        int rc = ChildrenOf(categories, "CAT_ID", 0, true, tops);
        if (rc != kDBSuccess)
            return rc;
        std::int64_t topId = 0;
        for (const TreeRow& row : tops) {
            // Either the old or the new name will do, and the first such row in row order is
            // taken. A file whose rename was imported before therefore finds its category again.
            if (topId == 0 && (text::EqualsNoCase(row.name, top.GetAttribute(u"Name")) ||
                               text::EqualsNoCase(row.name, name)))
                topId = row.id;
        }
        std::int64_t rootId = 0;
        if (topId != 0) {
            // The search cannot miss, as topId was taken from this same list.
            rootId = std::find_if(tops.begin(), tops.end(), [&](const TreeRow& r) { return r.id == topId; })->rootId;
            // The root bears its top category's name.
            if (!top.GetAttribute(u"NewName").empty()) {
                if ((rc = RenameRow(categories, topId, name)) != kDBSuccess)
                    return rc;
                if (rootId != 0 && (rc = RenameRow(roots, rootId, name)) != kDBSuccess)
                    return rc;
            }
        } else {
            const std::string icon = text::Utf16ToUtf8(top.GetAttribute(u"IconID"));
            const auto iconId = static_cast<std::int32_t>(
                std::clamp<long long>(std::strtoll(icon.c_str(), nullptr, 10), INT32_MIN, INT32_MAX));
            // The root comes first because the top category's row stores its id, which AppendRow
            // hands back in rootId.
            rc = roots.AppendRow(
                [&] {
                    const int set = roots.SetText("NAME", name);
                    return set == kDBSuccess ? roots.SetInt("ICON_ID", iconId) : set;
                },
                &rootId);
            if (rc == kDBSuccess)
                rc = MergeItem(categories, "CAT_ID", 0, rootId, true, top, topId);
            if (rc != kDBSuccess)
                return rc;
        }
        if ((rc = ImportChildren(categories, "CAT_ID", topId, rootId, top.Children(), progress)) != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// The version check comes before the first write, so a file with another version text changes
// nothing. Keywords and categories follow, then roots, then assets; an error stops the sequence,
// and the steps done by then are not undone here.
int ImportExchangeDocument(CDBTableManager& tables, CXMLZELDatabase& document, const ImportRequest& request,
                           CDBProgress* progress)
{
    if (document.GetVersion() != VersionOf(tables))
        return kDBImportUnusable;
    int rc = ImportKeywordTree(tables, document, progress);
    if (rc == kDBSuccess)
        rc = ImportCategoryTree(tables, document, progress);
    if (rc != kDBSuccess)
        return rc;
    // A file that carries just the trees is finished here.
    if (document.GetFolderRootCount() == 0 && document.GetAssetCount() == 0)
        return kDBSuccess;

    // Roots the user mapped to drives of this catalogue go there; the rest are matched or added.
    std::map<std::u16string, std::int64_t> rootMap;
    for (int i = 0; i < document.GetFolderRootCount(); ++i) {
        const CXMLFolderRoot& element = *document.GetFolderRoot(i);
        // One target for all roots takes precedence over the drive map, which is then not
        // consulted.
        if (request.everyRootTo > 0) {
            rootMap[Slashes(element.GetAttribute(u"DBRootPath"))] = request.everyRootTo;
            continue;
        }
        // The drive map must hold upper-case keys in RootKeyOf's form, such as "CD/DVD\DISC". A
        // target id of 0 or less counts as not mapped, and the root then gets no entry in rootMap.
        const auto mapped = request.driveMap.find(text::ToUpper(RootKeyOf(RootRecordOf(element))));
        if (mapped != request.driveMap.end() && mapped->second > 0)
            rootMap[Slashes(element.GetAttribute(u"DBRootPath"))] = mapped->second;
    }
    auto& roots = static_cast<CDBFolderRootTable&>(tables.GetTable(DBTable::FolderRoot));
    // Roots are settled before the assets that lie on them, and both imports are given the same
    // rootMap.
    if ((rc = roots.ImportRootsFromXML(progress, document, rootMap)) != kDBSuccess)
        return rc;
    if (document.GetAssetCount() == 0)
        return kDBSuccess;
    return tables.GetAssetTable().ImportAssetsFromXML(progress, document, request.categoryFlag, request.myDocuments,
                                                      request.desktop, rootMap, nullptr, request.noteForReRead);
}

// A missing file and one that breaks the grammar give the same result, since Parse returns null
// for both and its message is not asked for. Nothing has been written to the tables at that point.
int ImportExchangeFile(CDBTableManager& tables, const std::filesystem::path& source, const ImportRequest& request,
                       CDBProgress* progress)
{
    if (source.empty())
        return kDBMissingArgument;
    const std::unique_ptr<CXMLZELDatabase> document = CXMLZELDatabase::Parse(source);
    if (!document)
        return kDBImportUnusable;
    return ImportExchangeDocument(tables, *document, request, progress);
}

} // namespace catalogexchange
