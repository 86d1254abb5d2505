#pragma once
// The asset's catalogue row as the entry model reads and writes it, with its loaded and changed
// masks. The catalogue's own record type maps onto it column for column; the names are the
// catalogue's column names.

#include "filemodel/FieldValueMap.h"
#include "filemodel/SparseText.h"
#include "filemodel/TriState.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <string>

/// Bits of the loaded and changed masks, by column.
enum AssetField : std::uint64_t {
    kFieldFileTypeId = 1ull << 0,
    kFieldFolderId = 1ull << 1,
    kFieldName = 1ull << 2,
    kFieldCrc = 1ull << 3,
    kFieldSortOrder = 1ull << 4,
    kFieldIsReadOnly = 1ull << 5,
    kFieldIsHidden = 1ull << 6,
    kFieldHasAsAudio = 1ull << 7,
    kFieldHasEmCProf = 1ull << 8,
    kFieldAttrs = 1ull << 9,
    kFieldFtModified = 1ull << 10,
    kFieldFtCreated = 1ull << 11,
    kFieldFtAccessed = 1ull << 12,
    kFieldZelDate = 1ull << 13,
    kFieldExifDate = 1ull << 14,
    kFieldLmtScnCmpl = 1ull << 15,
    kFieldSize = 1ull << 16,
    kFieldWidth = 1ull << 17,
    kFieldHeight = 1ull << 18,
    kFieldBpp = 1ull << 19,
    kFieldNumPages = 1ull << 20,
    kFieldImageType = 1ull << 21,
    kFieldCaption = 1ull << 22,
    kFieldAuthor = 1ull << 23,
    kFieldNotes = 1ull << 24,
    kFieldRating = 1ull << 25,
    kFieldHasExifScn = 1ull << 26,
    kFieldHasCategories = 1ull << 27,
    kFieldHasCatalogueInfo = 1ull << 28,
    kFieldDerived29 = 1ull << 29,
    kFieldPath = 1ull << 30,
    kFieldTagged = 1ull << 32,
    kFieldRawDate = 1ull << 33,
    kFieldRpp = 1ull << 34,
    kFieldRppUsed = 1ull << 35,
    kFieldIsThmbRot = 1ull << 36,
    kFieldZelDbUpOff = 1ull << 37,
    kFieldHasZelDbSc = 1ull << 38,
    kFieldImgEdited = 1ull << 39,
    kFieldDeveloped = 1ull << 40,
    kFieldZelOnline = 1ull << 41,
    kFieldZelDbLmt = 1ull << 42,
    kFieldMdDirty = 1ull << 43,
    kFieldLabel = 1ull << 44,
    kFieldHasKeywords = 1ull << 45,
};

/// Load-status bits the catalogue sets.
inline constexpr std::uint16_t kLoadStatusNotFound = 2;
inline constexpr std::uint16_t kLoadStatusIncomplete = 4;

/// A column that what a kept value is read from depends on. A record owned by an asset counts
/// every write of it in the asset's count, after the write, whoever writes and by whatever road
/// (a setter, the catalogue's copy, a held record, a whole record assigned), so that no writer
/// has to remember to. A copy is not owned: it counts nothing until bound.
template <class T> class CountedColumn {
public:
    CountedColumn() = default;
    CountedColumn(const T& value) : m_value(value) {}
    CountedColumn(const CountedColumn& other) : m_value(other.m_value) {}
    CountedColumn& operator=(const CountedColumn& other)
    {
        return *this = other.m_value;
    }
    CountedColumn& operator=(const T& value)
    {
        m_value = value;
        Counted();
        return *this;
    }
    operator const T&() const { return m_value; }
    const T& Get() const { return m_value; }
    void CountIn(std::atomic<std::uint32_t>* count) { m_count = count; }

protected:
    void Counted() const
    {
        if (m_count)
            m_count->fetch_add(1, std::memory_order_release);
    }
    T m_value{};

private:
    std::atomic<std::uint32_t>* m_count = nullptr;
};

