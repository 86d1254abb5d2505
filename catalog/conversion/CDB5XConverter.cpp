#include "catalog/conversion/CDB5XConverter.h"

#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBProgress.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBResults.h"
#include "catalog/tables/CDBAssetTable.h"
#include "catalog/tables/CDBTables.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/xbase/Code4.h"
#include "platform/xbase/Data4.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;
namespace xb = orquil::xbase;

// Named, not anonymous: the library is built as one unit with the other converters.
namespace cdb5x {

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    const auto start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

/// An identifier as text, without blanks and leading zeros ("0000042" and "42" are one ID).
std::string IdText(const std::string& text)
{
    std::string id = Trimmed(text);
    const auto start = id.find_first_not_of('0');
    return start == std::string::npos ? std::string() : id.substr(start);
}

std::u16string WidenOld(const std::string& bytes)
{
    return orquil::text::Utf8ToUtf16(LegacyToUtf8(bytes));
}

bool ReadDecimal(const std::string& text, std::int64_t& value)
{
    const std::string digits = Trimmed(text);
    if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return false;
    value = std::stoll(digits);
    return true;
}

/// The nine-digit components of a category path up to its terminating component of zeros; a
/// path cut short ends at its last whole component.
std::vector<std::string> PathComponents(const std::string& field)
{
    const std::string path = Trimmed(field);
    std::vector<std::string> parts;
    for (std::size_t at = 0; at + 9 <= path.size(); at += 9) {
        std::string part = path.substr(at, 9);
        if (part == "000000000" || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            break;
        parts.push_back(std::move(part));
    }
    return parts;
}

struct CategoryPath {
    std::int64_t pathId = 0;
    std::vector<std::string> parts;
};

struct FileRow {
    std::string pathId, name, fileId;
};

} // namespace cdb5x

using namespace cdb5x;

bool ParseOldTimelineDate(const std::string& text, FILETIME& time)
{
    const std::string date = Trimmed(text);
    if (date.size() < 16)
        return false;
    const auto number = [&](std::size_t at, std::size_t length, WORD& out) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (date[i] < '0' || date[i] > '9')
                return false;
            value = value * 10 + (date[i] - '0');
        }
        out = static_cast<WORD>(value);
        return true;
    };
    SYSTEMTIME moment{};
    if (!number(0, 4, moment.wYear) || !number(4, 2, moment.wMonth) || !number(6, 2, moment.wDay) ||
        !number(8, 2, moment.wHour) || !number(11, 2, moment.wMinute) || !number(14, 2, moment.wSecond))
        return false;
    time = {};
    if (moment.wYear == 0 && moment.wMonth == 0 && moment.wDay == 0 && moment.wHour == 0 && moment.wMinute == 0 &&
        moment.wSecond == 0)
        return true;
    return SystemTimeToFileTime(&moment, &time) != 0;
}

/// The six tables, read whole: they are small beside the image database, and reading them once
/// keeps every later step to memory.
struct CDB5XConverter::OldTables {
    std::map<std::string, std::string> folderOfPathId; // PPATHID to PPATHNAME
    std::vector<FileRow> files;
    std::map<std::string, std::string> nameOfCategoryId; // CCATID to CCATNAME
    std::vector<CategoryPath> paths;
    std::multimap<std::string, std::int64_t> pathIdsOfFile; // C2T to C1T
    std::map<std::string, std::string> dateOfFile;          // DFILEID to the marked DDATE
};

CDB5XConverter::CDB5XConverter(CDBConnectionCore& target, fs::path database, fs::path tables, CQueryResultQueue* queue)
    : CDBConverterBase(target, std::move(tables), queue), m_database(std::move(database))
{
}

void CDB5XConverter::PostPercent(int percent)
{
    if (percent == m_percent)
        return;
    m_percent = percent;
    if (CQueryResultQueue* queue = Queue())
        queue->Post(nullptr, 0, percent);
}

