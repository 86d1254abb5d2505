/*
 * Converts the pixels of each entry from a source colour profile to the chosen destination profile
 * and writes them in the source's format. LoadSettings must run first, as it supplies the entries,
 * the profiles and the registry key. ConvertFile settles the output name, checks the destination
 * and picks one source profile for the whole file. It then gives the shared writer two callbacks,
 * one that converts a page and one that makes the page's colour tag agree with its new pixels.
 * Both use locals of ConvertFile, among them a temporary profile file that is removed once the
 * write is over.
 */
#include "batch/tools/CBatchIccProfile.h"

#include "batch/tools/BatchFileHelpers.h"
#include "batch/tools/BatchOutputNames.h"
#include "batch/tools/BatchPageEncode.h"
#include "batch/tools/CImageOperationHelper.h"
#include "core/ColorProfiles.h"
#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "core/Volumes.h"
#include "filemodel/CDirEntry.h"
#include "imageio/COriginalsController.h"
#include "imageio/EncodeParams.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/FileBeside.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imageio/SaverServices.h"
#include "imageio/SaveExifOverrides.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ProfileConversion.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "platform/base/FileAttributes.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "plugins/PlugInManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <memory>

namespace {

using namespace batchfiles;

constexpr unsigned IDS_ICC_READ_ONLY = 4073;
constexpr unsigned IDS_ICC_EXISTS_QUESTION = 4094;
constexpr unsigned IDS_ICC_EXISTS_CAPTION = 4095;
constexpr unsigned IDS_ICC_READ_ONLY_QUESTION = 4003;
constexpr unsigned IDS_ICC_READ_ONLY_CAPTION = 4136;
constexpr unsigned IDS_ICC_CANNOT_OPEN = 4277;
constexpr unsigned IDS_ICC_NOT_REPLACED = 4288;
constexpr unsigned IDS_ICC_SUFFIX = 4289;
constexpr unsigned IDS_ICC_NO_RESULT = 4296;
constexpr unsigned IDS_ICC_BAD_PROFILES = 4297;
constexpr unsigned IDS_ICC_BAD_FORMAT = 4298;
constexpr unsigned IDS_ICC_NOT_WRITTEN = 4183;
constexpr unsigned IDS_ICC_NO_EMBED = 4299;
constexpr int kMaxIccNumber = 98;

// Any result other than the two named ones gets the format line. That includes a conversion
// reported as done whose picture is not valid, since the page callback sends that case here too.
unsigned ConversionLine(int result)
{
    return result == kProfileNoResultBuffer ? IDS_ICC_NO_RESULT
           : result == kProfileBadInput     ? IDS_ICC_BAD_PROFILES
                                            : IDS_ICC_BAD_FORMAT;
}

} // namespace

CBatchIccProfile::CBatchIccProfile(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added,
                                   CDirRefTable* removed, const std::u16string& helpFileName)
    : CBatchOperation(host, changed, added, removed, helpFileName)
{
}

