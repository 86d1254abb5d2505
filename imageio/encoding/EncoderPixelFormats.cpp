/*
 * Turns an encoder's list of format ids into combo box entries and adds the EXIF fields a written
 * file needs. The tag functions share one pattern: each takes a table that may be null and returns
 * the table to go on with, a new one if a first field had to be stored. The caller must therefore
 * keep the result and can feed it to the next call. The overloads taking an Image fetch its EXIF
 * fields and pass them on.
 */
#include "imageio/encoding/EncoderPixelFormats.h"

#include "imageio/EncodeParams.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/Image.h"
#include "imageio/SaveExifOverrides.h"
#include "metadata/CMetadataList.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/IE_PlugIn.h"

#include <QComboBox>

#include <algorithm>
#include <array>

namespace {

constexpr std::uint16_t kColorSpaceTag = 40961;
// Tags the encoder sets itself: the pixel dimensions and the thumbnail's two.
constexpr std::array<std::uint16_t, 3> kEncoderOwnTags = {40965, 49153, 49154};

struct KnownFormat {
    std::uint32_t id;
    int stringId;
};
constexpr KnownFormat kGreyFormats[] = {{65, 10980}, {68, 10982}, {72, 10984}, {80, 10990}};
constexpr KnownFormat kPaletteFormats[] = {{129, 10981}, {132, 10983}, {136, 10985}};
constexpr KnownFormat kRgbFormats[] = {{37, 10986}, {40, 10987}, {48, 10989}};

const char* FallbackText(int stringId)
{
    switch (stringId) {
    case 10980: return "Black and white";
    case 10981: return "Black and white, palette";
    case 10982: return "16 greys";
    case 10983: return "16 colours";
    case 10984: return "256 greys";
    case 10985: return "256 colours";
    case 10986: return "High colour (16-bit)";
    case 10987: return "True colour (24-bit)";
    case 10989: return "Deep colour (48-bit)";
    case 10990: return "Deep grey (16-bit)";
    default: return "Automatic";
    }
}

/// The bundle's text; the English one when no bundle is loaded.
QString FormatText(int stringId)
{
    const std::u16string text = orquil::lang::LoadString(static_cast<unsigned>(stringId));
    return text.empty() ? QString::fromLatin1(FallbackText(stringId)) : QString::fromStdU16String(text);
}

// Called only once a field is ready to insert, so a null table stays null when nothing is added.
ExifMetadata* TableOf(ExifMetadata* table)
{
    return table ? table : new ExifMetadata();
}

} // namespace

std::vector<PixelFormatEntry> PixelFormatEntries(const std::uint32_t* formats, int count)
{
    std::vector<PixelFormatEntry> entries{{10991, -1}};
    // Null formats or a negative count leave just the automatic entry; 30 is the size of the array
    // FillPixelFormatCombo passes.
    const int n = formats ? std::clamp(count, 0, 30) : 0;
    // The group is the outer loop, so it decides the order before the encoder does: ids 40, 80, 65
    // come out as -1, 80, 65, 40. The arrays differ in length, so the loop runs over their starts
    // and looks up the matching end.
    for (const auto& group : {std::begin(kGreyFormats), std::begin(kPaletteFormats), std::begin(kRgbFormats)}) {
        const KnownFormat* end = group == std::begin(kGreyFormats)      ? std::end(kGreyFormats)
                                 : group == std::begin(kPaletteFormats) ? std::end(kPaletteFormats)
                                                                        : std::end(kRgbFormats);
        for (int i = 0; i < n; ++i)
            for (const KnownFormat* known = group; known != end; ++known)
                if (known->id == formats[i])
                    entries.push_back({known->stringId, static_cast<int>(known->id)});
    }
    return entries;
}

bool FillPixelFormatCombo(IE_PlugIn* plugIn, const void* encodeParams, std::uint32_t formatIndex, QComboBox* combo)
{
    if (!plugIn || !combo)
        return false;
    std::uint32_t formats[30] = {};
    std::int32_t count = 30;
    // The count goes in as the array's capacity. A non-zero result counts as no formats, and the
    // combo box still gets its automatic entry and the function returns true.
    if (plugIn->GetValidPixelFormats(formatIndex, encodeParams, &count, formats) != 0)
        count = 0;
    combo->clear();
    for (const PixelFormatEntry& entry : PixelFormatEntries(formats, count))
        combo->addItem(FormatText(entry.stringId), entry.data);
    return true;
}

ExifMetadata* AddColorSpaceTags(const ExifMetadata* sourceExif, ExifMetadata* table, bool sRGB, bool colourSpace)
{
    if (!colourSpace || !sourceExif)
        return table;
    // There is no break after a match: a source with two such fields leads to two insertions.
    for (int i = 0; i < sourceExif->GetCount(); ++i) {
        const ExifMetadataItem* item = sourceExif->GetAt(i);
        if (!item || item->tag != kColorSpaceTag)
            continue;
        if (ExifMetadataItem* made = MakeExifShort(kColorSpaceTag, sRGB ? 1 : 65535)) {
            table = TableOf(table);
            table->InsertSorted(made);
        }
    }
    return table;
}

