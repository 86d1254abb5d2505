/*
 * Reads an image database through m_db and writes its volumes, folders and items as rows of the
 * target catalogue. Convert counts the work when there is a queue, then takes each volume of the
 * two groups: AddVolumeRoot makes the root, ConvertTree the folders below it, and ConvertItems the
 * files of each list. ConvertDisc takes the other way in and converts only the list of one disc
 * entry. The two visited sets are shared by counting and converting, so they have to be cleared
 * between the two. Advance turns finished rows into progress entries, and the maps of keywords,
 * file types and image types save repeated lookups over the whole run.
 */
#include "catalog/conversion/CDB4XConverter.h"

#include "catalog/conversion/ImageDB.h"
#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBResults.h"
#include "catalog/tables/CDBAssetTable.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;
namespace bits = assetbits;

// Named, not anonymous: the library is built as one unit with the other converters.
namespace cdb4x {

// The old 8-bit text goes to UTF-8 first and then to UTF-16, so every name and caption must pass
// here before it is stored or compared with catalogue text.
std::u16string Widen(const std::string& bytes)
{
    return orquil::text::Utf8ToUtf16(LegacyToUtf8(bytes));
}

/// A name whose first colon is not its first character is no file of the folder (a stream or a
/// drive-qualified name of the old writer): it is passed over.
bool SkippedName(const std::u16string& name)
{
    // "A:B.JPG" is passed over for its colon at position 1, while ":B.JPG" goes through.
    const auto colon = name.find(u':');
    return name.empty() || (colon != std::u16string::npos && colon != 0);
}

// The 64-bit value is split into the two halves of a FILETIME: 0x0000000100000002 gives a high
// part of 1 and a low part of 2.
FILETIME ToFileTime(std::uint64_t ticks)
{
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

std::u16string SerialText(std::uint32_t serial)
{
    // Eight hexadecimal digits and the terminator fit the buffer; a serial of 0x1A2B becomes
    // "00001A2B".
    char text[16];
    std::snprintf(text, sizeof text, "%08X", serial);
    return orquil::text::Utf8ToUtf16(text);
}

bool IsVolume(const imagedb::Entry& entry)
{
    // Both low bits must be set: flags of 3 or 7 make a volume, flags of 1 or 2 do not.
    return (entry.flags & 3) == 3;
}

/// The entry and its next siblings, as the links give them: a link that leaves the index or
/// comes back ends the chain.
std::vector<std::int32_t> SiblingChain(const imagedb::ImageDB& db, std::int32_t start)
{
    // The chain is gathered before the caller works on it. The loop tests the entry before it
    // records the index, so the step that follows the link has an entry to read, and a repeated
    // index fails the insert and ends the loop.
    std::vector<std::int32_t> chain;
    std::set<std::int32_t> seen;
    for (std::int32_t index = start; db.EntryAt(index) && seen.insert(index).second; index = db.EntryAt(index)->nextSibling)
        chain.push_back(index);
    return chain;
}

} // namespace cdb4x

// The object comes from new as a raw pointer; Convert hands it on with the queue's final entry,
// and nothing here deletes it.
void* ListFilesResult(const std::vector<std::u16string>& paths)
{
    return paths.empty() ? nullptr : new CDBConvertedListFiles{paths};
}

using namespace cdb4x;

// Example: "sea;side; beach,sun;; sea_side" gives "sea_side" and "beach_sun". The third token
// equals the first once its separators are replaced, so the test for duplicates must come after
// the replacing and trimming. The comparison is exact, so tokens that differ in case both stay.
std::vector<std::string> OldKeywordTokens(const std::string& keywords)
{
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while (at < keywords.size()) {
        const std::size_t start = keywords.find_first_not_of(" \t\r\n", at);
        if (start == std::string::npos)
            break;
        std::size_t end = keywords.find_first_of(" \t\r\n", start);
        if (end == std::string::npos)
            end = keywords.size();
        std::string token = keywords.substr(start, end - start);
        // The position moves on before the token is trimmed, so trimming cannot make the scan read
        // the same characters again.
        at = end;
        std::replace(token.begin(), token.end(), ';', '_');
        std::replace(token.begin(), token.end(), ',', '_');
        while (!token.empty() && token.back() == '_')
            token.pop_back();
        // A token of separators only names nothing: the keyword tree has no empty names.
        if (!token.empty() && std::find(tokens.begin(), tokens.end(), token) == tokens.end())
            tokens.push_back(std::move(token));
    }
    return tokens;
}

// The base class is initialised before the members, so parent_path() reads database before it is
// moved into m_database.
CDB4XConverter::CDB4XConverter(CDBConnectionCore& target, fs::path database, CQueryResultQueue* queue,
                               PathTable* paths)
    : CDBConverterBase(target, database.parent_path(), queue), m_database(std::move(database)),
      m_db(std::make_unique<imagedb::ImageDB>()), m_paths(paths)
{
}

// Defined here because the header only forward-declares imagedb::ImageDB, and the unique_ptr needs
// the complete type to delete it.
CDB4XConverter::~CDB4XConverter() = default;

int CDB4XConverter::OpenSource()
{
    // Open reports success as 0; every other result becomes the one code kDBNotCatalog.
    return m_db->Open(m_database) == 0 ? kDBSuccess : kDBNotCatalog;
}

void CDB4XConverter::CloseSource()
{
    m_db->Close();
}

// Adds to m_total one step for each entry and one for each item in its list, so a folder of 40
// items counts 41. The walk keeps the starts of sibling chains in a list instead of recursing, and
// marks what it meets in the visited sets that the conversion uses later.
void CDB4XConverter::CountFrom(std::int32_t first)
{
    // Every folder of the walk is loaded once here; a list already counted ends its branch.
    std::vector<std::int32_t> pending{first};
    while (!pending.empty()) {
        const std::int32_t start = pending.back();
        pending.pop_back();
        for (const std::int32_t index : SiblingChain(*m_db, start)) {
            const imagedb::Entry* entry = m_db->EntryAt(index);
            if (!entry || !m_visitedEntries.insert(index).second)
                continue;
            // A negative itemBlock means no list and is not tested, otherwise the second entry
            // without a list would be taken for a repeat. An entry that repeats a list is skipped
            // with all its children, as ConvertTree does.
            if (entry->itemBlock >= 0 && !m_visitedBlocks.insert(entry->itemBlock).second)
                continue;
            ++m_total;
            if (const imagedb::Folder* items = m_db->GetFolder(index))
                m_total += static_cast<std::uint32_t>(items->Count());
            if (entry->firstChild >= 0)
                pending.push_back(entry->firstChild);
        }
    }
}

// Counts one finished row and posts the percentage. Called after a row is written, so the progress
// does not run ahead of the catalogue.
void CDB4XConverter::Advance()
{
    ++m_position;
    CQueryResultQueue* queue = Queue();
    if (!queue)
        return;
    // Embedded, this conversion fills only the first half of the progress: 50 of 200 steps gives
    // 12 there and 25 when it runs alone. The product is taken in 64 bits, since 32 bits would
    // overflow above some 42 million steps. The minimum holds the value at the scale when more
    // rows are made than were counted.
    const std::uint32_t scale = m_paths ? 50 : 100;
    const int percent = m_total == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(
                                                 std::uint64_t(m_position) * scale / m_total, scale));
    // Only a changed percentage is posted, which keeps the queue from getting an entry for every
    // file.
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        queue->Post(nullptr, 0, percent);
    }
}

