#pragma once
// The texts of an asset's maker-note fields (slots 196 to 479), decoded once from the stored maker
// note (slot 98) and kept, so that showing dozens of maker-note fields decodes the note once.

#include "core/StringTable.h"
#include "metadata/MetadataValue.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class CMetadataHandler;
class ExifMetadata;

/// What the cache reads of its asset.
class IMakerNoteAsset {
public:
    virtual ~IMakerNoteAsset() = default;
    virtual bool GetMetadataValue(int slot, MetadataValue& value, int readMode) = 0;
    /// The file's metadata has been scanned into the record.
    virtual bool IsMetadataScanned() = 0;
};

/// Decodes the stored maker note (a value of slot 98: byte-order word, offset word, note bytes)
/// with the make (slot 55) and model (slot 56, may be null) into names and texts; exif may carry
/// fields a decoder needs. False when nothing was decoded.
bool DecodeStoredMakerNote(const ExifMetadata* exif, const MetadataValue& note, MetadataValue& make,
                           MetadataValue* model, StringTable& names, StringTable& values, std::int32_t& group,
                           HINSTANCE module = nullptr);

class CMakerNoteCache {
public:
    /// A maker-note slot: 196 to 479.
    static bool IsMakerNoteTag(int slot) { return slot >= 196 && slot <= 479; }

    /// The text of a maker-note slot; false when the slot has none (or is no maker-note slot).
    bool Lookup(IMakerNoteAsset& asset, CMetadataHandler& handler, int slot, std::u16string& text);
    /// Stores a text (maker-note slots only) and counts the cache as filled.
    void SetAt(int slot, std::u16string text);
    bool IsFilled() const { return m_filled; }

private:
    void Fill(IMakerNoteAsset& asset, CMetadataHandler& handler);

    std::unordered_map<std::int32_t, std::u16string> m_texts;
    bool m_filled = false;
};
