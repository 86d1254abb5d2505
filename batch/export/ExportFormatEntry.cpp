/*
 * Turns an export preset into its settings text and back, and does the arithmetic for output
 * sizes. WritePresetText and ReadPresetText are tied together by the parameter names, so a name
 * changed in one must change in the other. The reader starts from defaults, takes what the text
 * holds and then repairs numbers out of range. The size functions convert between units by way of
 * pixels, fit a source into a box and test the result against the enlarge/reduce rule.
 */
#include "batch/export/ExportFormatEntry.h"

#include "batch/tools/BatchOutputNames.h"
#include "imaging/CEITCCXMLParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int Nearest(double value) { return static_cast<int>(std::floor(value + 0.5)); }

// Joins the bytes lowest first, so the result is the same on a host of either byte order. The
// caller must provide at least four bytes.
std::uint32_t LittleEndianWord(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The factor that, times the resolution, gives pixels per unit. It is 1 when the size and the
// resolution use the same length unit, otherwise the ratio of inch to centimetre. Pixels yield 0,
// so callers must test the unit before they multiply or divide by it.
double UnitFactor(int unit, int resolutionUnit)
{
    if (unit == 1)
        return resolutionUnit == 3 ? 2.54 : 1.0;
    if (unit == 2)
        return resolutionUnit == 3 ? 1.0 : 0.3937008;
    return 0.0; // pixels
}

} // namespace

// RenderingIntent is left out, so a preset that is written and read back has intent 0 whatever it
// held before.
std::u16string WritePresetText(const ExportFormatEntry& e)
{
    CEITCCXMLParser xml;
    xml.CreateCommand(u"Export");
    xml.WriteInt(u"Rename.UseNumbersToReplaceNumberSign", e.Rename.UseNumbersToReplaceNumberSign);
    xml.WriteInt(u"Rename.UseTemplateToRenameFiles", e.Rename.UseTemplateToRenameFiles);
    xml.WriteInt(u"Rename.NumberToStartRenaming", e.Rename.NumberToStartRenaming);
    xml.AddStringParam(u"Rename.Template", e.Rename.Template);
    xml.AddStringParam(u"OutputFolder.OutputFolder", e.OutputFolder.OutputFolder);
    xml.AddStringParam(u"OutputFolder.SubFolderInSourceFolder", e.OutputFolder.SubFolderInSourceFolder);
    xml.WriteInt(u"OutputFolder.CreateSubFolder", e.OutputFolder.CreateSubFolder);
    xml.WriteInt(u"OutputFolder.DestinationSameAsSource", e.OutputFolder.DestinationSameAsSource);
    xml.WriteDword(u"OutputFormat.Format", e.OutputFormat.Format);
    xml.WriteInt(u"OutputFormat.PixelFormat", e.OutputFormat.PixelFormat);
    // A null and an empty block are both left out, and both read back as a null pointer.
    if (e.OutputFormat.EncodeParams && !e.OutputFormat.EncodeParams->empty())
        xml.WriteByteArray(u"OutputFormat.EncodeParams", e.OutputFormat.EncodeParams->data(),
                           e.OutputFormat.EncodeParams->size());
    xml.WriteInt(u"OutputFormat.ConvertColorSpace", e.OutputFormat.ConvertColorSpace);
    // The name follows the struct group that holds the field, OutputFolder, although it is written
    // among the format values.
    xml.AddStringParam(u"OutputFolder.ColorSpace", e.OutputFolder.ColorSpace);
    xml.WriteInt(u"Resize.ResizeImage", e.Resize.ResizeImage);
    xml.WriteInt(u"Resize.ResizeUnits", e.Resize.ResizeUnits);
    xml.WriteInt(u"Resize.ResolutionUnit", e.Resize.ResolutionUnit);
    xml.WriteInt(u"Resize.EnlargeReduceMode", e.Resize.EnlargeReduceMode);
    xml.WriteInt(u"Resize.Mode", e.Resize.Mode);
    xml.WriteInt(u"Resize.PreserveAspectRatio", e.Resize.PreserveAspectRatio);
    xml.WriteInt(u"Resize.Resolution", e.Resize.Resolution);
    xml.WriteFloat(u"Resize.Width", e.Resize.Width);
    xml.WriteFloat(u"Resize.Height", e.Resize.Height);
    xml.WriteInt(u"Resize.ResampleFilter", e.Resize.ResampleFilter);
    xml.WriteFloat(u"Resize.DUDISharpness", e.Resize.DUDISharpness);
    xml.WriteInt(u"Metadata.PreserveMetadata", e.Metadata.PreserveMetadata);
    xml.WriteInt(u"Metadata.PreserveDBInfo", e.Metadata.PreserveDBInfo);
    xml.WriteInt(u"Metadata.PreserveLastModifiedDate", e.Metadata.PreserveLastModifiedDate);
    std::u16string text;
    xml.Write(text);
    return text;
}

