// Feeds arbitrary bytes to the reader of backup information files ("Orquil.bkup"). Odd lengths,
// missing NULs, lines without "::" and numbers beyond their range must end in a result, never in
// a crash; what was read writes out and reads back to the same numbers.

#include "maintenance/BackupInfoFile.h"
#include "platform/base/TimeConv.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CBackupInfo info;
    if (!orquil::backup::ParseBackupInfo(data, size, info))
        return 0;
    const std::vector<std::uint8_t> written = orquil::backup::FormatBackupInfo(info);
    CBackupInfo again;
    if (!orquil::backup::ParseBackupInfo(written.data(), written.size(), again))
        std::abort();
    if (again.UnitID != info.UnitID || again.RootID != info.RootID || again.RootFlags != info.RootFlags ||
        again.UpdateNo != info.UpdateNo)
        std::abort();
    // Dates are written unsigned and read signed: only those below 2^63 (every real one) come back.
    const std::uint64_t ticks = orquil::time::ToTicks(info.Date);
    if (ticks < (std::uint64_t{1} << 63) && orquil::time::ToTicks(again.Date) != ticks)
        std::abort();
    return 0;
}
