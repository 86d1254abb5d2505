/*
 * Turns page pixels into image files by handing them to encoder plug-ins, along two routes that
 * meet in NegotiateAndConvert. The job route runs Start, then EncodePage or EncodePageFromImage
 * for the pages, then Finish; a non-empty m_fileName marks a job as open, and a null m_jobHandle
 * in an open job means one-shot mode. The free encode functions reduce their input to a header and
 * a pixel pointer and end in EncodeRawDIB, which needs no job. The records given to a plug-in only
 * borrow pointers, so buffers and name strings must outlive the call.
 */
#include "imageio/ImageEncoder.h"
#include "imageio/EncodeRecord.h"

#include "core/ReplaceFileSafely.h"
#include "imageio/COriginalsController.h"
#include "imageio/DecodeHelpers.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/ConvertDIBToFormat.h"
#include "metadata/CMetadataList.h"
#include "plugins/PlugInManager.h"

#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string Native(const std::u16string& path)
{
    return orquil::text::Utf16ToUtf8(path);
}

// Cuts at the last slash: "/a/b.jpg" gives "/a", "/b.jpg" gives "/" and a bare "b.jpg" gives ".",
// so the result can always be joined with a slash and a name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// Creates an empty temporary file "ZELxxxxxx.tmp" in the target's folder; empty on failure.
std::u16string CreateTempBeside(const std::u16string& target)
{
    // The same folder means the same file system, which a rename over the target depends on.
    std::string pattern = FolderOf(Native(target)) + "/ZELXXXXXX.tmp";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // The 4 is the length of ".tmp", the suffix mkstemps must leave alone while it fills in the
    // six X's in place; hence the writable, null-terminated copy. The file exists from here on, so
    // the name is taken, and the descriptor can be closed because the plug-in is given the name
    // only.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return orquil::text::Utf8ToUtf16(name.data());
}

/// The permission bits the written file takes: the target's when it exists, else the default
/// for new files.
void SetFileMode(const std::string& file, const std::string& target)
{
    struct stat st;
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        // 07777 keeps the set-user-id, set-group-id and sticky bits besides the nine access bits,
        // and drops the file type.
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so the old value is put back at once. With a
        // mask of 022 a new file gets 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::chmod(file.c_str(), mode);
}

/// Converted buffers that are not the inputs are freed with the converter's allocator.
struct ConvertedBuffers {
    // The two inputs are remembered only for comparison: a converter may hand back the caller's
    // own pointers, and those must not be freed here.
    const BITMAPINFOHEADER* inputHeader = nullptr;
    const void* inputBits = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    CDIBPtr dib; // the 16-bit path keeps its result here
    ~ConvertedBuffers()
    {
        // With a valid dib, header and bits point into it, and its own reference counting frees
        // them.
        if (dib.IsValid())
            return;
        // Header and bits are tested separately, since one may be new while the other is still the
        // input.
        if (header != nullptr && header != inputHeader)
            delete[] reinterpret_cast<BYTE*>(header);
        if (bits != nullptr && bits != inputBits)
            delete[] bits;
    }
};

