/*
 * Turns or mirrors picture files, one per call to ProcessFile, with settings kept in the registry.
 * LoadSettings has to run first: it installs the entries, fills the per-file choices and clears
 * the answers that hold for a whole run. ProcessFile then settles the operation and its EXIF
 * orientation, picks the output path, asks about existing or read-only files, turns the source
 * itself or a temporary copy, and restores time and attributes. The "all" flags carry an answer
 * from one file to the next, so the order of files matters.
 */
#include "batch/tools/CBatchRotate.h"

#include "batch/tools/BatchFileHelpers.h"
#include "batch/tools/BatchOutputNames.h"
#include "batch/tools/CImageOperationHelper.h"
#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "filemodel/CDirEntry.h"
#include "imageio/AutoExposeImageFile.h"
#include "imageio/COriginalsController.h"
#include "imageio/EncodeParams.h"
#include "imageio/FileBeside.h"
#include "imageio/Image.h"
#include "imageio/RotateImageFileInPlace.h"
#include "imageio/SaveExifOverrides.h"
#include "imageio/SaverServices.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace batchfiles;

constexpr unsigned IDS_NOTHING_TO_DO = 4132;
constexpr unsigned IDS_READ_ONLY_NOT_REPLACED = 4073;
constexpr unsigned IDS_ROTATE_NOT_WRITTEN = 4183;
constexpr unsigned IDS_NOT_IN_PLACE = 4059;
constexpr unsigned IDS_OUTPUT_SUFFIX = 4201;
constexpr unsigned IDS_ROTATE_EXISTS_QUESTION = 4094;
constexpr unsigned IDS_ROTATE_EXISTS_CAPTION = 4095;
constexpr unsigned IDS_READ_ONLY_QUESTION = 4003;
constexpr unsigned IDS_READ_ONLY_CAPTION = 4136;
constexpr int kMaxNumber = 98;

// Takes whatever StemOf leaves off the end, so a suffix can be put between the two parts without
// losing any of the name.
std::u16string ExtensionOf(const std::u16string& path) { return path.substr(StemOf(path).size()); }

} // namespace

CBatchRotate::CBatchRotate(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                           const std::u16string& helpFileName)
    : CBatchOperation(host, changed, added, removed, helpFileName)
{
}

int CBatchRotate::ExifOrientationOf(Image& image)
{
    // The list is released on every return path. The tag found below points into it, so the value
    // has to be copied out before this function ends.
    std::unique_ptr<CMetadataList, orquil::imageio::MetadataListRelease> list(image.GetPageMetadataList(0));
    if (!list)
        return 0;
    const ExifMetadataItem* tag = FindExifTag(GetExifChain(list.get()), kExifOrientationTag);
    if (tag == nullptr || tag->count < 1)
        return 0;
    std::uint16_t value = 0;
    // The two bytes are copied rather than read through a cast pointer, because the inline buffer
    // need not be aligned for a 16-bit read.
    std::memcpy(&value, tag->value.inlineBytes, sizeof value);
    return value;
}

int CBatchRotate::AutomaticOperation(int storedOrientation, bool decoderTurns)
{
    // A decoder that turns by the tag shows the picture upright already: the file is turned as
    // its orientation says, so what is written looks as it was shown.
    if (decoderTurns)
        return storedOrientation >= 2 && storedOrientation <= 8 ? AS_DECODED : NONE;
    // With a decoder that ignores the tag, 6 and 8 are the orientations acted on. A stored 3 gives
    // NONE here but AS_DECODED above.
    return storedOrientation == 6 ? TURN_RIGHT : storedOrientation == 8 ? TURN_LEFT : NONE;
}

int CBatchRotate::OrientationOf(int op)
{
    // The orientation whose upright turn is the operation: the lossless codes 7, 6, 5, 1, 2, 3, 4.
    switch (op) {
    case TURN_LEFT: return 8;
    case TURN_180: return 3;
    case TURN_RIGHT: return 6;
    case MIRROR: return 2;
    case FLIP: return 4;
    case TURN_RIGHT_MIRROR: return 5;
    case TURN_LEFT_MIRROR: return 7;
    // NONE, AUTOMATIC and AS_DECODED end here. ProcessFile therefore takes the stored orientation
    // itself when the operation is AS_DECODED.
    default: return 0;
    }
}

