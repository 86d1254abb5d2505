// The asset's cached display texts: image information, orientation, dimensions, file size and
// uncompressed size.

#include "filemodel/CAsset.h"
#include "filemodel/ImageInfoText.h"

#include "core/LocaleFormat.h"
#include "platform/lang/LanguageBundle.h"

#include <string>

namespace {

// Builds an asset's display strings on demand and keeps them in a block allocated at first need.
// An empty string in that block stands for "not built yet": a getter then makes the text from the
// record's columns, and later calls copy it out. The image setters go through SetImageColumn,
// which empties the dependent strings when a value changes, and on to SetRecordColumn, which
// writes the column, marks it and may store it. Record and texts share m_lock, which is taken
// again by a thread already holding it, so it has to stay recursive.
constexpr UINT kLandscapeText = 17092;
constexpr UINT kPortraitText = 17093;
constexpr UINT kSizeUnitText = 17232;

std::u16string Decimal(std::int64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

/// Whole kilobytes, rounded up, in the user's digit grouping, then the unit.
std::u16string KilobyteText(std::uint64_t bytes)
{
    // Adding 1023 before the shift rounds up: 0 bytes give 0, 1 and 1024 give 1, 1025 gives 2.
    const std::uint64_t units = (bytes + 1023) >> 10;
    return FormatNumberGrouped(static_cast<std::int64_t>(units)) + u" " + orquil::lang::LoadString(kSizeUnitText);
}

} // namespace

// The caller holds m_lock. ForgetImageTexts empties the strings but keeps the block, so a
// reference taken here stays usable across it.
CAsset::DisplayTexts& CAsset::Texts()
{
    if (!m_texts)
        m_texts = std::make_unique<DisplayTexts>();
    return *m_texts;
}

// The file size text is left alone here, as it depends on the SIZE column and not on the image;
// SetImageColumn clears it for that column.
void CAsset::ForgetImageTexts()
{
    if (!m_texts)
        return;
    m_texts->imageInfo.clear();
    m_texts->orientation.clear();
    m_texts->dimensions.clear();
    m_texts->imageMemory.clear();
}

// A mode outside kUpdateFileFirst to kUpdateRecordOnly is refused before the record is touched.
// With kUpdateRecordOnly the change stays in the record and QuickStore is skipped.
template <class T> bool CAsset::SetRecordColumn(T AssetRecord::*column, std::uint64_t bit, const T& value, int mode)
{
    std::lock_guard guard(m_lock);
    if (mode < kUpdateFileFirst || mode > kUpdateRecordOnly)
        return false;
    m_record.*column = value;
    m_record.MarkChanged(bit);
    if (mode != kUpdateRecordOnly)
        QuickStore();
    return true;
}

template <class T> bool CAsset::SetImageColumn(T AssetRecord::*column, std::uint64_t bit, T value, int mode)
{
    std::lock_guard guard(m_lock);
    // The comparison has to come before the write, since afterwards both sides are equal. An equal
    // value keeps the texts, yet the column is still marked changed and stored as the mode says.
    if (m_record.*column != value) {
        ForgetImageTexts();
        if (bit == kFieldSize && m_texts)
            m_texts->fileSize.clear();
    }
    return SetRecordColumn(column, bit, value, mode);
}

bool CAsset::SetWidth(std::int32_t width, int mode)
{
    return SetImageColumn(&AssetRecord::WIDTH, kFieldWidth, width, mode);
}

bool CAsset::SetHeight(std::int32_t height, int mode)
{
    return SetImageColumn(&AssetRecord::HEIGHT, kFieldHeight, height, mode);
}

bool CAsset::SetBitDepth(std::int32_t bits, int mode)
{
    return SetImageColumn(&AssetRecord::BPP, kFieldBpp, bits, mode);
}

bool CAsset::SetPageCount(std::int32_t pages, int mode)
{
    return SetImageColumn(&AssetRecord::NUM_PAGES, kFieldNumPages, pages, mode);
}

bool CAsset::SetFileSize(double size, int mode)
{
    return SetImageColumn(&AssetRecord::SIZE, kFieldSize, size, mode);
}

bool CAsset::SetAttributes(std::uint32_t flags, int mode)
{
    return SetImageColumn(&AssetRecord::ATTRS, kFieldAttrs, flags, mode);
}

bool CAsset::SetThumbnailRotated(bool rotated, int mode)
{
    return SetImageColumn(&AssetRecord::ISTHMBROT, kFieldIsThmbRot, ToTri(rotated), mode);
}

// The three file times go straight to SetRecordColumn, because no cached text is made from them.
bool CAsset::SetModifiedTime(const FILETIME& time, int mode)
{
    return SetRecordColumn(&AssetRecord::FTMODIFIED, kFieldFtModified, time, mode);
}

bool CAsset::SetCreatedTime(const FILETIME& time, int mode)
{
    return SetRecordColumn(&AssetRecord::FTCREATED, kFieldFtCreated, time, mode);
}

bool CAsset::SetAccessedTime(const FILETIME& time, int mode)
{
    return SetRecordColumn(&AssetRecord::FTACCESSED, kFieldFtAccessed, time, mode);
}

bool CAsset::SetImageFormatCode(std::uint32_t code, int mode)
{
    std::lock_guard guard(m_lock);
    if (mode < kUpdateFileFirst || mode > kUpdateRecordOnly)
        return false;
    IImageTypeTable* table = m_dataManager ? m_dataManager->GetImageTypeTable() : nullptr;
    ImageTypeItem item;
    // Without a table, or with a code it does not list, the call succeeds and leaves the record
    // and the metadata kinds as they were.
    if (table == nullptr || !table->FindFileTypeItemByKey(code, item))
        return true;
    SetMetadataKinds(code, item.id);
    m_record.IMAGE_TYPE = item.id;
    m_record.MarkChanged(kFieldImageType);
    if (mode != kUpdateRecordOnly)
        QuickStore();
    return true;
}

// One page of 1920 by 1080 at 24 bits gives "1920x1080x24b"; three pages of 640 by 480 at 8 bits
// give "3@640x480x256". A value of zero or less gives an empty text.
std::u16string FormatImageInfoText(std::int32_t pages, std::int32_t width, std::int32_t height, std::int32_t bits)
{
    if (width <= 0 || height <= 0 || bits <= 0 || pages <= 0)
        return {};
    // Up to 8 bits the number of colours is shown, so 1 bit reads 2 and 8 bits read 256; above
    // that the depth itself with a "b".
    const std::u16string depth = bits > 8 ? Decimal(bits) + u"b" : Decimal(std::int64_t{1} << std::min(bits, 62));
    return (pages != 1 ? Decimal(pages) + u"@" : u"") + Decimal(width) + u"x" + Decimal(height) + u"x" + depth;
}

bool CAsset::GetImageInfoText(std::u16string& text, int mode)
{
    std::lock_guard guard(m_lock);
    // An asset that is no image still hands out a text cached earlier, though the result is false.
    if (!IsImage()) {
        text = m_texts ? m_texts->imageInfo : std::u16string();
        return false;
    }
    DisplayTexts& texts = Texts();
    if (texts.imageInfo.empty()) {
        std::int32_t width = 0, height = 0, bits = 0, pages = 0;
        if (!GetPageCount(pages, mode) || !GetWidth(width, mode) || !GetHeight(height, mode) ||
            !GetBitDepth(bits, mode)) {
            text.clear();
            return false;
        }
        // An empty result is not remembered as an answer: the call returns true with no text, and
        // the next one reads the values again.
        texts.imageInfo = FormatImageInfoText(pages, width, height, bits);
    }
    text = texts.imageInfo;
    return true;
}

bool CAsset::GetOrientationText(std::u16string& text, int mode)
{
    std::lock_guard guard(m_lock);
    if (!IsImage())
        return false;
    DisplayTexts& texts = Texts();
    if (texts.orientation.empty()) {
        std::int32_t width = 0, height = 0;
        if (!GetWidth(width, mode) || !GetHeight(height, mode))
            return false;
        // A square image counts as portrait, since equal sides pass the test.
        texts.orientation = orquil::lang::LoadString(height >= width ? kPortraitText : kLandscapeText);
    }
    text = texts.orientation;
    return true;
}

bool CAsset::GetDimensionsText(std::u16string& text, int mode)
{
    std::lock_guard guard(m_lock);
    if (!IsImage())
        return false;
    DisplayTexts& texts = Texts();
    if (texts.dimensions.empty()) {
        std::int32_t width = 0, height = 0;
        if (!GetWidth(width, mode) || !GetHeight(height, mode))
            return false;
        if (width > 0 && height > 0)
            texts.dimensions = Decimal(width) + u"x" + Decimal(height);
    }
    text = texts.dimensions;
    return true;
}

bool CAsset::GetFileSizeText(std::u16string& text, int mode)
{
    {
        std::lock_guard guard(m_lock);
        if (m_texts && !m_texts->fileSize.empty()) {
            text = m_texts->fileSize;
            return true;
        }
    }
    // The size is read without the lock, as a refresh reads the disk; the text is made under it
    // from the size the record holds then, so a refresh that stored a newer one meanwhile stands.
    std::uint64_t size = 0;
    if (!GetFileSize(size, mode))
        return false;
    std::lock_guard guard(m_lock);
    DisplayTexts& texts = Texts();
    // Another thread may have made the text between the two locked sections; if so, it is used as
    // it is.
    if (texts.fileSize.empty()) {
        size = static_cast<std::uint64_t>(m_record.SIZE);
        // A folder of size 0 has no size text, while an empty file shows 0 with the unit.
        if (size == 0 && IsFolder(false))
            return false;
        texts.fileSize = KilobyteText(size);
    }
    text = texts.fileSize;
    return true;
}

bool CAsset::GetImageMemoryText(std::u16string& text, int mode)
{
    std::lock_guard guard(m_lock);
    if (!IsImage())
        return false;
    DisplayTexts& texts = Texts();
    if (texts.imageMemory.empty()) {
        std::int32_t width = 0, height = 0, bits = 0, pages = 0;
        if (!GetPageCount(pages, mode) || !GetWidth(width, mode) || !GetHeight(height, mode) ||
            !GetBitDepth(bits, mode) || width <= 0 || height <= 0 || bits <= 0 || pages <= 0)
            return false;
        // The cast makes the whole product 64-bit. One page of 1920 by 1080 at 24 bits is 6220800
        // bytes, shown as 6075 units; a single pixel at 1 bit divides down to 0 and yields no
        // text.
        const std::int64_t bytes = static_cast<std::int64_t>(width) * height * bits * pages / 8;
        if (bytes <= 0)
            return false;
        texts.imageMemory = KilobyteText(static_cast<std::uint64_t>(bytes));
    }
    text = texts.imageMemory;
    return true;
}