/// Asks the plug-in for its pixel formats and converts the record's pixels to the cheapest one.
/// 0, the plug-in's nonzero result (pluginResult set), or -8.
int NegotiateAndConvert(IE_PlugIn& plugIn, std::uint32_t formatCode, const void* encodeParams,
                        const BITMAPINFOHEADER* header, const void* bits, const CDIBPtr* sourceDib,
                        EncodeProgressRecord& progress, ConvertedBuffers& out, int& chosen, std::int32_t& pluginResult)
{
    pluginResult = 0;
    const int source = GetPixelFormatOfHeader(header);
    // The array's capacity of 30 goes in through count, and the plug-in replaces it with the
    // number of formats it filled in.
    std::uint32_t formats[30] = {};
    std::int32_t count = 30;
    pluginResult = plugIn.GetValidPixelFormats(formatCode, encodeParams, &count, formats);
    if (pluginResult != 0)
        return pluginResult;
    // The count comes from the plug-in, so it is forced into 0 to 30 before it is used to walk the
    // array.
    count = std::clamp(count, 0, 30);
    chosen = ChoosePixelFormat(source, formats, count);
    if (chosen < 0)
        return -8;
    // Set before the conversion, so that the destructor can tell borrowed pointers from new ones
    // on every later exit.
    out.inputHeader = header;
    out.inputBits = bits;
    progress.phase = 0;
    // The two 16-bit-per-channel formats take the CDIB route below; the others are converted
    // straight from the raw header and bits.
    if (source != PF_RGB64 && source != PF_GREY16) {
        if (!ConvertDIBToFormat(source, header, static_cast<const BYTE*>(bits), chosen, &out.header, &out.bits,
                                &ForwardEncodeProgress, &progress, nullptr, 0))
            return -8;
        return 0;
    }
    CDIBPtr wrapped;
    // The DIB is used directly only when the record's bits are its own bits. A record pointing
    // elsewhere describes other pixels, and those have to be copied.
    if (sourceDib != nullptr && sourceDib->IsValid() && (*sourceDib)->GetBits() == bits) {
        wrapped = *sourceDib;
    } else {
        // Pixels of a caller's own memory: a buffer of the factory holds a copy of them.
        CDIBFactoryRef factory = CDIBFactory::Acquire();
        if (!factory)
            return -8;
        // The factory's row-block setting outlives this call, so it is changed for one allocation
        // and then restored, before the result is tested. A buffer in separate row blocks could
        // not be filled by the single memcpy below.
        const int previous = factory->GetRowBlocksAllowed();
        factory->SetRowBlocksAllowed(CDIB::RowBlocksNever);
        wrapped = factory->GetDIB(header->biWidth, std::abs(header->biHeight), header->biBitCount, 0, nullptr, nullptr,
                                  source == PF_GREY16);
        factory->SetRowBlocksAllowed(previous);
        if (!wrapped.IsValid())
            return -8;
        wrapped->GetHeader()->biCompression = header->biCompression;
        // The length is that of the new buffer, so the caller's bits must hold at least as many
        // bytes, laid out in the same rows.
        std::memcpy(wrapped->GetBits(), bits, wrapped->GetImageSize());
    }
    out.dib = ConvertDIBPixelFormat(wrapped, chosen, nullptr, nullptr, nullptr, 0);
    // The plug-in receives one pixel pointer, so a result split into row blocks is as unusable as
    // none.
    if (!out.dib.IsValid() || !out.dib->IsContiguous())
        return -8;
    out.header = out.dib->GetHeader();
    out.bits = out.dib->GetBits();
    return 0;
}

} // namespace

// The record borrows the header, the pixels and the metadata list without taking a reference; the
// caller keeps all of them alive until the encode call returns. A null list leaves the metadata
// flag clear.
EncodeImageRecord EncodeRecordOf(const CDIB& pixels, CMetadataList* metadata)
{
    EncodeImageRecord record{};
    record.header = pixels.GetHeader();
    record.bits = pixels.GetBits();
    record.pixelFormat = static_cast<std::uint32_t>(pixels.GetPixelFormat());
    if (metadata != nullptr) {
        record.flags |= ENCODE_IMAGE_HAS_METADATA;
        record.metadata = metadata;
    }
    return record;
}

// Each phase gets an equal share of a range phaseCount times as long. With two phases, 40 of 100
// is reported as 40 of 200 during conversion and as 140 of 200 during encoding. Without a callback
// the answer is 1.
std::int32_t ForwardEncodeProgress(void* record, std::int32_t done, std::int32_t total)
{
    const auto* progress = static_cast<const EncodeProgressRecord*>(record);
    if (progress == nullptr || progress->progress == nullptr)
        return 1;
    return progress->progress(progress->progressData, done + total * static_cast<std::int32_t>(progress->phase),
                              total * static_cast<std::int32_t>(progress->phaseCount));
}

// A successful Finish has cleared m_fileName, so only a job still open gets here with a name, and
// Close then cancels it.
ImageEncoder::~ImageEncoder()
{
    if (!m_fileName.empty())
        Close();
}

// For a scratch target the temporary name is the target's own name, so this removes the caller's
// scratch file.
void ImageEncoder::RemoveTempFile()
{
    if (!m_tempName.empty())
        ::unlink(Native(m_tempName).c_str());
}

