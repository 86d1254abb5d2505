/*
 * Converts the entries of a batch run to another image format, page by page. ConvertFile decodes a
 * source, asks MakeOutputName for the target and encodes into a temporary file beside it, which
 * FinishOutput renames to the target. The open encoder, its page number, the temporary name and
 * the list of originals to delete are members, so one output can take pages from several
 * ConvertFile calls. Entries must come in index order, since the last index completes a merged
 * output, and EndRun must follow them to finish or drop what is still open.
 */
#include "batch/tools/CBatchConvert.h"

#include "batch/tools/BatchFileHelpers.h"
#include "batch/tools/BatchOutputNames.h"
#include "batch/tools/BatchPageEncode.h"
#include "batch/tools/CImageOperationHelper.h"
#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/EncodeParams.h"
#include "imageio/FileBeside.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imageio/SaveExifOverrides.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "metadata/EmbeddedImport.h"
#include "metadata/MetadataValue.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "plugins/IE_PlugIn.h"
#include "plugins/PlugInManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using namespace batchfiles;

constexpr unsigned IDS_PAGE_NOT_SELECTED = 4055;
constexpr unsigned IDS_EXISTS_QUESTION = 4119;
constexpr unsigned IDS_EXISTS_CAPTION = 4120;
constexpr unsigned IDS_NOT_WRITTEN = 4133;
constexpr std::uint32_t kHoldsPagesFlag = IEP_FORMAT_HOLDS_PAGES;
// RENAME tries the numbers 2 to 98, which makes 97 names.
constexpr int kMaxRenameNumber = 98;

bool SameNoCase(const std::u16string& a, const std::u16string& b)
{
    return orquil::text::ToLower(a) == orquil::text::ToLower(b);
}

std::u16string WithoutExtension(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) || dot == slash + 1)
        return path;
    return path.substr(0, dot);
}

std::u16string FileTitle(const std::u16string& path) { return WithoutExtension(FileNameOfPath(path)); }

// Copies the encoder's record of the format. On false info stays as the caller set it, which is
// why the callers pass a zeroed one.
bool FindFormat(std::uint32_t code, IEP_FormatInfo& info)
{
    // The encoder is loaded when found, so its record is the plug-in's own.
    int index = -1;
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderByFormatId(code, &index);
    if (encoder == nullptr || encoder->GetInfo() == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= encoder->GetInfo()->Count())
        return false;
    info = encoder->GetInfo()->At(static_cast<std::size_t>(index));
    return true;
}

constexpr std::uint16_t kExifLensModelTag = 0xA434;

/// Appends an override to the chain at tail; the new tail.
ExifMetadataItem** AppendOverride(ExifMetadataItem** tail, ExifMetadataItem* item)
{
    *tail = item;
    // A null item leaves the tail where it was, so the next override takes the same slot and the
    // chain gets no gap.
    return item != nullptr ? &item->next : tail;
}

/// The entry's lens model (catalogue or file value) as EXIF text; empty when it has none.
std::string LensModelOf(const DirEntryRefCountPtr& entry)
{
    MetadataValue value;
    std::u16string text;
    if (!entry || !entry->GetMetadata(kLensModelSlot, value, 0, true) || !value.IsSet() || !value.GetDisplayText(text))
        return {};
    return orquil::text::Utf16ToUtf8(text);
}

std::u16string DevelopSettingsOf(const Image& image)
{
    const char16_t* settings = image.GetDevelopSettings();
    return settings != nullptr ? std::u16string(settings) : std::u16string();
}

/// The profile file goes with the page (replacing any the list held); nothing without a file.
void AttachProfile(std::unique_ptr<CMetadataList, orquil::imageio::MetadataListRelease>& metadata,
                   const std::u16string& profile)
{
    if (profile.empty())
        return;
    CFileMetadataItem* item = CFileMetadataItem::Create(MetadataKind::ColourProfile, Utf8(profile));
    if (item == nullptr)
        return;
    // A page without metadata has no list yet, so one is made to carry the profile alone.
    if (!metadata)
        metadata.reset(CMetadataList::Create());
    metadata->AddItem(item);
    // Gives up the reference that came from Create, now that the item is in the list.
    item->Release();
}

} // namespace

