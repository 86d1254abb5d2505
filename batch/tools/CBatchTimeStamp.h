#pragma once
// The batch time stamp tool: one date of every file set from another of its dates, a fixed date,
// a fixed date for the earliest file with the intervals kept, or shifted by a time span.

#include "batch/tools/CBatchOperation.h"

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CBatchTimeStamp : public CBatchOperation {
public:
    enum Target : int { DATE_TAKEN = 0, MODIFIED = 1, CREATED = 2, CATALOGUE = 3 };
    enum Mode : int { SYNCHRONISE = 0, FIXED = 1, FIXED_FIRST_KEEP_INTERVALS = 2, SHIFT = 3 };
    enum Source : int { SOURCE_DATE_TAKEN = 0, SOURCE_CREATED = 1, SOURCE_MODIFIED = 2, SOURCE_CATALOGUE = 3, SOURCE_NOW = 4 };
    using Step = std::function<bool()>;

    CBatchTimeStamp(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                    const std::u16string& helpFileName);

    void LoadSettings(const std::u16string& keyPath, CDirRefTable* entries);
    void SaveSettings();
    /// The run; false when it was stopped before anything changed.
    bool Process(const Step& step = {});
    /// The earliest date of the files as local time: each file's date taken, or its modified time
    /// when it has none; none when no file has either.
    std::optional<std::uint64_t> EarliestDate() const;

    int skipOptions = 0;
    int rememberSettings = 1;
    int autoClose = 0;
    int target = MODIFIED;
    int mode = SYNCHRONISE;
    int source = SOURCE_CREATED;
    std::uint64_t fixedDate = 0; ///< local time, 100-nanosecond units since 1601
    int earlier = 0;
    int hours = 1;
    int minutes = 0;
    int seconds = 0;
    int setOriginal = 1;
    int setDigitized = 1;
    int setDateTime = 1;

private:
    /// The date of the file in the kind's own zone (UTC for file times, local otherwise); none when
    /// the file has none this tool can read.
    std::optional<std::uint64_t> ReadDate(const DirEntryRefCountPtr& entry, int which, bool* local) const;
    /// Writes the EXIF digitised and date-time fields as asked; true when nothing failed.
    bool WriteOtherExifDates(const DirEntryRefCountPtr& entry, std::uint64_t ticks) const;

    std::u16string m_keyPath;
    std::optional<std::uint64_t> m_now;
};