int CDB5XConverter::Convert()
{
    CDB4XConverter images(Target(), m_database, Queue(), &m_paths);
    int rc = images.Convert();
    OldTables old;
    if (rc == kDBSuccess)
        rc = OpenSource(old);
    if (rc == kDBSuccess) {
        if (CQueryResultQueue* queue = Queue())
            queue->Post(new std::u16string(CatalogText(40123, u"Converting the categories")), 0, m_percent);
        rc = ConvertCategories(old);
        // No category at all leaves nothing to assign: the image database was the whole of it.
        if (rc == kDBNotFound)
            rc = kDBSuccess;
        else if (rc == kDBSuccess)
            rc = ConvertFileCategories(old);
    }
    if (CQueryResultQueue* queue = Queue())
        queue->Post(rc == kDBSuccess ? ListFilesResult(images.ListFiles()) : nullptr, rc == kDBSuccess ? 513 : rc, 100);
    return rc;
}

int CDB5XConverter::OpenSource(OldTables& old)
{
    std::error_code error;
    if (!fs::is_directory(OldFolder(), error))
        return kDBNotCatalog;
    // Each table with the fields it must have; a table that lacks one is as unreadable as a
    // missing one, and nothing has then been read of the others.
    const auto read = [&](const char* name, std::initializer_list<const char*> fields,
                          const std::function<void(xb::Data4&)>& row) {
        xb::Data4 table(Engine());
        // Copied from the old system, the names may come in any letter case.
        if (OpenOldTable(FindNameNoCase(OldFolder(), name).filename().string(), table) != kDBSuccess)
            return kDBEngineError;
        for (const char* field : fields)
            if (table.FieldNumber(field) < 0) {
                table.Close();
                return kDBEngineError;
            }
        int moved = table.Top();
        for (; moved == 0 && !table.Eof(); moved = table.Skip(1))
            if (!table.Deleted())
                row(table);
        table.Close();
        // The end of the table is a positive answer; only a negative one is an engine error.
        return moved >= 0 ? kDBSuccess : kDBEngineError;
    };
    int rc = read("PATHID.DBP", {"PPATHNAME", "PPATHID"}, [&](xb::Data4& t) {
        old.folderOfPathId.emplace(IdText(t.Field("PPATHID").Text()), Trimmed(t.Field("PPATHNAME").Str()));
    });
    if (rc == kDBSuccess)
        rc = read("FILEID.DBD", {"FPATHID", "FFILENAME", "FFILEID"}, [&](xb::Data4& t) {
            old.files.push_back({IdText(t.Field("FPATHID").Text()), Trimmed(t.Field("FFILENAME").Str()),
                                 IdText(t.Field("FFILEID").Text())});
        });
    if (rc == kDBSuccess)
        rc = read("CATID.DB1", {"CCATNAME", "CCATID"}, [&](xb::Data4& t) {
            old.nameOfCategoryId.emplace(IdText(t.Field("CCATID").Text()), Trimmed(t.Field("CCATNAME").Str()));
        });
    if (rc == kDBSuccess)
        rc = read("CATPATH.DB2", {"CCATCOMP", "CCATPID"}, [&](xb::Data4& t) {
            CategoryPath path;
            if (ReadDecimal(t.Field("CCATPID").Text(), path.pathId))
                path.parts = PathComponents(t.Field("CCATCOMP").Str());
            old.paths.push_back(std::move(path));
        });
    if (rc == kDBSuccess)
        rc = read("CATFILE.DB3", {"C1T", "C2T"}, [&](xb::Data4& t) {
            std::int64_t pathId = 0;
            if (ReadDecimal(t.Field("C1T").Text(), pathId))
                old.pathIdsOfFile.emplace(IdText(t.Field("C2T").Text()), pathId);
        });
    if (rc == kDBSuccess)
        rc = read("TIMELINE.DBT", {"DDATE", "DSFLD", "DFILEID"}, [&](xb::Data4& t) {
            if (Trimmed(t.Field("DSFLD").Text()) == "1")
                old.dateOfFile.emplace(IdText(t.Field("DFILEID").Text()), t.Field("DDATE").Str());
        });
    return rc;
}