void CBatchRotate::LoadSettings(const std::u16string& keyPath, const std::u16string& defaultFolder,
                                CDirRefTable* entries)
{
    // The entries go in first because GetEntryCount is used further down for applyToAll and for
    // the size of the file list.
    SetEntries(entries);
    m_keyPath = keyPath;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, keyPath.c_str());
    forceLossless = settings.ReadInt(u"BatchRotateForce", 1);
    // Out-of-range registry numbers move to the nearest valid mode, so a stored 7 becomes
    // OUTPUT_FOLDER (2).
    outputMode = std::clamp(settings.ReadInt(u"BatchRotateFileOutput", 0), 0, 2);
    overwrite = std::clamp(settings.ReadInt(u"BatchRotateOverwrite", 0), 0, 3);
    // The upper limit of 8 keeps AS_DECODED (9) out: that value is worked out per file and is no
    // choice to remember.
    previousOperation = std::clamp(settings.ReadInt(u"BatchRotatePreviousOperation", 0), 0, 8);
    usePreviousOperation = settings.ReadInt(u"BatchRotateUsePreviousOperation", 1);
    keepLastModified = settings.ReadInt(u"BatchRotateSaveLastModified", 0);
    // A single entry forces this to 0, which makes ProcessFile read files[0] instead of the common
    // operation.
    applyToAll = GetEntryCount() > 1 ? settings.ReadInt(u"BatchRotateApplyToAll", 1) : 0;
    autoClose = settings.ReadInt(u"BatchRotateAutoClose", 0);
    keepCatalogueInfo = settings.ReadInt(u"BatchRotateSaveDBInfo", 1);
    keepMetadata = settings.ReadInt(u"BatchRotateSaveMetadata", 1);
    // The returned array belongs to this function. It is copied into outputFolder before the
    // delete, and a null or empty text falls back to the default folder.
    char16_t* folder = settings.ReadString(u"BatchRotateOutputFolder");
    outputFolder = folder != nullptr && folder[0] != 0 ? std::u16string(folder) : defaultFolder;
    delete[] folder;
    rememberSettings = 1;
    m_overwriteAll = m_skipAll = m_readOnlyYesAll = m_readOnlyNoAll = false;
    operation = usePreviousOperation ? previousOperation : NONE;
    // Each file starts with the common operation and with allPages at 0.
    files.assign(static_cast<std::size_t>(GetEntryCount()), RotateFile{operation, 0});
}

void CBatchRotate::SaveSettings(bool severalEntries)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
    settings.WriteInt(u"BatchRotateForce", forceLossless);
    settings.WriteInt(u"BatchRotateSaveLastModified", keepLastModified);
    settings.WriteInt(u"BatchRotateFileOutput", outputMode);
    settings.WriteInt(u"BatchRotateOverwrite", overwrite);
    settings.WriteInt(u"BatchRotateAutoClose", autoClose);
    settings.WriteInt(u"BatchRotateUsePreviousOperation", usePreviousOperation);
    settings.WriteInt(u"BatchRotateSaveDBInfo", keepCatalogueInfo);
    settings.WriteInt(u"BatchRotateSaveMetadata", keepMetadata);
    // LoadSettings sets applyToAll to 0 for a single entry. Writing that back would wipe out the
    // choice made for several files.
    if (severalEntries)
        settings.WriteInt(u"BatchRotateApplyToAll", applyToAll);
    // With per-file choices the last file's operation is remembered: a list of TURN_LEFT and
    // TURN_RIGHT stores 3.
    const int remembered = applyToAll || files.empty() ? operation : files.back().operation;
    settings.WriteInt(u"BatchRotatePreviousOperation", remembered);
    settings.WriteString(u"BatchRotateOutputFolder", outputFolder.c_str());
}

// ProcessFile compares the result with the source path to tell a turn in place from one that needs
// a copy. In suffix mode "a.jpg" becomes "a", the language bundle's suffix, then ".jpg".
std::u16string CBatchRotate::MakeOutputPath(const std::u16string& source) const
{
    if (outputMode == SAME_FOLDER_SUFFIX)
        return StemOf(source) + orquil::lang::LoadString(IDS_OUTPUT_SUFFIX) + ExtensionOf(source);
    if (outputMode == OUTPUT_FOLDER)
        return PathInOutputFolder(outputFolder, source);
    return source;
}