void CBatchIccProfile::LoadSettings(const std::u16string& keyPath, const std::u16string& defaultFolder,
                                    CDirRefTable* entries)
{
    ForgetOutputAnswers();
    rememberSettings = 1;
    // Set before the registry is read, so the default stays in force when no folder is stored.
    outputFolder = defaultFolder;
    m_keyPath = keyPath;
    SetEntries(entries);
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, keyPath.c_str());
    // ReadString may give null, which becomes an empty string here. The buffer belongs to the
    // caller and is freed once its text is copied.
    auto readString = [&settings](const char16_t* name) {
        char16_t* text = settings.ReadString(name);
        std::u16string value = text != nullptr ? std::u16string(text) : std::u16string();
        delete[] text;
        return value;
    };
    destinationProfile = readString(u"BatchIccProfileTo");
    sourceProfile = readString(u"BatchIccProfileFrom");
    readImageProfile = settings.ReadInt(u"BatchIccReadProfile", 1) != 0 ? 1 : 0;
    // A missing value means PERCEPTUAL, and one outside 0 to 3 is pulled to the nearest end, so 9
    // becomes 3.
    intent = std::clamp(settings.ReadInt(u"BatchIccIntent", PERCEPTUAL), 0, 3);
    output = std::clamp(settings.ReadInt(u"BatchIccProfileFileOutput", BESIDE_SOURCE), 0, 2);
    overwrite = std::clamp(settings.ReadInt(u"BatchIccProfileOverwrite", ASK), 0, 3);
    keepLastModified = settings.ReadInt(u"BatchIccProfileSaveLastModified", 0) != 0 ? 1 : 0;
    autoClose = settings.ReadInt(u"BatchIccProfileAutoClose", 0) != 0 ? 1 : 0;
    const std::u16string folder = readString(u"BatchIccProfileOutputFolder");
    if (!folder.empty())
        outputFolder = folder;
    keepCatalogueInfo = settings.ReadInt(u"BatchIccSaveDBInfo", 1) != 0 ? 1 : 0;
    keepMetadata = settings.ReadInt(u"BatchIccSaveMetadata", 1) != 0 ? 1 : 0;
    // Must follow the registry read: a profile handed to the tool wins over the one remembered
    // from an earlier run.
    if (!m_inputProfile.empty())
        destinationProfile = m_inputProfile;
}

// Writes under the key path that LoadSettings stored, with the same value names it reads; a name
// changed in one place must change in the other. The destination saved is the one in force, even
// if it was handed to the tool and not picked from the settings.
void CBatchIccProfile::SaveSettings()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
    settings.WriteInt(u"BatchIccReadProfile", readImageProfile);
    settings.WriteInt(u"BatchIccProfileFileOutput", output);
    settings.WriteInt(u"BatchIccProfileOverwrite", overwrite);
    settings.WriteInt(u"BatchIccProfileSaveLastModified", keepLastModified);
    settings.WriteInt(u"BatchIccProfileAutoClose", autoClose);
    settings.WriteInt(u"BatchIccIntent", intent);
    settings.WriteInt(u"BatchIccSaveDBInfo", keepCatalogueInfo);
    settings.WriteInt(u"BatchIccSaveMetadata", keepMetadata);
    settings.WriteString(u"BatchIccProfileOutputFolder", outputFolder.c_str());
    settings.WriteString(u"BatchIccProfileTo", destinationProfile.c_str());
    settings.WriteString(u"BatchIccProfileFrom", sourceProfile.c_str());
}

std::u16string CBatchIccProfile::MakeOutputName(const std::u16string& source) const
{
    // The suffix is text from the language bundle, so the output name depends on the language in
    // use. It goes before the extension: /a/cat.jpg becomes /a/cat_, then the suffix, then .jpg.
    if (output == BESIDE_SOURCE)
        return StemOf(source) + u"_" + orquil::lang::LoadString(IDS_ICC_SUFFIX) + source.substr(StemOf(source).size());
    if (output == OUTPUT_FOLDER)
        return PathInOutputFolder(outputFolder, source);
    return source;
}

// Gives an item holding the whole profile file, or null. The caller owns one reference and must
// release it.
CFileMetadataItem* CBatchIccProfile::ReadProfileItem(const std::u16string& path) const
{
    const std::filesystem::path file(Utf8(path));
    CFileMetadataItem* item = CFileMetadataItem::Create(MetadataKind::ColourProfile, file);
    // The item comes back even when the file cannot be read, only without its bytes or with some
    // of them: such a tag would not describe the converted pixels.
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // Refuses an unknown file size, an empty item and a partial read: an item of 2048 bytes from a
    // file of 3144 is released and null returned.
    if (item != nullptr && (error || item->GetSize() == 0 || item->GetSize() != size)) {
        item->Release();
        return nullptr;
    }
    return item;
}