bool ReadPresetText(std::u16string_view text, ExportFormatEntry& e)
{
    // Resetting first means that neither a failed parse nor an absent parameter can leave values
    // of the entry's previous preset behind.
    e.SetDefaults();
    CEITCCXMLParser xml;
    if (text.empty() || !xml.Parse(text) || xml.GetRoot() == nullptr)
        return false;
    xml.IndexParameters();
    // Texts of any length: a long folder must not be cut into another folder.
    auto readString = [&xml](std::u16string_view id, std::u16string& value) {
        // Without a copy the field keeps its default.
        if (auto copy = xml.ReadStringCopy(id))
            value = *copy;
    };
    std::int32_t dword = 0;
    xml.ReadInt(u"Rename.UseNumbersToReplaceNumberSign", e.Rename.UseNumbersToReplaceNumberSign);
    xml.ReadInt(u"Rename.UseTemplateToRenameFiles", e.Rename.UseTemplateToRenameFiles);
    xml.ReadInt(u"Rename.NumberToStartRenaming", e.Rename.NumberToStartRenaming);
    readString(u"Rename.Template", e.Rename.Template);
    readString(u"OutputFolder.OutputFolder", e.OutputFolder.OutputFolder);
    readString(u"OutputFolder.SubFolderInSourceFolder", e.OutputFolder.SubFolderInSourceFolder);
    xml.ReadInt(u"OutputFolder.CreateSubFolder", e.OutputFolder.CreateSubFolder);
    xml.ReadInt(u"OutputFolder.DestinationSameAsSource", e.OutputFolder.DestinationSameAsSource);
    // The value arrives signed; the cast keeps its 32 bits, so -1 becomes 0xFFFFFFFF.
    if (xml.ReadDword(u"OutputFormat.Format", dword))
        e.OutputFormat.Format = static_cast<std::uint32_t>(dword);
    xml.ReadInt(u"OutputFormat.PixelFormat", e.OutputFormat.PixelFormat);
    std::int32_t count = 0;
    // Four bytes are the least that can hold the size word read below. The lower bound also stops
    // a negative count before it is cast to size_t, and the upper one limits the allocation to 1
    // MiB.
    if (xml.ReadByteArrayCount(u"OutputFormat.EncodeParams", count) && count >= 4 && count <= (1 << 20)) {
        std::vector<std::uint8_t> block(static_cast<std::size_t>(count));
        std::int32_t read = 0;
        if (xml.ReadByteArray(u"OutputFormat.EncodeParams", block.data(), block.size(), read) && read == count) {
            // The block states its own size: one that claims more than is there, or less than
            // its own size word, is no block.
            const std::uint32_t stated = LittleEndianWord(block.data());
            if (stated >= 4 && stated <= block.size()) {
                // Bytes after the stated size are cut off: 100 bytes stating 80 keep the first 80.
                // The size word then equals the length of the vector.
                block.resize(stated);
                // Copies of the entry share this block, hence const: changed settings need a new
                // vector, not an edit in place.
                e.OutputFormat.EncodeParams = std::make_shared<const std::vector<std::uint8_t>>(std::move(block));
            }
        }
    }
    xml.ReadInt(u"OutputFormat.ConvertColorSpace", e.OutputFormat.ConvertColorSpace);
    readString(u"OutputFolder.ColorSpace", e.OutputFolder.ColorSpace);
    xml.ReadInt(u"Resize.ResizeImage", e.Resize.ResizeImage);
    xml.ReadInt(u"Resize.ResizeUnits", e.Resize.ResizeUnits);
    xml.ReadInt(u"Resize.ResolutionUnit", e.Resize.ResolutionUnit);
    xml.ReadInt(u"Resize.EnlargeReduceMode", e.Resize.EnlargeReduceMode);
    xml.ReadInt(u"Resize.Mode", e.Resize.Mode);
    xml.ReadInt(u"Resize.PreserveAspectRatio", e.Resize.PreserveAspectRatio);
    xml.ReadInt(u"Resize.Resolution", e.Resize.Resolution);
    xml.ReadFloat(u"Resize.Width", e.Resize.Width);
    xml.ReadFloat(u"Resize.Height", e.Resize.Height);
    xml.ReadInt(u"Resize.ResampleFilter", e.Resize.ResampleFilter);
    xml.ReadFloat(u"Resize.DUDISharpness", e.Resize.DUDISharpness);
    xml.ReadInt(u"Metadata.PreserveMetadata", e.Metadata.PreserveMetadata);
    xml.ReadInt(u"Metadata.PreserveDBInfo", e.Metadata.PreserveDBInfo);
    xml.ReadInt(u"Metadata.PreserveLastModifiedDate", e.Metadata.PreserveLastModifiedDate);
    // Values no size rule can use fall back to their defaults.
    if (!std::isfinite(e.Resize.Width) || e.Resize.Width < 0 || e.Resize.Width > 1e6)
        e.Resize.Width = 800.0;
    // The finite test is needed because NaN would pass both comparisons. Zero is accepted here,
    // and each side is repaired on its own, so a bad height becomes 600 beside a width that was
    // kept.
    if (!std::isfinite(e.Resize.Height) || e.Resize.Height < 0 || e.Resize.Height > 1e6)
        e.Resize.Height = 600.0;
    // A resolution of 0 would make every conversion factor 0.
    if (e.Resize.Resolution < 1 || e.Resize.Resolution > 999)
        e.Resize.Resolution = 240;
    if (!std::isfinite(e.Resize.DUDISharpness))
        e.Resize.DUDISharpness = 0.0;
    return true;
}

