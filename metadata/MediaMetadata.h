#pragma once
// Audio and video properties delivered by media decoders: elements typed like EXIF fields with
// their own display rules (namespace Media) and the table sorted by tag.

#include "core/Table.h"
#include "metadata/ExifMetadata.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

namespace Media {

// The element operations shared with EXIF fields.
using Exif::CopyFrom;
using Exif::FreeValue;
using Exif::GetDouble;
using Exif::GetInt;
using Exif::Init;
using Exif::SetAscii;
using Exif::SetByte;
using Exif::SetDouble;
using Exif::SetFloat;
using Exif::SetLong;
using Exif::SetRational;
using Exif::SetSByte;
using Exif::SetShort;
using Exif::SetSLong;
using Exif::SetSRational;
using Exif::SetSShort;
using Exif::SetUndefined;

/// For the flags field (0xF000) the first value in decimal and 1; 0 for other tags.
int GetNumberText(const MediaMetadataItem& item, char16_t* buffer, int room);
/// Sets the value from wide text by the element's type; 0 when nothing was stored.
int FormatFromText(MediaMetadataItem& item, const char16_t* text, std::int32_t byteLength);
/// The display text within room; a null module is the language bundle. 0 when it does not fit.
int GetDisplayText(const MediaMetadataItem& item, char16_t* buffer, int room, HINSTANCE module);

} // namespace Media

/// Media properties sorted by unsigned tag; owns its elements.
class MediaMetadata : public STable<MediaMetadataItem> {
public:
    MediaMetadata();
    explicit MediaMetadata(const MediaMetadataItem* chain);

    MediaMetadataItem* ToChain() const;
    MediaMetadataItem* LinkItems();
    MediaMetadataItem* FindItem(std::uint32_t tag) const;
};