int CDB5XConverter::ConvertCategories(const OldTables& old)
{
    if (old.paths.empty())
        return kDBNotFound;
    CDBCategoryInterface categories(Target());
    // The old tree gets a root of its own, named as the import's "other" categories are.
    CDBCategoryRootRec root;
    root.NAME = CatalogText(17089, u"Other");
    std::int64_t top = 0;
    int rc = categories.AddCategoryRoot(&root, &top);
    if (rc != kDBSuccess)
        return rc;
    CDBCategoryRec head;
    head.NAME = u"Orquil 5.x";
    if ((rc = categories.AddCategory(top, root.CAT_ROOTID, &head)) != kDBSuccess)
        return rc;
    std::map<std::pair<std::int64_t, std::u16string>, std::int64_t> added;
    for (const CategoryPath& path : old.paths) {
        // A path that names no category is passed over.
        if (path.parts.empty())
            continue;
        const auto named = old.nameOfCategoryId.find(IdText(path.parts.back()));
        if (named == old.nameOfCategoryId.end())
            return kDBEngineError;
        CDBCategoryRec record;
        record.NAME = WidenOld(named->second);
        if (record.NAME.empty())
            continue;
        std::string parentKey;
        for (std::size_t i = 0; i + 1 < path.parts.size(); ++i)
            parentKey += path.parts[i];
        // A category whose parent came later, or never, stays reachable below "Orquil 5.x".
        std::int64_t parent = head.CAT_ID;
        if (!parentKey.empty())
            if (const auto found = m_categoryOfPath.find(parentKey); found != m_categoryOfPath.end())
                parent = found->second;
        // The same names along the same path are one category, met again.
        const auto known = added.find({parent, record.NAME});
        if (known != added.end()) {
            record.CAT_ID = known->second;
        } else {
            if ((rc = categories.AddCategory(parent, root.CAT_ROOTID, &record)) != kDBSuccess)
                return rc;
            added.emplace(std::make_pair(parent, record.NAME), record.CAT_ID);
        }
        m_categoryOfPath[parentKey + path.parts.back()] = record.CAT_ID;
        m_categoryOfPathId[path.pathId] = record.CAT_ID;
    }
    return kDBSuccess;
}

int CDB5XConverter::ConvertFileCategories(const OldTables& old)
{
    CDBTableManager* tables = Target().GetTableManager();
    if (!tables)
        return kDBTableNotOpen;
    CDBAssetTable& assets = tables->GetAssetTable();
    CDBCategoryInterface categories(Target());
    const std::size_t total = old.files.size();
    std::size_t done = 0;
    const auto convertFile = [&](const FileRow& file) {
        const auto folder = old.folderOfPathId.find(file.pathId);
        if (folder == old.folderOfPathId.end())
            return kDBSuccess;
        const auto asset = m_paths.find(orquil::text::ToUpper(WidenOld(folder->second + file.name)));
        if (asset == m_paths.end())
            return kDBSuccess;
        const std::int64_t assetId = asset->second;
        if (const auto date = old.dateOfFile.find(file.fileId); date != old.dateOfFile.end()) {
            CDBAssetRec record;
            record.ASSET_ID = assetId;
            if (ParseOldTimelineDate(date->second, record.EXIFDATE)) {
                record.SetBit(assetbits::EXIFDATE);
                if (assets.UpdateRecord(record, false) != kDBSuccess)
                    return kDBNotFound;
            }
        }
        const auto [first, last] = old.pathIdsOfFile.equal_range(file.fileId);
        for (auto it = first; it != last; ++it) {
            // An assignment to a category path the tree never had names no category.
            const auto category = m_categoryOfPathId.find(it->second);
            if (category == m_categoryOfPathId.end())
                continue;
            CDBIDVector ids;
            ids.Add(category->second);
            const int rc = categories.AddAssetsToCategory(&assetId, 1, &ids);
            if (rc != kDBSuccess && rc != kDBDuplicate)
                return rc;
        }
        return kDBSuccess;
    };
    for (const FileRow& file : old.files) {
        if (const int rc = convertFile(file); rc != kDBSuccess)
            return rc;
        // Every row counts, also one passed over: the bar ends at 100.
        ++done;
        PostPercent(static_cast<int>(50 + done * 50 / std::max<std::size_t>(total, 1)));
    }
    return kDBSuccess;
}
