/*
 * Runs one filter sheet over the pages of an entry and writes the outcome in the source's format.
 * LoadSettings comes first, since it sets the entries, the per-file slots and the registry key
 * that the later steps use. ProcessFile settles the output name, then gives the shared writer a
 * callback that decodes and filters a page on request, so the image and the settings must stay
 * alive until the write returns. The sheet is borrowed and serves every file, which is why it is
 * given its settings text again for each page.
 */
#include "batch/tools/CBatchFilter.h"

#include "batch/tools/BatchFileHelpers.h"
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
#include "imageio/SaverServices.h"
#include "imageio/SaveExifOverrides.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

using namespace batchfiles;

constexpr unsigned IDS_FILTER_FAILED = 4046;
constexpr unsigned IDS_FILTER_DEPTH = 4047;
constexpr unsigned IDS_FILTER_CANNOT_OPEN = 4159;
constexpr unsigned IDS_FILTER_READ_ONLY = 4073;
constexpr unsigned IDS_FILTER_EXISTS_QUESTION = 4094;
constexpr unsigned IDS_FILTER_EXISTS_CAPTION = 4095;
constexpr unsigned IDS_FILTER_READ_ONLY_QUESTION = 4003;
constexpr int kMaxFilterNumber = 98;

// Changes only A to Z, so accented and other non-ASCII letters in a filter name stay as they are
// and the result does not depend on the locale.
std::u16string LowerAscii(const std::u16string& text)
{
    std::u16string out = text;
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

} // namespace

CBatchFilter::CBatchFilter(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                           const std::u16string& helpFileName, std::u16string filterName)
    : CBatchOperation(host, changed, added, removed, helpFileName), m_filterName(std::move(filterName))
{
}

void CBatchFilter::LoadSettings(const std::u16string& keyPath, const std::u16string& defaultFolder,
                                CDirRefTable* entries)
{
    ForgetOutputAnswers();
    rememberSettings = 1;
    SetEntries(entries);
    // Several files start out with the common text; a single file uses its own slot, perFile[0].
    sameForAll = GetEntryCount() > 1 ? 1 : 0;
    // Rebuilding the slots drops the texts and skip marks of earlier entries. A negative count is
    // raised to 0 first, because the cast would turn it into a huge size.
    perFile.assign(static_cast<std::size_t>(std::max(GetEntryCount(), 0)), FileSettings{});
    m_keyPath = keyPath;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, keyPath.c_str());
    const std::u16string& p = m_filterName;
    // A stored number outside the enum is pulled to the nearest end: 7 becomes 2 (OUTPUT_FOLDER)
    // and -1 becomes 0 (REPLACE_SOURCE).
    output = std::clamp(settings.ReadInt((p + u"BatchFilterFileOutput").c_str(), BESIDE_SOURCE), 0, 2);
    overwrite = std::clamp(settings.ReadInt((p + u"BatchFilterOverwrite").c_str(), ASK), 0, 3);
    keepLastModified = settings.ReadInt((p + u"BatchFilterSaveLastModified").c_str(), 0) != 0 ? 1 : 0;
    autoClose = settings.ReadInt((p + u"BatchFilterAutoClose").c_str(), 0) != 0 ? 1 : 0;
    // These two are shared by every filter.
    keepCatalogueInfo = settings.ReadInt(u"BatchFilterSaveDBInfo", 1) != 0 ? 1 : 0;
    keepMetadata = settings.ReadInt(u"BatchFilterSaveMetadata", 1) != 0 ? 1 : 0;
    outputFolder.clear();
    DWORD size = 0;
    if (BYTE* data = settings.ReadAlloc((p + u"BatchFilterOutputFolder").c_str(), &size)) {
        // The size is in bytes, two for each UTF-16 unit: "/tmp" with its ending null is 10 bytes
        // and 5 units. The loop below strips that null, which would otherwise sit in the middle of
        // any path built from the folder.
        outputFolder.assign(reinterpret_cast<const char16_t*>(data), size / 2);
        delete[] data;
        while (!outputFolder.empty() && outputFolder.back() == u'\0')
            outputFolder.pop_back();
    }
    // Covers a missing value as well as one that held nothing but nulls.
    if (outputFolder.empty())
        outputFolder = defaultFolder;
}

void CBatchFilter::SaveSettings()
{
    // Leaves the values stored by an earlier run as they were, rather than clearing them.
    if (!rememberSettings)
        return;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
    // The filter name is the prefix that keeps filters apart: EXPOSURE gives
    // EXPOSUREBatchFilterOverwrite. The names must match those in LoadSettings, or a setting is
    // lost between runs.
    const std::u16string& p = m_filterName;
    settings.WriteInt((p + u"BatchFilterFileOutput").c_str(), output);
    settings.WriteInt((p + u"BatchFilterOverwrite").c_str(), overwrite);
    settings.WriteInt((p + u"BatchFilterSaveLastModified").c_str(), keepLastModified);
    settings.WriteInt((p + u"BatchFilterAutoClose").c_str(), autoClose);
    settings.WriteInt(u"BatchFilterSaveDBInfo", keepCatalogueInfo);
    settings.WriteInt(u"BatchFilterSaveMetadata", keepMetadata);
    settings.WriteString((p + u"BatchFilterOutputFolder").c_str(), outputFolder.c_str());
}

// Returns a reference the caller may write through; it is invalid once LoadSettings refills
// perFile. An index out of range gives the common text, so writing there changes the text of all
// files that share it.
std::u16string& CBatchFilter::SettingsFor(int index)
{
    if (sameForAll || index < 0 || index >= static_cast<int>(perFile.size()))
        return commonSettings;
    return perFile[static_cast<std::size_t>(index)].text;
}

