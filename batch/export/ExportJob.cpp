/*
 * Exports pictures through a list of presets and records what was written and what failed. Run
 * opens a document for each file, wraps it in a Pictures cache and hands both to ExportOne once
 * per preset. ExportOne takes the picture through colour, resize and pixel format, then picks a
 * name and folder, prepares the metadata and encodes into a temporary file that is linked to its
 * final name. A stage that fails adds a log row and ends that preset alone, so the run goes on.
 * Pictures lets the presets of one file share decodes, and remembers failed ones so they are
 * logged once.
 */
#include "batch/export/ExportJob.h"

#include "batch/export/ExportStrings.h"
#include "batch/runners/TextLayer.h"
#include "batch/settings/CBatchOutputOption.h"
#include "batch/tools/BatchOutputNames.h"
#include "batch/tools/BatchPageEncode.h"
#include "batch/tools/CBatchConvert.h"
#include "batch/tools/CImageOperationHelper.h"
#include "batch/wizard/CBatchProcessFinishLog.h"
#include "core/ColorProfiles.h"
#include "core/FileSystem.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryDatabaseInfo.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/EncodeParams.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/FileBeside.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imageio/SaveExifOverrides.h"
#include "imageio/SaverDocument.h"
#include "imaging/CDIB.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/ProfileConversion.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugInManager.h"

#include <QApplication>
#include <QProgressDialog>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Both kinds of slash separate folders, so a path with backslashes is also cut to its last part.
std::u16string NameOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The slash itself is dropped: "/a/b.jpg" gives "/a". A bare name has no folder and gives an empty
// text.
std::u16string FolderOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

std::u16string JoinPath(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == u'/')
        return folder + name;
    return folder + u'/' + name;
}

bool Exists(const std::u16string& path)
{
    struct stat info {};
    return ::stat(orquil::text::Utf16ToUtf8(path).c_str(), &info) == 0;
}

