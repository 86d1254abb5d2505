/*
 * Holds what the batch tools have in common: access to the entries, the error lines, the checks on
 * an output folder and the questions put to the user through the host. A tool typically settles
 * the output path, checks what metadata would be lost, moves the finished temporary file into
 * place and then reports it. Answers given "to all" are kept in members, so they carry over from
 * one file to the next until they are forgotten. The host and the result lists may be null, and a
 * missing host has a fixed answer for each question.
 */
#include "batch/tools/CBatchOperation.h"

#include "batch/tools/BatchCatalogueInfo.h"
#include "batch/tools/BatchFileHelpers.h"
#include "batch/tools/BatchOutputNames.h"
#include "batch/tools/CImageOperationHelper.h"
#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "core/Volumes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/COriginalsController.h"
#include "imageio/EncodeParams.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/FileBeside.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "plugins/PlugInManager.h"
#include "platform/qxm/MD_MetadataList.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace {

using batchfiles::FreeNumberedOutput;
using batchfiles::WithName;

constexpr unsigned IDS_OUTPUT_FOLDER_EMPTY = 4062;
constexpr unsigned IDS_OUTPUT_FOLDER_CREATE = 4105;
constexpr unsigned IDS_OUTPUT_FOLDER_NOT_WRITABLE = 4075;
constexpr unsigned IDS_LOSS_AUDIO_QUESTION = 4127;
constexpr unsigned IDS_LOSS_PROFILE_QUESTION = 4128;
constexpr unsigned IDS_LOSS_EXIF_QUESTION = 4129;
constexpr unsigned IDS_LOSS_AUDIO_LINE = 4056;
constexpr unsigned IDS_LOSS_PROFILE_LINE = 4057;
constexpr unsigned IDS_LOSS_EXIF_LINE = 4058;
constexpr unsigned IDS_LOSS_CAPTION = 4270;

std::u16string ExecutableFolder()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so one byte of the buffer is held back for the one
    // added below. A failed or empty read gives an empty folder, which the constructor takes as
    // unknown.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    buffer[length] = 0;
    return FolderOfPath(orquil::text::Utf8ToUtf16(buffer));
}

} // namespace