std::u16string CBatchFilter::MakeOutputPath(const std::u16string& source) const
{
    // The suffix goes between stem and extension: with EXPOSURE, /a/cat.jpg becomes
    // /a/cat_exposure.jpg.
    if (output == BESIDE_SOURCE)
        return StemOf(source) + u"_" + LowerAscii(m_filterName) + source.substr(StemOf(source).size());
    if (output == OUTPUT_FOLDER)
        return PathInOutputFolder(outputFolder, source);
    // ProcessFile recognises a write over the source by this unchanged path.
    return source;
}

CDIBPtr CBatchFilter::FilterPage(const CDIBPtr& page, const std::u16string& source, int index,
                                 const std::function<bool()>& progress)
{
    // A missing sheet or a refused text adds no line here, so ProcessFile reports the file with
    // its general line.
    if (m_sheet == nullptr || !m_sheet->SetParameterText(SettingsFor(index)))
        return CDIBPtr();
    CDIBPtr input = page;
    bool palette = false;
    // Pages of 24 bits and more go to the sheet unchanged. Of the rest only 8 bits is accepted; 1,
    // 4 or 16 bits ends with the depth line.
    if (page->GetBitCount() <= 23) {
        // The exposure filter works on colour: an 8-bit picture goes through RGB and back.
        if (page->GetBitCount() != 8) {
            AddErrorLine(IDS_FILTER_DEPTH, source);
            return CDIBPtr();
        }
        input = ConvertDIBPixelFormat(page, PF_RGB24, nullptr, nullptr, nullptr, 0);
        palette = true;
        if (!input.IsValid())
            return CDIBPtr();
    }
    CDIBPtr result = m_sheet->Filter(input, progress);
    // Brings the page back to the 8 bits it came with, as the file is written in the source's
    // format. A failed conversion leaves the result null, which counts as a failed page.
    if (result.IsValid() && palette)
        result = ConvertDIBPixelFormat(result, PF_PALETTE8, nullptr, nullptr, nullptr, 0);
    return result;
}

bool CBatchFilter::ProcessFile(int index, const std::function<bool()>& progress)
{
    const DirEntryRefCountPtr entry = GetEntry(index);
    if (!entry)
        return false;
    // Tested before the file is opened, so a skipped file that cannot be read causes no error
    // line.
    if (!sameForAll && index < static_cast<int>(perFile.size()) && perFile[static_cast<std::size_t>(index)].skip)
        return true;
    const std::u16string source = entry->GetPath();
    Image image(source.c_str(), 0);
    if (image.ReadAllPageInfo() != 0) {
        AddErrorLine(IDS_FILTER_CANNOT_OPEN, source);
        return false;
    }
    const std::string sourceUtf8 = Utf8(source);
    std::u16string target = MakeOutputPath(source);
    const bool readOnly = IsReadOnly(sourceUtf8);
    // Compares paths rather than the output setting, so an output folder that leads back to the
    // source itself is also treated as replacing it.
    if (target != source) {
        if (!SettleExistingOutput(target, overwrite, kMaxFilterNumber, IDS_FILTER_EXISTS_QUESTION,
                                  IDS_FILTER_EXISTS_CAPTION))
            return true; // left out as asked: done

    } else if (readOnly && !MayReplaceReadOnly(source, IDS_FILTER_READ_ONLY_QUESTION, IDS_FILTER_EXISTS_CAPTION,
                                               IDS_FILTER_READ_ONLY)) {
        return true;
    }
    // Has to come after the name is settled and before the write, since afterwards the target
    // exists in either case.
    const bool existed = PathExists(target);
    const std::uint32_t format = image.GetFormatCode();
    if (keepMetadata && !CheckMetadataLoss(image, index, format))
        return false;
    const std::unique_ptr<std::uint8_t[]> params =
        ToolEncodeParams(format, m_keyPath, (m_filterName + u"BatchFilterEncoderParams").c_str());
    // The error list may already hold lines from other files, so its growth is what counts: 3
    // lines before and 4 after means a page has explained the failure itself.
    const std::size_t linesBefore = GetErrorList().size();
    // The shared write-back: the pages go into a fresh file beside the output in the source's
    // format, and only a whole file takes its name (the original kept first over the source).
    ProcessedImageWrite request = CImageOperationHelper::PagesWrite(source, target, image, keepLastModified != 0,
                                                                    keepMetadata != 0, params.get());
    // Captures locals by reference and is valid only inside this call. A null page tells the
    // writer that the page failed.
    request.pageProvider = [&](int page) {
        CDIBPtr pixels = DecodedPagePixels(image, page);
        if (!pixels.IsValid())
            return CDIBPtr();
        CDIBPtr filtered = FilterPage(pixels, source, index, progress);
        return filtered.IsValid() ? CopyDIBForProcessing(filtered) : CDIBPtr();
    };
    // Over the source the data manager keeps the original where the user keeps originals.
    if (auto* saver = dynamic_cast<ISaverDataManager*>(entry->GetDataManager()))
        request.originals = &saver->GetOriginalsController();
    request.keepOriginal = request.originals != nullptr;
    request.sourceIsRaw = image.IsRawImage();
    const bool ok = CImageOperationHelper::WriteProcessedImage(request).written;
    // Closed only after the write, because the page callback decodes from this image while the
    // writer runs.
    image.Close();
    if (!ok) {
        // One line per failed file: the page's own line, or the general one.
        if (GetErrorList().size() == linesBefore)
            AddErrorLine(IsCdRomPath(target) ? kOnOpticalDiscLine : IDS_FILTER_FAILED, source);
        return false;
    }
    ReportWrittenOutput(entry, target, existed, keepCatalogueInfo != 0);
    // Reached only by files written successfully; skipped, declined and failed ones have returned
    // above.
    m_written.push_back(target);
    return true;
}