void ImageEncoder::ClearNames()
{
    m_fileName.clear();
    m_tempName.clear();
    // The start record points into m_tempName's characters, so the pointer must go together with
    // the name.
    m_startRecord.fileName = nullptr;
}

// Several failures after the names are set (-4 and -5) return with the job still open. The
// temporary file then stays until Close or the destructor removes it, and a new Start on the same
// object is refused with -6 before that.
int ImageEncoder::Start(std::uint32_t formatCode, const char16_t* fileName, ExistingPages existing)
{
    if (fileName == nullptr)
        return -7;
    if (m_jobHandle != nullptr || !m_fileName.empty())
        return -6;
    const std::u16string name(fileName);
    // A name that does not fit is refused rather than cut to another file's name.
    if (name.empty() || name.size() > kMaxEncoderFileName)
        return -7;
    m_formatIndex = -1;
    m_lastError = 0;
    m_sourcePagesDone = 0;
    m_pagesWritten = 0;
    struct stat st;
    // A scratch target counts as new even when the file exists. That alone switches off the
    // carried-over pages, the originals handling and the creation time further on.
    m_isNewFile = m_scratchTarget || ::stat(Native(name).c_str(), &st) != 0 ? 1 : 0;
    int formatIndex = -1;
    // Looked up before any file is created, so an unknown format leaves nothing to clean up.
    m_plugIn = ThePlugInManager().FindEncoderByFormatId(formatCode, &formatIndex);
    if (m_plugIn == nullptr)
        return -1;
    m_formatIndex = formatIndex;
    m_fileName = name;
    m_tempName = m_scratchTarget ? name : CreateTempBeside(name);
    if (m_tempName.empty()) {
        m_fileName.clear();
        return -8;
    }
    // Holds a raw pointer into m_tempName, which must not be reassigned while the job is open.
    m_startRecord = EncodeStartRecord{0, formatCode, m_tempName.c_str()};
    // The existing target is opened as the source of the pages to keep. All its page information
    // is read now, so an unreadable file is refused before anything is encoded.
    if (!m_isNewFile && existing == ExistingPages::Keep) {
        m_source = std::make_unique<Image>(name.c_str(), 0);
        if (m_source->ReadAllPageInfo() != IMAGE_OK) {
            m_lastError = m_source->GetLastResult();
            return -4;
        }
    }
    const std::int32_t result = m_plugIn->ImageEncodeStart(m_startRecord, &m_encodeInfo, &m_jobHandle);
    if (result == 0)
        return 0;
    m_jobHandle = nullptr;
    // The plug-in has no entry for page-by-page writing. The job goes on with a null handle, which
    // WritePage takes as one-shot mode.
    if (result == IE_PlugIn::kKind.missingCode)
        return 0; // one-shot mode: one page through IEP_ImageEncode
    m_lastError = result;
    return -5;
}

int ImageEncoder::EncodePage(int pageIndex, int mode, const EncodeImageRecord* pageRecord, const void* encodeParams,
                             PlugInProgressCallback progress, void* progressData)
{
    if (pageRecord == nullptr)
        return -7;
    if (m_fileName.empty())
        return -6;
    if (const int result = ReachPage(pageIndex, mode, progress, progressData); result != 0)
        return result;
    const int result = WritePage(pageRecord, encodeParams, progress, progressData);
    // The new page takes the place of the source page with the same index, so that one is skipped.
    // Replacing page 2 of a five-page file copies pages 0 and 1 first, counts page 2 as done here,
    // and leaves 3 and 4 to Finish.
    if (result == 0)
        ++m_sourcePagesDone;
    return result;
}