std::u16string FileNameOfPath(const std::u16string& path)
{
    // A path without a slash is already a name and comes back whole; one that ends in a slash
    // gives an empty name.
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string CBatchOperation::PathInOutputFolder(const std::u16string& folder, const std::u16string& source) const
{
    std::u16string resolved = folder;
    // The first entry decides where a relative folder lies, not the source. With /a/1.jpg first in
    // the list, folder "out" and source /b/2.jpg the result is /a/out/2.jpg.
    if (!resolved.empty() && resolved.front() != u'/')
        resolved = FolderOfPath(GetEntry(0) ? GetEntry(0)->GetPath() : source) + u'/' + resolved;
    return resolved + u'/' + FileNameOfPath(source);
}

std::u16string FolderOfPath(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos)
        return {};
    // The root keeps its slash: "/a.jpg" gives "/", while "/x/a.jpg" gives "/x" and a bare "a.jpg"
    // gives an empty string.
    return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

// The host and the tables are kept as plain pointers and not deleted here, so the caller must keep
// them alive as long as the tool. When the program's folder is unknown, the help file stays a bare
// name.
CBatchOperation::CBatchOperation(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added,
                                 CDirRefTable* removed, const std::u16string& helpFileName,
                                 CDirRefTable* replacedPairs)
    : m_changed(changed), m_added(added), m_removed(removed), m_replacedPairs(replacedPairs), m_host(host)
{
    const std::u16string folder = ExecutableFolder();
    m_helpFile = folder.empty() ? helpFileName : folder + u'/' + helpFileName;
}

CBatchOperation::~CBatchOperation() = default;

int CBatchOperation::GetEntryCount() const { return m_entries != nullptr ? m_entries->GetCount() : 0; }

DirEntryRefCountPtr CBatchOperation::GetEntry(int index) const
{
    // An index out of range, or a call before SetEntries, gives an empty pointer rather than an
    // error, which is why callers can ask for entry 0 of an empty list and test the result.
    if (m_entries == nullptr || index < 0 || index >= m_entries->GetCount())
        return {};
    return m_entries->GetAt(index);
}

void CBatchOperation::AddErrorText(const std::u16string& line)
{
    m_errors.push_back(line.size() > kMaxErrorLine ? line.substr(0, kMaxErrorLine) : line);
}

void CBatchOperation::AddErrorLine(unsigned stringId, const std::u16string& path)
{
    // The limit applies to the joined line, so with a very long file name it is the message at the
    // end that gets cut.
    AddErrorText(FileNameOfPath(path) + u" : " + orquil::lang::LoadString(stringId));
}

void CBatchOperation::RefreshEntry(const DirEntryRefCountPtr& entry, bool dropThumbnail, bool rescan)
{
    if (entry && m_host != nullptr)
        m_host->RefreshEntry(entry, dropThumbnail, rescan);
}

bool CBatchOperation::ValidateOutputFolder(const std::u16string& path, const std::u16string& base,
                                           std::u16string* resolved)
{
    // With no host a message counts as answered with OK, so a missing folder is then made without
    // a question.
    auto message = [this](unsigned id, bool withCancel) {
        return m_host == nullptr || m_host->ShowMessage(id, withCancel);
    };
    if (path.empty()) {
        message(IDS_OUTPUT_FOLDER_EMPTY, false);
        return false;
    }
    std::u16string folder = path;
    if (folder.front() != u'/')
        folder = (base.empty() ? FolderOfPath(GetEntry(0) ? GetEntry(0)->GetPath() : std::u16string()) : base) +
                 u'/' + folder;
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // folder and leads to the question below.
    if (!std::filesystem::is_directory(orquil::text::Utf16ToUtf8(folder), error)) {
        if (!message(IDS_OUTPUT_FOLDER_CREATE, true))
            return false;
        // This failure returns without a message of its own, unlike the empty path and the folder
        // that takes no file.
        if (!CreateFolderPath(folder, true))
            return false;
        if (m_host != nullptr) {
            // The frame shows the folder made here as added to its parent, beside what goes into it.
            const DirEntryRefCountPtr made = m_host->GetEntryFromPath(folder);
            RefreshEntry(made, false, false);
            if (made && m_added != nullptr)
                m_added->Add(made);
        }
    }
    // Writable: a fresh file can be made there.
    const std::string probe = orquil::imageio::TemporaryNameBeside(orquil::text::Utf16ToUtf8(folder + u"/probe"));
    // An empty name means that the folder took no new file. A folder made a few lines above is
    // left in place even then.
    if (probe.empty()) {
        message(IDS_OUTPUT_FOLDER_NOT_WRITABLE, false);
        return false;
    }
    ::unlink(probe.c_str());
    // Written only on success, so after a false result the caller's string still has its former
    // value.
    if (resolved != nullptr)
        *resolved = folder;
    return true;
}

bool CBatchOperation::AskMetadataLoss(int fileIndex, unsigned questionId, unsigned lineId, LossQuestion& question)
{
    const DirEntryRefCountPtr entry = GetEntry(fileIndex);
    const std::u16string path = entry ? entry->GetPath() : std::u16string();
    std::u16string title = FileNameOfPath(path);
    // The title loses its last extension only: "a.b.jpg" becomes "a.b". A dot in first place is
    // kept, because cutting there would leave no title.
    if (const std::size_t dot = title.rfind(u'.'); dot != std::u16string::npos && dot > 0)
        title.erase(dot);
    // Without a host the answer is 2, a plain no: this file is refused, and nothing is remembered
    // for the next one.
    const int answer = m_host != nullptr ? m_host->AskYesNoAll(title + u"\n" + orquil::lang::LoadString(questionId),
                                                              orquil::lang::LoadString(IDS_LOSS_CAPTION))
                                         : 2;
    // Answers 0 and 1 allow the loss, 2 and 3 refuse it, and the odd ones also end the asking. An
    // answer of 3 therefore leaves answer 0 with askAgain 0, the pair that CheckMetadataLoss looks
    // for as a standing refusal.
    question.answer = answer <= 1 ? 1 : 0;
    if (answer == 1 || answer == 3)
        question.askAgain = 0;
    if (question.answer == 0)
        AddErrorLine(lineId, path);
    return question.answer != 0;
}

bool CBatchOperation::CheckMetadataLoss(Image& image, int fileIndex, std::uint32_t formatCode)
{
    int formatIndex = -1;
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderByFormatId(formatCode, &formatIndex);
    // When no encoder is found for the format, each kind counts as not writable, so whatever
    // metadata the image has leads to a question.
    auto writes = [&](const GUID& kind) {
        return encoder != nullptr && EncoderSupportsMetadataKind(encoder, formatCode, kind);
    };
    const bool hasAudio = image.HasImageMetadataKind(MetadataKind::AudioAnnotation);
    const bool hasProfile = image.HasImageMetadataKind(MetadataKind::ColourProfile);
    const bool hasExif = image.HasImageMetadataKind(MetadataKind::Exif);
    const bool hasIptc = image.HasImageMetadataKind(MetadataKind::Iptc);
    // The order of the conditions matters: the question comes last, so it is put only when the
    // image has the kind, the format cannot hold it and no answer to all was given. The first
    // refusal returns at once, which keeps it to one question refused and one error line for the
    // file.
    if (hasAudio && !writes(MetadataKind::AudioAnnotation) && m_audioLoss.askAgain &&
        !AskMetadataLoss(fileIndex, IDS_LOSS_AUDIO_QUESTION, IDS_LOSS_AUDIO_LINE, m_audioLoss))
        return false;
    if (hasProfile && !writes(MetadataKind::ColourProfile) && m_profileLoss.askAgain &&
        !AskMetadataLoss(fileIndex, IDS_LOSS_PROFILE_QUESTION, IDS_LOSS_PROFILE_LINE, m_profileLoss))
        return false;
    // EXIF and IPTC share one question, so a file that would lose both is asked about once.
    if (((hasExif && !writes(MetadataKind::Exif)) || (hasIptc && !writes(MetadataKind::Iptc))) && m_exifLoss.askAgain &&
        !AskMetadataLoss(fileIndex, IDS_LOSS_EXIF_QUESTION, IDS_LOSS_EXIF_LINE, m_exifLoss))
        return false;
    // A "no to all" holds for every later file of the kind, whether or not its format could keep it.
    const std::u16string path = GetEntry(fileIndex) ? GetEntry(fileIndex)->GetPath() : std::u16string();
    // Both values are needed: a fresh question also has answer 0, but its askAgain is still 1, and
    // so has one that was answered with a plain no.
    auto refused = [](const LossQuestion& q) { return q.answer == 0 && q.askAgain == 0; };
    if (hasExif && refused(m_exifLoss)) {
        AddErrorLine(IDS_LOSS_EXIF_LINE, path);
        return false;
    }
    if (hasAudio && refused(m_audioLoss)) {
        AddErrorLine(IDS_LOSS_AUDIO_LINE, path);
        return false;
    }
    if (hasProfile && refused(m_profileLoss)) {
        AddErrorLine(IDS_LOSS_PROFILE_LINE, path);
        return false;
    }
    return true;
}

bool CBatchOperation::IsCdRomPath(const std::u16string& path)
{
    return IsCdRomDrive(path);
}

int CBatchOperation::IsDecoderExifRotateOn()
{
    CRegistrySettings settings;
    // A key that cannot be opened gives 1, the same as a key without the value.
    if (settings.SetReadKey(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd") != 0)
        return 1;
    return settings.ReadInt(u"ExifRotate", 1);
}

bool CBatchOperation::SettleExistingOutput(std::u16string& path, int overwrite, int highestNumber, unsigned questionId,
                                           unsigned captionId)
{
    // The remembered answers are looked at before the overwrite mode and so outrank it.
    // ForgetOutputAnswers has to be called before a new run, or a former "to all" would still
    // decide.
    if (m_replaceAll || !PathExists(path))
        return true;
    if (m_skipAll)
        return false;
    switch (overwrite) {
    case 0: {
        const int answer = GetHost() != nullptr
                               ? GetHost()->AskYesNoAll(WithName(questionId, FileNameOfPath(path)),
                                                        orquil::lang::LoadString(captionId))
                               : 2;
        // Plain assignment loses nothing, since this point is reached only while both flags are
        // false.
        m_replaceAll = answer == 1;
        m_skipAll = answer == 3;
        return answer == 0 || answer == 1;
    }
    case 1: return false;
    case 2: return true;
    default: {
        std::u16string candidate = FreeNumberedOutput(path, highestNumber);
        // Every numbered name taken: nothing is overwritten, the file is left out.
        if (candidate.empty())
            return false;
        // The caller's path changes only when a free name was found, so it must go on with path
        // and not with its own copy of the old name.
        path = std::move(candidate);
        return true;
    }
    }
}

bool CBatchOperation::MayReplaceReadOnly(const std::u16string& source, unsigned questionId, unsigned captionId,
                                         unsigned refusedLineId)
{
    if (m_readOnlyAll)
        return true;
    // These are the answers when nobody is asked: 3 after an earlier no to all, 2 when there is no
    // host. Both refuse, and both add the line, so files left out by a no to all are still listed.
    int answer = m_readOnlySkipAll ? 3 : 2;
    if (!m_readOnlySkipAll && GetHost() != nullptr)
        answer = GetHost()->AskYesNoAll(WithName(questionId, FileNameOfPath(source)), orquil::lang::LoadString(captionId));
    m_readOnlyAll = answer == 1;
    m_readOnlySkipAll = answer == 3 || m_readOnlySkipAll;
    if (answer >= 2) {
        AddErrorLine(refusedLineId, source);
        return false;
    }
    return true;
}

std::unique_ptr<std::uint8_t[]> CBatchOperation::ToolEncodeParams(std::uint32_t formatCode, const std::u16string& keyPath,
                                                                 const char16_t* valueName)
{
    std::unique_ptr<std::uint8_t[]> params;
    // Stored settings are looked up for JPEG alone. If there are none the pointer stays null and
    // the encoder's defaults are loaded next; the array belongs to the caller.
    if (formatCode == MakeFormatId("JPG") && !keyPath.empty())
        params.reset(LoadEncodeParams(keyPath.c_str(), valueName, formatCode, HKEY_CURRENT_USER));
    if (!params)
        params.reset(LoadDefaultEncodeParams(formatCode));
    return params;
}

CDIBPtr CBatchOperation::DecodedPagePixels(Image& image, int page)
{
    // SetCurrentPage reports failure with a nonzero value and is skipped for page 0. The page has
    // to be decoded before either of its pictures is fetched below.
    if ((page != 0 && image.SetCurrentPage(page) != 0) || !image.Decode(WholePageRequest()))
        return {};
    CDIBPtr pixels = image.GetPageAltDIB(page);
    return pixels.IsValid() ? pixels : image.GetPageDIB(page);
}

DirEntryRefCountPtr CBatchOperation::ReportWrittenOutput(const DirEntryRefCountPtr& source,
                                                         const std::u16string& output, bool existed,
                                                         bool keepCatalogueInfo)
{
    const DirEntryRefCountPtr written = m_host != nullptr ? m_host->GetEntryFromPath(output) : DirEntryRefCountPtr();
    if (!written)
        return written;
    // The caller must find out whether the output existed before writing it, because by now the
    // file is there in both cases.
    CDirRefTable* list = existed ? m_changed : m_added;
    if (list != nullptr)
        list->Add(written);
    // Taken before the refresh: a rescan of a file written over its source may read the file's
    // own fields into the record.
    const std::optional<EntryDatabaseInfo> snapshot =
        keepCatalogueInfo ? CaptureCatalogueInfo(source) : std::optional<EntryDatabaseInfo>();
    RefreshEntry(written, true, true);
    CImageOperationHelper::CarryOverCatalogueInfo(source, output, snapshot ? &*snapshot : nullptr, keepCatalogueInfo,
                                                  existed, dynamic_cast<CDataManager*>(written->GetDataManager()));
    return written;
}

bool CBatchOperation::KeepOriginalOf(const DirEntryRefCountPtr& source, const std::u16string& target)
{
    // There is nothing to keep when the output goes to another file, and that counts as success.
    // The paths are compared as text, so target must be spelled as the entry spells it.
    if (!source || source->GetPath() != target)
        return true;
    auto* saver = dynamic_cast<ISaverDataManager*>(source->GetDataManager());
    if (saver == nullptr)
        return true;
    return saver->GetOriginalsController().KeepOriginal(target, nullptr, 0) != 0;
}

bool CBatchOperation::MoveOutputIntoPlace(const std::string& temporary, const std::string& target)
{
    struct stat info {};
    // The old mode must be read before the rename replaces the target. A read-only 0444 becomes
    // 0644, since the owner's write bit is added. The mode is set while the file still has its
    // temporary name, and the rename needs both names on the same file system.
    const bool hasTarget = ::stat(target.c_str(), &info) == 0;
    ::chmod(temporary.c_str(), hasTarget ? (info.st_mode & 07777) | S_IWUSR : 0644);
    return ::rename(temporary.c_str(), target.c_str()) == 0;
}
