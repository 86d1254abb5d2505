#pragma once
// One asset row in memory. Members are named after the Asset column they feed; the two masks say
// which members a caller has set (to be written) and which a read has filled. Bit of each column:
// the kAssetBit... constants.

#include "catalog/interface/CDBFieldValue.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace assetbits {
inline constexpr int FILE_TP_ID = 0, FOLDER_ID = 1, NAME = 2, CRC = 3, SORT_ORDER = 4, ISREADONLY = 5, ISHIDDEN = 6,
                     HASASAUDIO = 7, HASEMCPROF = 8, ATTRS = 9, FTMODIFIED = 10, FTCREATED = 11, FTACCESSED = 12,
                     ZELDATE = 13, EXIFDATE = 14, LMTSCNCMPL = 15, SIZE = 16, WIDTH = 17, HEIGHT = 18, BPP = 19,
                     NUM_PAGES = 20, IMAGE_TYPE = 21, CAPTION = 22, AUTHOR = 23, NOTES = 24, RATING = 25,
                     HASEXIFSCN = 26, HasCategories = 27, HasText = 28, Path = 30, RECCREDATE = 31, TAGGED = 32,
                     RAWDATE = 33, RPP = 34, RPPUSED = 35, ISTHMBROT = 36, ZELDBUPOFF = 37, HASZELDBSC = 38,
                     IMGEDITED = 39, DEVELOPED = 40, ZELONLINE = 41, ZELDBLMT = 42, MDDIRTY = 43, LABEL = 44,
                     HasKeywords = 45, RSVDBOOL1 = 57, RSVDBOOL2 = 58, RSVDBOOL3 = 59, RSVDMEMO1 = 60, RSVDINT1 = 61,
                     RSVDINT2 = 62, RSVDINT3 = 63;
constexpr std::uint64_t Mask(int bit)
{
    return std::uint64_t{1} << bit;
}
} // namespace assetbits

/// The plain members of an asset record, copied member by member.
struct CDBAssetColumns {
    std::int64_t ASSET_ID = 0;
    std::int64_t FILE_TP_ID = 0;
    std::int64_t FOLDER_ID = 0;
    std::int64_t IMAGE_TYPE = 0;
    std::int64_t FOLD_RT_ID = 0; ///< of the asset's folder, when read with the path
    std::u16string NAME;
    std::u16string CAPTION;
    std::u16string AUTHOR;
    std::u16string NOTES;
    std::u16string RPP;
    std::u16string LABEL;
    std::u16string RSVDMEMO1;
    std::u16string PATH; ///< the full path, or the path relative to the folder root (mask bit 30)
    std::int32_t CRC = 0;
    std::int32_t SORT_ORDER = -1;
    std::int32_t ATTRS = 0;
    std::int32_t WIDTH = 0;
    std::int32_t HEIGHT = 0;
    std::int32_t BPP = 0;
    std::int32_t NUM_PAGES = 0;
    std::int32_t RATING = 0;
    std::int32_t RSVDINT1 = 0;
    std::int32_t RSVDINT2 = 0;
    std::int32_t RSVDINT3 = 0;
    std::int64_t SIZE = 0;
    std::int64_t MDDIRTY = 0;
    // Flags: 1 yes, 0 or -1 (255) no; TAGGED and ISTHMBROT start at -1 (not known).
    std::int8_t ISREADONLY = 0;
    std::int8_t ISHIDDEN = 0;
    std::int8_t HASASAUDIO = 0;
    std::int8_t HASEMCPROF = 0;
    std::int8_t HASEXIFSCN = 0;
    std::int8_t TAGGED = -1;
    std::int8_t IMGEDITED = 0;
    std::int8_t DEVELOPED = 0;
    std::int8_t RPPUSED = 0;
    std::int8_t ISTHMBROT = -1;
    std::int8_t ZELDBUPOFF = 0;
    std::int8_t HASZELDBSC = 0;
    std::int8_t ZELONLINE = 0;
    std::int8_t RSVDBOOL1 = 0;
    std::int8_t RSVDBOOL2 = 0;
    std::int8_t RSVDBOOL3 = 0;
    FILETIME FTMODIFIED{};
    FILETIME FTCREATED{};
    FILETIME FTACCESSED{};
    FILETIME ZELDATE{};
    FILETIME EXIFDATE{};
    FILETIME LMTSCNCMPL{};
    FILETIME RECCREDATE{};
    FILETIME RAWDATE{};
    FILETIME ZELDBLMT{};
    FILETIME TS{};                 ///< the row's time stamp as read
    FILETIME FileModified{};       ///< the caller's file modification time (scan checks)
    FILETIME CataloguedModified{}; ///< FTMODIFIED as the catalogue held it
    bool HasCategories = false;
    bool HasKeywords = false;
    bool HasText = false;
    std::uint16_t LoadStatus = 0; ///< 2 row not found, 4 record lacks folder or name
    std::uint16_t ScanStatus = 0;
    std::uint64_t m_loadedMask = 0;
    std::uint64_t m_setMask = 0;
};

class CDBAssetRec : public CDBAssetColumns {
public:
    CDBAssetRec() = default;
    CDBAssetRec(const CDBAssetRec& other);
    CDBAssetRec& operator=(const CDBAssetRec& other);
    virtual ~CDBAssetRec() = default;

    /// The extended field values, made on first use.
    CDBFieldValueRecMap& FieldValues();
    CDBFieldValueRecMap* GetFieldValues() const { return m_fieldValues.get(); }
    void SetFieldValues(std::unique_ptr<CDBFieldValueRecMap> values) { m_fieldValues = std::move(values); }

    /// Marks a column as set and loaded.
    void SetBit(int bit)
    {
        m_setMask |= assetbits::Mask(bit);
        m_loadedMask |= assetbits::Mask(bit);
    }

private:
    std::unique_ptr<CDBFieldValueRecMap> m_fieldValues;
};