SIZE ConvertSizeToPixels(double width, double height, int unit, int resolution, int resolutionUnit)
{
    // Any unit other than 1 and 2 counts as pixels, and the resolution then plays no part.
    if (unit != 1 && unit != 2)
        return SIZE{Nearest(width), Nearest(height)};
    // 4 inches at 240 per inch are 960 pixels; at 100 per centimetre they are 4 * 2.54 * 100 =
    // 1016. The casts below truncate, so adding 0.5 rounds sizes of zero or more to the nearest
    // pixel.
    const double factor = UnitFactor(unit, resolutionUnit) * resolution;
    return SIZE{static_cast<LONG>(width * factor + 0.5), static_cast<LONG>(height * factor + 0.5)};
}

double ConvertPixelsToSize(double pixels, int unit, int resolution, int resolutionUnit)
{
    // From unit 0 the source resolution is never read, so zeros do for it. The same number goes in
    // as both sides and one comes back.
    return ConvertSizeUnits(pixels, pixels, 0, unit, 0, 0, resolutionUnit, resolution).first;
}

std::pair<double, double> ConvertSizeUnits(double width, double height, int fromUnit, int toUnit, int fromResolution,
                                           int fromResolutionUnit, int toResolutionUnit, int toResolution)
{
    // First step, into pixels: 2 inches at 240 per inch become 480. Unit 0 is in pixels already.
    if (fromUnit == 1 || fromUnit == 2) {
        const double factor = UnitFactor(fromUnit, fromResolutionUnit) * fromResolution;
        width *= factor;
        height *= factor;
    }
    // Second step, out of pixels: those 480 at 240 per inch become 480 / (0.3937008 * 240), about
    // 5.08 centimetres. Nothing is rounded between the steps, so switching units back and forth
    // does not drift by whole pixels.
    if (toUnit == 1 || toUnit == 2) {
        const double factor = UnitFactor(toUnit, toResolutionUnit) * toResolution;
        // With a resolution of 0 there is nothing to divide by, and the pixel numbers are returned
        // as they are.
        if (factor > 0) {
            width /= factor;
            height /= factor;
        }
    }
    return {width, height};
}