ExifMetadata* AddColorSpaceAndEncoderMetadata(Image& image, MD_MetadataList* list, ExifMetadata* table, bool sRGB,
                                              bool colourSpace, const std::u16string& outputPath)
{
    // Without the flag the image is not asked for its fields. A null source ends the call here, so
    // an image without EXIF fields gets no encoder metadata either.
    const ExifMetadata* source = colourSpace ? image.GetPageExifMetadata(-1) : nullptr;
    if (!source)
        return table;
    table = AddColorSpaceTags(source, table, sRGB, colourSpace);
    ImageSource* imageSource = image.GetSource();
    const char16_t* sourceName = imageSource ? imageSource->GetName() : nullptr;
    // A source without a name counts as supported and gives 0.
    const int withoutNative = sourceName && IsMetadataUnsupportedNatively(sourceName, nullptr) ? 1 : 0;
    CMetadataList* pageList = image.GetPageMetadataList(-1);
    MD_MetadataList* built = nullptr;
    BuildEncoderMetadata(withoutNative, pageList, nullptr, nullptr, nullptr, outputPath, &built, 0);
    // The page list is needed only for the build, so it is released before the check that may
    // return early.
    if (pageList)
        pageList->Release();
    if (!built)
        return table;
    if (const ExifMetadataItem* exif = GetExifChain(built)) {
        // The EXIF part again without the fields the encoder writes itself.
        ExifMetadataItem* kept = nullptr;
        ExifMetadataItem* tail = nullptr;
        // Builds a new chain in the old order; a chain of 271, 40965, 49153 keeps only 271. A
        // field that cannot be copied is dropped and the rest go on.
        for (const ExifMetadataItem* item = exif; item; item = item->next) {
            if (std::find(kEncoderOwnTags.begin(), kEncoderOwnTags.end(), item->tag) != kEncoderOwnTags.end())
                continue;
            ExifMetadataItem* copy = Exif::CopyFrom(*item);
            if (!copy)
                continue;
            // Ends the new chain at this copy, whatever link CopyFrom left in it.
            copy->next = nullptr;
            (tail ? tail->next : kept) = copy;
            tail = copy;
        }
        // Must come after the loop, which still reads the chain obtained from this list. If no
        // field was kept, the list goes on without an EXIF part.
        built->RemoveKind(MetadataKind::Exif);
        if (kept)
            built->AddItem(CExifMetadataItem::Create(kept));
    }
    if (list)
        AppendMetadataItems(list, built);
    built->Release();
    return table;
}

ExifMetadata* AddResolutionTags(const ExifMetadata* sourceExif, bool hasMetadataList, ExifMetadata* table, int unit,
                                int xResolution, int yResolution)
{
    if (!sourceExif || !hasMetadataList || xResolution <= 0 || yResolution <= 0)
        return table;
    // All three are made before the table is touched, so a failure leaves it as it was. The
    // resolutions are whole numbers over 1: 300 becomes 300/1.
    ExifMetadataItem* made[3] = {MakeExifShort(kExifResolutionUnitTag, static_cast<std::uint16_t>(unit)),
                                 MakeExifRational(kExifXResolutionTag, static_cast<std::uint32_t>(xResolution), 1),
                                 MakeExifRational(kExifYResolutionTag, static_cast<std::uint32_t>(yResolution), 1)};
    // Frees whichever fields were made, since no table has received them yet.
    if (!made[0] || !made[1] || !made[2]) {
        for (ExifMetadataItem* item : made)
            if (item)
                FreeExifChain(item);
        return table;
    }
    table = TableOf(table);
    for (ExifMetadataItem* item : made)
        table->InsertSorted(item);
    return table;
}

ExifMetadata* AddResolutionTags(Image& image, ExifMetadata* table, int unit, int xResolution, int yResolution)
{
    // Fetched only to learn whether there is a list; it is released once the tags are added.
    CMetadataList* pageList = image.GetPageMetadataList(-1);
    table = AddResolutionTags(image.GetPageExifMetadata(-1), pageList != nullptr, table, unit, xResolution, yResolution);
    if (pageList)
        pageList->Release();
    return table;
}

ExifMetadata* ResetOrientationTag(const ExifMetadata* sourceExif, ExifMetadata* table, bool first, bool second)
{
    // The source must already have the field, but its value does not matter: what is written is 1.
    if ((!first && !second) || !sourceExif || !sourceExif->FindItem(kExifOrientationTag))
        return table;
    if (ExifMetadataItem* made = MakeExifShort(kExifOrientationTag, 1)) {
        table = TableOf(table);
        table->InsertSorted(made);
    }
    return table;
}

ExifMetadata* ResetOrientationTag(Image& image, ExifMetadata* table, bool first, bool second)
{
    return ResetOrientationTag(image.GetPageExifMetadata(-1), table, first, second);
}
