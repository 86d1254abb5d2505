/*
 * Serves an entry's facts from public members that a test sets directly, without touching a file.
 * Facts that may be unknown are optionals and pass through one helper, while the flags, rating and
 * positions have fixed defaults. The page and mode arguments of the getters are ignored, so an
 * entry gives the same answer for every page.
 */
#pragma once
// An entry for sorting and grouping tests: path, folder flag, custom position, image facts and
// metadata values by tag.

#include "metadata/MetadataEntry.h"

#include <map>
#include <optional>

class FakeMetadataEntry : public IMetadataEntry {
public:
    explicit FakeMetadataEntry(std::u16string path) : path(std::move(path)) {}

    std::u16string path;
    bool folder = false;
    std::int32_t sortOrder = -1;
    std::int32_t categorySortOrder = -1;
    // Left empty, these make their getters return false, which is different from a known value of
    // 0.
    std::optional<std::int32_t> width, height, bits, pages;
    std::optional<std::uint32_t> formatCode;
    std::optional<std::uint64_t> fileSize;
    std::int32_t rating = 0;
    bool tagged = false, developed = false, edited = false;
    std::map<std::int32_t, MetadataValue> values;
    // Counts requests for metadata values, found or not, so a test can tell how often the code
    // under test reads them.
    mutable int valueReads = 0;

    const std::u16string& GetPath() override { return path; }
    bool IsFolder(int, bool) override { return folder; }
    std::int32_t GetSortOrder(int) override { return sortOrder; }
    std::int32_t GetCategorySortOrder() override { return categorySortOrder; }
    bool GetWidth(std::int32_t& v, int) override { return Read(width, v); }
    bool GetHeight(std::int32_t& v, int) override { return Read(height, v); }
    bool GetBitDepth(std::int32_t& v, int) override { return Read(bits, v); }
    bool GetPageCount(std::int32_t& v, int) override { return Read(pages, v); }
    bool GetImageFormatCode(std::uint32_t& v, int) override { return Read(formatCode, v); }
    bool GetFileSize(std::uint64_t& v, int) override { return Read(fileSize, v); }
    std::int32_t GetRating(int) override { return rating; }
    bool IsTagged(int) override { return tagged; }
    bool IsDeveloped(int) override { return developed; }
    bool IsImageEdited(int) override { return edited; }
    bool GetMetadataValue(std::int32_t tag, MetadataValue& value, int) override
    {
        ++valueReads;
        auto it = values.find(tag);
        // An unset tag returns false and leaves the caller's value alone.
        if (it == values.end())
            return false;
        value = it->second;
        return true;
    }

private:
    // Copies the fact out if there is one. Otherwise out keeps what the caller had in it, so
    // callers must check the result.
    template <typename T>
    static bool Read(const std::optional<T>& source, T& out)
    {
        if (!source)
            return false;
        out = *source;
        return true;
    }
};