// Runs the whole conversion in a fixed order: open, count, convert "Local", then "Remote", post
// the final entry, close. A failure in the first group keeps the second from starting, and its
// code is both posted and returned.
int CDB4XConverter::Convert()
{
    const int opened = OpenSource();
    int rc = opened;
    m_visitedBlocks.clear();
    m_visitedEntries.clear();
    if (opened == kDBSuccess) {
        // The total serves only the posted percentages, so without a queue the extra walk through
        // the index is left out and m_total stays 0.
        if (Queue()) {
            for (const std::int32_t kind : {imagedb::kLocal, imagedb::kRemote}) {
                const imagedb::Entry* group = m_db->EntryAt(m_db->GetGroup(kind));
                if (group && group->firstChild >= 0)
                    CountFrom(group->firstChild);
            }
        }
        PostStatus();
        // Counting has marked every entry it reached. Without this clearing the conversion would
        // take them all as already done and write nothing.
        m_visitedBlocks.clear();
        m_visitedEntries.clear();
        rc = ConvertGroup(imagedb::kLocal);
        if (rc == kDBSuccess)
            rc = ConvertGroup(imagedb::kRemote);
        // The "Removable" volumes are the offline discs, converted one at a time.
    }
    // Embedded, the version-5 conversion posts the one final entry.
    if (!m_paths) {
        // Success posts 513 at 100 percent with the list files, if there were any. Failure posts
        // the error code at the last percentage shown, or 0 when none was posted and m_lastPercent
        // is still -1.
        if (CQueryResultQueue* queue = Queue())
            queue->Post(rc == kDBSuccess ? ListFilesResult(m_listFiles) : nullptr, rc == kDBSuccess ? 513 : rc,
                        rc == kDBSuccess ? 100 : std::max(m_lastPercent, 0));
    }
    // Only a database that was opened is closed; a failed opening goes straight to the return.
    if (opened == kDBSuccess)
        CloseSource();
    return rc;
}

