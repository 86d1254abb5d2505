/*
 * Saves an image to a file that the caller names or the user picks in a dialog. RunSaveAsDialog
 * takes one SaveAsJob through four steps, each run only if the one before succeeded: settle target
 * and format, check what the format would lose, obtain pixels and metadata, then encode and
 * replace the file. The steps write their choices back into the caller's request. The dialog, the
 * develop function and the progress display are hooks that share one mutex; the functions at the
 * end read or change the format, target and encoder parameters of a request.
 */
#include "imageio/SaveAsRequest.h"

#include "core/DebugPrint.h"
#include "core/RegistrySettings.h"
#include "imageio/COriginalsController.h"
#include "imageio/EncodeParams.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/FileMetadataWriter.h"
#include "imageio/ImageEncoder.h"
#include "imageio/SaveExifOverrides.h"
#include "imageio/SaverPaths.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataList.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "plugins/PlugInManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

using namespace orquil::saving;

namespace {

constexpr UINT kTextEncodeFailed = 3408;
constexpr UINT kCaptionSaveFailed = 3410;
constexpr UINT kTextNothingToSave = 3411;
constexpr UINT kCaptionSaveAs = 3412;
constexpr UINT kTextReading = 3413;
constexpr UINT kTextAudioLoss = 3414;
constexpr UINT kCaptionSaving = 3415;
constexpr UINT kTextWriting = 3416;
constexpr UINT kTextReadOnlyTarget = 3418;
constexpr UINT kTextDeveloping = 3419;
constexpr UINT kTextProfileLoss = 3420;
constexpr UINT kTextTargetIsSource = 3426;
// WriteFile stores the format code of a finished save from a RAW source under this value, and
// GetLastUsedSaveFormatForRAW reads it back as the next default.
constexpr const char16_t* kLastRawFormatValue = u"LastUsedSaveFormatForRAW";

// Guards the three hooks below, which the setters may replace while a save is running.
std::mutex g_hooksLock;
std::function<std::unique_ptr<ISaveAsDialog>()> g_dialogFactory;
DevelopFunction g_develop;
SaveAsProgressFactory g_progressFactory;

int ShowText(HWND owner, UINT text, UINT caption, UINT type)
{
    const std::u16string body = orquil::lang::LoadString(text);
    const std::u16string title = orquil::lang::LoadString(caption);
    return MessageBoxW(owner, body.c_str(), title.c_str(), type);
}

/// A format resource of the bundle with the file title in its place.
CString FormatWithTitle(UINT id, const std::u16string& title)
{
    // A missing text or a failed format falls back to the bare title, so the progress dialog still
    // names the file.
    const std::u16string format = orquil::lang::LoadString(id);
    std::u16string text;
    if (format.empty() || !orquil::core::FormatWide(text, format.c_str(), title.c_str()))
        text = title;
    return CString(text);
}

// What the encoder's plug-in reports within a page keeps the progress alive; answering 0 stops it.
struct PageProgress {
    IProgress* progress;
    int page;
};

std::int32_t ReportPageProgress(void* context, std::int32_t, std::int32_t)
{
    auto* pageProgress = static_cast<PageProgress*>(context);
    // The position stays at the page's index for the whole page; the call is made for its answer,
    // which carries the user's cancel back to the plug-in.
    return pageProgress->progress->SetPosition(pageProgress->page) ? 1 : 0;
}

bool IsRawSourceEncoder(const IE_PlugIn* encoder)
{
    // Both kinds count as sources to convert from: ChooseTarget doesn't keep their format as the
    // default for the new file, and CheckFormat takes them as able to hold a colour profile.
    return IsRawDecoderPlugIn(encoder) || IsDNGEncoderPlugIn(encoder);
}

/// The file's encoder is the DNG encoder's or the RAW decoder's library.
bool IsRawSource(const std::u16string& sourcePath)
{
    if (sourcePath.empty())
        return false;
    const IE_PlugIn* encoder = ThePlugInManager().FindEncoderForExtension(ExtensionOf(sourcePath));
    return encoder != nullptr && IsRawSourceEncoder(encoder);
}

/// A fresh list holding the items of both lists (first's win).
MD_MetadataList* MergedCopy(MD_MetadataList* first, MD_MetadataList* second)
{
    // The caller of MergedCopy owns the new list and has to Release it. WriteFile removes kinds
    // from it, which must not happen to the request's own list.
    CMetadataList* list = CMetadataList::Create();
    AddMissingKinds(list, first);
    AddMissingKinds(list, second);
    return list;
}

/// The override chain already sets Orientation 1.
bool HasUprightOrientation(const ExifMetadataItem* overrides)
{
    const ExifMetadataItem* orientation = FindExifTag(overrides, kExifOrientationTag);
    // The value is read low byte first: bytes 01 00 give 1 | 0 = 1 and match, while 00 01 give 256
    // and don't. Type 3 is the EXIF SHORT, so the first two inline bytes are the whole value.
    return orientation != nullptr && orientation->type == 3 && orientation->count == 1 &&
           (orientation->value.inlineBytes[0] | (orientation->value.inlineBytes[1] << 8)) == 1;
}

// The state of one save. The four steps must run in the order they are declared, as each uses what
// the earlier ones stored here or in the request. The destructor gives back the merged metadata
// and the override chain whichever step ended the save.
class SaveAsJob {
public:
    explicit SaveAsJob(SaveAsRequest& request) : m_request(request) {}
    ~SaveAsJob()
    {
        if (m_metadata != nullptr)
            m_metadata->Release();
        FreeExifChain(m_uprightOverride);
    }