bool IsDirectory(const std::u16string& path)
{
    struct stat info {};
    return ::stat(orquil::text::Utf16ToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Strips only the space character; tabs and other blanks stay.
std::u16string Trimmed(const std::u16string& text)
{
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

// Cuts at the last dot only: "a.tar.gz" becomes "a.tar", and ".jpg" becomes empty, which
// MakeOutputName relies on to refuse a name without a stem.
std::u16string WithoutExtension(const std::u16string& name)
{
    const std::size_t dot = name.find_last_of(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}


constexpr std::uint16_t kExifColorSpaceTag = 40961;

/// Pixel formats of one palette: they carry no colour profile.
bool IsPaletteLike(int pixelFormat)
{
    return pixelFormat == 65 || pixelFormat == 68 || pixelFormat == 72 || pixelFormat == 80;
}

/// A file of the temporary folder that goes with this object.
class TemporaryFile {
public:
    TemporaryFile() = default;
    // Two copies would both unlink the same file, so the object cannot be copied.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    /// A fresh empty file with the extension; empty when none can be made.
    std::string Make(const char* extension)
    {
        std::error_code error;
        const fs::path folder = fs::temp_directory_path(error);
        if (error)
            return {};
        // mkstemps replaces the six X characters in place, and is told the length of the extension
        // so that it finds them before it: 4 for ".icc".
        std::string name = (folder / "zelXXXXXX").string() + extension;
        const int fd = ::mkstemps(name.data(), static_cast<int>(std::char_traits<char>::length(extension)));
        if (fd < 0)
            return {};
        ::close(fd);
        // Stored only once the file exists, so a failed Make leaves the destructor nothing to
        // remove.
        m_path = name;
        return m_path;
    }

private:
    std::string m_path;
};

/// The profile the picture's pixels are in: what the resolver finds for the file (its embedded
/// profile, a RAW file's rendering, what its EXIF says), else the embedded profile read out of
/// the document, else sRGB.
CString SourceProfileOf(CDataManager* dataManager, Image* document, const std::u16string& sourcePath,
                        TemporaryFile& extracted)
{
    // The first source that yields a path wins. The result may name the file held by extracted, so
    // the caller must keep that object alive for as long as it uses the path.
    if (dataManager != nullptr && !sourcePath.empty())
        if (CImageProfileResolver* resolver = dataManager->GetProfileResolver())
            if (std::unique_ptr<ISaverDocument> saver = OpenSaverDocument(sourcePath)) {
                const std::u16string found = resolver->GetProfilePath(saver.get());
                if (!found.empty())
                    return CString(found);
            }
    if (document != nullptr && document->HasColorProfile()) {
        const std::string path = extracted.Make(".icc");
        if (!path.empty() && document->SaveColorProfile(orquil::text::Utf8ToUtf16(path).c_str()))
            return CString(orquil::text::Utf8ToUtf16(path));
    }
    return FindColorProfilePath(CString(kSrgbProfileName));
}

// Walks the links rather than the items, so an empty chain and a filled one are handled alike. A
// null item is ignored, which lets callers pass the result of a Make function straight in.
void AppendExif(ExifMetadataItem*& chain, ExifMetadataItem* item)
{
    if (item == nullptr)
        return;
    ExifMetadataItem** tail = &chain;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = item;
}

} // namespace

/// The pictures of one file for its presets, each decoded when first asked for: the picture as
/// shown, and a RAW picture developed on the way once more for each other working space wanted.
class ExportJob::Pictures {
public:
    // The document may be null when a prepared picture is given; Decode and DevelopSpaceFor both
    // check for that.
    Pictures(Image* document, int page, CDIBPtr prepared)
        : m_document(document), m_page(page), m_prepared(std::move(prepared))
    {
    }

    /// The working colour profile a RAW picture developed here by its settings is developed in
    /// to land in the target profile; empty when the picture is to be converted instead. Only a
    /// profile the program knows by that name qualifies: the develop renders by the name.
    std::u16string DevelopSpaceFor(const CString& targetProfile) const
    {
        // A prepared picture already has its pixels, and without a RAW document and its settings
        // there is nothing to develop again; these cases are left to conversion.
        if (m_prepared.IsValid() || m_document == nullptr || !m_document->IsRawImage() ||
            m_document->GetDevelopSettings() == nullptr)
            return {};
        const std::u16string name = NameOf(targetProfile.Str());
        if (!IsWorkingSpaceProfile(name))
            return {};
        // A profile elsewhere on disk may share its file name with a known one. It qualifies only
        // if it is the same path, ignoring case, or has the same content by IsSameColorProfile;
        // otherwise the develop would render into the known one instead of the chosen one.
        const CString known = FindColorProfilePath(CString(name));
        if (known.IsEmpty() ||
            (known.CompareNoCase(targetProfile.GetString()) != 0 && !IsSameColorProfile(known, targetProfile)))
            return {};
        return name;
    }

    /// The picture developed in the working space (as shown for an empty name); empty when it
    /// cannot be decoded, with failedBefore set when that was already found for this space.
    CDIBPtr Get(const std::u16string& space, bool& failedBefore)
    {
        failedBefore = false;
        // DevelopSpaceFor returns an empty space whenever a prepared picture is valid, so this
        // branch serves each preset of such a run.
        if (space.empty() && m_prepared.IsValid())
            return m_prepared;
        if (const auto found = m_pictures.find(space); found != m_pictures.end())
            return found->second;
        // A failure is kept as well as a success: with three presets wanting the same space, a
        // broken file is decoded once and logged once, not three times.
        if (m_failed.count(space) != 0) {
            failedBefore = true;
            return {};
        }
        const CDIBPtr picture = space.empty() ? Decode() : DecodeIn(space);
        if (!picture.IsValid()) {
            m_failed.insert(space);
            return {};
        }
        m_pictures.emplace(space, picture);
        return picture;
    }

private:
    // An exception from the decoder becomes an empty picture, so one damaged file is logged by
    // ExportOne and does not end the run.
    CDIBPtr Decode()
    {
        if (m_document == nullptr)
            return {};
        try {
            if (m_document->Decode(WholePageRequest()))
                return m_document->GetPageBestDIB(m_page);
        } catch (...) {
        }
        return {};
    }

    /// Develops with the settings' working colour profile set to the space, so the develop
    /// renders into it; the document keeps its own settings afterwards.
    CDIBPtr DecodeIn(const std::u16string& space)
    {
        // Must be a copy, because the document's own settings are replaced below and this text is
        // what puts them back. The pointer is not null here: a space other than the empty one
        // comes from DevelopSpaceFor, which has checked it.
        const std::u16string kept = m_document->GetDevelopSettings();
        std::u16string settings;
        // Leaves before the document is touched, so there is nothing to restore on this path.
        if (SetColorProfileNameInSettingsText(kept, settings, space) == 0)
            return {};
        m_document->SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
        CDIBPtr picture = Decode();
        // Reached after a failed decode too, since Decode lets no decoder exception out. Without
        // it a later preset asking for the picture as shown would get it developed in this space.
        m_document->SetDevelopSettings(kept.c_str(), static_cast<std::int32_t>(kept.size()));
        return picture;
    }

    // Borrowed from Run, whose document is declared before the Pictures object and so outlives it.
    Image* m_document;
    int m_page;
    CDIBPtr m_prepared;
    // Keyed by the name of the working space; the empty key holds the picture as shown.
    std::map<std::u16string, CDIBPtr> m_pictures;
    std::set<std::u16string> m_failed;
};

// Looks the code up in the list of output formats to get the name that OutputFormatExtension
// needs. When the result is empty, MakeOutputName leaves the name's extension as it is.
std::u16string DefaultExtensionOf(std::uint32_t format)
{
    const CBatchOutputOption formats;
    for (const auto& [name, code] : formats.GetFormatNames())
        if (static_cast<std::uint32_t>(code) == format)
            return OutputFormatExtension(format, name.Str());
    return {};
}

void ExportJob::LogError(const std::u16string& file, unsigned operation, unsigned details)
{
    AppendLogRow(m_log, CString(orquil::lang::LoadString(IDS_EX_STATUS_ERROR)), CString(file),
                 CString(orquil::lang::LoadString(operation)), CString(orquil::lang::LoadString(details)));
}

// The name is built in this order: template, extension, check. An empty result means no usable
// name, which ExportOne logs as an error.
std::u16string ExportJob::MakeOutputName(const std::u16string& sourceName, int fileIndex,
                                         const ExportFormatEntry& preset, bool formatDiffers,
                                         const DirEntryRefCountPtr& entry) const
{
    std::u16string name = sourceName;
    if (preset.Rename.UseTemplateToRenameFiles) {
        OutputNameContext context;
        context.expandTokens = [](const std::u16string& text, const DirEntryRefCountPtr& source) {
            return ExpandEntryMetadata(text, source, nullptr);
        };
        std::u16string built;
        // The number counts files, not presets: the third file has index 2, and with a start of 10
        // it gets 12 under each preset.
        BuildOutputFileName(&context, sourceName, preset.Rename.Template,
                            static_cast<std::int64_t>(fileIndex) + preset.Rename.NumberToStartRenaming, NAME_CASE_NONE,
                            built, preset.Rename.UseNumbersToReplaceNumberSign != 0, false, {}, {}, false, entry);
        name = built;
    }
    // The extension changes only with the format, so "a.JPEG" saved again in its own format keeps
    // its spelling, while "a.png" saved as JPEG becomes "a.jpg".
    if (formatDiffers) {
        const std::u16string extension = DefaultExtensionOf(preset.OutputFormat.Format);
        if (!extension.empty())
            name = WithoutExtension(name) + u'.' + extension;
    }
    // A stem of nothing but spaces counts as missing: " .jpg" is refused just like ".jpg".
    if (Trimmed(WithoutExtension(name)).empty())
        return {};
    return name;
}

// Creates the folder when it is not there yet. Only a folder made here is added to outputs; one
// that already existed is returned before that point.
std::u16string ExportJob::GetOutputFolder(const std::u16string& sourcePath, const ExportFormatEntry& preset,
                                          CDirRefTable* outputs) const
{
    std::u16string folder;
    if (preset.OutputFolder.DestinationSameAsSource) {
        folder = FolderOf(sourcePath);
        // An empty subfolder name is passed over, and the files then go straight into the source's
        // folder.
        if (preset.OutputFolder.CreateSubFolder && !preset.OutputFolder.SubFolderInSourceFolder.empty())
            folder = JoinPath(folder, preset.OutputFolder.SubFolderInSourceFolder);
    } else {
        folder = preset.OutputFolder.OutputFolder;
    }
    if (folder.empty())
        return {};
    if (IsDirectory(folder))
        return folder;
    // The folder is looked at again after creation, so a path that is returned was a directory a
    // moment ago.
    if (CreateFolderPath(folder, true) != 1 || !IsDirectory(folder))
        return {};
    if (outputs && dataManager)
        if (const DirEntryRefCountPtr entry = dataManager->GetDirEntryFromPathString(folder, DirEntryRefCountPtr()))
            outputs->Add(entry);
    return folder;
}

// Returns the very same picture when there is nothing to do, and an empty one only on failure.
// ExportOne depends on that difference to tell a skipped resize from a broken one.
CDIBPtr ExportJob::Resize(const CDIBPtr& image, const ExportFormatEntry& preset)
{
    if (!preset.Resize.ResizeImage || !image.IsValid())
        return image;
    const ExportFormatEntry::ResizeGroup& r = preset.Resize;
    // The preset's size may be in other units, so it becomes a box in pixels first; ComputeFitSize
    // then fits the source to that box by the preset's mode.
    const SIZE box = ConvertSizeToPixels(r.Width, r.Height, r.ResizeUnits, r.Resolution, r.ResolutionUnit);
    const SIZE source{image->GetWidth(), image->GetHeight()};
    const SIZE target = ComputeFitSize(source, box, r.Mode, r.PreserveAspectRatio != 0);
    if (target.cx <= 0 || target.cy <= 0)
        return {};
    // A size the enlarge or reduce mode rules out is no error: the picture goes on at its own
    // size.
    if ((target.cx == source.cx && target.cy == source.cy) || !ResizeAllowed(source, target, r.EnlargeReduceMode))
        return image;
    CResample resample;
    CResampleParams params;
    params.targetSize = target;
    // Filters 0 to 7 are taken as they are; a stored value outside that range, such as -1 or 8,
    // falls back to 5.
    params.filterId = r.ResampleFilter >= 0 && r.ResampleFilter <= 7 ? r.ResampleFilter : 5;
    params.sharpness = static_cast<float>(r.DUDISharpness);
    CDIBPtr output;
    resample.Apply(output, image, params);
    return output;
}

// Returns true only once the file stands under its final name. Each false return has logged a row,
// except when the decode had already failed for the same space.
bool ExportJob::ExportOne(Pictures& pictures, const DirEntryRefCountPtr& sourceEntry, const std::u16string& sourcePath,
                          std::uint32_t sourceFormat, Image* document, int fileIndex, const ExportFormatEntry& preset,
                          CDirRefTable* outputs)
{
    const std::u16string fileName = NameOf(sourcePath);
    // Colour space: only a real change of profile touches the pixels. A RAW picture developed on
    // the way is developed in the target space itself, where its colours outside its own space
    // survive; any other picture is converted.
    TemporaryFile extractedProfile;
    const CString sourceProfile = SourceProfileOf(dataManager, document, sourcePath, extractedProfile);
    // Without a conversion the target stays the source's profile, which is also what a RAW picture
    // gets embedded further down.
    CString targetProfile = sourceProfile;
    bool convert = false;
    std::u16string developSpace;
    if (preset.OutputFormat.ConvertColorSpace) {
        const std::u16string& wanted = preset.OutputFolder.ColorSpace;
        // A value with a slash is used as a path; a bare name is looked up among the installed
        // profiles.
        targetProfile =
            wanted.find_first_of(u"/\\") != std::u16string::npos ? CString(wanted) : FindColorProfilePath(CString(wanted));
        if (targetProfile.IsEmpty()) {
            LogError(fileName, IDS_EX_STEP_COLOR, IDS_EX_NO_PROFILE);
            return false;
        }
        // Equal paths mean the pixels are already in the target space. If they differ, exactly one
        // of the two ways is taken: developing in the space when it has a name, converting when it
        // is empty.
        if (targetProfile.CompareNoCase(sourceProfile.GetString()) != 0) {
            developSpace = pictures.DevelopSpaceFor(targetProfile);
            convert = developSpace.empty();
        }
    }
    bool failedBefore = false;
    // An empty space asks for the picture as shown, so presets that convert and presets that leave
    // the colours alone share one decode.
    CDIBPtr image = pictures.Get(developSpace, failedBefore);
    if (!image.IsValid()) {
        if (!failedBefore)
            LogError(fileName, IDS_EX_STEP_DECODE, IDS_EX_FAILED);
        return false;
    }
    if (convert) {
        CDIBPtr converted;
        // Both choices of engine go through the one engine this system has.
        if (ConvertDIBBetweenProfiles(nullptr, image, sourceProfile, targetProfile, preset.RenderingIntent, converted,
                                      0, FALSE) != kProfileConverted ||
            !converted.IsValid()) {
            LogError(fileName, IDS_EX_STEP_COLOR, IDS_EX_FAILED);
            return false;
        }
        image = converted;
    }
    // Resizing works on the picture before its pixel format is changed, so the resampler does not
    // get the preset's output format, which may be a palette.
    image = Resize(image, preset);
    if (!image.IsValid()) {
        LogError(fileName, IDS_EX_STEP_RESIZE, IDS_EX_FAILED);
        return false;
    }
    // -1 keeps the format the picture has by now.
    if (preset.OutputFormat.PixelFormat != -1 && preset.OutputFormat.PixelFormat != image->GetPixelFormat()) {
        image = ConvertDIBPixelFormat(image, preset.OutputFormat.PixelFormat, nullptr, nullptr, nullptr, 0);
        if (!image.IsValid()) {
            LogError(fileName, IDS_EX_STEP_PIXELS, IDS_EX_FAILED);
            return false;
        }
    }
    const std::u16string name =
        MakeOutputName(fileName, fileIndex, preset, preset.OutputFormat.Format != sourceFormat, sourceEntry);
    if (name.empty()) {
        LogError(fileName, IDS_EX_STEP_NAME, IDS_EX_INVALID_NAME);
        return false;
    }
    const std::u16string folder = GetOutputFolder(sourcePath, preset, outputs);
    if (folder.empty()) {
        LogError(fileName, IDS_EX_STEP_FOLDER, IDS_EX_NO_FOLDER);
        return false;
    }
    // An existing file is never replaced: each try numbers the plain name afresh, so the numbers
    // do not pile up on one another.
    const std::u16string plain = JoinPath(folder, name);
    std::u16string path = plain;
    for (int n = 1; Exists(path) && n < 1000000; ++n)
        path = MakeNumberedFileName(plain, n);
    // Still taken after the last number, 999999, so the preset gives up.
    if (Exists(path)) {
        LogError(fileName, IDS_EX_STEP_SAVE, IDS_EX_NO_NAME_LEFT);
        return false;
    }

    FILETIME sourceTime{};
    // If the source's time cannot be read, the export goes on and the new file keeps the time of
    // writing.
    const bool keepTime = preset.Metadata.PreserveLastModifiedDate &&
                          GetFileTimeAndSize(sourcePath, &sourceTime, nullptr) == 0;
    // Written under a fresh name beside the target, which it takes only when it is whole.
    const std::string target = orquil::text::Utf16ToUtf8(path);
    // It must lie in the target's folder, because a hard link cannot cross file systems.
    const std::string temporary = orquil::imageio::TemporaryNameBeside(target);
    if (temporary.empty()) {
        LogError(fileName, IDS_EX_STEP_SAVE, IDS_EX_CANNOT_WRITE);
        return false;
    }
    std::unique_ptr<CMetadataList, orquil::imageio::MetadataListRelease> metadata;
    if (document && preset.Metadata.PreserveMetadata)
        metadata.reset(document->GetPageMetadataList(document->GetCurrentPage()));
    // A RAW file's own profile does not describe the developed pixels, so a RAW picture gets its
    // profile embedded even when the preset converts nothing.
    const bool raw = document != nullptr && document->IsRawImage();
    const bool paletteLike = IsPaletteLike(image->GetPixelFormat());
    IE_PlugIn* encoderPlugIn = ThePlugInManager().FindEncoderByFormatId(preset.OutputFormat.Format);
    // Every condition has to hold: the picture can carry a profile, there is a reason to embed
    // one, the profile exists on disk and the encoder can store it.
    const bool embedProfile = !paletteLike && (raw || preset.OutputFormat.ConvertColorSpace) &&
                              !targetProfile.IsEmpty() && PathExists(targetProfile.Str()) && encoderPlugIn != nullptr &&
                              EncoderSupportsMetadataKind(encoderPlugIn, preset.OutputFormat.Format,
                                                          MetadataKind::ColourProfile);
    if (embedProfile) {
        // Pixels changed into another profile must say so, or every viewer shows them wrongly.
        if (!metadata)
            metadata.reset(CMetadataList::Create());
        // The source's profile goes first, so that the list does not end up with two that
        // contradict each other.
        metadata->RemoveKind(MetadataKind::ColourProfile);
        CFileMetadataItem* item = CFileMetadataItem::Create(
            MetadataKind::ColourProfile, fs::path(orquil::text::Utf16ToUtf8(targetProfile.Str())));
        const bool added = item != nullptr && metadata->AddItem(item) >= 0;
        // Create's reference is given up whether or not the list took the item.
        if (item != nullptr)
            item->Release();
        if (!added) {
            ::unlink(temporary.c_str());
            LogError(fileName, IDS_EX_STEP_COLOR, IDS_EX_FAILED);
            return false;
        }
    } else if (metadata && (paletteLike || preset.OutputFormat.ConvertColorSpace)) {
        metadata->RemoveKind(MetadataKind::ColourProfile);
    }
    if (metadata) {
        // The overrides are gathered in a chain of their own and merged in one go. The resolution
        // and colour space tags are added only when the source has EXIF data.
        const ExifMetadataItem* exif = GetExifChain(metadata.get());
        ExifMetadataItem* overrides = nullptr;
        // The decoder has already turned the pixels upright: a kept turn would turn them twice.
        if (document != nullptr && (raw || document->IsPageAutoRotated(document->GetCurrentPage())) &&
            FindExifTag(exif, kExifOrientationTag) != nullptr)
            AppendExif(overrides, MakeExifShort(kExifOrientationTag, 1));
        // In EXIF, unit 3 is centimetres and 2 is inches; any other unit is written as inches. A
        // resolution of 300 with unit 2 becomes 300/1 in both directions.
        if (exif != nullptr && preset.Resize.Resolution > 0) {
            const auto resolution = static_cast<std::uint32_t>(preset.Resize.Resolution);
            const std::uint16_t unit = preset.Resize.ResolutionUnit == 3 ? 3 : 2;
            AppendExif(overrides, MakeExifShort(kExifResolutionUnitTag, unit));
            AppendExif(overrides, MakeExifRational(kExifXResolutionTag, resolution, 1));
            AppendExif(overrides, MakeExifRational(kExifYResolutionTag, resolution, 1));
        }
        if (exif != nullptr && embedProfile) {
            std::u16string description;
            GetProfileDescription(targetProfile.Str(), description);
            // EXIF knows 1 for sRGB and 65535 for uncalibrated, so any profile whose description
            // lacks "sRGB" is marked uncalibrated.
            const bool srgb = description.find(u"sRGB") != std::u16string::npos;
            AppendExif(overrides, MakeExifShort(kExifColorSpaceTag, srgb ? 1 : 65535));
        }
        if (overrides != nullptr) {
            MergeEncoderMetadata(0, metadata.get(), overrides, nullptr, nullptr,
                                 orquil::text::Utf8ToUtf16(temporary), raw ? 1 : 0);
            FreeExifChain(overrides);
        }
    }
    // Owns the default parameters until the encode is over; params only points into this block or
    // into the preset's own.
    std::unique_ptr<std::uint8_t[]> defaults;
    const void* params = nullptr;
    // A block shorter than 4 bytes counts as no parameters, and the format's defaults are used.
    if (preset.OutputFormat.EncodeParams && preset.OutputFormat.EncodeParams->size() >= 4) {
        params = preset.OutputFormat.EncodeParams->data();
    } else {
        defaults.reset(LoadDefaultEncodeParams(preset.OutputFormat.Format));
        params = defaults.get();
    }
    bool encoded = false;
    {
        // The inner scope destroys the encoder before the file is linked, so it is done with the
        // file by the time the final name appears.
        ImageEncoder encoder;
        const std::u16string temporaryPath = orquil::text::Utf8ToUtf16(temporary);
        if (encoder.Start(preset.OutputFormat.Format, temporaryPath.c_str(), ImageEncoder::ExistingPages::Replace) ==
            0) {
            encoded = orquil::batch::EncodeBatchSinglePage(encoder, image, metadata.get(), params);
        }
    }
    // No other writer may have taken the name meanwhile: link refuses an existing target.
    if (!encoded || ::link(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        LogError(fileName, IDS_EX_STEP_SAVE, IDS_EX_CANNOT_WRITE);
        return false;
    }
    ::unlink(temporary.c_str());
    if (keepTime) {
        // A FILETIME counts steps of 100 ns from 1601, so dividing by 10 gives microseconds, and
        // 11644473600 seconds lead to 1970. For example, 116444736000000000 ticks come out as 0,
        // the start of 1970.
        const std::uint64_t ticks =
            (static_cast<std::uint64_t>(sourceTime.dwHighDateTime) << 32) | sourceTime.dwLowDateTime;
        const std::int64_t unixMicros = static_cast<std::int64_t>(ticks / 10) - 11644473600LL * 1000000LL;
        struct timeval times[2];
        struct stat info {};
        ::stat(target.c_str(), &info);
        // utimes sets both times at once, so the access time is read back and written again; only
        // the modification time is meant to change.
        times[0].tv_sec = info.st_atime;
        times[0].tv_usec = 0;
        times[1].tv_sec = static_cast<time_t>(unixMicros / 1000000);
        times[1].tv_usec = static_cast<suseconds_t>(unixMicros % 1000000);
        ::utimes(target.c_str(), times);
    }
    m_written.push_back(path);
    if (dataManager) {
        const DirEntryRefCountPtr entry = dataManager->GetDirEntryFromPathString(path, DirEntryRefCountPtr());
        // Copying needs an entry on both sides. A source without a record of its own does not
        // cause one to be made for the new file.
        if (entry && preset.Metadata.PreserveDBInfo && sourceEntry) {
            // The new file needs its own catalogue record to take the source's information.
            if (sourceEntry->GetAssetID(0) > 0 && entry->GetAssetID(0) <= 0)
                entry->GetAssetID(2);
            CopyDatabaseInfoBetweenEntries(sourceEntry, entry,
                                           EntryTreeManagers{dataManager->GetKeywordManager(),
                                                             dataManager->GetCategoryManager()});
        }
        if (entry && outputs)
            outputs->Add(entry);
    }
    return true;
}

// The log and the written paths are cleared at the start, so they describe the latest run only. A
// false return means cancelled; failed exports do not show in it and have to be looked up in Log.
bool ExportJob::Run(QWidget* owner, CDirRefTable* outputs)
{
    m_log.clear();
    m_written.clear();
    const int fileCount = files ? files->GetCount() : 0;
    const int presetCount = static_cast<int>(presets.size());
    // Three files with two presets give 600, and each finished preset moves the bar by 100.
    m_range = 100 * fileCount * presetCount;
    std::unique_ptr<QProgressDialog> progress;
    if (interactive) {
        progress = std::make_unique<QProgressDialog>(
            QString::fromStdU16String(orquil::lang::LoadString(IDS_EX_PROGRESS)), QString(), 0,
            std::max(1, m_range), owner);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
    }
    auto cancelled = [&] {
        if (progress) {
            // The loop runs on the interface thread, so pending events have to be handled here for
            // the dialog to redraw and notice a cancel.
            QApplication::processEvents();
            if (progress->wasCanceled())
                return true;
        }
        return cancelRequested && cancelRequested();
    };
    bool ended = true;
    int step = 0;
    for (int i = 0; i < fileCount && ended; ++i) {
        const DirEntryRefCountPtr entry = files->GetAt(i);
        // A null entry gives an empty path, which is then treated like a file that is gone.
        const std::u16string path = entry ? entry->GetPath() : std::u16string();
        const std::u16string fileName = NameOf(path);
        std::unique_ptr<Image> document;
        std::uint32_t sourceFormat = 0;
        if (!path.empty() && Exists(path)) {
            // A file with develop settings is exported as developed, as it is shown.
            document = CImageOperationHelper::OpenSourceDocument(entry, path);
            // Set before the page information is read, so the document has the session's settings
            // from the start.
            if (!developSettings.empty())
                document->SetDevelopSettings(developSettings.c_str(), static_cast<std::int32_t>(developSettings.size()));
            bool opened = false;
            try {
                // Zero means success for both calls. An error or an exception drops the document,
                // and sourceFormat then stays 0.
                opened = document->ReadAllPageInfo() == 0 && document->SetCurrentPage(page) == 0;
            } catch (...) {
                opened = false;
            }
            if (opened)
                sourceFormat = document->GetFormatCode();
            else
                document.reset();
        }
        // With a prepared picture the export goes on even without a document; there is then no
        // metadata to carry over.
        if (!document && !preparedImage.IsValid()) {
            // A file that went away or cannot be read is reported, not passed over in silence.
            LogError(fileName.empty() ? path : fileName, IDS_EX_STEP_OPEN, IDS_EX_CANNOT_OPEN);
            // The skipped presets still count as steps. If the first of three files fails under
            // two presets, the next finished preset sets the bar to 300 of 600.
            step += presetCount;
            continue;
        }
        // Decoded when a preset first needs it: a RAW picture that every preset develops into
        // another space is never developed into its own.
        Pictures pictures(document.get(), page, preparedImage);
        for (int j = 0; j < presetCount; ++j) {
            // Asked before each preset, so an export under way is finished first and what has been
            // written stays.
            if (cancelled()) {
                ended = false;
                break;
            }
            // The result is not needed here, because ExportOne has logged its own failure and the
            // next preset runs regardless.
            ExportOne(pictures, entry, path, sourceFormat, document.get(), i, presets[static_cast<std::size_t>(j)],
                      outputs);
            ++step;
            if (progress)
                progress->setValue(100 * step);
        }
    }
    if (progress)
        progress->hide();
    // The log is also shown after a cancelled run, for the errors met until then.
    if (interactive && !m_log.empty()) {
        CBatchProcessFinishLog log(owner);
        log.SetTitle(CString(orquil::lang::LoadString(IDS_EX_LOG_TITLE)));
        log.SetRows(&m_log);
        log.DoModal();
    }
    return ended;
}

// The prepared picture stands in for the decode of every file in the list, so this suits a list
// holding just the file that is shown.
bool ExportJob::RunWithImage(QWidget* owner, CDirRefTable* outputs, int pageIndex, const CDIBPtr& image)
{
    preparedImage = image;
    page = pageIndex;
    const bool ended = Run(owner, outputs);
    // Dropped again, or the next Run would export this picture in place of its own files.
    preparedImage = CDIBPtr();
    return ended;
}