int ImageEncoder::EncodePageFromImage(int pageIndex, int mode, Image* image, const void* encodeParams,
                                      PlugInProgressCallback progress, void* progressData)
{
    if (image == nullptr)
        return -7;
    if (m_fileName.empty())
        return -6;
    if (const int result = ReachPage(pageIndex, mode, progress, progressData); result != 0)
        return result;
    if (!image->IsPageDecoded(-1)) {
        if (!image->Decode(WholePageRequest(progress, progressData))) {
            m_lastError = image->GetLastResult();
            return -4;
        }
    }
    // A page held at 16 bits per channel is written from that buffer, not its 8-bit display.
    const CDIBPtr dib = CopyDIBForProcessing(image->GetPageBestDIB(-1));
    if (!dib.IsValid())
        return -4;
    CMetadataList* metadata = image->GetPageMetadataList(pageIndex);
    EncodeImageRecord record = EncodeRecordOf(*dib, metadata);
    const int result = WritePage(&record, encodeParams, progress, progressData, &dib);
    if (result == 0)
        ++m_sourcePagesDone;
    // GetPageMetadataList returned a reference of its own, which is given up whether or not the
    // write succeeded.
    if (metadata != nullptr)
        metadata->Release();
    return result;
}

int ImageEncoder::ReachPage(int pageIndex, int mode, PlugInProgressCallback progress, void* progressData)
{
    // Without a source there is nothing to fill a gap with, so a page may not lie beyond the next
    // one: after two pages, index 2 is accepted and 3 refused. With a source, mode is not looked
    // at.
    if (!m_source) {
        if (mode != 1 || pageIndex > m_pagesWritten)
            return -6;
        return 0;
    }
    // Each successful copy raises m_sourcePagesDone by one, which ends the loop; a page already
    // passed copies nothing.
    while (m_sourcePagesDone < pageIndex) {
        if (const int result = CopySourcePage(progress, progressData); result != 0)
            return result;
    }
    return 0;
}

int ImageEncoder::CopySourcePage(PlugInProgressCallback progress, void* progressData)
{
    Image& source = *m_source;
    if (source.SetCurrentPage(m_sourcePagesDone) != IMAGE_OK) {
        m_lastError = IMAGE_NO_SUCH_PAGE;
        return -4;
    }
    // The kept page goes back as the decoder delivered it, at its own depth.
    if (!source.Decode(WholePageRequest(progress, progressData, true))) {
        m_lastError = source.GetLastResult();
        return -4;
    }
    const CDIBPtr dib = CopyDIBForProcessing(source.GetPageBestDIB(-1));
    if (!dib.IsValid()) {
        source.ReleasePages(false);
        m_lastError = -1;
        return -4;
    }
    // The kept page keeps its metadata.
    CMetadataList* metadata = source.GetPageMetadataList(m_sourcePagesDone);
    // An empty list is passed as none, so the record does not announce metadata that is not there.
    EncodeImageRecord record =
        EncodeRecordOf(*dib, metadata != nullptr && metadata->GetCount() > 0 ? metadata : nullptr);
    // The caller's encode parameters belong to the caller's own pages, so a kept page is written
    // with none.
    const int result = WritePage(&record, nullptr, progress, progressData, &dib);
    if (metadata != nullptr)
        metadata->Release();
    source.ReleasePages(false);
    if (result == 0)
        ++m_sourcePagesDone;
    return result;
}

int ImageEncoder::WritePage(const EncodeImageRecord* pageRecord, const void* encodeParams,
                            PlugInProgressCallback progress, void* progressData, const CDIBPtr* source)
{
    // One-shot mode writes a whole file per call, so a second page would overwrite the first.
    // Replacing page 0 of a three-page file with such a plug-in therefore fails in Finish, when
    // page 1 is to be copied, and the target stays untouched.
    if (m_jobHandle == nullptr && m_pagesWritten > 0)
        return -2;
    if (m_plugIn == nullptr)
        return -5;
    if (pageRecord->header == nullptr || pageRecord->bits == nullptr)
        return -7;
    EncodeProgressRecord progressRecord{progress, progressData, 0, 2};
    // Lives to the end of the method because the record built below points into it.
    ConvertedBuffers converted;
    int chosen = -1;
    std::int32_t pluginResult = 0;
    const int negotiated =
        NegotiateAndConvert(*m_plugIn, m_startRecord.formatId, encodeParams, pageRecord->header, pageRecord->bits,
                            source, progressRecord, converted, chosen, pluginResult);
    // Tested before the negotiated result, which repeats the plug-in's code and could by chance
    // equal -8.
    if (pluginResult != 0) {
        m_lastError = pluginResult;
        return -5;
    }
    if (negotiated != 0)
        return -8;

    // A copy, so the caller's record stays unchanged; metadata, flags and the other fields pass
    // through, and only the pixel fields are replaced by the converted ones.
    EncodeImageRecord record = *pageRecord;
    record.header = converted.header;
    record.bits = converted.bits;
    record.pixelFormat = static_cast<std::uint32_t>(chosen);
    progressRecord.phase = 1;
    const ProgressPair pair{&ForwardEncodeProgress, &progressRecord};
    // The page number given to the plug-in is the count of pages written so far, not the caller's
    // page index.
    const std::int32_t result =
        m_jobHandle != nullptr ? m_plugIn->ImageEncodePage(m_jobHandle, m_pagesWritten, encodeParams, record, &pair)
                               : m_plugIn->ImageEncode(m_startRecord, encodeParams, &m_encodeInfo, record, &pair);
    m_lastError = result;
    if (result != 0)
        return -5;
    ++m_pagesWritten;
    return 0;
}

