#include "metadata/MediaMetadata.h"

#include "core/LocaleFormat.h"
#include "metadata/FormatExifValue.h"
#include "metadata/MetadataText.h"
#include "platform/window/PromptService.h"

#include <cmath>
#include <string>

using namespace orquil::metadata;

namespace {

int LoadInto(HINSTANCE module, UINT id, char16_t* buffer, int room)
{
    LoadResourceText(module, id, buffer, room);
    return 1;
}

int MinutesAndSeconds(std::int64_t seconds, char16_t* buffer, int room)
{
    return FormatBounded(buffer, static_cast<std::size_t>(room), u"%d:%2.2d", static_cast<int>(seconds / 60),
                         static_cast<int>(seconds % 60)) >= 0
               ? 1
               : 0;
}

} // namespace

namespace Media {

int GetNumberText(const MediaMetadataItem& item, char16_t* buffer, int room)
{
    std::int32_t value = 0;
    if (item.tag != 0xF000 || buffer == nullptr || room <= 0 || !GetInt(item, &value))
        return 0;
    return FormatBounded(buffer, static_cast<std::size_t>(room), u"%u", static_cast<std::uint32_t>(value)) >= 0 ? 1 : 0;
}

int FormatFromText(MediaMetadataItem& item, const char16_t* text, std::int32_t byteLength)
{
    if (text == nullptr || !Exif::IsValidType(item.type))
        return 0;
    if (item.type == EXIF_SBYTE) {
        MessageBoxW(nullptr, u"Media::FormatFromText not working for UNICODE yet", u"ERROR", MB_OK | MB_ICONWARNING);
        return 0; // nothing was stored
    }
    // The remaining rules are those of EXIF fields set from text.
    return Exif::SetFromText(item, text, byteLength);
}

int GetDisplayText(const MediaMetadataItem& item, char16_t* buffer, int room, HINSTANCE module)
{
    if (buffer == nullptr || room <= 0)
        return 0;
    buffer[0] = 0;
    if (!Exif::IsValidType(item.type) || (item.count > 0 && Exif::GetValuePointer(item) == nullptr))
        return 0;
    std::int32_t first = 0;
    const bool hasNumber = item.count > 0 && item.type != EXIF_ASCII && GetInt(item, &first) != 0;
    if (hasNumber) {
        switch (item.tag) {
        case 0xF000:
            if (first & 0x02)
                return LoadInto(module, 35288, buffer, room);
            if (first & 0x04)
                return LoadInto(module, 35289, buffer, room);
            return LoadInto(module, (first & 0x01) ? 35287 : 35286, buffer, room);
        case 0xF001: {
            double seconds = 0;
            GetDouble(item, &seconds);
            if (std::isfinite(seconds) && std::fabs(seconds) < 9.0e15)
                return MinutesAndSeconds(static_cast<std::int64_t>(seconds), buffer, room);
            break;
        }
        case 0xF108: return MinutesAndSeconds(static_cast<std::uint32_t>(first), buffer, room);
        case 0xF003:
            if (first == 1 || first == 2)
                return LoadInto(module, first == 1 ? 35290 : 35291, buffer, room);
            break;
        case 0xF004: CopyTextWithin(buffer, room, FormatIntGrouped(first)); return 1;
        case 0xF109:
            if (first >= 0 && first <= 3)
                return LoadInto(module, 35292 + static_cast<UINT>(first), buffer, room);
            break;
        case 0xF10E: {
            static constexpr UINT kTexts[] = {35291, 35296, 35297, 35298};
            if (first >= 0 && first <= 3)
                return LoadInto(module, kTexts[first], buffer, room);
            break;
        }
        case 0xF10F:
            if (first >= 0 && first <= 3)
                return LoadInto(module, 35299 + static_cast<UINT>(first), buffer, room);
            break;
        default: break;
        }
    }
    return FormatGenericValue(item, buffer, room, module, {}, {});
}

} // namespace Media

namespace {

int CompareTags(MediaMetadataItem* const& a, MediaMetadataItem* const& b)
{
    return a->tag < b->tag ? -1 : (a->tag > b->tag ? 1 : 0);
}

void DeleteElement(MediaMetadataItem* item)
{
    Exif::Delete(item);
}

} // namespace

MediaMetadata::MediaMetadata() : STable<MediaMetadataItem>(&CompareTags, &DeleteElement)
{
    SetOwnsItems(true);
}

MediaMetadata::MediaMetadata(const MediaMetadataItem* chain) : MediaMetadata()
{
    for (const MediaMetadataItem* element = chain; element != nullptr; element = element->next)
        Add(Media::CopyFrom(*element));
    Sort();
}

MediaMetadataItem* MediaMetadata::ToChain() const
{
    MediaMetadataItem* chain = nullptr;
    for (MediaMetadataItem* element : *this) {
        MediaMetadataItem* copy = Media::CopyFrom(*element);
        if (copy == nullptr)
            continue;
        copy->next = chain;
        chain = copy;
    }
    return chain;
}

MediaMetadataItem* MediaMetadata::LinkItems()
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        GetAt(i)->next = i + 1 < count ? GetAt(i + 1) : nullptr;
    return GetAt(0);
}

MediaMetadataItem* MediaMetadata::FindItem(std::uint32_t tag) const
{
    for (MediaMetadataItem* element : *this) {
        if (element->tag == tag)
            return element;
    }
    return nullptr;
}
