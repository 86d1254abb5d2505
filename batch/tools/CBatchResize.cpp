/*
 * Scales the pages of one image file at a time and writes the result over the source, beside it or
 * into an output folder. LoadSettings must run first: it sets the entries and the registry key
 * path that SaveSettings and the encoder parameters in ProcessFile use. ProcessFile settles the
 * target path and the questions about it, then hands a write request to the shared image writer.
 * That request carries a callback which decodes a page, asks ComputeNewSize for its size and
 * resamples it. Refused files and pages return early, in most cases with a line in the error list.
 */
#include "batch/tools/CBatchResize.h"

#include "batch/tools/BatchFileHelpers.h"
#include "batch/tools/BatchOutputNames.h"
#include "batch/tools/BatchPageEncode.h"
#include "batch/tools/CImageOperationHelper.h"
#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "filemodel/CDirEntry.h"
#include "imageio/COriginalsController.h"
#include "imageio/EncodeParams.h"
#include "imageio/FileBeside.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imageio/SaveExifOverrides.h"
#include "imageio/SaverServices.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CResample.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/WinMath.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace batchfiles;

constexpr unsigned IDS_RESIZE_SUFFIX = 4147;
constexpr unsigned IDS_ONLY_ENLARGE = 4153;
constexpr unsigned IDS_ONLY_REDUCE = 4154;
constexpr unsigned IDS_RESIZE_SKIPPED = 4176;
constexpr unsigned IDS_RESIZE_CANNOT_OPEN = 4159;
constexpr unsigned IDS_RESIZE_SAME_SIZE = 4170;
constexpr unsigned IDS_RESIZE_NOT_WRITTEN = 4183;
constexpr unsigned IDS_RESIZE_READ_ONLY = 4073;
constexpr unsigned IDS_RESIZE_EXISTS_QUESTION = 4094;
constexpr unsigned IDS_RESIZE_EXISTS_CAPTION = 4095;
constexpr unsigned IDS_RESIZE_READ_ONLY_QUESTION = 4003;
constexpr unsigned IDS_RESIZE_READ_ONLY_CAPTION = 4136;
constexpr int kMaxResizeNumber = 98;

// Rounds half up by adding 0.5 and cutting the fraction, which is right only for values that are
// not negative; the sizes passed here are products of positive numbers.
int Round(double value) { return static_cast<int>(value + 0.5); }

// Accepts a stored value only when it is exactly the size of a double and finite. The finite test
// matters because std::clamp lets a NaN through, so the range limits in LoadSettings would not
// catch one.
double ReadDouble(CRegistrySettings& settings, const char16_t* name, double fallback)
{
    double value = 0;
    DWORD size = sizeof value;
    if (settings.ReadValue(name, &value, &size) != 0 || size != sizeof value || !std::isfinite(value))
        return fallback;
    return value;
}

} // namespace

CBatchResize::CBatchResize(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                           const std::u16string& helpFileName)
    : CBatchOperation(host, changed, added, removed, helpFileName)
{
}

// Compares the shape of the box with that of the page to find the side that limits the scale. A
// 3000 x 2000 page (1.5) in an 800 x 600 box (1.33) is not "wider", so fitting inside gives 800 x
// 533, while filling scales by 0.3 to 900 x 600. Nothing is cropped, so a fill may exceed the box
// on one side.
SIZE CBatchResize::FitToBox(int w, int h, int boxW, int boxH, int fitMode)
{
    // Guards the divisions below. The box itself comes back, each side at least 1, whatever the
    // fit mode.
    if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0)
        return SIZE{std::max(boxW, 1), std::max(boxH, 1)};
    const double scaleW = static_cast<double>(boxW) / w;
    const double scaleH = static_cast<double>(boxH) / h;
    const bool wider = static_cast<double>(boxW) / boxH > static_cast<double>(w) / h;
    switch (fitMode) {
    case FIT_WIDTH: return SIZE{boxW, Round(scaleW * h)};
    case FIT_HEIGHT: return SIZE{Round(scaleH * w), boxH};
    case FIT_FILL: return wider ? SIZE{boxW, Round(scaleW * h)} : SIZE{Round(scaleH * w), boxH};
    default: return wider ? SIZE{Round(scaleH * w), boxH} : SIZE{boxW, Round(scaleW * h)};
    }
}

