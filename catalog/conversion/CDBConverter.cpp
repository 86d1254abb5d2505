#include "catalog/conversion/CDBConverter.h"

#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBProgress.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBResults.h"
#include "catalog/tables/CDBAssetTable.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/xbase/Code4.h"
#include "platform/xbase/Data4.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

namespace xb = orquil::xbase;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- base

CDBConverterBase::CDBConverterBase(CDBConnectionCore& target, fs::path oldFolder, CQueryResultQueue* queue)
    : m_target(target), m_oldFolder(std::move(oldFolder)), m_queue(queue),
      m_engine(CDBConnectionCore::MakeEngine(kDBAccessReadOnly))
{
    // The old catalogue is only ever read: its files are opened read-only and nothing is created.
    m_engine->errorMessages = false;
    m_engine->readOnly = true;
}

CDBConverterBase::~CDBConverterBase() = default;

int CDBConverterBase::OpenOldTable(const std::string& fileName, xb::Data4& table)
{
    std::error_code error;
    const fs::path path = m_oldFolder / fileName;
    if (!fs::is_regular_file(path, error))
        return kDBNotFound;
    return table.Open(path) == 0 ? kDBSuccess : kDBTableNotOpen;
}

long CDBConverterBase::CountOldRecords(const std::string& fileName)
{
    xb::Data4 table(*m_engine);
    const int rc = OpenOldTable(fileName, table);
    if (rc == kDBNotFound)
        return 0;
    if (rc != kDBSuccess)
        return -1;
    const long count = table.RecCount();
    table.Close();
    return count < 0 ? -1 : count;
}

int CDBConverterBase::CopyOldTable(CDBTableBase& table)
{
    const std::string name = table.TableName();
    std::error_code error;
    // Both files must be there before anything of the target is replaced.
    if (!fs::is_regular_file(m_oldFolder / (name + ".dbf"), error) ||
        !fs::is_regular_file(m_oldFolder / (name + ".cdx"), error))
        return kDBNotFound;
    int rc = table.CloseTable();
    if (rc != kDBSuccess)
        return rc;
    rc = m_target.CopyTableFiles(orquil::text::Utf8ToUtf16(m_oldFolder.string()), name, false);
    const int reopened = table.OpenTable(name);
    return rc != kDBSuccess ? rc : reopened;
}

void CDBConverterBase::AddProgress(std::int64_t count)
{
    if (!m_queue || m_total == 0)
        return;
    m_position += count;
    const int percent = static_cast<int>(double(m_position) / double(m_total) * 100.0 + 0.5);
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        m_queue->Post(nullptr, 0, percent);
    }
}

void CDBConverterBase::PostStatus()
{
    if (m_queue)
        m_queue->Post(new std::u16string(CatalogText(40124, u"Converting the catalogue")), 0, 0);
}

void CDBConverterBase::PostFinal(int result)
{
    if (m_queue)
        m_queue->Post(nullptr, result == kDBSuccess ? 513 : result, 100);
}

// ---------------------------------------------------------------- version check

namespace {

/// The schema minor number a version code stands for, and whether it must be met exactly.
struct SchemaOfCode {
    int minor = -1;
    bool exact = false;
};

SchemaOfCode SchemaOf(int code)
{
    switch (code) {
    case 4: return {0, false};
    case 5: return {2, false};
    case 6:
    case 7: return {3, false};
    case 8: return {4, false};
    case 9:
    case 10: return {5, true};
    case 11:
    case 12: return {6, true};
    case 13:
    case 14: return {7, true};
    case 15: return {8, true};
    case 16:
    case 17: return {9, true};
    case 18:
    case 19: return {10, true};
    case 20: return {11, true};
    default: return {};
    }
}

} // namespace