// Converts each volume of one group in turn and stops at the first error. A database without the
// group is no error.
int CDB4XConverter::ConvertGroup(std::int32_t kind)
{
    const std::int32_t group = m_db->GetGroup(kind);
    if (group < 0)
        return kDBSuccess;
    for (const std::int32_t volume : m_db->Children(group)) {
        const imagedb::Entry* entry = m_db->EntryAt(volume);
        // A child of the group that is no volume has no root to hang its folders on.
        if (!entry || !IsVolume(*entry) || !m_visitedEntries.insert(volume).second)
            continue;
        std::int64_t rootId = 0, top = 0;
        std::u16string rootName;
        int rc = AddVolumeRoot(volume, rootId, top, rootName);
        if (rc != kDBSuccess)
            return rc;
        // The volume's own list is marked before its tree is walked, so an entry below that names
        // the same list is not converted as a folder as well.
        if (entry->itemBlock >= 0)
            m_visitedBlocks.insert(entry->itemBlock);
        // The folders go in before the volume's own items. Item names that carry folder names are
        // resolved from the root, and so meet the folders that the tree has already made.
        if (entry->firstChild >= 0 && (rc = ConvertTree(volume, rootId, top, rootName)) != kDBSuccess)
            return rc;
        if ((rc = ConvertItems(volume, top, rootName, rootId)) != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// Makes the root row and hands back its identifier, its top folder and the name that all paths
// below start with. The entry is read without a test, so the caller must have checked the index,
// as ConvertGroup does.
int CDB4XConverter::AddVolumeRoot(std::int32_t volume, std::int64_t& rootId, std::int64_t& topFolder,
                                  std::u16string& rootName)
{
    const imagedb::Entry& entry = *m_db->EntryAt(volume);
    CDBFolderRootRec root;
    const std::u16string stored = Widen(entry.rootPath);
    switch (entry.kind) {
    case imagedb::kLocalVolume:
    case imagedb::kRemovableVolume: {
        // Everything from the last backslash on is cut: "C:\" becomes "C:". Paths are built by
        // adding a backslash and a name, so this yields "C:\PHOTOS" and not a doubled backslash.
        const auto slash = stored.rfind(u'\\');
        root.NAME = slash == std::u16string::npos ? stored : stored.substr(0, slash);
        break;
    }
    // A network volume takes its name from the entry and not from the root path: "SERVER\SHARE"
    // becomes "\\SERVER\SHARE".
    case imagedb::kNetworkVolume: root.NAME = u"\\\\" + Widen(entry.name); break;
    default: break;
    }
    root.DISC_ID = SerialText(entry.serial);
    // Any kind that is neither network nor removable is written as "Local".
    root.ROOT_TYPE = entry.kind == imagedb::kNetworkVolume     ? u"Remote"
                     : entry.kind == imagedb::kRemovableVolume ? u"Removable"
                                                               : u"Local";
    root.SYS_PATH = root.NAME;
    CDBTableManager* tables = Target().GetTableManager();
    if (!tables)
        return kDBTableNotOpen;
    auto& folders = static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder));
    const int rc =
        static_cast<CDBFolderRootTable&>(tables->GetTable(DBTable::FolderRoot)).AddFolderRoot(&folders, &root, &topFolder);
    if (rc != kDBSuccess)
        return rc;
    // The identifier is read from the record after AddFolderRoot, which fills it in; before the
    // call it holds nothing of use.
    rootId = root.FOLD_RT_ID;
    rootName = root.NAME;
    // This is the step that CountFrom counted for the volume's entry itself.
    Advance();
    return kDBSuccess;
}

// Converts everything below parentEntry, but not that entry's own items, which ConvertGroup
// converts afterwards. Every work item carries its catalogue folder and its path, so no state of
// the walk has to be restored when a branch ends.
int CDB4XConverter::ConvertTree(std::int32_t parentEntry, std::int64_t rootId, std::int64_t parentFolder,
                                const std::u16string& parentPath)
{
    // The tree is walked with a list of work, not by recursion: a deep or looping index must
    // neither exhaust the stack nor come back to an entry already converted.
    // Work on an entry: its items, or the chain of its children.
    struct Work {
        // True for the items in the entry's list, false for the chain of its children.
        bool items;
        std::int32_t entry;
        std::int64_t folder;
        std::u16string path;
    };
    std::vector<Work> pending{{false, parentEntry, parentFolder, parentPath}};
    while (!pending.empty()) {
        Work work = std::move(pending.back());
        pending.pop_back();
        if (work.items) {
            if (const int rc = ConvertItems(work.entry, work.folder, work.path, rootId); rc != kDBSuccess)
                return rc;
            continue;
        }
        const imagedb::Entry* parent = m_db->EntryAt(work.entry);
        if (!parent || parent->firstChild < 0)
            continue;
        // The folders of the whole chain first, then each one's subfolders before its items.
        std::vector<Work> next;
        for (const std::int32_t index : SiblingChain(*m_db, parent->firstChild)) {
            const imagedb::Entry* entry = m_db->EntryAt(index);
            if (!entry || !m_visitedEntries.insert(index).second)
                continue;
            // Two entries naming one list are one folder seen twice: the second is passed over.
            if (entry->itemBlock >= 0 && !m_visitedBlocks.insert(entry->itemBlock).second)
                continue;
            // ConvertFolder fills both: the folder that takes the entry's content, which may be
            // the parent's or an existing one, and the path that goes with it.
            std::int64_t folder = 0;
            std::u16string path;
            const int rc = ConvertFolder(index, work.entry, work.folder, work.path, folder, path);
            // These two codes concern this entry alone. It is left out with its subfolders and
            // items, and the walk goes on; any other error ends the conversion.
            if (rc == kDBMissingArgument || rc == kDBDuplicate)
                continue;
            if (rc != kDBSuccess)
                return rc;
            // Subfolders are queued only for an entry that has children, its items in every case.
            if (entry->firstChild >= 0)
                next.push_back({false, index, folder, path});
            next.push_back({true, index, folder, path});
        }
        // Work is taken from the back, so the new work is added in reverse. For folders A and B
        // the order becomes A's children, A's items, B's children, B's items, and whatever A's
        // children add is finished before A's items begin.
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }
    return kDBSuccess;
}

// Gives the catalogue folder for one entry in folderId and path. It may make a new folder, join an
// existing one of the same name, or pass the parent's folder through. kDBMissingArgument and
// kDBDuplicate tell ConvertTree to skip the entry.
int CDB4XConverter::ConvertFolder(std::int32_t index, std::int32_t parentEntry, std::int64_t parentFolder,
                                  const std::u16string& parentPath, std::int64_t& folderId, std::u16string& path)
{
    const imagedb::Entry& entry = *m_db->EntryAt(index);
    // The entry's own item lies in the list of the entry whose child it is, whatever its parent
    // link says.
    const imagedb::Folder* parentItems = m_db->GetFolder(parentEntry);
    // An entry not in use makes no folder: its content goes to the folder above.
    if (!entry.InUse()) {
        // No row is made here and no step counted; subfolders and items then land in the parent's
        // folder under the parent's path.
        folderId = parentFolder;
        path = parentPath;
        return kDBSuccess;
    }
    const std::u16string name = Widen(entry.name);
    // Such a name would name no folder of its own or would be read as a path, since folder paths
    // are joined with "/" in ConvertItem.
    if (name.empty() || name == u"." || name == u".." || name.find(u'/') != std::u16string::npos)
        return kDBMissingArgument;
    CDBFolderRec record;
    record.NAME = name;
    record.PRNT_ID = parentFolder;
    CDBFolderInterface folders(Target());
    int rc = folders.AddFolder(&record);
    path = parentPath + u"\\" + name;
    if (rc == kDBDuplicate) {
        // A second folder of the name (the old writer told names apart by letter case only) adds
        // its content to the first rather than losing it.
        CDBTableManager* tables = Target().GetTableManager();
        if (!tables)
            return kDBTableNotOpen;
        // The lookup replaces the error code of AddFolder. Returning from this branch leaves the
        // folder asset as the first entry filled it: its caption, notes and keywords are not
        // overwritten by the second.
        if ((rc = static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder)).FindChild(parentFolder, name, folderId)) !=
            kDBSuccess)
            return rc;
        // An identifier of 0 means that no such folder was found, and the duplicate is then
        // reported after all.
        return folderId != 0 ? kDBSuccess : kDBDuplicate;
    }
    if (rc != kDBSuccess)
        return rc;
    folderId = record.FOLDER_ID;
    // The lookup uses the name in its old bytes, as the list holds it, and not the widened one. A
    // parent without a list gives a null item, which leaves the folder asset as it is.
    const imagedb::Item own = parentItems ? parentItems->LookupItem(entry.name) : imagedb::Item{};
    rc = SetFolderAsset(parentFolder, name, parentItems ? &own : nullptr);
    if (!m_disc)
        Advance();
    return rc;
}