// Reads only the settings of the current mode. messageId is written just when no size is returned,
// and may be null.
std::optional<SIZE> CBatchResize::ComputeNewSize(int w, int h, unsigned* messageId) const
{
    SIZE size{w, h};
    if (mode == PERCENT) {
        // MulDiv rounds to nearest, so 50 percent of 1001 is 501. A side left out by applyTo keeps
        // its length, which changes the proportions of the page.
        if (applyTo != HEIGHT_ONLY)
            size.cx = MulDiv(w, percent, 100);
        if (applyTo != WIDTH_ONLY)
            size.cy = MulDiv(h, percent, 100);
    } else if (mode == PIXELS) {
        if (keepAspect) {
            size = FitToBox(w, h, pixelWidth, pixelHeight, fit);
        } else {
            // Without the aspect ratio each side stands alone, and a side of zero or less means
            // the page's own length.
            size.cx = pixelWidth > 0 ? pixelWidth : w;
            size.cy = pixelHeight > 0 ? pixelHeight : h;
        }
        // The rule applies in pixel mode only, and one side going the wrong way is enough to
        // decline. An 800 x 600 page set to 1000 x 500 is refused by both "only" rules. An
        // unchanged size passes here and is caught in ProcessFile.
        if (rule == ONLY_ENLARGE && (size.cx < w || size.cy < h)) {
            if (messageId != nullptr)
                *messageId = IDS_ONLY_ENLARGE;
            return std::nullopt;
        }
        if (rule == ONLY_REDUCE && (size.cx > w || size.cy > h)) {
            if (messageId != nullptr)
                *messageId = IDS_ONLY_REDUCE;
            return std::nullopt;
        }
    } else {
        const double factor = InchesPerUnit(unit);
        const double d = GetResolution();
        // The page size cancels out, leaving print length times pixels per inch: 6 inches at 300
        // give 1800, and 10 cm give 1181 after the fraction is cut. This is a box, which the fit
        // below may reshape to the page.
        size.cx = static_cast<LONG>(w * printWidth * factor * d / w);
        size.cy = static_cast<LONG>(h * printHeight * factor * d / h);
        if (keepAspectPrint)
            size = FitToBox(w, h, size.cx, size.cy, fitPrint);
    }
    // Runs after the fitting, so it has the last word even over the aspect ratio. A 10000 x 10
    // page fitted to a width of 400 rounds to a height of 0 and is raised to 1; 4000 x 3000 at
    // 5000 percent ends as 65535 x 65535.
    size.cx = std::clamp<LONG>(size.cx, 1, 65535);
    size.cy = std::clamp<LONG>(size.cy, 1, 65535);
    return size;
}

// Any unit other than the two metric ones counts as inches.
double CBatchResize::InchesPerUnit(int unit)
{
    return unit == CENTIMETRES ? 0.3937008 : unit == MILLIMETRES ? 0.03937008 : 1.0;
}

// Enumerated values and sizes are clamped to their ranges, so a stored mode of 7 becomes 2 and no
// later switch or index meets a stray number. The yes/no settings are taken as stored and tested
// for non-zero.
void CBatchResize::LoadSettings(const std::u16string& keyPath, const std::u16string& defaultFolder,
                                CDirRefTable* entries)
{
    SetEntries(entries);
    m_keyPath = keyPath;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, keyPath.c_str());
    mode = std::clamp(settings.ReadInt(u"BatchResizeOperation", PIXELS), 0, 2);
    percent = std::clamp(settings.ReadInt(u"BatchResizePercent", 50), 1, 5000);
    applyTo = std::clamp(settings.ReadInt(u"BatchResizePercentageApplyTo", BOTH), 0, 2);
    pixelWidth = std::clamp(settings.ReadInt(u"BatchResizePixelWidth", 800), 1, 20000);
    pixelHeight = std::clamp(settings.ReadInt(u"BatchResizePixelHeight", 600), 1, 20000);
    keepAspect = settings.ReadInt(u"BatchResizebAspectRatio", 1);
    fit = std::clamp(settings.ReadInt(u"BatchResizeAspectRatio", FIT_INSIDE), 0, 3);
    rule = std::clamp(settings.ReadInt(u"BatchResizeResize", ENLARGE_OR_REDUCE), 0, 2);
    printWidth = std::clamp(ReadDouble(settings, u"BatchResizeActualWidth", 6.0), 1.0, 20000.0);
    printHeight = std::clamp(ReadDouble(settings, u"BatchResizeActualHeight", 4.0), 1.0, 20000.0);
    unit = std::clamp(settings.ReadInt(u"BatchResizeActualUnit", INCHES), 0, 2);
    resolutionIndex = std::clamp(settings.ReadInt(u"BatchResizeActualResolution", 3), 0, 4);
    keepAspectPrint = settings.ReadInt(u"BatchResizebAspectRatioForActual", 1);
    fitPrint = std::clamp(settings.ReadInt(u"BatchResizeAspectRatioForActual", FIT_INSIDE), 0, 3);
    output = std::clamp(settings.ReadInt(u"BatchResizeFileOutput", BESIDE_SOURCE), 0, 2);
    overwrite = std::clamp(settings.ReadInt(u"BatchResizeOverwrite", ASK), 0, 3);
    keepLastModified = settings.ReadInt(u"BatchResizeSaveLastModified", 0);
    keepMetadata = settings.ReadInt(u"BatchResizeSaveMetadata", 1);
    keepCatalogueInfo = settings.ReadInt(u"BatchResizeSaveDBInfo", 1);
    autoClose = settings.ReadInt(u"BatchResizeAutoClose", 0);
    // The returned array belongs to this method: it is copied into outputFolder before being
    // deleted. A missing or empty value selects the default folder.
    char16_t* folder = settings.ReadString(u"BatchResizeOutputFolder");
    outputFolder = folder != nullptr && folder[0] != 0 ? std::u16string(folder) : defaultFolder;
    delete[] folder;
    // Set on every load and not stored by SaveSettings, so the choice does not carry over through
    // the registry.
    rememberSettings = 1;
    ForgetOutputAnswers();
}