// Copies the remaining source pages, ends the plug-in's job, then puts the file in place. Cancel
// is decided before any error, so a cancelled job returns -8 whatever the plug-in answered.
int ImageEncoder::Finish(PlugInProgressCallback progress, void* progressData, int cancel,
                         COriginalsController* originals, int force, int discardOriginal, int keepOriginal,
                         const char16_t* developSettings)
{
    if (m_fileName.empty())
        return -6;
    int copyFailure = 0;
    if (!m_isNewFile && m_source && !cancel) {
        while (m_sourcePagesDone < m_source->GetPageCount()) {
            // A page that cannot be carried over fails the save: the target keeps all its pages.
            if (const int result = CopySourcePage(progress, progressData); result != 0) {
                copyFailure = result;
                break;
            }
        }
    }
    // The source reads the very file that is about to be replaced, so it is let go first.
    m_source.reset();

    int result = 0;
    // The plug-in's job is ended even after a cancel or a failed copy, since the handle is its to
    // release. After a failed copy m_lastError keeps the cause of that failure rather than the
    // result of this call.
    if (m_jobHandle != nullptr) {
        const ProgressPair pair{progress, progressData};
        const std::int32_t finished = m_plugIn->ImageEncodeFinish(m_jobHandle, &pair);
        m_jobHandle = nullptr;
        if (!copyFailure)
            m_lastError = finished;
        result = finished != 0 ? -5 : 0;
    }
    if (cancel) {
        RemoveTempFile();
        return -8;
    }
    if (copyFailure != 0 || result != 0) {
        RemoveTempFile();
        ClearNames();
        return copyFailure != 0 ? copyFailure : -5;
    }

    const std::string target = Native(m_fileName);
    const std::string temp = Native(m_tempName);
    // Read now, because after the replacement the name belongs to a newly created file with a time
    // of its own.
    const std::optional<FILETIME> creationTime = m_isNewFile ? std::nullopt : GetFileCreationTime(m_fileName);
    const std::u16string settings = developSettings != nullptr ? developSettings : u"";
    // BeforeReplace can refuse the save. The names stay set in that case, so Close or the
    // destructor still removes the temporary file. Develop settings that are not empty ask for the
    // original to be kept even when keepOriginal is 0.
    if (originals != nullptr && !m_isNewFile &&
        !originals->BeforeReplace(m_fileName, force, discardOriginal, keepOriginal || !settings.empty()))
        return -8;
    if (m_scratchTarget) {
        // Written in place: it takes the mode of a new file, as the caller's move expects.
        SetFileMode(temp, std::string());
        ClearNames();
        return 0;
    }
    // Done before the replacement, so the target never appears under the narrow owner-only mode
    // that mkstemps gives.
    SetFileMode(temp, target);
    if (!ReplaceFileSafely(m_fileName, m_tempName)) {
        RemoveTempFile();
        ClearNames();
        return -8;
    }
    // Runs only once the new file is in place; a new file had no original to look after.
    if (originals != nullptr && !m_isNewFile)
        originals->AfterReplace(m_fileName, keepOriginal, settings);
    if (creationTime)
        SetFileCreationTime(m_fileName, *creationTime);
    ClearNames();
    return 0;
}