/// The loaded mask: only a change of the bits in watched counts.
class CountedMask : public CountedColumn<std::uint64_t> {
public:
    static constexpr std::uint64_t kWatched = kFieldExifDate | kFieldHasExifScn;
    CountedMask() = default;
    CountedMask(std::uint64_t value) : CountedColumn(value) {}
    CountedMask(const CountedMask& other) = default;
    CountedMask& operator=(const CountedMask& other) { return *this = other.Get(); }
    CountedMask& operator=(std::uint64_t value)
    {
        const bool watched = ((m_value ^ value) & kWatched) != 0;
        m_value = value;
        if (watched)
            Counted();
        return *this;
    }
    CountedMask& operator|=(std::uint64_t bits) { return *this = m_value | bits; }
    CountedMask& operator&=(std::uint64_t bits) { return *this = m_value & bits; }
};

/// A listing keeps one record for each item: the columns are ordered to leave little room unused.
struct AssetRecord {
    std::int64_t ASSET_ID = 0;
    std::int64_t FOLDER_ID = 0;
    std::int64_t FILE_TP_ID = 0;
    std::u16string NAME;
    std::uint32_t CRC = 0;
    std::int32_t SORT_ORDER = -1;
    TriState ISREADONLY = kTriUnknown;
    TriState ISHIDDEN = kTriUnknown;
    TriState HASASAUDIO = kTriUnknown;
    TriState HASEMCPROF = kTriUnknown;
    std::uint32_t ATTRS = 0;
    CountedColumn<TriState> HASEXIFSCN{kTriUnknown};
    TriState TAGGED = kTriNo;
    TriState RPPUSED = kTriUnknown;
    TriState ISTHMBROT = kTriNo;
    TriState IMGEDITED = kTriUnknown;
    TriState DEVELOPED = kTriUnknown;
    TriState ZELDBUPOFF = kTriUnknown;
    TriState HASZELDBSC = kTriUnknown;
    TriState ZELONLINE = kTriUnknown;
    FILETIME FTMODIFIED;
    FILETIME FTCREATED;
    FILETIME FTACCESSED;
    FILETIME ZELDATE;
    CountedColumn<FILETIME> EXIFDATE;
    FILETIME LMTSCNCMPL;
    FILETIME RECCREDATE;
    FILETIME RAWDATE;
    FILETIME ZELDBLMT;
    double SIZE = 0;
    std::int32_t WIDTH = 0;
    std::int32_t HEIGHT = 0;
    std::int32_t BPP = 0;
    std::int32_t NUM_PAGES = 0;
    std::int64_t IMAGE_TYPE = 0;
    SparseText CAPTION;
    SparseText AUTHOR;
    SparseText NOTES;
    SparseText RPP;
    SparseText LABEL;
    std::int32_t RATING = 0;
    std::int32_t hasCategories = 0;
    std::int64_t MDDIRTY = 0;
    std::u16string PATH;
    std::int32_t hasCatalogueInfo = 0;
    std::int32_t hasKeywords = 0;
    std::int32_t derived29 = 0;
    std::uint16_t loadStatus = 0;
    /// The catalogue's typed field values of the asset, made on first use.
    FieldValueMapHolder fieldValues;

    CountedMask loadedMask{0};
    std::uint64_t changedMask = 0;

    /// What the date taken is read from (the EXIF date, its scan mark and their loaded bits): every
    /// write of them is counted in count from now on.
    void CountDateInputsIn(std::atomic<std::uint32_t>* count)
    {
        EXIFDATE.CountIn(count);
        HASEXIFSCN.CountIn(count);
        loadedMask.CountIn(count);
    }
    bool IsLoaded(std::uint64_t bits) const { return (loadedMask & bits) != 0; }
    void MarkLoaded(std::uint64_t bits) { loadedMask |= bits; }
    void MarkChanged(std::uint64_t bits)
    {
        loadedMask |= bits;
        changedMask |= bits;
    }
};

/// With all: every bit of bits is set in the word; otherwise any.
constexpr bool TestMask(std::uint64_t word, std::uint64_t bits, bool all)
{
    return all ? (word & bits) == bits : (word & bits) != 0;
}
