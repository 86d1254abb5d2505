#include "browser/OverlaySlots.h"

#include "core/CFeatureTable.h"
#include "core/MimeTypeNames.h"
#include "core/ui/BitmapFunctions.h"
#include "filemodel/CDirEntry.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"

namespace {

// Annotations and embedded audio are a command feature of their own.
constexpr int kAudioFeature = 20;
// The catalogue field of the EXIF orientation tag.
constexpr int kOrientationField = 57;

// Whether the catalogue's EXIF orientation asks for a turn or a flip (2-8). This runs on every
// paint, so the file is never opened for it; the catalogue is asked once per entry, and what it
// answers, nothing included, stays on the record.
bool HasTurnedOrientation(CDirEntry& entry)
{
    MetadataValue value;
    std::int32_t orientation = 0;
    return entry.GetMetadata(kOrientationField, value, kReadCatalogOnly, true) && value.IsSet() &&
           value.GetInt(orientation) && orientation >= 2 && orientation <= 8;
}

} // namespace

int OverlaySmallIconIndex(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return -1;
    return GetSystemImageList(true)->IndexOfMimeType(orquil::core::MimeTypeOfFileName(entry->GetName(true)));
}

OverlayFacts ReadOverlayFacts(const DirEntryRefCountPtr& entryPtr, std::int32_t audioEntryId)
{
    OverlayFacts facts;
    if (entryPtr.IsNull())
        return facts;
    CDirEntry& entry = *entryPtr.operator->();
    facts.isFile = entry.IsFile(true);
    facts.isFolder = !facts.isFile;
    facts.excluded = entry.IsOutsideCatalog(1, false);
    facts.offline = entry.IsInOfflineFolder();
    facts.isRaw = entry.IsRAW();
    AssetPtr asset = entry.GetAsset();
    if (asset && facts.isFile) {
        constexpr int mode = kReadRecordOnly;
        facts.rating = asset->GetRating(mode);
        facts.hasRating = facts.rating != 0;
        std::u16string label;
        facts.hasLabel = asset->GetLabel(label, mode) && !label.empty();
        facts.labelName = label;
        facts.tagged = asset->IsTagged(mode);
        facts.hasCategories = asset->HasCategories(true, false) != 0;
        facts.hasAudio = IsFeatureEnabled(kAudioFeature) &&
                         (asset->HasEmbeddedAudio(mode) || asset->HasAudioAnnotation(true, false));
        facts.audioPlaying = audioEntryId != 0 && entry.GetUniqueID() == audioEntryId;
        facts.metadataFlag = asset->HasCatalogueInfo(true) != 0;
        facts.developed = asset->IsDeveloped(mode);
        facts.edited = asset->IsImageEdited(mode);
        facts.geotagged = asset->HasGPSLocation(true);
        facts.autoRotate = HasTurnedOrientation(entry);
        std::uint32_t code = 0;
        if (asset->GetImageFormatCode(code, mode))
            facts.formatCode = code;
    }
    facts.hasTypeIcon = facts.isFile;
    return facts;
}