// Cancels whatever is open. Since Finish answers a cancel with -8, that is also the normal result
// here for an open job.
int ImageEncoder::Close()
{
    if (m_fileName.empty())
        return -6;
    const int result = Finish(nullptr, nullptr, 1, nullptr, 0, 0, 0, nullptr);
    ClearNames();
    return result;
}

namespace {

// The encoder plug-in that writes the format; the raw formats' plug-ins write no pictures.
IE_PlugIn* UsableEncoder(std::uint32_t formatCode)
{
    IE_PlugIn* plugIn = ThePlugInManager().FindEncoderByFormatId(formatCode);
    if (plugIn == nullptr || orquil::text::EqualsNoCase(plugIn->GetFileName(), u"IE_DNG.qxm") ||
        orquil::text::EqualsNoCase(plugIn->GetFileName(), u"ID_DCRaw.qxm"))
        return nullptr;
    return plugIn;
}

// The single-call counterpart of the job. Unlike ImageEncoder, which reports -5 and keeps the code
// aside, it returns the plug-in's own nonzero code directly.
int EncodeRawDIB(const BITMAPINFOHEADER* header, const void* bits, std::uint32_t formatCode, const void* encodeParams,
                 const char16_t* fileName, PlugInProgressCallback progress, void* progressData, bool scratch)
{
    if (header == nullptr || bits == nullptr || fileName == nullptr || *fileName == 0)
        return -7;
    IE_PlugIn* plugIn = UsableEncoder(formatCode);
    if (plugIn == nullptr)
        return -1;
    EncodeProgressRecord progressRecord{progress, progressData, 0, 2};
    ConvertedBuffers converted;
    int chosen = -1;
    std::int32_t pluginResult = 0;
    // Conversion comes before the temporary file is created, so a failed negotiation leaves none
    // behind. No source DIB is known here, so 16-bit pixels are always copied into a factory
    // buffer first.
    const int negotiated = NegotiateAndConvert(*plugIn, formatCode, encodeParams, header, bits, nullptr, progressRecord,
                                               converted, chosen, pluginResult);
    if (pluginResult != 0)
        return pluginResult;
    if (negotiated != 0)
        return -8;

    const std::u16string target(fileName);
    const std::u16string temp = scratch ? target : CreateTempBeside(target);
    if (temp.empty())
        return -8;
    // Points into temp, which therefore has to stay unchanged until the plug-in returns.
    const EncodeStartRecord start{0, formatCode, temp.c_str()};
    const EncodeInformation info{0, 1};
    EncodeImageRecord record{};
    record.header = converted.header;
    record.bits = converted.bits;
    record.pixelFormat = static_cast<std::uint32_t>(chosen);
    record.value52 = -1;
    progressRecord.phase = 1;
    const ProgressPair pair{&ForwardEncodeProgress, &progressRecord};
    const std::int32_t result = plugIn->ImageEncode(start, encodeParams, &info, record, &pair);
    const std::string nativeTemp = Native(temp);
    if (result != 0) {
        ::unlink(nativeTemp.c_str());
        return result;
    }
    if (scratch)
        return 0;
    SetFileMode(nativeTemp, Native(target));
    if (!ReplaceFileSafely(target, temp)) {
        ::unlink(nativeTemp.c_str());
        return -8;
    }
    return 0;
}

} // namespace

int EncodeRawDIBToFile(const BITMAPINFOHEADER* header, const void* bits, std::uint32_t formatCode,
                       const void* encodeParams, const char16_t* fileName, PlugInProgressCallback progress,
                       void* progressData)
{
    return EncodeRawDIB(header, bits, formatCode, encodeParams, fileName, progress, progressData, false);
}

int EncodeDIBToScratchFile(CDIBPtr dib, std::uint32_t formatCode, const void* encodeParams, const char16_t* fileName)
{
    // The local reference keeps the pixels alive while EncodeRawDIB works on the bare pointers.
    const CDIBPtr contiguous = CopyDIBForProcessing(dib);
    if (!contiguous.IsValid())
        return -7;
    return EncodeRawDIB(contiguous->GetHeader(), contiguous->GetBits(), formatCode, encodeParams, fileName, nullptr,
                        nullptr, true);
}