// Picks the profile the pixels are taken to be in: the image's own if wanted and present, else the
// one set by the user, else sRGB. When the image's own is used, temporary receives the path of a
// file the caller must delete; otherwise it stays empty.
std::u16string CBatchIccProfile::SourceProfileOf(Image& image, std::string& temporary) const
{
    if (readImageProfile && image.HasColorProfile()) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        // Without a temporary folder the embedded profile cannot be put in a file, so the choice
        // falls to the same two fallbacks as at the end.
        if (error)
            return sourceProfile.empty() ? FindColorProfilePath(CString(kSRGBProfileName)).Str() : sourceProfile;
        const std::string name = (folder / "zelXXXXXX.icc").string();
        // mkstemps writes the final name over the X characters, so it needs a writable copy with
        // an ending null. Its second argument, 4, is the length of the ".icc" that follows them.
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        const int fd = ::mkstemps(buffer.data(), 4);
        // Only the unique name is needed, as SaveColorProfile writes by path, so the descriptor is
        // closed at once.
        if (fd >= 0) {
            ::close(fd);
            temporary = buffer.data();
            const std::u16string path = orquil::text::Utf8ToUtf16(temporary);
            if (image.SaveColorProfile(path.c_str()))
                return path;
            ::unlink(temporary.c_str());
            // Cleared so that the caller does not try to delete a file that is already gone;
            // control then goes on to the fallback profiles.
            temporary.clear();
        }
    }
    if (!sourceProfile.empty())
        return sourceProfile;
    return FindColorProfilePath(CString(kSRGBProfileName)).Str();
}

