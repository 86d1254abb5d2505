/*
 * Changes the pixels of an image file by rewriting the whole file and swapping it in at the end.
 * The public functions choose a step that maps one decoded page to a new one, and RewritePages
 * runs it over the pages, encoding into a temporary file in the same folder. A step reports
 * failure by returning an invalid picture, which abandons the whole file. Only when each page is
 * encoded and the encoder has finished does ReplaceOriginalWithNewFile rename the result over the
 * original, so an earlier failure costs no more than the temporary file.
 */
#include "imageio/AutoExposeImageFile.h"
#include "imageio/EncodeRecord.h"

#include "imageio/EncodeParams.h"
#include "imageio/FileBeside.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/AutoExposureCorrection.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/RotateDIB.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "platform/base/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

constexpr std::uint16_t kUprightOrientationTag = 274;

} // namespace

// The new file is used up either way: it becomes the original or is unlinked. Both paths should be
// on one file system, since rename does not work across two; RewritePages ensures this by naming
// its file beside the original.
bool ReplaceOriginalWithNewFile(const std::u16string& originalPath, const std::u16string& newPath,
                                int (*rename)(const char*, const char*))
{
    const std::string original = orquil::text::Utf16ToUtf8(originalPath);
    const std::string fresh = orquil::text::Utf16ToUtf8(newPath);
    struct stat info {};
    // The mode is set before the rename, so the file never stands under the original's name with
    // other permissions. The mask drops the file type bits: a mode of 0100644 gives 0644.
    if (::stat(original.c_str(), &info) != 0 || ::chmod(fresh.c_str(), info.st_mode & 07777) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    if ((rename ? rename : ::rename)(fresh.c_str(), original.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    return true;
}

namespace {

/// Every page decoded at 24 bits, changed by the step and encoded into a new file beside the
/// original, which then takes the original's name.
bool RewritePages(const std::u16string& path, const std::function<CDIBPtr(const CDIBPtr&)>& step,
                  bool resetOrientation, int (*rename)(const char*, const char*), const PageTurnChoice& choice = {})
{
    Image image(path.c_str(), 0);
    if (image.ReadAllPageInfo() != 0)
        return false;
    // A page count of zero still gives one pass, so the encoder is started and page 0 is tried.
    const int pages = std::max(image.GetPageCount(), 1);
    const std::uint32_t format = image.GetFormatCode();
    const std::string temporary = orquil::imageio::TemporaryNameBeside(orquil::text::Utf16ToUtf8(path));
    if (temporary.empty())
        return false;
    const std::u16string temporaryPath = orquil::text::Utf8ToUtf16(temporary);
    const std::unique_ptr<std::uint8_t[]> params(LoadDefaultEncodeParams(format));
    bool ok = true;
    {
        // The encoder lives in its own block, so it is gone before the temporary file is unlinked
        // or renamed.
        ImageEncoder encoder;
        for (int page = 0; ok && page < pages; ++page) {
            ImageDecodeRequest request = WholePageRequest();
            request.bitsPerPixel = 24;
            ok = image.SetCurrentPage(page) == 0 && image.Decode(request);
            if (!ok)
                break;
            const CDIBPtr decoded = CopyDIBForProcessing(image.GetPageDIB(page));
            // Started only after page 0 has decoded, so a file that cannot be read never reaches
            // the encoder.
            if (page == 0)
                ok = encoder.Start(format, temporaryPath.c_str(), ImageEncoder::ExistingPages::Replace) == 0;
            // With allPages off, page 0 goes through the step and later pages are encoded as
            // decoded, still at 24 bits.
            const bool changed = page == 0 || choice.allPages;
            const CDIBPtr pixels = ok && decoded.IsValid() ? (changed ? step(decoded) : decoded) : CDIBPtr();
            ok = ok && pixels.IsValid();
            if (!ok)
                break;
            std::unique_ptr<CMetadataList, orquil::imageio::MetadataListRelease> metadata(
                choice.keepMetadata ? image.GetPageMetadataList(page) : nullptr);
            // The tag is only overwritten where the page has one, and only on changed pages; an
            // unturned page keeps the orientation that still describes it.
            if (metadata && changed && resetOrientation && FindExifTag(GetExifChain(metadata.get()), kUprightOrientationTag)) {
                ExifMetadataItem* upright = MakeExifShort(kUprightOrientationTag, 1);
                MergeEncoderMetadata(0, metadata.get(), upright, nullptr, nullptr, temporaryPath, 0);
                FreeExifChain(upright);
            }
            EncodeImageRecord record = EncodeRecordOf(*pixels, metadata.get());
            ok = encoder.EncodePage(page, 1, &record, params.get(), nullptr, nullptr) == 0;
        }
        // Finish runs only when no page failed; otherwise, or when Finish itself fails, the
        // encoder is closed and the file dropped below.
        ok = ok && encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr) == 0;
        if (!ok)
            encoder.Close();
    }
    image.Close();
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    return ReplaceOriginalWithNewFile(path, temporaryPath, rename);
}

} // namespace

bool AutoExposeImageFile(const std::u16string& path, bool resetOrientation, int (*rename)(const char*, const char*))
{
    return RewritePages(
        path,
        [](const CDIBPtr& pixels) {
            // Any result other than 1 becomes an invalid picture, so one page that cannot be
            // corrected leaves the whole file as it was.
            return AutoExposureCorrection(pixels, kAutoExposureDarkPercent, kAutoExposureLightPercent) == 1 ? pixels
                                                                                                            : CDIBPtr();
        },
        resetOrientation, rename);
}

bool TransformImageFile(const std::u16string& path, int angle, int (*rename)(const char*, const char*))
{
    // Negative multiples pass too, as -90 % 90 is 0. The orientation tag is left alone on this
    // path, unlike in the upright variants.
    if (angle % 90 != 0)
        return false;
    {
        // A JPEG is turned only losslessly; decoding and encoding it again would lose quality.
        Image probe(path.c_str(), 0);
        if (probe.ReadAllPageInfo() != 0 || probe.GetFormatCode() == MakeFormatId("JPG"))
            return false;
    }
    return RewritePages(
        path, [angle](const CDIBPtr& pixels) { return RotateDIB90(pixels, angle, nullptr, nullptr, 0.0, 1.0); }, false,
        rename);
}

namespace {

/// The turn and mirror of every page for the orientation; a JPEG only when allowed.
bool TransformPagesUpright(const std::u16string& path, int orientation, bool skipWhenUpright, bool allowJpeg,
                           int (*rename)(const char*, const char*), const PageTurnChoice& choice)
{
    if (orientation < 1 || orientation > 8)
        return false;
    // Settled from page 0 and applied to the whole file. The page has to be decoded first, because
    // the two queries below report what the decoding did.
    bool alreadyUpright = false;
    {
        Image probe(path.c_str(), 0);
        if (probe.ReadAllPageInfo() != 0 || (!allowJpeg && probe.GetFormatCode() == MakeFormatId("JPG")))
            return false;
        // A decoder that reads the orientation hands the pixels over upright already.
        ImageDecodeRequest request = WholePageRequest();
        request.bitsPerPixel = 24;
        if (probe.SetCurrentPage(0) != 0 || !probe.Decode(request))
            return false;
        // A JPEG decoder that turns the pages says so per document; the host's own turn marks the page.
        alreadyUpright = skipWhenUpright && (probe.IsPageAutoRotated(0) || probe.IsPageOrientationApplied(0));
    }
    // The turn (clockwise) and the mirror that follows it for each orientation.
    static constexpr struct {
        // Degrees clockwise, applied before the mirror or flip; the order matters for orientations
        // 5 and 7, which need both.
        int angle;
        bool mirror;
        bool flip;
    } kSteps[9] = {{0, false, false}, {0, false, false}, {0, true, false},  {180, false, false}, {0, false, true},
                   {90, true, false}, {90, false, false}, {270, true, false}, {270, false, false}};
    // Row 1 changes nothing, so a file already upright is still rewritten and its orientation tag
    // reset. Orientation 5 picks 90 with mirror: in a picture of height H, the pixel at (x, y)
    // turns to (H-1-y, x) and mirrors to (y, x), which swaps rows and columns.
    const auto step = kSteps[alreadyUpright ? 1 : orientation];
    return RewritePages(
        path,
        [step](const CDIBPtr& pixels) {
            CDIBPtr turned = step.angle != 0 ? RotateDIB90(pixels, step.angle, nullptr, nullptr, 0.0, 1.0) : pixels;
            if (turned.IsValid() && (step.mirror || step.flip))
                turned = FlipDIB(turned, step.mirror, step.flip, nullptr, nullptr, 0.0, 1.0);
            return turned;
        },
        true, rename, choice);
}

} // namespace

// Skips the turn when the decoder has already made it, and refuses a JPEG.
bool TransformImageFileUpright(const std::u16string& path, int orientation, int (*rename)(const char*, const char*),
                               const PageTurnChoice& choice)
{
    return TransformPagesUpright(path, orientation, true, false, rename, choice);
}

// Accepts a JPEG. With storedOrientation off, the turn is applied even if the decoder has turned
// the page, because the orientation is then a wish of the caller and not the file's own.
bool ReencodeImageFileTransformed(const std::u16string& path, int orientation, bool storedOrientation,
                                  int (*rename)(const char*, const char*), const PageTurnChoice& choice)
{
    return TransformPagesUpright(path, orientation, storedOrientation, true, rename, choice);
}
