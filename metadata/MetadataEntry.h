#pragma once
// What sorting and grouping read of an entry. The entry model implements it over its entries
// and assets; the metadata side needs nothing else of them.

#include "metadata/MetadataValue.h"

#include <cstdint>
#include <string>
#include <vector>

class IMetadataEntry {
public:
    virtual ~IMetadataEntry() = default;

    /// The full path, shortcuts not followed; valid until the next call on the entry.
    virtual const std::u16string& GetPath() = 0;
    /// mode: the folder-test argument (archives count as folders when non-zero).
    virtual bool IsFolder(int mode, bool follow) = 0;
    /// Custom position, -1 when none.
    virtual std::int32_t GetSortOrder(int readMode) = 0;
    virtual std::int32_t GetCategorySortOrder() = 0;
    virtual bool GetWidth(std::int32_t& width, int readMode) = 0;
    virtual bool GetHeight(std::int32_t& height, int readMode) = 0;
    virtual bool GetBitDepth(std::int32_t& bits, int readMode) = 0;
    virtual bool GetPageCount(std::int32_t& pages, int readMode) = 0;
    virtual bool GetImageFormatCode(std::uint32_t& code, int readMode) = 0;
    virtual bool GetFileSize(std::uint64_t& size, int readMode) = 0;
    virtual std::int32_t GetRating(int readMode) = 0;
    virtual bool IsTagged(int readMode) = 0;
    virtual bool IsDeveloped(int readMode) = 0;
    virtual bool IsImageEdited(int readMode) = 0;
    virtual bool GetMetadataValue(std::int32_t tag, MetadataValue& value, int readMode) = 0;
    /// A date field's value as GetMetadataValue gives it (its GetInt64, 0 when it has none), read
    /// without a value object where the entry can; false when GetMetadataValue is.
    virtual bool GetDateTicks(std::int32_t tag, std::int64_t& ticks, int readMode)
    {
        MetadataValue value;
        if (!GetMetadataValue(tag, value, readMode))
            return false;
        ticks = 0;
        value.GetInt64(ticks);
        return true;
    }
    /// A hint that the entry is read soon, from a loop that reads many entries in turn: level 0
    /// asks for the entry's own memory, level 1 (a few entries later) for what it leads to. Does
    /// nothing unless an entry overrides it.
    virtual void Prefetch(int level) { (void)level; }
};

/// The file name part of a path: the text after the last separator.
std::u16string_view FileNameOfPath(std::u16string_view path);