SIZE ComputeFitSize(SIZE source, SIZE box, int mode, bool keepAspect)
{
    const double W = source.cx;
    const double H = source.cy;
    const int w = box.cx;
    const int h = box.cy;
    // A failed decode or an empty box has no ratio to keep.
    if (source.cx <= 0 || source.cy <= 0 || w <= 0 || h <= 0)
        return box;
    switch (mode) {
    case 0:
        if (!keepAspect)
            return box;
        // A source narrower in ratio than the box is bound by the height, any other by the width.
        // 3000 x 4000 in 800 x 600 gives 450 x 600.
        if (W / H < static_cast<double>(w) / h)
            return SIZE{Nearest(h * W / H), h};
        return SIZE{w, Nearest(w * H / W)};
    case 1: {
        // The box is taken without its orientation: its shorter side goes to the source's shorter
        // side. With the ratio kept, the longer side may pass the box, as 3000 x 2000 in 800 x 600
        // gives 900 x 600.
        const int shorter = std::min(w, h);
        const int longer = std::max(w, h);
        // Only the box is turned to suit the source; a square source gets the landscape form.
        if (!keepAspect)
            return H > W ? SIZE{shorter, longer} : SIZE{longer, shorter};
        if (W <= H)
            return SIZE{shorter, Nearest(shorter * H / W)};
        return SIZE{Nearest(shorter * W / H), shorter};
    }
    case 2:
        // Only the box height counts, as the length of the longer side: 3000 x 2000 with height
        // 600 gives 600 x 400. The ratio is kept here and in mode 3 even when keepAspect is false.
        if (W >= H)
            return SIZE{h, Nearest(h * H / W)};
        return SIZE{Nearest(h * W / H), h};
    case 3:
        // Here the box height sets the shorter side, so the same source gives 900 x 600.
        if (W <= H)
            return SIZE{h, Nearest(h * H / W)};
        return SIZE{Nearest(h * W / H), h};
    default:
        return box;
    }
}

bool ResizeAllowed(SIZE source, SIZE target, int enlargeReduceMode)
{
    // Both sides must agree, and an equal size passes either rule. From 800 x 600 to 900 x 500 is
    // refused by modes 0 and 1 alike and allowed by any other mode.
    if (enlargeReduceMode == 0)
        return target.cx >= source.cx && target.cy >= source.cy;
    if (enlargeReduceMode == 1)
        return target.cx <= source.cx && target.cy <= source.cy;
    return true;
}

std::u16string MakeNumberedFileName(const std::u16string& path, int n)
{
    // The number goes into the file's name, never into a dotted folder name before it.
    const std::size_t slash = path.find_last_of(u"/\\");
    // Without a separator the whole path is the name. For "a.b/photo.jpg" the name starts at 4, so
    // just "photo.jpg" gets the number.
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    return path.substr(0, nameStart) + InsertNumberSuffix(path.substr(nameStart), n);
}