// Writes back to the key given to LoadSettings, under the same value names; the two lists must
// stay in step.
void CBatchResize::SaveSettings()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
    settings.WriteInt(u"BatchResizeOperation", mode);
    settings.WriteInt(u"BatchResizePercent", percent);
    settings.WriteInt(u"BatchResizePercentageApplyTo", applyTo);
    settings.WriteInt(u"BatchResizePixelWidth", pixelWidth);
    settings.WriteInt(u"BatchResizePixelHeight", pixelHeight);
    settings.WriteInt(u"BatchResizebAspectRatio", keepAspect);
    settings.WriteInt(u"BatchResizeAspectRatio", fit);
    settings.WriteInt(u"BatchResizeResize", rule);
    // Stored as the raw bytes of the double, which is the form and size ReadDouble insists on.
    settings.WriteBinary(u"BatchResizeActualWidth", &printWidth, sizeof printWidth);
    settings.WriteBinary(u"BatchResizeActualHeight", &printHeight, sizeof printHeight);
    settings.WriteInt(u"BatchResizeActualUnit", unit);
    settings.WriteInt(u"BatchResizeActualResolution", resolutionIndex);
    settings.WriteInt(u"BatchResizebAspectRatioForActual", keepAspectPrint);
    settings.WriteInt(u"BatchResizeAspectRatioForActual", fitPrint);
    settings.WriteInt(u"BatchResizeFileOutput", output);
    settings.WriteInt(u"BatchResizeOverwrite", overwrite);
    settings.WriteInt(u"BatchResizeSaveLastModified", keepLastModified);
    settings.WriteInt(u"BatchResizeSaveMetadata", keepMetadata);
    settings.WriteInt(u"BatchResizeSaveDBInfo", keepCatalogueInfo);
    settings.WriteInt(u"BatchResizeAutoClose", autoClose);
    settings.WriteString(u"BatchResizeOutputFolder", outputFolder.c_str());
}

// Beside the source, the suffix from the language texts goes between stem and extension, so the
// extension is kept. When replacing, the source path itself comes back, and ProcessFile recognises
// an in-place run by that equality.
std::u16string CBatchResize::MakeOutputPath(const std::u16string& source) const
{
    if (output == BESIDE_SOURCE)
        return StemOf(source) + u"_" + orquil::lang::LoadString(IDS_RESIZE_SUFFIX) + source.substr(StemOf(source).size());
    if (output == OUTPUT_FOLDER)
        return PathInOutputFolder(outputFolder, source);
    return source;
}