int CheckOldSchema(CDBConverterBase& converter, int code)
{
    const SchemaOfCode schema = SchemaOf(code);
    if (schema.minor < 0)
        return kDBNotCatalog;
    xb::Data4 config(converter.Engine());
    int rc = converter.OpenOldTable("Config.dbf", config);
    if (rc != kDBSuccess)
        return rc;
    if (config.Top() != 0 || config.Eof() || config.FieldNumber("MAJOR_VER") < 0 || config.FieldNumber("MINOR_VER") < 0) {
        config.Close();
        return kDBEngineError;
    }
    const long major = config.Field("MAJOR_VER").Long();
    const long minor = config.Field("MINOR_VER").Long();
    config.Close();
    if (major <= 0)
        return kDBOlderVersion;
    if (major > 1)
        return kDBNewerVersion;
    if (schema.exact)
        return minor == schema.minor ? kDBSuccess : kDBOlderVersion;
    if (minor < schema.minor)
        return kDBOlderVersion;
    return minor > schema.minor ? kDBNewerVersion : kDBSuccess;
}

// ---------------------------------------------------------------- schemas 1.10 and 1.11

namespace {

/// Copies a value between fields of the same name, each read and written as its own type.
int CopyField(xb::Field4 from, xb::Field4 to)
{
    if (from.IsNull())
        return 0;
    switch (to.Type()) {
    case 'N':
    case 'F':
    case 'B':
    case 'Y': return to.AssignDouble(from.Double());
    case 'I': return to.AssignLong(static_cast<long>(from.Long()));
    case 'L': return to.AssignLogical(from.True());
    case 'T': {
        std::int32_t julian = 0, ms = 0;
        from.DateTime(julian, ms);
        return to.AssignDateTime(julian, ms);
    }
    default: return to.Assign(from.Str());
    }
}

/// A converter whose old tables have the current columns: tables are copied whole, asset rows
/// column by column with their identifiers.
class CCopyingConverter : public CDBConverterBase {
public:
    CCopyingConverter(CDBConnectionCore& target, fs::path oldFolder, CQueryResultQueue* queue, int code)
        : CDBConverterBase(target, std::move(oldFolder), queue), m_code(code)
    {
    }

    int Convert() override
    {
        PostStatus();
        int rc = CheckOldSchema(*this, m_code);
        if (rc == kDBSuccess)
            rc = Body();
        PostFinal(rc);
        return rc;
    }

private:
    int Copy(DBTable table)
    {
        CDBTableManager& tables = *Target().GetTableManager();
        const int rc = CopyOldTable(tables.GetTable(table));
        AddProgress(5);
        return rc;
    }

    int Body()
    {
        CDBTableManager* tables = Target().GetTableManager();
        if (!tables)
            return kDBTableNotOpen;
        SetProgressTotal(160);
        int rc = kDBSuccess;
        // These schemas keep their keywords in tables of their own, copied like the rest.
        for (DBTable table : {DBTable::DateInfo, DBTable::AssetType, DBTable::FileType, DBTable::JoinAssetTypeFileType,
                              DBTable::LookupList, DBTable::LookupListItem, DBTable::CategoryRoot, DBTable::Category,
                              DBTable::Keyword, DBTable::FolderRoot, DBTable::Folder, DBTable::JoinCategoryAsset,
                              DBTable::JoinKeywordAsset}) {
            if ((rc = Copy(table)) != kDBSuccess)
                return rc;
        }
        if ((rc = ConvertAssets(*tables)) != kDBSuccess)
            return rc;
        AddProgress(5);
        for (const auto& [id, sub] : tables->GetAssetTable().SubTables()) {
            std::error_code error;
            if (!fs::exists(OldFolder() / (sub->TableName() + ".dbf"), error))
                continue; // a sub-table the old catalogue did not have stays empty
            if ((rc = CopyOldTable(*sub)) != kDBSuccess)
                return rc;
            AddProgress(5);
        }
        for (std::int64_t definition : {1, 2}) {
            if (CDBThumbTable* thumbs = tables->GetThumbTable(definition)) {
                if ((rc = CopyOldTable(*thumbs)) != kDBSuccess)
                    return rc;
            }
            AddProgress(5);
        }
        for (DBTable table : {DBTable::SyncDevice, DBTable::JoinSyncDeviceAsset, DBTable::LookupValueItem}) {
            if ((rc = Copy(table)) != kDBSuccess)
                return rc;
        }
        AddProgress(5);
        return kDBSuccess;
    }