    bool ChooseTarget();
    bool CheckFormat();
    bool PrepareImage();
    bool WriteFile();

private:
    CDIBPtr Crop(const CDIBPtr& dib) const;
    /// True once the user has cancelled in the progress dialog.
    bool Cancelled() const { return m_progress && m_progress->IsCancelled(); }
    // The progress goes away before the message box comes up. A cancelled save shows no message,
    // since an encoder stopped through ReportPageProgress can come back here as a failure as well.
    void ReportFailure() const
    {
        if (m_progress)
            m_progress->Hide();
        if (m_request.reportFailure && !Cancelled())
            ShowText(m_request.ownerWindow, kTextEncodeFailed, kCaptionSaveFailed, MB_OK);
    }

    // A reference, so the format, path and encoder parameters settled during the save stay with
    // the caller afterwards.
    SaveAsRequest& m_request;
    std::u16string m_fileTitle;
    bool m_hasAudio = false;
    bool m_formatTakesAudio = false;
    bool m_hasProfile = false;
    bool m_formatTakesProfile = false;
    bool m_multiPage = false;
    bool m_takes16Bits = false;
    MD_MetadataList* m_metadata = nullptr;
    /// The caller's overrides with Orientation 1, for pixels the decode turned upright.
    ExifMetadataItem* m_uprightOverride = nullptr;
    CDIBPtr m_workingDIB;
    // Borrowed: points at the request's sourceImage or at the document held by m_ownedSource.
    ISaverDocument* m_pageSource = nullptr;
    std::unique_ptr<ISaverDocument> m_ownedSource;
    std::unique_ptr<IProgress> m_progress;
};

// Settles formatCode, targetPath and the title shown in the progress. The format is looked for in
// the request's code, then in the source image, then in the target's extension; the dialog is
// skipped only while useTargetPath remains set.
bool SaveAsJob::ChooseTarget()
{
    SaveAsRequest& r = m_request;
    PlugInManager& manager = ThePlugInManager();
    IE_PlugIn* encoder = r.formatCode != 0 ? manager.FindEncoderByFormatId(r.formatCode) : nullptr;
    if (encoder == nullptr && r.sourceImage != nullptr) {
        r.formatCode = r.sourceImage->GetFormatCode();
        encoder = manager.FindEncoderByFormatId(r.formatCode);
    }
    if (r.sourceFormatCode == 0 && r.sourceImage != nullptr)
        r.sourceFormatCode = r.sourceImage->GetFormatCode();
    // No known format, but a fixed path: its extension decides. A target scan.png takes the format
    // id that the PNG encoder lists for that extension, and the save goes on without a dialog.
    if (encoder == nullptr && r.useTargetPath) {
        const std::u16string extension = ExtensionOf(r.targetPath);
        if (!extension.empty() && manager.FindEncoderForExtension(extension) != nullptr) {
            int index = -1;
            IE_PlugIn* byExtension = manager.FindEncoderForExtension(extension, &index);
            r.formatCode = byExtension->GetInfo()->At(static_cast<std::size_t>(index)).formatId;
            m_fileTitle = NameOf(r.targetPath);
            return true;
        }
    }
    // A RAW or DNG source isn't written back in its own format by default. The last format used
    // for such sources is proposed instead, and clearing useTargetPath brings up the dialog even
    // if the caller had fixed a path.
    if (encoder != nullptr && IsRawSourceEncoder(encoder)) {
        r.formatCode = GetLastUsedSaveFormatForRAW(r.settingsKey);
        r.useTargetPath = 0;
    } else if (encoder == nullptr) {
        // Neither the request, the source image nor a usable fixed path named a format, so JPEG is
        // proposed in the dialog.
        r.formatCode = kJpegFormatCode;
        r.useTargetPath = 0;
    }
    const std::u16string extension = ExtensionOf(r.targetPath);
    // Brings the proposed name into line with the format. With shot.dng as target and TIFF as the
    // last used format, the two codes differ and the name gets TIFF's extension in lower case.
    if (!extension.empty() && encoder != nullptr) {
        std::int64_t current = -1;
        if (orquil::text::EqualsNoCase(extension, u"TIF") || orquil::text::EqualsNoCase(extension, u"TIFF"))
            current = IsRawDecoderPlugIn(encoder) ? -1 : kTiffFormatCode;
        else
            current = manager.GetFormatIdForExtension(extension);
        std::u16string formatExtension;
        if (current != static_cast<std::int64_t>(r.formatCode) &&
            manager.GetExtensionForFormat(r.formatCode, &formatExtension))
            r.targetPath = ReplaceExtensionOf(r.targetPath, u"." + orquil::text::ToLower(formatExtension));
    }
    if (r.useTargetPath) {
        m_fileTitle = NameOf(r.targetPath);
        return true;
    }
    std::u16string filter;
    // The filter list is built around the current format, and the dialog receives its position
    // counted from one: index 0 is passed on as 1.
    const int index = manager.BuildSaveFilter(filter, r.formatCode, r.offerDngFormat ? 2 : 1);
    const std::u16string title = r.dialogTitle.empty() ? orquil::lang::LoadString(kCaptionSaveAs) : r.dialogTitle;
    std::unique_ptr<ISaveAsDialog> dialog;
    {
        // The factory is called with the lock held, so it must not call one of the hook setters,
        // which would wait for the same mutex. The dialog itself runs after the lock is released.
        std::lock_guard lock(g_hooksLock);
        if (g_dialogFactory)
            dialog = g_dialogFactory();
    }
    std::u16string chosen;
    try {
        // No dialog, a cancelled one, an empty choice and an exception all end the save in the
        // same way, before anything has been written.
        if (!dialog || !dialog->Run(r, filter, index + 1, title, chosen) || chosen.empty())
            return false;
    } catch (...) {
        return false;
    }
    r.targetPath = chosen;
    struct stat info {};
    // Refuses an existing file that has no write bit for anyone: mode 0444 & 0222 is 0 and is
    // refused, 0644 & 0222 is 0200 and passes. The rename that puts the new file in place wouldn't
    // stop at such a file, as it depends on the folder's permissions.
    if (::stat(NativePath(chosen).c_str(), &info) == 0 && (info.st_mode & 0222) == 0) {
        ShowText(r.ownerWindow, kTextReadOnlyTarget, kCaptionSaveAs, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    m_fileTitle = NameOf(chosen);
    return true;
}

// Runs after ChooseTarget because the format it checks is final only then. Each warning can end
// the save, which has not touched the disk yet.
bool SaveAsJob::CheckFormat()
{
    SaveAsRequest& r = m_request;
    MD_MetadataList* pageList =
        r.sourceImage != nullptr ? r.sourceImage->GetPageMetadataList(static_cast<int>(r.pageIndex)) : nullptr;
    // Looks in the page's own list and in the caller's, because PrepareImage merges the two. It
    // uses pageList, so both questions have to be asked before the Release below.
    const auto holds = [&](const GUID& kind) {
        return (pageList != nullptr && HasMetadataKind(pageList, kind)) ||
               (r.metadataList != nullptr && HasMetadataKind(r.metadataList, kind));
    };
    m_hasAudio = holds(MetadataKind::AudioAnnotation);
    m_hasProfile = holds(MetadataKind::ColourProfile);
    if (pageList != nullptr)
        pageList->Release();
    m_formatTakesAudio = SaveAsFormatTakesKind(r, MetadataKind::AudioAnnotation);
    if (m_hasAudio && !m_formatTakesAudio && r.warnAudioLoss &&
        ShowText(r.ownerWindow, kTextAudioLoss, kCaptionSaveAs, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return false;
    m_formatTakesProfile = SaveAsFormatTakesKind(r, MetadataKind::ColourProfile);
    // The profile warning is left out when the source's own format can't hold a profile either. An
    // unknown source format or a RAW or DNG one counts as able to, so the warning remains.
    bool sourceTakesProfile = true;
    if (r.sourceFormatCode != 0) {
        IE_PlugIn* sourceEncoder = ThePlugInManager().FindEncoderByFormatId(r.sourceFormatCode);
        if (sourceEncoder != nullptr && !IsRawSourceEncoder(sourceEncoder))
            sourceTakesProfile =
                EncoderSupportsMetadataKind(sourceEncoder, r.sourceFormatCode, MetadataKind::ColourProfile);
    }
    if (m_hasProfile && sourceTakesProfile && !m_formatTakesProfile && r.warnColorProfileLoss &&
        ShowText(r.ownerWindow, kTextProfileLoss, kCaptionSaveAs, MB_OKCANCEL) != IDOK)
        return false;
    if (const IEP_FormatInfo* format = SaveAsFormatEntry(r)) {
        m_multiPage = (format->flags & kFormatMultiPage) != 0;
        m_takes16Bits = (format->flags & kFormatTakes16BitsPerChannel) != 0;
    }
    // Parameters already in the request, such as those edited through SaveAsShowOptions, are kept;
    // only a request without any gets the stored ones for the final format.
    if (!r.encodeParams)
        r.encodeParams.reset(LoadEncodeParams(r.settingsKey.empty() ? nullptr : r.settingsKey.c_str(),
                                              r.encodeParamsName.empty() ? nullptr : r.encodeParamsName.c_str(),
                                              r.formatCode, HKEY_CURRENT_USER));
    return true;
}

// Cuts the request's rectangle out of the image. Without a rectangle, or for an image that is
// invalid or not contiguous, the input comes back as it is. An empty rectangle or fewer than 8
// bits per pixel gives an invalid image, which WriteFile then answers with its message that there
// is nothing to save.
CDIBPtr SaveAsJob::Crop(const CDIBPtr& dib) const
{
    const RECT* rect = m_request.cropRect;
    if (rect == nullptr || !dib.IsValid() || !dib->IsContiguous())
        return dib;
    // Each far edge is clamped from the near one, so a reversed rectangle becomes empty instead of
    // negative. In an image 100 wide, left 80 and right 150 become 80 and 100, a crop 20 wide.
    const int left = std::clamp<int>(rect->left, 0, dib->GetWidth());
    const int right = std::clamp<int>(rect->right, left, dib->GetWidth());
    const int top = std::clamp<int>(rect->top, 0, dib->GetHeight());
    const int bottom = std::clamp<int>(rect->bottom, top, dib->GetHeight());
    if (right <= left || bottom <= top || dib->GetBitCount() < 8)
        return {};
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    CDIBPtr cropped = factory->GetDIB(right - left, bottom - top, dib->GetBitCount(), dib->GetNumColors(),
                                      dib->GetPalette(), nullptr, dib->IsGreyscale());
    if (!cropped.IsValid())
        return {};
    const std::size_t bytesPerPixel = static_cast<std::size_t>(dib->GetBitCount()) / 8;
    for (int y = top; y < bottom; ++y) {
        // The rectangle counts rows from the top, GetScanLine from the bottom. With height 100,
        // top 10 and bottom 30, y = 10 copies row 89 to row 19 of the crop, and y = 29 copies row
        // 70 to row 0.
        const BYTE* from = dib->GetScanLine(dib->GetHeight() - 1 - y) + left * bytesPerPixel;
        BYTE* to = cropped->GetScanLine(bottom - 1 - y);
        std::memcpy(to, from, static_cast<std::size_t>(right - left) * bytesPerPixel);
    }
    return cropped;
}

// Fills m_workingDIB and m_metadata from one of two sources: a page of sourceImage, decoded or
// developed, or the caller's finished sourceDIB. An invalid sourceDIB or an empty crop still
// returns true here, because WriteFile is where the user is told.
bool SaveAsJob::PrepareImage()
{
    SaveAsRequest& r = m_request;
    CDIBFactory::CreateInstance();
    if (r.showProgress) {
        SaveAsProgressFactory factory;
        {
            // The hook is copied under the lock and called outside it, so a slow progress window
            // doesn't hold up the setters.
            std::lock_guard lock(g_hooksLock);
            factory = g_progressFactory;
        }
        if (factory)
            m_progress = factory(r.ownerWindow);
        if (m_progress) {
            const UINT text = r.sourceImage == nullptr ? 0 : (r.rawDIB.IsValid() ? kTextDeveloping : kTextReading);
            m_progress->Begin(FormatWithTitle(kCaptionSaving, m_fileTitle), 0, 1, 1,
                              text != 0 ? CString(orquil::lang::LoadString(text)) : CString(), TRUE);
            m_progress->Show();
        }
    }
    if (r.sourceImage != nullptr) {
        MD_MetadataList* pageList = r.sourceImage->GetPageMetadataList(static_cast<int>(r.pageIndex));
        // RAW data in the request goes before the page's own decode. It needs the develop hook;
        // with none set, the image stays invalid and the save ends here.
        if (r.rawDIB.IsValid()) {
            DevelopFunction develop;
            {
                std::lock_guard lock(g_hooksLock);
                develop = g_develop;
            }
            m_workingDIB = develop ? develop(r, r.rawDIB) : CDIBPtr();
        } else {
            m_workingDIB = r.sourceImage->DecodePage(static_cast<int>(r.pageIndex));
        }
        if (!m_workingDIB.IsValid()) {
            if (pageList != nullptr)
                pageList->Release();
            return false;
        }
        // The caller's list comes first, so where both hold the same kind the caller's item wins
        // over the page's.
        m_metadata = MergedCopy(r.metadataList, pageList);
        if (pageList != nullptr)
            pageList->Release();
        m_pageSource = r.sourceImage;
        // Pixels that now stand upright must not be turned again by a reader of the new file.
        const ExifMetadataItem* exif = GetExifChain(m_metadata);
        // The extra tag is needed only if the decode itself turned the page, the metadata carries
        // an Orientation to correct, and the caller's overrides don't set 1 already. Developed RAW
        // pixels are left out.
        if (!r.rawDIB.IsValid() && r.sourceImage->IsPageTurnedUpright(static_cast<int>(r.pageIndex)) &&
            FindExifTag(exif, kExifOrientationTag) != nullptr && !HasUprightOrientation(r.exifOverride)) {
            // The chain is copied because the request's own must not grow. Walking the address of
            // each link also covers an empty chain: tail then still points at m_uprightOverride,
            // and the new element becomes its head.
            m_uprightOverride = CopyExifChain(r.exifOverride);
            ExifMetadataItem** tail = &m_uprightOverride;
            while (*tail != nullptr)
                tail = &(*tail)->next;
            *tail = MakeExifShort(kExifOrientationTag, 1);
        }
    } else {
        m_metadata = MergedCopy(r.metadataList, nullptr);
        m_workingDIB = r.sourceDIB;
        if (!r.sourcePath.empty()) {
            m_ownedSource = OpenSaverDocument(r.sourcePath);
            m_pageSource = m_ownedSource.get();
        }
    }
    if (r.cropRect != nullptr && m_workingDIB.IsValid())
        m_workingDIB = Crop(m_workingDIB);
    return true;
}

// Encodes the pages, then lets Finish put the file in place and deal with the original. The
// encoder is a local, so it is gone before the job's destructor releases the metadata handed to
// it.
bool SaveAsJob::WriteFile()
{
    SaveAsRequest& r = m_request;
    if (!m_workingDIB.IsValid()) {
        if (m_progress)
            m_progress->Hide();
        if (!Cancelled())
            ShowText(r.ownerWindow, kTextNothingToSave, kCaptionSaveFailed, MB_OK);
        return false;
    }
    // The encoder writes beside the target and renames over it; a file chosen to be overwritten
    // is replaced whole, whatever pages it had.
    ImageEncoder encoder;
    // A target the encoder cannot even start on (its folder gone or not writable) is a failed save too.
    if (encoder.Start(r.formatCode, r.targetPath.c_str(), ImageEncoder::ExistingPages::Replace) != 0) {
        ReportFailure();
        return false;
    }
    const int sourcePages = m_pageSource != nullptr ? std::max(m_pageSource->GetPageCount(), 1) : 1;
    // A source of five pages gives five in a multi-page format and one in any other. A save from
    // sourceDIB writes a single page.
    const int pages = m_multiPage && r.sourceImage != nullptr ? sourcePages : 1;
    if (m_progress)
        m_progress->Begin(FormatWithTitle(kCaptionSaving, m_fileTitle), 0, pages, 1,
                          FormatWithTitle(kTextWriting, m_fileTitle), TRUE);
    for (int i = 0; i < pages; ++i) {
        if (Cancelled())
            return false;
        CDIBPtr dib = m_workingDIB;
        // The selected page uses the prepared pixels, with crop and development applied. The
        // others are decoded here one at a time and stay uncropped.
        if (m_multiPage && r.sourceImage != nullptr && i != static_cast<int>(r.pageIndex)) {
            dib = m_pageSource->DecodePage(i);
            if (!dib.IsValid())
                return false;
        }
        // The record below hands over a single pointer to the bits, so an image kept in row blocks
        // is copied first.
        if (dib->HasRowBlocks())
            dib = CopyDIBForProcessing(dib);
        MD_MetadataList* metadata = nullptr;
        if (i == 0 && (r.keepColorProfile || r.keepMetadata) && m_metadata != nullptr) {
            metadata = m_metadata;
            if (!r.keepColorProfile)
                metadata->RemoveKind(MetadataKind::ColourProfile);
            // The two wishes work separately: with only keepColorProfile set, the kinds listed
            // here go and the profile stays. The orientation override isn't merged in this case,
            // since the Exif data it corrects is removed.
            if (!r.keepMetadata) {
                for (const GUID& kind :
                     {MetadataKind::Exif, MetadataKind::Iptc, MetadataKind::XmpPacket, MetadataKind::AudioAnnotation,
                      MetadataKind::PageText, MetadataKind::ImageResolution, MetadataKind::ExifThumbnail,
                      MetadataKind::PhotoshopResources})
                    metadata->RemoveKind(kind);
            } else {
                std::int32_t sourceRawOrDng = 0;
                const bool sourceWithoutNative =
                    !r.sourcePath.empty() && IsMetadataUnsupportedNatively(r.sourcePath.c_str(), &sourceRawOrDng);
                // The upright chain replaces exifOverride without losing anything, as it is a copy
                // of those overrides with Orientation added.
                MergeEncoderMetadata(sourceWithoutNative, metadata,
                                     m_uprightOverride != nullptr ? m_uprightOverride : r.exifOverride, nullptr,
                                     nullptr, r.targetPath, sourceRawOrDng != 0);
            }
        }
        EncodeImageRecord record{};
        record.header = dib->GetHeader();
        record.bits = dib->GetBits();
        record.pixelFormat = static_cast<std::uint32_t>(dib->GetPixelFormat());
        if (metadata != nullptr) {
            record.flags |= ENCODE_IMAGE_HAS_METADATA;
            record.metadata = metadata;
        }
        // Lives on the stack, which is enough because the callback gets it for the length of this
        // call. Without a progress no callback is passed, so ReportPageProgress never meets a null
        // pointer.
        PageProgress pageProgress{m_progress.get(), i};
        if (encoder.EncodePage(i, 1, &record, r.encodeParams.get(), m_progress ? ReportPageProgress : nullptr,
                               &pageProgress) != 0) {
            ReportFailure();
            return false;
        }
        if (m_progress && !m_progress->Step(1))
            return false;
    }
    COriginalsController* originals = r.sourcePath.empty() ? nullptr : r.originals;
    // Three cases. Another file at the target is discarded if it exists; a source being
    // overwritten is discarded if the request says so; otherwise keepOriginalOnOverwrite decides
    // for the source. A new name leaves both flags at 0. The existence check has to come before
    // Finish, which creates the target.
    int discardOriginal = 0;
    int keepOriginal = 0;
    const bool targetIsSource = !r.sourcePath.empty() && r.targetPath == r.sourcePath;
    if (!targetIsSource) {
        discardOriginal = PathExists(r.targetPath) ? 1 : 0;
    } else if (r.discardOriginalOnOverwrite) {
        discardOriginal = 1;
    } else {
        keepOriginal = r.keepOriginalOnOverwrite;
    }
    std::u16string developSettings;
    // Develop settings go along only when no original is discarded; otherwise Finish gets an empty
    // text.
    if (!discardOriginal && r.keepDevelopSettings)
        developSettings = r.developSettings;
    if (encoder.Finish(nullptr, nullptr, 0, originals, r.forceKeepOriginal, discardOriginal, keepOriginal,
                       developSettings.c_str()) != 0) {
        ReportFailure();
        return false;
    }
    if (m_progress)
        m_progress->Hide();
    // Reached only after Finish succeeded, so a failed or cancelled save doesn't change the
    // remembered format. If the key can't be opened, the save still counts as done.
    if (IsRawSource(r.sourcePath) && !r.settingsKey.empty()) {
        CRegistrySettings settings;
        if (settings.SetWriteKey(HKEY_CURRENT_USER, r.settingsKey.c_str()) == 0)
            settings.WriteInt(kLastRawFormatValue, static_cast<std::int32_t>(r.formatCode));
    }
    return true;
}

} // namespace

bool RunSaveAsDialog(SaveAsRequest& request)
{
    SaveAsJob job(request);
    // The short-circuit keeps the order and stops at the first step that fails. A false result
    // covers a cancel as well as an error.
    return job.ChooseTarget() && job.CheckFormat() && job.PrepareImage() && job.WriteFile();
}

void SetSaveAsProgressFactory(SaveAsProgressFactory factory)
{
    std::lock_guard lock(g_hooksLock);
    g_progressFactory = std::move(factory);
}

void SetSaveAsDialogFactory(std::function<std::unique_ptr<ISaveAsDialog>()> factory)
{
    std::lock_guard lock(g_hooksLock);
    g_dialogFactory = std::move(factory);
}

void SetSaveAsDevelopFunction(DevelopFunction develop)
{
    std::lock_guard lock(g_hooksLock);
    g_develop = std::move(develop);
}

std::uint32_t GetLastUsedSaveFormatForRAW(const std::u16string& settingsKey)
{
    // An empty key, a key that can't be opened and a missing value all give TIFF.
    if (settingsKey.empty())
        return kTiffFormatCode;
    CRegistrySettings settings;
    if (settings.SetReadKey(HKEY_CURRENT_USER, settingsKey.c_str()) != 0)
        return kTiffFormatCode;
    return static_cast<std::uint32_t>(
        settings.ReadInt(kLastRawFormatValue, static_cast<std::int32_t>(kTiffFormatCode)));
}

const IEP_FormatInfo* SaveAsFormatEntry(const SaveAsRequest& request)
{
    int index = -1;
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderByFormatId(request.formatCode, &index);
    if (encoder == nullptr || encoder->GetInfo() == nullptr || index < 0)
        return nullptr;
    // Points into the plug-in's own format table: the caller must not free it, and has to ask
    // again after changing the request's formatCode.
    return &encoder->GetInfo()->At(static_cast<std::size_t>(index));
}

bool SaveAsFormatTakesKind(const SaveAsRequest& request, const GUID& kind)
{
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderByFormatId(request.formatCode);
    return EncoderSupportsMetadataKind(encoder, request.formatCode, kind);
}

// Switches the request to the format of an extension. With target a.jpg and extension PNG, the
// format id becomes PNG's and the target a.png. An extension without an encoder leaves the request
// as it was.
bool SaveAsSelectExtension(SaveAsRequest& request, const std::u16string& extension)
{
    int index = -1;
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderForExtension(extension, &index);
    if (encoder == nullptr || index < 0)
        return false;
    request.formatCode = encoder->GetInfo()->At(static_cast<std::size_t>(index)).formatId;
    // The parameters belong to the former format. Dropping them makes SaveAsShowOptions or
    // CheckFormat load those of the new one.
    request.encodeParams.reset();
    if (!request.targetPath.empty())
        request.targetPath = ReplaceExtensionOf(request.targetPath, u"." + orquil::text::ToLower(extension));
    return true;
}

// Refuses the source file itself as target when the request asks for that warning. Case is
// ignored, so Photo.JPG and photo.jpg count as the same file.
bool SaveAsAcceptTarget(SaveAsRequest& request, const std::u16string& chosenPath)
{
    if (request.warnOverwriteSource && !request.sourcePath.empty() &&
        orquil::text::EqualsNoCase(chosenPath, request.sourcePath)) {
        const std::u16string text = orquil::lang::LoadString(kTextTargetIsSource);
        MessageBoxW(request.ownerWindow, text.c_str(), request.dialogTitle.c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

// Shows the encoder's own options for the current format. The dialog works on the buffer in the
// request, so CheckFormat finds it there later and doesn't load the stored parameters over it.
bool SaveAsShowOptions(SaveAsRequest& request, HWND panel)
{
    const IEP_FormatInfo* format = SaveAsFormatEntry(request);
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderByFormatId(request.formatCode);
    if (format == nullptr || encoder == nullptr || (format->flags & kFormatHasOptionsDialog) == 0)
        return false;
    const char16_t* key = request.settingsKey.empty() ? nullptr : request.settingsKey.c_str();
    const char16_t* name = request.encodeParamsName.empty() ? nullptr : request.encodeParamsName.c_str();
    if (!request.encodeParams)
        request.encodeParams.reset(LoadEncodeParams(key, name, request.formatCode, HKEY_CURRENT_USER));
    if (!request.encodeParams)
        return false;
    encoder->ShowEncodeParamsDialog(request.formatCode, panel, request.encodeParams.get());
    std::uint32_t wishes = 0;
    // The word at bytes 4 to 7 is read only from a block of at least 8 bytes; a shorter one leaves
    // wishes at 0. Bit 0 asks for the parameters to be stored as well, so a value of 3 stores them
    // and 2 doesn't.
    if (EncodeParamsSize(request.encodeParams.get()) >= 8)
        std::memcpy(&wishes, request.encodeParams.get() + 4, sizeof wishes);
    if (wishes & 1)
        WriteEncoderParamsValue(key, name, request.formatCode, request.encodeParams.get(), HKEY_CURRENT_USER);
    return true;
}