std::u16string PageSuffix(int page, int pageCount)
{
    // The width follows the page count, so that names sort in page order. Pages count from 0: page
    // 2 of 12 gives _p03, page 2 of 5 gives _p3.
    const int digits = static_cast<int>(std::to_string(std::max(pageCount, 1)).size());
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "_p%0*d", digits, page + 1);
    return orquil::text::Utf8ToUtf16(buffer);
}

CBatchConvert::CBatchConvert(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added,
                             CDirRefTable* removed, const std::u16string& helpFileName, CDirRefTable* replacedPairs)
    : CBatchOperation(host, changed, added, removed, helpFileName, replacedPairs)
{
}

// Deletes the temporary file of an output that was never finished.
CBatchConvert::~CBatchConvert() { CloseEncoder(); }

// Fills m_params once and keeps it until SetFormatCode empties it. When no block is found it stays
// empty, and ConvertFile passes null to the encoder.
void CBatchConvert::LoadEncoderParams()
{
    if (!m_params.empty())
        return;
    std::unique_ptr<std::uint8_t[]> block(
        m_keyPath.empty() ? LoadDefaultEncodeParams(formatCode)
                          : LoadEncodeParams(m_keyPath.c_str(), u"BatchConvertEncoderParams", formatCode, HKEY_CURRENT_USER));
    // The length comes from the block itself, with 4 bytes as the least that is copied.
    if (block)
        m_params.assign(block.get(), block.get() + std::max<std::uint32_t>(EncodeParamsSize(block.get()), 4));
}

// A parameter block belongs to the format it was loaded for, so a new code empties it and the next
// LoadEncoderParams reads the block of the new format. Setting the same code again keeps it.
void CBatchConvert::SetFormatCode(std::uint32_t code)
{
    if (code != formatCode)
        m_params.clear();
    formatCode = code;
}

// Also false when the format has no encoder; ConvertFile and MakeOutputName then treat each page
// as an output of its own.
bool CBatchConvert::FormatHoldsPages() const
{
    IEP_FormatInfo info{};
    return FindFormat(formatCode, info) && (info.flags & kHoldsPagesFlag) != 0;
}

std::u16string OutputFormatExtension(std::uint32_t format, const std::u16string& label)
{
    IEP_FormatInfo info{};
    std::u16string extension;
    // The record's extension is a fixed array, so its length is bounded by the array's size and
    // needs no terminating zero.
    if (FindFormat(format, info))
        extension = orquil::text::Utf8ToUtf16(std::string(info.extension, strnlen(info.extension, sizeof info.extension)));
    if (extension.empty()) {
        // Falls back on the label: from "JPG - Pictures" the part before the separator is taken,
        // outer spaces are cut and the result is jpg. A label without the separator is used whole.
        extension = label.substr(0, label.find(u" - "));
        const std::size_t first = extension.find_first_not_of(u' ');
        const std::size_t last = extension.find_last_not_of(u' ');
        extension = first == std::u16string::npos ? std::u16string() : extension.substr(first, last - first + 1);
    }
    return orquil::text::ToLower(extension);
}

std::u16string CBatchConvert::GetFormatExtension() const
{
    // The encoder's own extension only: a format without an encoder is not written.
    return OutputFormatExtension(formatCode, {});
}