// Fills the asset that stands for a folder, found by the folder's name inside its parent, with the
// texts, date and keywords of the old item.
int CDB4XConverter::SetFolderAsset(std::int64_t parentFolder, const std::u16string& name, const imagedb::Item* item)
{
    if (SkippedName(name))
        return kDBSuccess;
    CDBTableManager* tables = Target().GetTableManager();
    if (!tables)
        return kDBTableNotOpen;
    CDBAssetTable& assets = tables->GetAssetTable();
    std::int64_t assetId = 0;
    int rc = assets.FindAssetByName(parentFolder, name, assetId);
    // Having no asset to fill or no item to fill it from is no error: the folder simply keeps no
    // old texts.
    if (rc == kDBNotFound || !item)
        return kDBSuccess;
    if (rc != kDBSuccess)
        return rc;
    CDBAssetRec record;
    record.ASSET_ID = assetId;
    record.CAPTION = Widen(item->caption);
    record.AUTHOR = Widen(item->author);
    record.NOTES = Widen(item->notes);
    // The three texts are marked even when empty; the date below gets its bit only when it is
    // carried over.
    for (const int bit : {bits::CAPTION, bits::AUTHOR, bits::NOTES})
        record.SetBit(bit);
    // A folder's date counts only with both of its halves set.
    if (std::uint32_t(item->catalogDate) != 0 && std::uint32_t(item->catalogDate >> 32) != 0) {
        // A date such as 0x01C0000000000000, with a low half of 0, does not come here, and its bit
        // stays unset.
        record.ZELDATE = ToFileTime(item->catalogDate);
        record.SetBit(bits::ZELDATE);
    }
    if ((rc = assets.UpdateRecord(record, false)) != kDBSuccess)
        return rc;
    return JoinKeywords(assetId, item->keywords);
}

