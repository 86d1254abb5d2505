#include "metadata/CMakerNoteCache.h"

#include "metadata/CMetadataHandler.h"
#include "metadata/ExifMetadata.h"
#include "metadata/MakerNote.h"
#include "metadata/MetadataTagTables.h"

#include <cstdlib>
#include <cstring>

namespace maker_note_cache {

constexpr int kSlotStoredNote = 98;
constexpr int kSlotMake = 55;
constexpr int kSlotModel = 56;
constexpr int kSlotIsoSpeed = 74;
constexpr std::uint16_t kTagIsoSpeed = 34855;

std::u16string_view TrimmedText(std::u16string_view text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    return text;
}

std::uint32_t LittleEndianWord(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

} // namespace maker_note_cache

namespace mnc = maker_note_cache;

bool DecodeStoredMakerNote(const ExifMetadata* exif, const MetadataValue& note, MetadataValue& make,
                           MetadataValue* model, StringTable& names, StringTable& values, std::int32_t& group,
                           HINSTANCE module)
{
    if (!note.HasTag(mnc::kSlotStoredNote) || !make.HasTag(mnc::kSlotMake))
        return false;
    std::u16string makeText;
    make.GetDisplayText(makeText);
    std::u16string modelText;
    if (model != nullptr)
        model->GetDisplayText(modelText);
    modelText = std::u16string(mnc::TrimmedText(modelText));
    const std::uint8_t* bytes = nullptr;
    std::int32_t length = 0;
    if (!note.GetBlob(bytes, length) || bytes == nullptr || makeText.empty() || length <= 8)
        return false;
    const std::uint32_t order = mnc::LittleEndianWord(bytes);
    const std::uint32_t offset = mnc::LittleEndianWord(bytes + 4);
    return DecodeMakerNote(exif, bytes + 8, length - 8, makeText.c_str(), modelText.empty() ? nullptr : modelText.c_str(),
                           static_cast<std::int32_t>(offset),
                           order == 1 ? MAKER_NOTE_LITTLE_ENDIAN : MAKER_NOTE_BIG_ENDIAN, module, &names, &values,
                           &group) != 0;
}

bool CMakerNoteCache::Lookup(IMakerNoteAsset& asset, CMetadataHandler& handler, int slot, std::u16string& text)
{
    if (!IsMakerNoteTag(slot) || handler.GetField(slot) == nullptr)
        return false;
    if (!m_filled)
        Fill(asset, handler);
    const auto found = m_texts.find(slot);
    if (found == m_texts.end())
        return false;
    text = found->second;
    return true;
}

void CMakerNoteCache::SetAt(int slot, std::u16string text)
{
    if (!IsMakerNoteTag(slot))
        return;
    m_texts[slot] = std::move(text);
    m_filled = true;
}

void CMakerNoteCache::Fill(IMakerNoteAsset& asset, CMetadataHandler& handler)
{
    MetadataValue note;
    MetadataValue make;
    MetadataValue model;
    if (!asset.GetMetadataValue(mnc::kSlotStoredNote, note, 0) || !asset.GetMetadataValue(mnc::kSlotMake, make, 0)) {
        // A scanned file without a maker note is not asked again.
        if (asset.IsMetadataScanned())
            m_filled = true;
        return;
    }
    const bool haveModel = asset.GetMetadataValue(mnc::kSlotModel, model, 0);
    StringTable names;
    StringTable values;
    names.SetOwnsItems(true);
    values.SetOwnsItems(true);
    std::int32_t group = -1;

    // Canon notes read the ISO speed from EXIF.
    ExifMetadata iso;
    const ExifMetadata* exif = nullptr;
    std::u16string makeText;
    make.GetDisplayText(makeText);
    MetadataValue speed;
    std::int32_t speedValue = 0;
    if (makeText.starts_with(u"Canon") && asset.GetMetadataValue(mnc::kSlotIsoSpeed, speed, 0) && speed.GetInt(speedValue)) {
        auto* item = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
        if (item != nullptr) {
            Exif::Init(*item, mnc::kTagIsoSpeed, EXIF_SHORT);
            Exif::SetShort(*item, static_cast<std::uint16_t>(speedValue));
            iso.InsertSorted(item);
            exif = &iso;
        }
    }
    if (DecodeStoredMakerNote(exif, note, make, haveModel ? &model : nullptr, names, values, group)) {
        MetadataTagTables& tables = handler.GetMetadataLibWrapper();
        const int rows = std::min(names.GetCount(), values.GetCount());
        for (int i = 0; i < rows; ++i) {
            const char16_t* name = names.GetAt(i);
            const char16_t* value = values.GetAt(i);
            std::int32_t slot = -1;
            if (name != nullptr && value != nullptr && tables.FindMakerNoteSlot(group, name, slot) != 0 &&
                IsMakerNoteTag(slot))
                m_texts[slot] = std::u16string(mnc::TrimmedText(value));
        }
    }
    m_filled = true;
}