void CBatchConvert::LoadSettings(const std::u16string& keyPath, const std::u16string& defaultFolder,
                                 CDirRefTable* entries)
{
    rememberSettings = 1;
    // Kept because SaveSettings and LoadEncoderParams read and write under the same key later.
    m_keyPath = keyPath;
    // SaveSettings does not store these two, so each load starts again with all pages and one
    // output per source.
    pageChoice = ALL_PAGES;
    multiPage = PAGES_PER_SOURCE;
    SetEntries(entries);
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, keyPath.c_str());
    keepTimeStamp = settings.ReadInt(u"BatchConvertPreserveTimeStamps", 1);
    // A stored number can be anything, so it is forced into the range of the modes, as the
    // megapixels are into 1 to 99 below.
    overwrite = std::clamp(settings.ReadInt(u"BatchConvertOverwrite", ASK), 0, 3);
    vectorSpecificSize = settings.ReadInt(u"BatchConvertVectorSpecificRes", 0);
    vectorMegapixels = std::clamp(settings.ReadInt(u"BatchConvertVectorResolution", 1), 1, 99);
    vectorAntialias = settings.ReadInt(u"BatchConvertVectorAntialias", 0);
    skipOptions = settings.ReadInt(u"BatchConvertSkipOptions", 0);
    autoClose = settings.ReadInt(u"BatchConvertAutoClose", 0);
    // Goes through SetFormatCode so that the parameters of a former format are dropped.
    SetFormatCode(static_cast<std::uint32_t>(settings.ReadInt(u"BatchConvertFormatID", 0)));
    useOutputFolder = settings.ReadInt(u"BatchConvertUseOutputFolder", 0);
    replaceOriginals = settings.ReadInt(u"BatchConvertReplaceOriginals", 0);
    keepCatalogueInfo = settings.ReadInt(u"BatchConvertSaveDBInfo", 1);
    keepMetadata = settings.ReadInt(u"BatchConvertSaveMetadata", 1);
    char16_t* folder = settings.ReadString(u"BatchConvertOutputFolder");
    // A missing or empty folder gives the default. The text is copied before the array from
    // ReadString is deleted.
    outputFolder = folder != nullptr && folder[0] != 0 ? std::u16string(folder) : defaultFolder;
    delete[] folder;
}

void CBatchConvert::SaveSettings()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
    settings.WriteInt(u"BatchConvertPreserveTimeStamps", keepTimeStamp);
    settings.WriteInt(u"BatchConvertUseOutputFolder", useOutputFolder);
    settings.WriteInt(u"BatchConvertOverwrite", overwrite);
    settings.WriteInt(u"BatchConvertSkipOptions", skipOptions);
    settings.WriteInt(u"BatchConvertAutoClose", autoClose);
    settings.WriteInt(u"BatchConvertReplaceOriginals", replaceOriginals);
    settings.WriteInt(u"BatchConvertVectorSpecificRes", vectorSpecificSize);
    settings.WriteInt(u"BatchConvertVectorResolution", vectorMegapixels);
    settings.WriteInt(u"BatchConvertVectorAntialias", vectorAntialias);
    // The cast keeps all 32 bits and LoadSettings casts them back, so a code above the signed
    // range survives the round trip.
    settings.WriteInt(u"BatchConvertFormatID", static_cast<std::int32_t>(formatCode));
    settings.WriteInt(u"BatchConvertSaveDBInfo", keepCatalogueInfo);
    settings.WriteInt(u"BatchConvertSaveMetadata", keepMetadata);
    settings.WriteString(u"BatchConvertOutputFolder", outputFolder.c_str());
}

// Drops the open output: the encoder is closed first, then its temporary file is deleted. After a
// successful FinishOutput m_writeName is empty and nothing is deleted, so a call with nothing open
// is allowed.
void CBatchConvert::CloseEncoder()
{
    if (m_encoder) {
        m_encoder->Close();
        m_encoder.reset();
    }
    // The comparison keeps a file that stands at the output path itself from being deleted.
    if (!m_writeName.empty() && m_writeName != m_outputPath)
        ::unlink(Utf8(m_writeName).c_str());
    m_encoderPage = -1;
}

void CBatchConvert::LogDecodeError(const std::u16string& sourcePath)
{
    AddErrorText(FileNameOfPath(sourcePath) + u" : " + orquil::lang::LoadString(IDS_NOT_WRITTEN));
}