// Turns an old keyword string into keywords of the catalogue and joins them all to one asset in a
// single call. Keywords that do not exist yet are made on the way.
int CDB4XConverter::JoinKeywords(std::int64_t assetId, const std::string& keywords)
{
    const std::vector<std::string> tokens = OldKeywordTokens(keywords);
    if (tokens.empty())
        return kDBSuccess;
    CDBTableManager* tables = Target().GetTableManager();
    if (!tables)
        return kDBTableNotOpen;
    auto& table = static_cast<CDBKeywordTable&>(tables->GetTable(DBTable::Keyword));
    std::vector<CDBKeywordRec> joined;
    for (const std::string& token : tokens) {
        // Replacing happens after the tokens were compared, so "a/b" and "a_b" are two tokens that
        // both end as "a_b". The test on KW_ID further down keeps that keyword from being joined
        // twice.
        std::u16string name = Widen(token);
        // Keyword names keep off the characters a keyword path cannot hold.
        for (char16_t& c : name)
            if (std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
                c = u'_';
        // The map lives as long as the converter, so a keyword used by thousands of files is
        // looked up in the table once. Its key is the name after the replacing, the same text the
        // table gets.
        auto found = m_keywords.find(name);
        if (found == m_keywords.end()) {
            std::int64_t id = 0;
            if (const int rc = table.FindOrAddKeyword(name, true, id); rc != kDBSuccess)
                return rc;
            // Only a successful lookup reaches the map; a failure has returned before.
            found = m_keywords.emplace(name, id).first;
        }
        if (std::none_of(joined.begin(), joined.end(), [&](const CDBKeywordRec& k) { return k.KW_ID == found->second; })) {
            CDBKeywordRec keyword;
            keyword.KW_ID = found->second;
            joined.push_back(keyword);
        }
    }
    CDBKeywordInterface face(Target());
    return face.AddAssetsToKeywords(&assetId, 1, joined.data(), static_cast<int>(joined.size()));
}

std::int64_t CDB4XConverter::ImageTypeOf(std::int32_t code)
{
    // As an unsigned number a negative code is large, so it passes the test below and is looked up
    // by its unsigned digits: -1 as "4294967295".
    const auto unsignedCode = static_cast<std::uint32_t>(code);
    if (unsignedCode < 3)
        return 0;
    if (const auto cached = m_imageTypes.find(unsignedCode); cached != m_imageTypes.end())
        return cached->second;
    std::int64_t id = 0;
    if (CDBTableManager* tables = Target().GetTableManager()) {
        if (const std::int64_t list = LookupListIdByName(*tables, u"ImageType"); list != 0) {
            const std::u16string key = orquil::text::Utf8ToUtf16(std::to_string(unsignedCode));
            auto& items = static_cast<CDBDeclaredTable&>(tables->GetTable(DBTable::LookupListItem));
            // The callback returns success for every row, so the scan runs through the whole
            // table; the test for an id of 0 keeps the first match.
            items.ForEachLiveRow([&] {
                if (id == 0 && items.GetInt64("LUL_ID") == list && items.GetString("KEY") == key)
                    id = items.GetInt64("LLITEM_ID");
                return kDBSuccess;
            });
        }
    }
    // Codes the list does not hold are asked once, like those it does.
    m_imageTypes[unsignedCode] = id;
    return id;
}

// Finds the file type for a name's extension and adds a new one when no type lists it. The answer
// is remembered by the upper-cased extension, so "a.jpg" and "B.JPG" share one lookup.
int CDB4XConverter::FileTypeOf(const std::u16string& name, std::int64_t& fileType)
{
    const auto dot = name.rfind(u'.');
    // A name without a dot takes type 2 without asking the table.
    if (dot == std::u16string::npos) {
        fileType = 2;
        return kDBSuccess;
    }
    // The extension starts at the last dot and keeps it: "a.tar.gz" gives ".GZ".
    const std::u16string extension = orquil::text::ToUpper(name.substr(dot));
    if (const auto cached = m_fileTypes.find(extension); cached != m_fileTypes.end() && cached->second != 0) {
        fileType = cached->second;
        return kDBSuccess;
    }
    CDBFileTypeInterface types(Target());
    CDBFileTypeCollection list;
    int rc = types.GetFileTypeList(&list, extension);
    if (rc != kDBSuccess) {
        fileType = 0;
        return rc;
    }
    fileType = 0;
    // The list matches by part of the text: only a type that lists the extension itself counts.
    for (int i = 0; i < static_cast<int>(list.GetCount()) && fileType == 0; ++i) {
        const CDBFileTypeRec* type = list.GetAt(i);
        if (!type)
            continue;
        const std::u16string listed = orquil::text::ToUpper(type->EXT_LIST);
        std::size_t start = 0;
        // Example: with ".JPG;JPEG, .JPE" and the extension ".JPEG", the second part gets its
        // missing dot and matches. The comma and blank leave an empty part between them, which
        // gets no dot and so cannot match a name that ends in a bare dot. At the last part start
        // becomes one more than the size, which ends the loop.
        while (start <= listed.size() && fileType == 0) {
            std::size_t end = listed.find_first_of(u";, ", start);
            if (end == std::u16string::npos)
                end = listed.size();
            std::u16string part = listed.substr(start, end - start);
            if (!part.empty() && part.front() != u'.')
                part.insert(part.begin(), u'.');
            if (part == extension)
                fileType = type->FILE_TP_ID;
            start = end + 1;
        }
    }
    // An unknown extension such as ".XYZ" becomes a type of its own, named ".XYZ Files". Its
    // identifier is read from the record after the adding.
    if (fileType == 0) {
        CDBFileTypeRec added;
        added.EXT_LIST = extension;
        added.NAME = extension + u" Files";
        if ((rc = types.AddFileType(&added)) != kDBSuccess)
            return rc;
        fileType = added.FILE_TP_ID;
    }
    m_fileTypes[extension] = fileType;
    return kDBSuccess;
}

// Converts the list of one entry into folderId. An entry without a list has nothing to convert and
// succeeds.
int CDB4XConverter::ConvertItems(std::int32_t entry, std::int64_t folderId, const std::u16string& path, std::int64_t rootId)
{
    const imagedb::Folder* items = m_db->GetFolder(entry);
    if (!items)
        return kDBSuccess;
    int rc = kDBSuccess;
    // The callback cannot break off the walk, so after the first error the remaining items pass
    // without work and that error is returned.
    items->ForEach([&](const imagedb::Item& item) {
        if (rc == kDBSuccess)
            rc = ConvertItem(item, folderId, path, rootId);
    });
    return rc;
}

// Writes one item as an asset with its keywords. Items with unusable names and items whose name
// already exists in the folder are passed over with success, so one odd item does not end the
// conversion.
int CDB4XConverter::ConvertItem(const imagedb::Item& item, std::int64_t folderId, const std::u16string& path,
                                std::int64_t rootId)
{
    std::u16string name = Widen(item.name);
    if (SkippedName(name))
        return kDBSuccess;
    CDBTableManager* tables = Target().GetTableManager();
    if (!tables)
        return kDBTableNotOpen;
    CDBAssetTable& assets = tables->GetAssetTable();
    // Folder names inside the item's name lead from the root's top folder to the item's folder.
    if (const auto slash = name.rfind(u'\\'); slash != std::u16string::npos) {
        std::vector<std::u16string> parts;
        // Example: "2001\MAY\A.JPG" has its last backslash at 8. The parts are "2001" and "MAY",
        // start then becomes 9 and ends the loop, and the name left is "A.JPG".
        for (std::size_t start = 0; start <= slash;) {
            const std::size_t end = name.find(u'\\', start);
            parts.push_back(name.substr(start, end - start));
            start = end + 1;
        }
        name = name.substr(slash + 1);
        // Names that would leave the root or name nothing are not the old writer's: passed over.
        for (const std::u16string& part : parts)
            if (part.empty() || part == u"." || part == u".." || part.find(u'/') != std::u16string::npos)
                return kDBSuccess;
        if (name.empty())
            return kDBSuccess;
        auto& folders = static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder));
        std::u16string below;
        for (const std::u16string& part : parts) {
            // The path grows by one part each round, "2001/" and then "2001/MAY/", so every level
            // is found or made before the next one needs it.
            below += part + u"/";
            bool created = false;
            std::int64_t id = 0;
            if (const int rc = folders.GetFolderIDByPath(rootId, below, true, false, created, id, &assets);
                rc != kDBSuccess)
                return rc;
            // CountFrom counts entries and items, not folders known only from item names. These
            // steps come on top of the total, which the minimum in Advance allows for.
            if (created && !m_disc)
                Advance();
            // After the last part this is the innermost folder, and it replaces the folder the
            // caller gave.
            folderId = id;
        }
    }
    CDBAssetRec record;
    record.FOLDER_ID = folderId;
    record.NAME = name;
    record.SORT_ORDER = static_cast<std::uint16_t>(item.sortValue);
    record.IMAGE_TYPE = ImageTypeOf(item.imageType);
    std::int64_t existing = 0;
    // The asset already in the folder stays as it is. The test comes before FileTypeOf, so an item
    // passed over does not add a file type.
    int rc = assets.FindAssetByName(folderId, name, existing);
    if (rc == kDBSuccess)
        return kDBSuccess;
    if (rc != kDBNotFound)
        return rc;
    if ((rc = FileTypeOf(name, record.FILE_TP_ID)) != kDBSuccess)
        return rc;
    const auto dot = name.rfind(u'.');
    if (dot != std::u16string::npos && orquil::text::ToUpper(name.substr(dot)) == u".ZID")
        m_listFiles.push_back(path + u"\\" + name);
    record.SIZE = item.size;
    record.WIDTH = item.width;
    record.HEIGHT = item.height;
    record.NUM_PAGES = item.pages;
    record.BPP = item.bitsPerPixel;
    record.AUTHOR = Widen(item.author);
    record.CAPTION = Widen(item.caption);
    record.NOTES = Widen(item.notes);
    record.ATTRS = item.attributes;
    record.ZELDATE = ToFileTime(item.catalogDate);
    // A date of 0 is no date: moved to local time it would become one east of UTC.
    if (m_paths && item.catalogDate != 0) {
        // When the system cannot convert the date, the unconverted one stays in the record.
        FILETIME local{};
        if (FileTimeToLocalFileTime(&record.ZELDATE, &local))
            record.ZELDATE = local;
    }
    for (const int bit : {bits::FOLDER_ID, bits::NAME, bits::SORT_ORDER, bits::FILE_TP_ID, bits::SIZE, bits::WIDTH,
                          bits::HEIGHT, bits::NUM_PAGES, bits::BPP, bits::AUTHOR, bits::CAPTION, bits::NOTES,
                          bits::ATTRS, bits::ZELDATE, bits::IMAGE_TYPE})
        record.SetBit(bit);
    if ((rc = assets.AddRecord(record)) != kDBSuccess)
        return rc;
    // Counted only once the row is in; items passed over above add no step.
    Advance();
    if ((rc = JoinKeywords(record.ASSET_ID, item.keywords)) != kDBSuccess)
        return rc;
    // The path is entered last, so a file whose keywords failed is not in the table. ASSET_ID was
    // filled by AddRecord.
    if (m_paths)
        (*m_paths)[orquil::text::ToUpper(path + u"\\" + name)] = record.ASSET_ID;
    return kDBSuccess;
}