// True means go on with the path now in output, which the numbered mode may have replaced by a
// free one; false means pass the file over.
bool CBatchRotate::CheckExistingOutput(std::u16string& output)
{
    if (m_overwriteAll || !PathExists(output))
        return true;
    if (m_skipAll)
        return false;
    switch (overwrite) {
    case ASK: {
        // The answers are used as 0 yes, 1 yes to all, 2 no and 3 no to all. Without a host nobody
        // can be asked, so the file counts as refused.
        const int answer = GetHost() != nullptr
                               ? GetHost()->AskYesNoAll(WithName(IDS_ROTATE_EXISTS_QUESTION, FileNameOfPath(output)),
                                                        orquil::lang::LoadString(IDS_ROTATE_EXISTS_CAPTION))
                               : 2;
        if (answer == 1)
            m_overwriteAll = true;
        if (answer == 3)
            m_skipAll = true;
        return answer == 0 || answer == 1;
    }
    case SKIP: return false;
    case OVERWRITE: return true;
    default: {
        // Every number taken: nothing is overwritten.
        std::u16string candidate = FreeNumberedOutput(output, kMaxNumber);
        if (candidate.empty())
            return false;
        output = std::move(candidate);
        return true;
    }
    }
}

bool CBatchRotate::ProcessFile(int index)
{
    // An index beyond the per-file list also falls back to the common operation, so a short list
    // is not read past its end.
    const RotateFile chosen = applyToAll || static_cast<std::size_t>(index) >= files.size()
                                  ? RotateFile{operation, allPages}
                                  : files[static_cast<std::size_t>(index)];
    const DirEntryRefCountPtr entry = GetEntry(index);
    if (!entry)
        return false;
    const std::u16string source = entry->GetPath();
    int op = chosen.operation;
    if (op == NONE) {
        AddErrorLine(IDS_NOTHING_TO_DO, source);
        return false;
    }
    bool isJpeg = false;
    bool aligned = false;
    int orientation = OrientationOf(op);
    {
        // The image lives in this inner block so that it is closed before the file behind it is
        // rewritten.
        Image image(source.c_str(), 0);
        if (image.ReadAllPageInfo() != 0)
            return false;
        isJpeg = image.GetFormatCode() == MakeFormatId("JPG");
        // Whole blocks turn without loss at any sampling; other sizes only when the user forces it.
        aligned = image.GetNativeWidth(0) % 16 == 0 && image.GetNativeHeight(0) % 16 == 0;
        if (op == AUTOMATIC) {
            const int stored = ExifOrientationOf(image);
            op = AutomaticOperation(stored, IsDecoderExifRotateOn() != 0);
            // OrientationOf gives 0 for AS_DECODED, hence the stored number is used. A stored 6
            // without decoder turning becomes TURN_RIGHT, which maps back to 6.
            orientation = op == AS_DECODED ? stored : OrientationOf(op);
            if (op == NONE) {
                AddErrorLine(IDS_NOTHING_TO_DO, source);
                return false;
            }
        }
    }
    const std::string sourceUtf8 = Utf8(source);
    // Both marks are read before anything is written, because they are applied to the finished
    // output at the end.
    const bool readOnly = IsReadOnly(sourceUtf8);
    const bool hidden = HasHiddenMark(source);
    std::u16string output = MakeOutputPath(source);
    bool existed = true;
    if (outputMode != REPLACE_ORIGINAL) {
        if (!CheckExistingOutput(output))
            return false;
        // Asked again after CheckExistingOutput, since a numbered output is a different path from
        // the one first tested.
        existed = PathExists(output);
    } else if (readOnly) {
        if (m_readOnlyNoAll) {
            AddErrorLine(IDS_READ_ONLY_NOT_REPLACED, source);
            return false;
        }
        if (!m_readOnlyYesAll) {
            const int answer = GetHost() != nullptr
                                   ? GetHost()->AskYesNoAll(WithName(IDS_READ_ONLY_QUESTION, FileNameOfPath(source)),
                                                            orquil::lang::LoadString(IDS_READ_ONLY_CAPTION))
                                   : 2;
            if (answer == 1)
                m_readOnlyYesAll = true;
            if (answer == 3)
                m_readOnlyNoAll = true;
            // Both refusals, 2 and 3, report this file; 3 also settles the read-only files that
            // follow.
            if (answer >= 2) {
                AddErrorLine(IDS_READ_ONLY_NOT_REPLACED, source);
                return false;
            }
        }
    }
    // The write time is taken before the turn, which would otherwise replace it when the source is
    // turned in place.
    FILETIME sourceTime{};
    GetFileTimeAndSize(source, &sourceTime, nullptr);

    // Outputs elsewhere start as a copy of the source beside the output; the turn rewrites that
    // copy in place and only a finished copy takes the output's name.
    std::u16string work = source;
    std::string temporary;
    const auto notWritten = [&] {
        if (IsCdRomPath(output))
            AddErrorLine(kOnOpticalDiscLine, source);
        else
            AddErrorLine(IDS_ROTATE_NOT_WRITTEN, output);
    };
    // A turn in place keeps the original first when the user keeps originals; without it the
    // file is passed over.
    if (output == source && !KeepOriginalOf(entry, source))
        return false;
    // The temporary lies beside the output so that the later rename stays on one file system and
    // can replace the target in a single step.
    if (output != source) {
        temporary = orquil::imageio::TemporaryNameBeside(Utf8(output));
        std::error_code error;
        if (temporary.empty() ||
            !std::filesystem::copy_file(sourceUtf8, temporary, std::filesystem::copy_options::overwrite_existing, error)) {
            if (!temporary.empty())
                ::unlink(temporary.c_str());
            notWritten();
            return false;
        }
        ::chmod(temporary.c_str(), 0600);
        work = orquil::text::Utf8ToUtf16(temporary);
    } else if (readOnly) {
        // Rewriting in place needs a writable file. The mark is put back after a failed turn
        // below, or by the last SetReadOnly after success.
        SetReadOnly(sourceUtf8, false);
    }
    bool done = false;
    PageTurnChoice choice;
    choice.allPages = chosen.allPages != 0;
    choice.keepMetadata = keepMetadata != 0;
    RotateImageFileOptions turnOptions;
    turnOptions.pages = choice;
    // An unaligned JPEG is re-encoded unless lossless turning is forced. For example 4032 x 3024
    // is aligned (252 and 189 blocks of 16), while 4000 x 3000 is not, as 3000 leaves 8.
    if (isJpeg && !aligned && !forceLossless) {
        done = ReencodeImageFileTransformed(work, orientation, op == AS_DECODED, nullptr, choice);
    } else if (op == TURN_LEFT || op == TURN_180 || op == TURN_RIGHT) {
        // Angles count clockwise, so a left turn is 270. Mirrors and AS_DECODED have no angle and
        // go by orientation in the branches below.
        const std::uint32_t angle = op == TURN_LEFT ? 270 : op == TURN_180 ? 180 : 90;
        done = RotateImageFileInPlace(work, angle, turnOptions).done;
    } else if (isJpeg) {
        done = TurnJpegUprightInPlace(work, orientation, turnOptions).done;
    } else {
        done = TransformImageFileUpright(work, orientation, nullptr, choice);
    }
    if (!done) {
        // A failed copy is deleted and the output stays untouched; a failed turn in place gets its
        // read-only mark back.
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        else if (readOnly)
            SetReadOnly(sourceUtf8, true);
        notWritten();
        return false;
    }
    const std::string outputUtf8 = Utf8(output);
    if (!temporary.empty()) {
        // The copy takes the source's permission bits plus owner write: 0444 becomes 0644.
        // Read-only is applied later, after the time and the hidden mark.
        struct stat info {};
        ::chmod(temporary.c_str(), ::stat(sourceUtf8.c_str(), &info) == 0 ? (info.st_mode & 07777) | S_IWUSR : 0644);
        if (::rename(temporary.c_str(), outputUtf8.c_str()) != 0) {
            ::unlink(temporary.c_str());
            AddErrorLine(IDS_NOT_IN_PLACE, output);
            return false;
        }
    }
    if (output == source) {
        if (auto* saver = dynamic_cast<ISaverDataManager*>(entry->GetDataManager()))
            CImageOperationHelper::NoteOriginalKept(&saver->GetOriginalsController(), source);
    }
    // Set after the rename and all writing, as those would move the time forward again.
    if (keepLastModified)
        SetWriteTime(outputUtf8, sourceTime);
    if (hidden)
        SetHiddenMark(output, true);
    SetReadOnly(outputUtf8, readOnly);
    ReportWrittenOutput(entry, output, existed, keepCatalogueInfo != 0);
    m_written.push_back(output);
    return true;
}