bool CBatchIccProfile::ConvertFile(int index)
{
    const DirEntryRefCountPtr entry = GetEntry(index);
    if (!entry)
        return false;
    const std::u16string source = entry->GetPath();
    const std::string sourceUtf8 = Utf8(source);
    std::u16string target = MakeOutputName(source);
    const bool readOnly = IsReadOnly(sourceUtf8);
    // A target that may not be written counts as a failure here and gets its own line, so the
    // method returns false. The read-only check applies only when the source itself is to be
    // replaced.
    if (output != REPLACE_SOURCE) {
        if (!SettleExistingOutput(target, overwrite, kMaxIccNumber, IDS_ICC_EXISTS_QUESTION, IDS_ICC_EXISTS_CAPTION)) {
            AddErrorLine(IDS_ICC_NOT_REPLACED, source);
            return false;
        }
    } else if (readOnly && !MayReplaceReadOnly(source, IDS_ICC_READ_ONLY_QUESTION, IDS_ICC_READ_ONLY_CAPTION,
                                               IDS_ICC_READ_ONLY)) {
        return false;
    }
    // Read after the name is settled and before anything is written, so it tells a replaced file
    // from a new one.
    const bool existed = PathExists(target);
    Image image(source.c_str(), 0);
    if (image.ReadAllPageInfo() != 0) {
        AddErrorLine(IDS_ICC_CANNOT_OPEN, source);
        return false;
    }
    const std::uint32_t format = image.GetFormatCode();
    if (keepMetadata && !CheckMetadataLoss(image, index, format))
        return false;
    // The request below gets only the bare pointer, so this owner must live until the write has
    // returned.
    const std::unique_ptr<std::uint8_t[]> params = ToolEncodeParams(format, m_keyPath, u"BatchIccEncoderParams");
    const CString destination(destinationProfile);
    // Checked before the temporary source profile is made, so this return leaves no file behind.
    if (destinationProfile.empty() || !PathExists(destinationProfile)) {
        AddErrorLine(IDS_ICC_BAD_PROFILES, source);
        return false;
    }
    int formatIndex = -1;
    IE_PlugIn* encoderPlugIn = ThePlugInManager().FindEncoderByFormatId(format, &formatIndex);
    // Stays false when no encoder is found for the format or when its encoder takes no colour
    // profile; the converted pages are then written without a tag.
    const bool embeds =
        encoderPlugIn != nullptr && EncoderSupportsMetadataKind(encoderPlugIn, format, MetadataKind::ColourProfile);
    std::string profileTemporary;
    // Chosen once, so all pages of a file are converted from the same profile. From here to the
    // unlink below there must be no early return, or the temporary file would stay on disk.
    const std::u16string sourcePath = SourceProfileOf(image, profileTemporary);
    // Compared after the write: if the list has grown, a callback has already named the cause and
    // the general line is left out.
    const std::size_t linesBefore = GetErrorList().size();
    // The shared write-back: the pages go into a fresh file beside the output in the source's
    // format, and only a whole file takes its name, so a failure leaves the source and any old
    // output as they were (the original kept first over the source).
    ProcessedImageWrite request = CImageOperationHelper::PagesWrite(source, target, image, keepLastModified != 0,
                                                                    keepMetadata != 0, params.get());
    request.sourceIsRaw = image.IsRawImage();
    // Runs while the file is being written, so the image and the profile file must still be there.
    // A null return marks the page as failed.
    request.pageProvider = [&](int page) -> CDIBPtr {
        CDIBPtr pixels = DecodedPagePixels(image, page);
        if (!pixels.IsValid())
            return {};
        CDIBPtr converted;
        const int result =
            ConvertDIBBetweenProfiles(nullptr, pixels, CString(sourcePath), destination, intent, converted, 0, FALSE);
        if (result != kProfileConverted || !converted.IsValid()) {
            AddErrorLine(ConversionLine(result), source);
            return {};
        }
        return CopyDIBForProcessing(converted);
    };
    // Takes the list pointer by reference because there may be no list yet, and the one created
    // here has to reach the writer.
    request.adjustMetadata = [&](int, CMetadataList*& metadata) {
        // The old profile describes the pixels before conversion, so it is removed even though
        // nothing can take its place. The page still counts as good.
        if (!embeds) {
            if (metadata)
                metadata->RemoveKind(MetadataKind::ColourProfile);
            return true;
        }
        if (!metadata)
            metadata = CMetadataList::Create();
        // The pixels are in the destination profile now: its bytes replace any old ones.
        metadata->RemoveKind(MetadataKind::ColourProfile);
        CFileMetadataItem* item = ReadProfileItem(destinationProfile);
        // The list holds its own reference to what it takes.
        const bool added = item != nullptr && metadata->AddItem(item) >= 0;
        if (item != nullptr)
            item->Release();
        // A picture whose pixels changed but whose tag did not would show wrongly.
        if (!added)
            AddErrorLine(IDS_ICC_NO_EMBED, source);
        return added;
    };
    if (auto* saver = dynamic_cast<ISaverDataManager*>(entry->GetDataManager()))
        request.originals = &saver->GetOriginalsController();
    // Originals can be kept only where the entry's data manager offers a controller for them.
    request.keepOriginal = request.originals != nullptr;
    const bool ok = CImageOperationHelper::WriteProcessedImage(request).written;
    image.Close();
    // Comes after the write, since each page conversion reads this file, and before the result is
    // tested, so it is removed on failure too.
    if (!profileTemporary.empty())
        ::unlink(profileTemporary.c_str());
    if (!ok) {
        if (GetErrorList().size() == linesBefore)
            AddErrorLine(IsCdRomPath(source) ? kOnOpticalDiscLine : IDS_ICC_NOT_WRITTEN, source);
        return false;
    }
    // The output is a new file when it is not the source, so a hidden source has its mark carried
    // over.
    if (HasHiddenMark(source) && target != source)
        SetHiddenMark(target, true);
    ReportWrittenOutput(entry, target, existed, keepCatalogueInfo != 0);
    // Only successful outputs are recorded, under the settled name, which need not be the one
    // MakeOutputName first gave.
    m_written.push_back(target);
    return true;
}