// The encoder's code does not reach the user; the line is the same as for a decode error.
void CBatchConvert::LogEncodeError(int, const std::u16string& sourcePath)
{
    AddErrorText(FileNameOfPath(sourcePath) + u" : " + orquil::lang::LoadString(IDS_NOT_WRITTEN));
}

// Returns false when the page is not to be written: declined, skipped, no free number or no
// temporary name. outputPath is set even then, because ConvertFile names it in the error line.
bool CBatchConvert::MakeOutputName(int index, int page, int pageCount, std::u16string& writeName,
                                   std::u16string& outputPath)
{
    (void)index;
    const std::u16string extension = GetFormatExtension();
    const DirEntryRefCountPtr entry = GetEntry(index);
    const std::u16string source = entry ? entry->GetPath() : std::u16string();
    std::u16string base;
    if (useOutputFolder) {
        base = WithoutExtension(PathInOutputFolder(outputFolder, source));
    } else {
        base = WithoutExtension(source);
    }
    const bool perPage = !FormatHoldsPages() || multiPage == FILE_PER_PAGE;
    // The suffix is needed only where several pages of one source each get a file: page 2 of a
    // 12-page scan.tif becomes scan_p03. With FIRST_PAGE or a single page the plain name is
    // enough.
    if (perPage && pageChoice == ALL_PAGES && pageCount > 1)
        base += PageSuffix(page, pageCount);
    outputPath = base + u'.' + extension;
    if (PathExists(outputPath) && overwrite != REPLACE) {
        // An earlier answer for all files decides without a question: 1 lets the output be
        // replaced, 0 leaves the page unwritten.
        if (m_askAgain == 0) {
            if (m_rememberedAnswer == 0)
                return false;
        } else if (overwrite == ASK) {
            // 1 is yes and 3 is no for this file and the later ones, 2 is no for this file alone,
            // and another value replaces just this one. Without a host nobody can be asked, so 2
            // keeps the existing file.
            const int answer =
                GetHost() != nullptr
                    ? GetHost()->AskYesNoAll(FileTitle(outputPath) + u"\n" + orquil::lang::LoadString(IDS_EXISTS_QUESTION),
                                             orquil::lang::LoadString(IDS_EXISTS_CAPTION))
                    : 2;
            if (answer == 1) {
                m_askAgain = 0;
                m_rememberedAnswer = 1;
            } else if (answer == 2) {
                return false;
            } else if (answer == 3) {
                m_askAgain = 0;
                m_rememberedAnswer = 0;
                return false;
            }
        } else if (overwrite == SKIP) {
            return false;
        } else if (overwrite == RENAME) {
            // An existing /x/cat.png leads to /x/cat_2.png, then /x/cat_3.png and so on until a
            // name is free.
            const std::u16string stem = WithoutExtension(outputPath);
            bool found = false;
            for (int n = 2; n <= kMaxRenameNumber && !found; ++n) {
                const std::u16string candidate = stem + u"_" + orquil::text::Utf8ToUtf16(std::to_string(n)) + u'.' + extension;
                if (!PathExists(candidate)) {
                    outputPath = candidate;
                    found = true;
                }
            }
            // Every number taken: nothing is overwritten, the page is not written.
            if (!found)
                return false;
        }
    }
    // Always a fresh file beside the output: an existing output, or a source of this run that
    // the output replaces, keeps its content until the new file is whole.
    const std::string temporary = orquil::imageio::TemporaryNameBeside(Utf8(outputPath));
    if (temporary.empty())
        return false;
    writeName = orquil::text::Utf8ToUtf16(temporary);
    return true;
}

