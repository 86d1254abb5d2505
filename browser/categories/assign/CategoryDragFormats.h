#pragma once
// The clipboard and drag formats of the category trees: a category or keyword travels as its
// catalogue identifier (eight bytes, little-endian), a rating or colour label as its number 0 to 5
// (four bytes, little-endian), and the preferred effect as four bytes holding 1 (copy) or 2 (move).
// A block of any other size or with a value out of range is not one of ours and is ignored.

#include <QByteArray>

#include <cstdint>
#include <optional>

class QMimeData;

inline constexpr char kCategoryDropMimeType[] = "application/x-orquil-categorydrop";
inline constexpr char kKeywordDropMimeType[] = "application/x-orquil-keyworddrop";
inline constexpr char kRatingDropMimeType[] = "application/x-orquil-ratingdrop";
inline constexpr char kLabelDropMimeType[] = "application/x-orquil-labeldrop";
inline constexpr char kPreferredDropEffectMimeType[] = "application/x-orquil-preferred-dropeffect";

inline constexpr std::uint32_t kDropEffectCopy = 1;
inline constexpr std::uint32_t kDropEffectMove = 2;

QByteArray EncodeIdDropBlock(std::int64_t id);
QByteArray EncodeValueDropBlock(std::int32_t value);
QByteArray EncodeDropEffectBlock(std::uint32_t effect);

/// An identifier above 0 from an eight-byte block.
std::optional<std::int64_t> DecodeIdDropBlock(const QByteArray& block);
/// A rating or label number 0 to 5 from a four-byte block.
std::optional<std::int32_t> DecodeValueDropBlock(const QByteArray& block);
/// 1 or 2 from a four-byte block.
std::optional<std::uint32_t> DecodeDropEffectBlock(const QByteArray& block);

/// What one of the trees' drags carries; each field is empty when its format is absent or bad.
struct CategoryDragValues {
    std::optional<std::int64_t> category;
    std::optional<std::int64_t> keyword;
    std::optional<std::int32_t> rating;
    std::optional<std::int32_t> label;
    std::optional<std::uint32_t> effect;

    bool Any() const { return category || keyword || rating || label; }
};

CategoryDragValues ReadCategoryDrag(const QMimeData& data);
/// Writes the set fields into the MIME data (the effect only with a value).
void WriteCategoryDrag(QMimeData& data, const CategoryDragValues& values);