    /// The old asset rows, each column into the current column of its name; the identifiers are kept.
    int ConvertAssets(CDBTableManager& tables)
    {
        xb::Data4 old(Engine());
        int rc = OpenOldTable("Asset.dbf", old);
        if (rc != kDBSuccess)
            return rc;
        CDBAssetTable& assets = tables.GetAssetTable();
        xb::Data4* target = assets.GetDataHandle();
        if (!assets.IsOpen() || !target) {
            old.Close();
            return kDBTableNotOpen;
        }
        std::vector<std::pair<int, int>> columns; // old index, current index
        for (int i = 0; i < target->NumFields(); ++i) {
            const int from = old.FieldNumber(target->Field(i).Name());
            if (from >= 0)
                columns.emplace_back(from, i);
        }
        const int idColumn = target->FieldNumber("ASSET_ID");
        const int modifiedColumn = target->FieldNumber("FTMODIFIED");
        std::int64_t highest = 0;
        target->SetAutoIncrement(false);
        target->TagSelect(nullptr);
        for (int step = old.Top(); rc == kDBSuccess && !old.Eof(); step = old.Skip(1)) {
            if (step < 0) {
                rc = kDBEngineError;
                break;
            }
            AddProgress(1);
            if (old.Deleted())
                continue;
            if (target->AppendStart(false) != 0) {
                rc = kDBEngineError;
                break;
            }
            target->Blank();
            for (const auto& [from, to] : columns)
                CopyField(old.Field(from), target->Field(to));
            if (modifiedColumn >= 0) {
                std::int32_t julian = 0, ms = 0;
                target->Field(modifiedColumn).DateTime(julian, ms);
                if (julian == 0) {
                    // A row without a modification time gets the time of its conversion.
                    FILETIME now{};
                    GetSystemTimeAsFileTime(&now);
                    assets.SetDateTime("FTMODIFIED", now);
                }
            }
            if (idColumn >= 0)
                highest = std::max(highest, target->Field(idColumn).Int64());
            if (target->Append() != 0)
                rc = kDBEngineError;
        }
        old.Close();
        target->SetAutoIncrement(true);
        if (highest > 0)
            target->SetAutoIncrementNext(std::max(highest + 1, target->AutoIncrementNext()));
        assets.UnlockTable(kDBSuccess);
        return rc;
    }

    int m_code;
};

/// A converter of a code whose steps this build does not have: the check, then 1042.
class CCheckingConverter : public CDBConverterBase {
public:
    CCheckingConverter(CDBConnectionCore& target, fs::path oldFolder, CQueryResultQueue* queue, int code)
        : CDBConverterBase(target, std::move(oldFolder), queue), m_code(code)
    {
    }
    int Convert() override
    {
        PostStatus();
        int rc = m_code >= 4 ? CheckOldSchema(*this, m_code) : kDBSuccess;
        if (rc == kDBSuccess)
            rc = kDBNotImplemented;
        PostFinal(rc);
        return rc;
    }

private:
    int m_code;
};

std::filesystem::path NativePath(const std::u16string& folder)
{
    return fs::path(orquil::text::Utf16ToUtf8(folder));
}

} // namespace

std::unique_ptr<CDBConverterBase> MakeConverter(int code, CDBConnectionCore& target, const fs::path& oldFolder,
                                                CQueryResultQueue* queue)
{
    if (code < 1 || code > 20)
        return nullptr;
    if (code >= 18)
        return std::make_unique<CCopyingConverter>(target, oldFolder, queue, code);
    return std::make_unique<CCheckingConverter>(target, oldFolder, queue, code);
}

int ConvertOlderCatalog(CDBConnectionCore& target, int code, const std::u16string& oldFolder, CQueryResultQueue* queue)
{
    const std::unique_ptr<CDBConverterBase> converter = MakeConverter(code, target, NativePath(oldFolder), queue);
    if (!converter) {
        if (queue)
            queue->Post(nullptr, kDBNotCatalog, 100);
        return kDBNotCatalog;
    }
    return converter->Convert();
}

void InstallCatalogConverters()
{
    CDBMaintenanceInterface::SetConverter(&ConvertOlderCatalog);
}