// Converts a single disc, whose folders come only from the folder names inside its items' names:
// the entries below the disc are not walked. The final entry is posted on success and on failure
// alike.
int CDB4XConverter::ConvertDisc(const std::u16string& discId, const std::u16string& discName)
{
    m_disc = true;
    // "HOLIDAY_2001" is looked for as "HOLIDAY 0000-0000"; a name shorter than seven characters is
    // taken whole.
    const std::u16string label = discName.substr(0, 7) + u" 0000-0000";
    const int opened = OpenSource();
    int rc = opened;
    std::int32_t disc = -1;
    if (rc == kDBSuccess) {
        // Characters above 0xFF have no 8-bit form and are searched as "?".
        std::string bytes;
        // The label is found in the file's own 8-bit text.
        for (const char16_t c : label)
            bytes += c < 0x100 ? static_cast<char>(c) : '?';
        disc = m_db->FindDisc(bytes);
        if (disc < 0)
            rc = kDBEngineError;
    }
    m_visitedBlocks.clear();
    m_visitedEntries.clear();
    if (rc == kDBSuccess && Queue()) {
        CountFrom(disc);
        Queue()->Post(nullptr, 0, 0);
    }
    m_visitedBlocks.clear();
    m_visitedEntries.clear();
    if (rc == kDBSuccess) {
        CDBFolderRootRec root;
        root.NAME = discName;
        root.SYS_PATH = discName;
        root.DISC_ID = discId;
        root.ROOT_TYPE = u"Vaultrine";
        std::int64_t top = 0;
        CDBTableManager* tables = Target().GetTableManager();
        rc = tables ? static_cast<CDBFolderRootTable&>(tables->GetTable(DBTable::FolderRoot))
                          .AddFolderRoot(&static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder)), &root, &top)
                    : kDBTableNotOpen;
        // Counts the disc's own entry, which CountFrom included, without posting a percentage.
        ++m_position;
        if (rc == kDBSuccess)
            rc = ConvertItems(disc, top, discName, root.FOLD_RT_ID);
    }
    // The object is null even when list files were met; they remain available through ListFiles.
    if (CQueryResultQueue* queue = Queue())
        queue->Post(nullptr, rc == kDBSuccess ? 513 : rc, rc == kDBSuccess ? 100 : std::max(m_lastPercent, 0));
    if (opened == kDBSuccess)
        CloseSource();
    return rc;
}

