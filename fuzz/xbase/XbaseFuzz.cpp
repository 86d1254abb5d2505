// Feeds arbitrary bytes to the engine as a data file, a memo file and an index file, then
// opens the table, reads every record and memo, and walks every tag.

#include "fuzz/support/ScratchFolder.h"
#include "fuzz/xbase/TableFiles.h"
#include "platform/xbase/Data4.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace orquil::xbase;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& dir = orquil::fuzz::ScratchFolder("xbase");
    // The memo file also as the .dbt of dBASE III/IV tables.
    if (!orquil::fuzz::PutTableFiles(dir / "t", {".fpt", ".dbt"}, data, size))
        return 0;

    Code4 code;
    code.errOpen = false;
    code.readOnly = true; // nothing is repaired: every damaged byte must be read safely
    code.lockAttempts = 1;
    Data4 table(code);
    if (table.Open(dir / "t.dbf") != 0)
        return 0;
    long count = std::min(table.RecCount(), 2000L);
    for (long r = 1; r <= count; ++r) {
        if (table.Go(r) != 0)
            break;
        for (int i = 0; i < table.NumFields(); ++i) {
            Field4 f = table.Field(i);
            (void)f.Str();
            (void)f.Text();
            (void)f.Double();
            (void)f.IsNull();
        }
    }
    for (Tag4* tag : table.Tags()) {
        table.TagSelect(tag);
        int steps = 0;
        for (int rc = table.Top(); rc == 0 && steps < 5000; rc = table.Skip(), ++steps) {
        }
        table.Seek("A");
        table.SeekDouble(1);
        (void)table.Check();
    }
    return 0;
}