// Returns true only once the output is written and reported. The order matters: overwrite and
// read-only questions come before the image is opened, and the metadata check before anything is
// encoded.
bool CBatchResize::ProcessFile(int index)
{
    const DirEntryRefCountPtr entry = GetEntry(index);
    if (!entry)
        return false;
    const std::u16string source = entry->GetPath();
    const std::string sourceUtf8 = Utf8(source);
    std::u16string target = MakeOutputPath(source);
    const bool readOnly = IsReadOnly(sourceUtf8);
    // A separate target may collide with an existing file, so the overwrite setting decides. For
    // an in-place run the collision is intended, and only a read-only source needs consent.
    if (target != source) {
        if (!SettleExistingOutput(target, overwrite, kMaxResizeNumber, IDS_RESIZE_EXISTS_QUESTION, IDS_RESIZE_EXISTS_CAPTION)) {
            AddErrorLine(IDS_RESIZE_SKIPPED, target);
            return false;
        }
    } else if (readOnly && !MayReplaceReadOnly(source, IDS_RESIZE_READ_ONLY_QUESTION, IDS_RESIZE_READ_ONLY_CAPTION,
                                               IDS_RESIZE_READ_ONLY)) {
        return false;
    }
    // Taken after the target is settled and before the write, since afterwards the path exists
    // either way. ReportWrittenOutput needs the earlier state.
    const bool existed = PathExists(target);
    Image image(source.c_str(), 0);
    if (image.ReadAllPageInfo() != 0) {
        AddErrorLine(IDS_RESIZE_CANNOT_OPEN, source);
        return false;
    }
    const std::uint32_t format = image.GetFormatCode();
    if (keepMetadata && !CheckMetadataLoss(image, index, format))
        return false;
    // Must live until the write is done, because the request gets only the raw pointer.
    const std::unique_ptr<std::uint8_t[]> params = ToolEncodeParams(format, m_keyPath, u"BatchResizeEncoderParams");
    // The shared write-back: the pages go into a fresh file beside the output in the source's
    // format, and only a whole file takes its name (the original kept first over the source).
    ProcessedImageWrite request = CImageOperationHelper::PagesWrite(source, target, image, keepLastModified != 0,
                                                                    keepMetadata != 0, params.get());
    request.sourceIsRaw = image.IsRawImage();
    // Captures locals by reference, so it is usable only while this call runs. An empty result
    // refuses the page, and the size refusals add their own error line first.
    request.pageProvider = [&](int page) -> CDIBPtr {
        CDIBPtr pixels = DecodedPagePixels(image, page);
        if (!pixels.IsValid())
            return {};
        unsigned message = 0;
        const std::optional<SIZE> size = ComputeNewSize(pixels->GetWidth(), pixels->GetHeight(), &message);
        if (!size) {
            AddErrorLine(message, source);
            return {};
        }
        // Nothing would change, so the page is refused with a message instead of being encoded
        // again.
        if (size->cx == pixels->GetWidth() && size->cy == pixels->GetHeight()) {
            AddErrorLine(IDS_RESIZE_SAME_SIZE, source);
            return {};
        }
        CResample resample;
        CResampleParams resampleParams;
        resampleParams.targetSize = *size;
        resampleParams.filterId = 5;
        CDIBPtr resized;
        resample.Apply(resized, pixels, resampleParams);
        resized = CopyDIBForProcessing(resized);
        if (resized.IsValid() && mode == PRINT) {
            // Bitmap headers count pixels per metre and an inch is 0.0254 m, so 300 per inch
            // becomes 11811.
            const LONG perMetre = static_cast<LONG>(std::lround(GetResolution() / 0.0254));
            resized->GetHeader()->biXPelsPerMeter = perMetre;
            resized->GetHeader()->biYPelsPerMeter = perMetre;
        }
        return resized;
    };
    // For print the EXIF says the new resolution too.
    if (mode == PRINT)
        request.extraOverrides = [this](int, const ExifMetadataItem* exif) -> ExifMetadataItem* {
            // Without EXIF in the page there is nothing to correct, and none is created for the
            // resolution alone.
            if (exif == nullptr)
                return nullptr;
            const auto d = static_cast<std::uint32_t>(GetResolution());
            // Unit 2 is the inch in EXIF, matching GetResolution; both resolutions are written as
            // whole rationals such as 300/1.
            ExifMetadataItem* chain = MakeExifShort(kExifResolutionUnitTag, 2);
            chain->next = MakeExifRational(kExifXResolutionTag, d, 1);
            chain->next->next = MakeExifRational(kExifYResolutionTag, d, 1);
            return chain;
        };
    // Over the source the data manager keeps the original where the user keeps originals.
    if (auto* saver = dynamic_cast<ISaverDataManager*>(entry->GetDataManager()))
        request.originals = &saver->GetOriginalsController();
    request.keepOriginal = request.originals != nullptr;
    // The count before the write shows whether the page callback has already given a reason. The
    // general "not written" line is added only when it has not, so one failure is not reported
    // twice.
    const std::size_t linesBefore = GetErrorList().size();
    const bool ok = CImageOperationHelper::WriteProcessedImage(request).written;
    image.Close();
    if (!ok) {
        if (GetErrorList().size() == linesBefore)
            AddErrorLine(IDS_RESIZE_NOT_WRITTEN, target);
        return false;
    }
    // A separate output is a new name, so the source's hidden mark has to be carried over to it;
    // in place there is no second file to mark.
    if (HasHiddenMark(source) && target != source)
        SetHiddenMark(target, true);
    ReportWrittenOutput(entry, target, existed, keepCatalogueInfo != 0);
    m_written.push_back(target);
    return true;
}