// Completes the open output and returns true once it stands under its final name. The order
// matters: the encoder finishes, the permissions are set, the file is renamed, and only then do
// the time and the marks go on the final path. sourcePath serves the error lines and, unless
// sources are merged, finds the entry the output is reported with.
bool CBatchConvert::FinishOutput(const std::u16string& sourcePath)
{
    if (!m_encoder)
        return false;
    const int finished = m_encoder->Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr);
    if (finished != 0) {
        LogEncodeError(finished, sourcePath);
        // The output is unfinished: no original may go.
        m_originals.RemoveAll();
        CloseEncoder();
        return false;
    }
    // Not CloseEncoder, which would delete the temporary file before it is renamed.
    m_encoder.reset();
    m_encoderPage = -1;
    const std::string write = Utf8(m_writeName);
    const std::string output = Utf8(m_outputPath);
    struct stat info {};
    // A replaced file hands on its permissions; a new one gets 0666 less the umask, so 0644 with a
    // umask of 022. Owner write is added in both cases, and SetReadOnly below settles the
    // read-only state.
    mode_t mode = 0;
    if (::stat(output.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
    } else {
        // The umask can be read only by setting it, so the old value is put back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::chmod(write.c_str(), mode | S_IWUSR);
    // Both names lie in the same folder, so the rename replaces an existing output in one step,
    // and a failed rename leaves it as it was.
    if (::rename(write.c_str(), output.c_str()) != 0) {
        ::unlink(write.c_str());
        m_writeName.clear();
        m_originals.RemoveAll();
        LogEncodeError(-1, sourcePath);
        return false;
    }
    // The temporary name is gone, and clearing it keeps a later CloseEncoder from deleting
    // anything.
    m_writeName.clear();
    // ConvertFile gathered the newest source time here. It is cleared after use, or an older
    // source that follows would be given it.
    if (keepTimeStamp && Ticks(m_sourceTime) != 0) {
        SetWriteTime(output, m_sourceTime);
        m_sourceTime = FILETIME{};
    }
    if (m_sourceHidden)
        SetHiddenMark(m_outputPath, true);
    SetReadOnly(output, m_sourceReadOnly);
    // One output of the pages of several sources belongs to none of them.
    const DirEntryRefCountPtr source = multiPage == ALL_INTO_ONE && FormatHoldsPages()
                                           ? DirEntryRefCountPtr()
                                           : (GetHost() != nullptr ? GetHost()->GetEntryFromPath(sourcePath)
                                                                   : DirEntryRefCountPtr());
    const DirEntryRefCountPtr outputEntry =
        ReportWrittenOutput(source, m_outputPath, m_outputExisted, keepCatalogueInfo != 0);
    if (outputEntry) {
        // The table is read as pairs, the replaced entry directly followed by the new one, so
        // these two calls belong together in this order.
        if (m_oldOutput && m_replacedPairs != nullptr) {
            m_replacedPairs->Add(m_oldOutput);
            m_replacedPairs->Add(outputEntry);
        }
    }
    m_oldOutput = DirEntryRefCountPtr();
    m_written.push_back(m_outputPath);
    return true;
}

void CBatchConvert::DeleteOriginals()
{
    for (int i = 0; i < m_originals.GetCount(); ++i) {
        const DirEntryRefCountPtr original = m_originals.GetAt(i);
        if (!original)
            continue;
        const std::u16string path = original->GetPath();
        // Only a file that was really deleted is listed as removed. One that stays gets an error
        // line and leaves the list all the same, so it is not tried again.
        if (::unlink(Utf8(path).c_str()) == 0) {
            if (m_removed != nullptr)
                m_removed->Add(original);
        } else {
            AddErrorLine(IDS_NOT_WRITTEN, path);
        }
    }
    m_originals.RemoveAll();
}

void CBatchConvert::EndRun()
{
    // A merged output normally ends in ConvertFile with the last page of the last entry. When that
    // entry could not be decoded, the encoder is still open here with the pages of the entries
    // before it, and they are finished now.
    if (m_encoder && multiPage == ALL_INTO_ONE) {
        if (FinishOutput(m_outputPath) && replaceOriginals)
            DeleteOriginals();
    }
    // An output still open at this point is incomplete, so its temporary file goes.
    CloseEncoder();
    m_originals.RemoveAll();
}

// Returns false when the entry stops before its last page; a page whose own file was declined is
// passed over and does not make the result false. stopRun is set only when a merged output cannot
// be written, since the later entries then have nowhere to go.
bool CBatchConvert::ConvertFile(int index, bool* stopRun)
{
    const DirEntryRefCountPtr entry = GetEntry(index);
    if (!entry)
        return false;
    const std::u16string source = entry->GetPath();
    const std::string sourceUtf8 = Utf8(source);
    const bool holdsPages = FormatHoldsPages();
    const bool perPage = !holdsPages || multiPage == FILE_PER_PAGE;
    if (keepTimeStamp) {
        FILETIME time{};
        // The newest time wins when several sources share an output; zero means that none was
        // taken yet.
        if (GetFileTimeAndSize(source, &time, nullptr) && (Ticks(m_sourceTime) == 0 || Ticks(time) > Ticks(m_sourceTime)))
            m_sourceTime = time;
    }
    // A picture the program cannot write back (a camera RAW file) is converted as it was developed.
    const std::unique_ptr<Image> document = CImageOperationHelper::OpenSourceDocument(entry, source);
    Image& image = *document;
    if (image.ReadAllPageInfo() != 0) {
        LogDecodeError(source);
        return false;
    }
    m_sourceReadOnly = IsReadOnly(sourceUtf8);
    m_sourceHidden = HasHiddenMark(source);
    // A count of 0 is raised to 1, so that the decode below is still tried.
    const int pageCount = std::max(image.GetPageCount(), 1);
    const int pages = pageChoice == FIRST_PAGE ? 1 : pageCount;
    const bool lastEntry = index == GetEntryCount() - 1;
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && image.SetCurrentPage(page) != 0) {
            AddErrorText(FileNameOfPath(source) + u" : " + orquil::lang::LoadString(IDS_PAGE_NOT_SELECTED));
            return false;
        }
        ImageDecodeRequest request = WholePageRequest();
        if (!image.Decode(request)) {
            // Result -11 ends the file without an error line.
            if (image.GetLastResult() != -11)
                LogDecodeError(source);
            return false;
        }
        // The last condition covers a merged run whose first entry could not be decoded: the next
        // entry finds no encoder, opens the output and gives it its name.
        const bool opensOutput = perPage || (multiPage == PAGES_PER_SOURCE && page == 0) ||
                                 (multiPage == ALL_INTO_ONE && page == 0 && index == 0) || !m_encoder;
        if (opensOutput) {
            std::u16string writeName, outputPath;
            const bool write = MakeOutputName(index, page, pageCount, writeName, outputPath);
            if (IsCdRomPath(outputPath)) {
                AddErrorText(FileNameOfPath(outputPath) + u" - " + orquil::lang::LoadString(kOnOpticalDiscLine));
                return false;
            }
            if (!write) {
                AddErrorText(FileNameOfPath(outputPath) + u" - " + orquil::lang::LoadString(IDS_NOT_WRITTEN));
                // The other pages have files of their own and may still be written.
                if (perPage)
                    continue;
                if (multiPage == ALL_INTO_ONE && stopRun != nullptr)
                    *stopRun = true;
                return false;
            }
            // m_writeName does not hold the new name yet, so CloseEncoder could not remove the
            // file; a refusal must delete it here.
            if (keepMetadata && !CheckMetadataLoss(image, index, formatCode)) {
                ::unlink(Utf8(writeName).c_str());
                return false;
            }
            // Noted before FinishOutput renames, because afterwards the path exists in either
            // case.
            m_outputExisted = PathExists(outputPath);
            m_oldOutput = m_outputExisted && GetHost() != nullptr ? GetHost()->GetEntryFromPath(outputPath)
                                                                 : DirEntryRefCountPtr();
            // Must run while m_writeName still holds the former name; after the assignment below
            // it would delete the new output's temporary file.
            CloseEncoder();
            m_writeName = writeName;
            m_outputPath = outputPath;
            m_encoder = std::make_unique<ImageEncoder>();
            const int started = m_encoder->Start(formatCode, m_writeName.c_str(), ImageEncoder::ExistingPages::Replace);
            if (started != 0) {
                LogEncodeError(started, source);
                CloseEncoder();
                return false;
            }
            m_encoderPage = 0;
            LoadEncoderParams();
        }
        // The alternative picture of the page is preferred, and the plain one is used only when
        // there is none.
        CDIBPtr pixels = image.GetPageAltDIB(page);
        if (!pixels.IsValid())
            pixels = image.GetPageDIB(page);
        pixels = CopyDIBForProcessing(pixels);
        if (!pixels.IsValid()) {
            CloseEncoder();
            return false;
        }
        std::unique_ptr<CMetadataList, orquil::imageio::MetadataListRelease> metadata;
        ExifMetadataItem* overrides = nullptr;
        if (keepMetadata) {
            metadata.reset(image.GetPageMetadataList(page));
            const ExifMetadataItem* exif = metadata ? GetExifChain(metadata.get()) : nullptr;
            ExifMetadataItem** tail = &overrides;
            // The pixels stand upright already.
            if ((IsDecoderExifRotateOn() != 0 || image.IsRawImage()) && FindExifTag(exif, kExifOrientationTag) != nullptr)
                tail = AppendOverride(tail, MakeExifShort(kExifOrientationTag, 1));
            // A lens the catalogue knows (from a maker note, say) that the file's EXIF does not name.
            if (FindExifTag(exif, kExifLensModelTag) == nullptr)
                if (const std::string lens = LensModelOf(entry); !lens.empty())
                    tail = AppendOverride(tail, MakeExifAscii(kExifLensModelTag, lens));
            // The overrides are gathered first and merged in one call; a page without metadata
            // gets a new list to receive them.
            if (overrides != nullptr) {
                if (!metadata)
                    metadata.reset(CMetadataList::Create());
                MergeEncoderMetadata(0, metadata.get(), overrides, nullptr, nullptr, m_writeName, image.IsRawImage());
            }
            // A developed RAW file's pixels are in the space its develop render chose: the output
            // carries that profile, not the camera's.
            if (image.IsRawImage())
                AttachProfile(metadata, RawPictureProfilePath(DevelopSettingsOf(image), MakeSaverEntry(entry, nullptr)));
        }
        const int encoded = orquil::batch::EncodeBatchPage(*m_encoder, m_encoderPage, pixels, metadata.get(),
                                                           m_params.empty() ? nullptr : m_params.data());
        // The chain is kept until the page has been encoded and is freed on success and failure
        // alike.
        if (overrides != nullptr)
            FreeExifChain(overrides);
        metadata.reset();
        image.ReleasePages(false);
        if (encoded != 0) {
            LogEncodeError(encoded, source);
            CloseEncoder();
            return false;
        }
        // Counts pages of the output, not of the source: in a merged output the second source goes
        // on where the first ended.
        ++m_encoderPage;
        // An entry is listed once, at its first page. A source with the output's own path is left
        // out, or its deletion would take the new file.
        if (replaceOriginals && page == 0 && !SameNoCase(source, m_outputPath))
            m_originals.Add(entry);
        // With three sources of two pages each, a merged output is complete at page 1 of index 2
        // and one per source at page 1 of each; otherwise each page completes its own file, six in
        // all.
        const bool complete = multiPage == ALL_INTO_ONE && holdsPages ? (page == pages - 1 && lastEntry)
                              : multiPage == PAGES_PER_SOURCE && holdsPages ? page == pages - 1
                                                                           : true;
        if (!complete)
            continue;
        if (!FinishOutput(source))
            return false;
        // Originals go only once every page of theirs is in a finished output.
        const bool sourceDone = page == pages - 1;
        // With a file per page the source is still needed for its next pages, so the deletion
        // waits for the last one.
        if (replaceOriginals && sourceDone && m_originals.GetCount() > 0)
            DeleteOriginals();
    }
    return true;
}