bool HasEncoderForFormat(std::uint32_t formatCode)
{
    // The same test EncodeRawDIB makes, so the two cannot disagree about a format.
    return UsableEncoder(formatCode) != nullptr;
}

int EncodeDIBToFile(CDIBPtr dib, std::uint32_t formatCode, const void* encodeParams, const char16_t* fileName,
                    PlugInProgressCallback progress, void* progressData)
{
    const CDIBPtr contiguous = CopyDIBForProcessing(dib);
    if (!contiguous.IsValid())
        return -7;
    return EncodeRawDIBToFile(contiguous->GetHeader(), contiguous->GetBits(), formatCode, encodeParams, fileName,
                              progress, progressData);
}

int EncodeBitmapHandleToFile(HBITMAP bitmap, std::uint32_t formatCode, const void* encodeParams,
                             const char16_t* fileName, PlugInProgressCallback progress, void* progressData)
{
    DIBSECTION section;
    // GetObject fills a whole DIBSECTION only for a DIB section; a device-dependent bitmap gives
    // the smaller BITMAP size and is refused, as it has no pixel pointer to read.
    if (bitmap == nullptr || GetObject(bitmap, sizeof section, &section) != sizeof section ||
        section.dsBm.bmBits == nullptr)
        return -1;
    // Up to 8 bits per pixel a colour table is needed. A biClrUsed of 0 means the full table, 16
    // entries at 4 bits and 256 at 8, and larger claims are cut to 256.
    int colors = 0;
    if (section.dsBmih.biBitCount <= 8)
        colors = section.dsBmih.biClrUsed != 0 ? static_cast<int>(std::min<DWORD>(section.dsBmih.biClrUsed, 256))
                                               : (1 << section.dsBmih.biBitCount);
    // Header and colour table go into one block, since the encoder expects the table right behind
    // the header: 40 + 4 * 256 = 1064 bytes at 8 bits. The pixels are not copied, so the bitmap
    // must stay alive during the call.
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(colors));
    BITMAPINFOHEADER header = section.dsBmih;
    header.biSize = sizeof header;
    header.biCompression = BI_RGB;
    std::memcpy(block.data(), &header, sizeof header);
    if (colors > 0 && GetDIBColorTable(bitmap, 0, static_cast<UINT>(colors),
                                       reinterpret_cast<RGBQUAD*>(block.data() + sizeof header)) == 0)
        return -1;
    return EncodeRawDIBToFile(reinterpret_cast<const BITMAPINFOHEADER*>(block.data()), section.dsBm.bmBits, formatCode,
                              encodeParams, fileName, progress, progressData);
}

int EncodePackedDIBToFile(HGLOBAL memory, std::uint32_t formatCode, const void* encodeParams, const char16_t* fileName,
                          PlugInProgressCallback progress, void* progressData)
{
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(memory));
    if (bytes == nullptr)
        return -7;
    const std::size_t size = GlobalSize(memory);
    int result = -7;
    // The block must hold a full header before any of its fields can be read.
    if (size >= sizeof(BITMAPINFOHEADER)) {
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
        std::size_t colors = 0;
        if (header->biBitCount <= 8)
            colors = header->biClrUsed != 0 ? std::min<std::size_t>(header->biClrUsed, 256)
                                            : (std::size_t{1} << header->biBitCount);
        const std::size_t offset = header->biSize + 4 * colors;
        // The height may be negative for a top-down image, hence abs. Ten rows of ten 24-bit
        // pixels take 32 bytes each, so 320 in all. The test below compares with size - offset,
        // after offset <= size is known, so adding the two cannot wrap.
        const std::size_t pixels =
            DibStride(header->biWidth, header->biBitCount) * static_cast<std::size_t>(std::abs(header->biHeight));
        // The header's claims are checked against the block before a byte of it is read.
        if (header->biSize >= sizeof(BITMAPINFOHEADER) && offset <= size && pixels <= size - offset)
            result =
                EncodeRawDIBToFile(header, bytes + offset, formatCode, encodeParams, fileName, progress, progressData);
    }
    // Only after encoding, because the pixels are read straight from the locked block.
    GlobalUnlock(memory);
    return result;
}
