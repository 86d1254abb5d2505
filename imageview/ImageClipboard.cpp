/*
 * Turns a pixel buffer or a page of an image document into clipboard data. Both copy functions
 * bring the picture to its final form first, then share BuildImageClipboardData, which wraps the
 * packed bitmap as a BMP file, derives a PNG from it and adds file references when a path is
 * known. The buffer path reduces, crops and shrinks in that order; the document path decodes,
 * turns and crops. Crop edges differ between the two: exclusive for a buffer, inclusive for a
 * document.
 */
#include "imageview/ImageClipboard.h"

#include "core/ui/ProgressDialog.h"
#include "imageio/Image.h"
#include "imageio/ImageSource.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CResample.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/RotateDIB.h"
#include "platform/base/Text.h"
#include "platform/dataxfer/COleDataSource.h"
#include "platform/dataxfer/ClipboardFormats.h"
#include "platform/dataxfer/OleClipboard.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/qxm/GlobalMemory.h"

#include <QGuiApplication>
#include <QBuffer>
#include <QImage>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr DWORD kClipboardProgressDelay = 500;

// Writes the bytes one by one, lowest first, so the result does not depend on the machine's byte
// order. The four bytes must already exist in the array.
void PutLE32(QByteArray& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<qsizetype>(at) + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t LE32(const QByteArray& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Copied with memcpy because an offset such as 14 is not aligned for a direct 4-byte read. The
    // caller checks the length beforehand.
    std::memcpy(&value, bytes.constData() + at, 4);
    return value;
}

// 16 bits per channel become 8: the clipboard's readers take 8-bit pictures.
CDIBPtr EightBitsPerChannel(const CDIBPtr& dib)
{
    switch (dib->GetPixelFormat()) {
    case PF_RGB64: return ConvertDIBPixelFormat(dib, PF_RGB24, nullptr, nullptr, nullptr, 0);
    case PF_GREY16: return ConvertDIBPixelFormat(dib, PF_GREY8, nullptr, nullptr, nullptr, 0);
    // Other formats come back as the same buffer, without a conversion.
    default: return dib;
    }
}

CDIBPtr Crop(const CDIBPtr& dib, const RECT& rect)
{
    // Takes right and bottom as exclusive edges, which is why CopyImageToClipboard adds one to its
    // inclusive ones.
    CCrop crop;
    CCropParams params;
    params.rect = rect;
    CDIBPtr output;
    return crop.Apply(output, dib, params);
}

CDIBPtr Resample(const CDIBPtr& dib, SIZE size)
{
    CResample resample;
    CResampleParams params;
    params.targetSize = size;
    params.filterId = 5;
    CDIBPtr output;
    return resample.Apply(output, dib, params);
}

bool OfferOnClipboard(QMimeData* data)
{
    if (!data)
        return false;
    auto* source = dynamic_cast<COleDataSource*>(data);
    return SUCCEEDED(OleSetClipboard(source));
}

} // namespace

