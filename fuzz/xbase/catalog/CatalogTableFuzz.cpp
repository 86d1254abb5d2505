// Feeds arbitrary bytes to a catalogue table (data, memo and index file) and opens it as the
// catalogue does: a damaged header or index is repaired in place (header count, index rebuilt with
// the class's tags, pack of duplicate identifiers), then every record and memo is read.

#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBTables.h"
#include "fuzz/support/ScratchFolder.h"
#include "fuzz/xbase/TableFiles.h"
#include "platform/base/Text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path& home = orquil::fuzz::ScratchFolder("catalog");
        std::filesystem::create_directories(home / "Catalog");
        // The error log and the settings written after engine errors stay in this folder.
        ::setenv("ORQUIL_HOME", home.c_str(), 1);
        return home / "Catalog";
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& folder = Folder();
    if (!orquil::fuzz::PutTableFiles(folder / "Activity", {".fpt"}, data, size))
        return 0;

    CDBConnectionCore core(nullptr);
    const std::u16string path = orquil::text::Utf8ToUtf16(folder.string());
    if (core.Connect(&path, kDBAccessExclusiveNoTables, false) != kDBSuccess)
        return 0;
    CDBTableBase& table = core.GetTableManager()->GetTable(DBTable::Activity);
    if (table.OpenTable() != kDBSuccess)
        return 0;
    orquil::xbase::Data4& handle = *table.GetDataHandle();
    const long count = std::min(handle.RecCount(), 2000L);
    for (long r = 1; r <= count; ++r) {
        if (handle.Go(r) != 0)
            break;
        (void)table.GetInt("ACT_TYPE");
        (void)table.GetString("DESCR");
        (void)table.GetMemoString("ACT_INFO");
        (void)table.GetInt64("ACT_ID");
        FILETIME stamp{};
        table.GetDateTime(nullptr, stamp);
    }
    bool found = false;
    table.FindByID(1, found);
    table.ReindexTable(0, nullptr);
    return 0;
}