int CDB4XConverter::ListLocalFolderRoots(std::vector<CDBFolderRootRec>& roots)
{
    // The file is opened afresh by the function below, so this neither needs nor changes the state
    // of m_db.
    return ListOldImageDBLocalRoots(m_database, roots);
}

int ListOldImageDBLocalRoots(const fs::path& database, std::vector<CDBFolderRootRec>& roots)
{
    // Emptied first, so the caller does not see old roots when the file cannot be opened.
    roots.clear();
    imagedb::ImageDB db;
    if (db.Open(database) != 0)
        return kDBNotCatalog;
    const std::int32_t group = db.GetGroup(imagedb::kLocal);
    // A database without the group gives an empty list and success.
    for (const std::int32_t index : group < 0 ? std::vector<std::int32_t>{} : db.Children(group)) {
        const imagedb::Entry* entry = db.EntryAt(index);
        if (!entry || !IsVolume(*entry))
            continue;
        CDBFolderRootRec root;
        root.DISC_ID = SerialText(entry->serial);
        root.ROOT_TYPE = u"Local";
        // The path stays whole here: "C:\" is not cut to "C:" as AddVolumeRoot does, so the two
        // names must not be compared directly.
        root.NAME = Widen(entry->rootPath);
        root.SYS_PATH = root.NAME;
        roots.push_back(std::move(root));
    }
    db.Close();
    return kDBSuccess;
}
