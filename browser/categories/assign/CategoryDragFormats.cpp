/*
 * Packs the values a category drag carries into fixed-size little-endian blocks and unpacks them
 * again. Writing goes from the set fields through an encoder into one MIME format per field;
 * reading takes the block of each format and checks size and then range. A missing format reads as
 * an empty block, which fails the size check, so absent and malformed data both end as an empty
 * field.
 */
#include "browser/categories/assign/CategoryDragFormats.h"

#include <QMimeData>
#include <QString>

namespace {

// Goes through the unsigned type and shifts out the lowest byte first, so the layout doesn't
// depend on the machine's byte order: the 32-bit value 5 becomes 05 00 00 00.
template <class T> QByteArray EncodeLittleEndian(T value)
{
    using U = std::make_unsigned_t<T>;
    const U bits = static_cast<U>(value);
    QByteArray block(static_cast<qsizetype>(sizeof(T)), '\0');
    for (std::size_t i = 0; i < sizeof(T); ++i)
        block[static_cast<qsizetype>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return block;
}

template <class T> std::optional<T> DecodeLittleEndian(const QByteArray& block)
{
    if (block.size() != static_cast<qsizetype>(sizeof(T)))
        return std::nullopt;
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    // The cast to unsigned char keeps a byte such as FF from being sign-extended and setting the
    // higher bits.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<U>(static_cast<unsigned char>(block[static_cast<qsizetype>(i)])) << (8 * i);
    return static_cast<T>(bits);
}

QByteArray ReadFormat(const QMimeData& data, const char* format)
{
    const QString name = QString::fromLatin1(format);
    return data.hasFormat(name) ? data.data(name) : QByteArray();
}

} // namespace

QByteArray EncodeIdDropBlock(std::int64_t id)
{
    return EncodeLittleEndian<std::int64_t>(id);
}

QByteArray EncodeValueDropBlock(std::int32_t value)
{
    return EncodeLittleEndian<std::int32_t>(value);
}

QByteArray EncodeDropEffectBlock(std::uint32_t effect)
{
    return EncodeLittleEndian<std::uint32_t>(effect);
}

std::optional<std::int64_t> DecodeIdDropBlock(const QByteArray& block)
{
    const auto id = DecodeLittleEndian<std::int64_t>(block);
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

// Zero is a valid result, so callers must test whether the optional is set, not whether its number
// is nonzero.
std::optional<std::int32_t> DecodeValueDropBlock(const QByteArray& block)
{
    const auto value = DecodeLittleEndian<std::int32_t>(block);
    if (!value || *value < 0 || *value > 5)
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> DecodeDropEffectBlock(const QByteArray& block)
{
    const auto effect = DecodeLittleEndian<std::uint32_t>(block);
    if (!effect || (*effect != kDropEffectCopy && *effect != kDropEffectMove))
        return std::nullopt;
    return effect;
}

// Each format is decoded on its own: a bad rating block leaves a good category in place.
CategoryDragValues ReadCategoryDrag(const QMimeData& data)
{
    CategoryDragValues values;
    values.category = DecodeIdDropBlock(ReadFormat(data, kCategoryDropMimeType));
    values.keyword = DecodeIdDropBlock(ReadFormat(data, kKeywordDropMimeType));
    values.rating = DecodeValueDropBlock(ReadFormat(data, kRatingDropMimeType));
    values.label = DecodeValueDropBlock(ReadFormat(data, kLabelDropMimeType));
    values.effect = DecodeDropEffectBlock(ReadFormat(data, kPreferredDropEffectMimeType));
    return values;
}

void WriteCategoryDrag(QMimeData& data, const CategoryDragValues& values)
{
    if (values.category)
        data.setData(QString::fromLatin1(kCategoryDropMimeType), EncodeIdDropBlock(*values.category));
    if (values.keyword)
        data.setData(QString::fromLatin1(kKeywordDropMimeType), EncodeIdDropBlock(*values.keyword));
    // Tests presence, so rating 0 is written too. The encoders don't check ranges; a rating of 9
    // would be written here but dropped on reading.
    if (values.rating)
        data.setData(QString::fromLatin1(kRatingDropMimeType), EncodeValueDropBlock(*values.rating));
    if (values.label)
        data.setData(QString::fromLatin1(kLabelDropMimeType), EncodeValueDropBlock(*values.label));
    if (values.effect)
        data.setData(QString::fromLatin1(kPreferredDropEffectMimeType), EncodeDropEffectBlock(*values.effect));
}