QByteArray PackedDIBBytes(const CDIBPtr& dib)
{
    if (!dib.IsValid())
        return {};
    HGLOBAL block = dib->CreatePackedDIB();
    if (!block)
        return {};
    QByteArray bytes;
    // The bytes are copied while the block is locked, so the block can be freed straight
    // afterwards. If the lock fails the result is empty and the block is still freed.
    if (const void* memory = GlobalLock(block)) {
        bytes = QByteArray(static_cast<const char*>(memory), static_cast<qsizetype>(GlobalSize(block)));
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return bytes;
}

QByteArray BmpFileFromPackedDIB(const QByteArray& packed)
{
    if (static_cast<std::size_t>(packed.size()) < kInfoHeaderSize)
        return {};
    const std::uint32_t headerSize = LE32(packed, 0);
    // The bit count is a 16-bit field, so the mask drops the two bytes of the next field that the
    // 4-byte read brings along.
    const std::uint32_t bitCount = LE32(packed, 14) & 0xFFFF;
    std::uint32_t colours = LE32(packed, 32);
    // A count of zero stands for the full table at 8 bits or fewer: 256 entries for an 8-bit
    // picture.
    if (colours == 0 && bitCount <= 8)
        colours = 1u << bitCount;
    // Summed in 64 bits so that large header values cannot wrap around and pass the check below.
    // An 8-bit picture gives 14 + 40 + 256 * 4 = 1078, a 24-bit one without a table 54.
    const std::uint64_t pixelsAt = kFileHeaderSize + std::uint64_t{headerSize} + std::uint64_t{colours} * 4;
    if (headerSize < kInfoHeaderSize || pixelsAt > kFileHeaderSize + static_cast<std::uint64_t>(packed.size()))
        return {};
    // The header starts as zeros, so the two reserved words need no writing.
    QByteArray file(kFileHeaderSize, '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutLE32(file, 2, static_cast<std::uint32_t>(kFileHeaderSize + static_cast<std::size_t>(packed.size())));
    PutLE32(file, 10, static_cast<std::uint32_t>(pixelsAt));
    return file + packed;
}

bool IsInclusiveCropInside(const RECT& crop, int width, int height)
{
    // On a page 100 pixels wide the right edge may be 99 but not 100. A crop one pixel wide, with
    // left equal to right, is refused.
    return crop.left >= 0 && crop.top >= 0 && crop.left < crop.right && crop.top < crop.bottom &&
           crop.right <= width - 1 && crop.bottom <= height - 1;
}

bool SelectionCropInside(const RECT& selection, int width, int height, RECT& crop)
{
    if (selection.right <= selection.left || selection.bottom <= selection.top)
        return false;
    // A selection from 10 to 120 on a page 100 wide becomes 10 to 99. One wholly past the page,
    // 150 to 200, becomes 150 to 99, which IsInclusiveCropInside then refuses. For an empty
    // selection the crop is left unwritten.
    crop.left = std::max<LONG>(selection.left, 0);
    crop.top = std::max<LONG>(selection.top, 0);
    crop.right = std::min<LONG>(selection.right, width - 1);
    crop.bottom = std::min<LONG>(selection.bottom, height - 1);
    return true;
}

QMimeData* BuildImageClipboardData(const CDIBPtr& dib, const std::u16string& path)
{
    const QByteArray bmp = BmpFileFromPackedDIB(PackedDIBBytes(dib));
    if (bmp.isEmpty())
        return nullptr;
    auto* data = new COleDataSource;
    data->CacheGlobalData(QStringLiteral("image/bmp"), bmp);
    // Most programs of the desktop take pictures as PNG only.
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is made from the same BMP bytes, so both formats show the same picture. If the
    // conversion fails the BMP is still offered alone.
    if (buffer.open(QIODevice::WriteOnly) && QImage::fromData(bmp, "BMP").save(&buffer, "PNG"))
        data->CacheGlobalData(QStringLiteral("image/png"), png);
    if (!path.empty()) {
        const QByteArray url = QUrl::fromLocalFile(QString::fromStdU16String(path)).toEncoded();
        data->CacheGlobalData(QString::fromLatin1(dataxfer::kUriListMimeType), url + "\r\n");
        data->CacheGlobalData(QString::fromLatin1(dataxfer::kGnomeCopiedFilesMimeType), "copy\n" + url);
        data->CacheGlobalData(RegisterClipboardFormat(dataxfer::kFormatPreferredDropEffect),
                              dataxfer::BuildEffectBlock(1));
    }
    return data;
}

bool CopyDIBToClipboard(const CDIBPtr& source, const RECT* crop, const SIZE* maximum)
{
    if (!source.IsValid())
        return false;
    CDIBPtr dib = EightBitsPerChannel(source);
    if (!dib.IsValid())
        return false;
    if (crop) {
        dib = Crop(dib, *crop);
        if (!dib.IsValid())
            return false;
    }
    // The limit is measured on the cropped picture and applies only when both of its sides are
    // positive. A picture that fits is never enlarged.
    if (maximum && maximum->cx > 0 && maximum->cy > 0 &&
        (dib->GetWidth() > maximum->cx || dib->GetHeight() > maximum->cy)) {
        // The smaller ratio makes both sides fit: 4000 x 3000 within 1000 x 1000 gives 0.25 and so
        // 1000 x 750.
        const double ratio = std::min(static_cast<double>(maximum->cx) / dib->GetWidth(),
                                      static_cast<double>(maximum->cy) / dib->GetHeight());
        // At least one pixel remains per side: 5000 x 1 within 100 x 100 has a ratio of 0.02, and
        // the height would round to 0.
        const SIZE size{static_cast<LONG>(std::max(1L, std::lround(dib->GetWidth() * ratio))),
                        static_cast<LONG>(std::max(1L, std::lround(dib->GetHeight() * ratio)))};
        dib = Resample(dib, size);
        if (!dib.IsValid())
            return false;
    }
    // The empty path leaves out the file items, since a bare buffer has no file.
    return OfferOnClipboard(BuildImageClipboardData(dib, {}));
}

// The crop is checked before the decode, so a bad rectangle costs no decoding time, and is applied
// last, in the coordinates of the turned page. Every early exit returns false and offers nothing
// to the clipboard.
bool CopyImageToClipboard(Image* image, int page, const RECT* crop, const SIZE* target, HWND progressParent, HWND owner,
                          DWORD rotation, const std::u16string* developSettings)
{
    if (!owner || !image)
        return false;
    // A document read from a file is decoded from a private copy: the shown one keeps its pages.
    std::u16string path;
    std::unique_ptr<Image> own;
    Image* document = image;
    if (ImageSource* source = image->GetSource()) {
        BOOL notAFile = FALSE;
        if (const char16_t* name = source->GetName(&notAFile); name && *name && !notAFile) {
            path = name;
            // The copy is owned by this function and released on return, while document points to
            // whichever of the two is being used.
            own = std::make_unique<Image>(path.c_str(), 0);
            document = own.get();
        }
    }
    // A picture made in memory that is decoded already is copied as it stands.
    const bool decodedInMemory = !own && !target && !developSettings && document->GetPageDIB(-1).IsValid();
    if (developSettings)
        document->SetDevelopSettings(developSettings->c_str(), static_cast<std::int32_t>(developSettings->size()));
    if (!decodedInMemory && !document->CanOpen())
        return false;
    const bool quarterTurn = rotation == kClipboardRotateLeft || rotation == kClipboardRotateRight;
    int width = document->GetNativeWidth(page);
    int height = document->GetNativeHeight(page);
    // The crop refers to the page after its turn: a 400 x 300 page turned left is checked as 300 x
    // 400.
    if (quarterTurn)
        std::swap(width, height);
    if (crop && !IsInclusiveCropInside(*crop, width, height))
        return false;
    if (!decodedInMemory) {
        // Pages of a GIF are its frames: the document stays on the one it has.
        if (document->GetFormatCode() != MakeFormatId("GIF") && page >= 0)
            document->SetCurrentPage(page);
        ImageDecodeRequest request;
        request.bitsPerPixel = 24;
        if (target) {
            request.width = target->cx;
            request.height = target->cy;
        }
        request.rasteriseVectorPages = 1;
        // A long decode shows its progress after half a second and can be cancelled.
        ProgressDialog progress;
        // If the dialog cannot be created the decode still runs, without progress and without a
        // way to cancel it.
        const bool withProgress =
            progress.Create(nullptr, orquil::widgets::WidgetFromHandle(progressParent ? progressParent : owner),
                            kClipboardProgressDelay, 0, FALSE, FALSE, FALSE) != FALSE;
        if (withProgress) {
            progress.SetTitleFromResource(kClipboardProgressTitle);
            progress.SetMessageFromResource(kClipboardProgressText);
            // The callback receives the address of the local dialog, which therefore has to live
            // until Decode has returned.
            request.progress = &ProgressDialog::StepCallback;
            request.progressContext = &progress;
        }
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const bool decoded = document->Decode(request);
        QGuiApplication::restoreOverrideCursor();
        // Read before the dialog is destroyed, and only when it was created at all.
        const bool cancelled = withProgress && progress.cancelled;
        if (withProgress)
            progress.Destroy();
        // A cancelled decode ends without a message; any other failure is reported with its result
        // code.
        if (!decoded && cancelled)
            return false;
        if (!decoded) {
            const std::u16string caption = orquil::lang::LoadString(kClipboardProgressTitle);
            std::u16string text = orquil::lang::LoadString(kClipboardDecodeFailedText);
            // The code replaces the first "%d" of the text; a text without one is shown as it is.
            if (const std::size_t at = text.find(u"%d"); at != std::u16string::npos) {
                const std::string code = std::to_string(document->GetLastResult());
                text.replace(at, 2, std::u16string(code.begin(), code.end()));
            }
            MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
            return false;
        }
    }
    CDIBPtr dib = document->GetPageDIB(-1);
    if (!dib.IsValid())
        return false;
    // The turn is made on the copy: the document keeps its page as it was.
    const int angle = rotation == kClipboardRotate180     ? 180
                      : rotation == kClipboardRotateLeft  ? -90
                      : rotation == kClipboardRotateRight ? 90
                                                          : 0;
    if (angle) {
        dib = RotateDIB90(dib, angle, nullptr, nullptr, 0.0, 1.0);
        if (!dib.IsValid())
            return false;
    }
    if (crop) {
        // Inclusive edges become exclusive: 0 to 99 turns into 0 to 100, which is 100 columns.
        dib = Crop(dib, RECT{crop->left, crop->top, crop->right + 1, crop->bottom + 1});
        if (!dib.IsValid())
            return false;
    }
    // The answer is the bitmap's: a file reference alone is no copied picture.
    return OfferOnClipboard(BuildImageClipboardData(dib, path));
}
