/*
 * Turns a list of pictures into PDFs by way of a temporary JPEG for each page. Run is the outer
 * layer: it owns the lists of files to delete, turns exceptions into a message and cleans up after
 * success and failure alike. Inside it, Build sets up one of the two writers from the options,
 * converts the pages with ConvertPageToJPEG and has the writer export them. The writers hold their
 * slides between calls, so Run empties both at the end. Build and PDFTargetsExist share the naming
 * helper, so the check for existing files looks for the names a build would give.
 */
#include "output/creators/PdfBuild.h"

#include "output/creators/PDFOptions.h"

#include "core/ProgramKey.h"
#include "imageio/DevelopedDocument.h"
#include "imageio/EncodeParams.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIB.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "plugins/ID_PlugIn.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <utility>

namespace orquil::creators {

namespace fs = std::filesystem;
using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16Lossless;

namespace {

constexpr char16_t kExportEncodeSettings[] = u"ExportEncodeSettings";

/// A writer's report of an unwritten file: the run fails with the general build message.
struct WriteFailed : std::exception {};

// Tells media files by the file name of the plug-in that decodes them, ignoring case; an image
// without a decoder does not count as one.
bool IsMediaDecoder(Image& image)
{
    ID_PlugIn* decoder = image.GetDecoder();
    if (!decoder)
        return false;
    const std::u16string name = decoder->GetFileName();
    return orquil::text::EqualsNoCase(name, u"ID_Media.qxm") || orquil::text::EqualsNoCase(name, u"ID_Media2.qxm");
}

/// The picture with its pages read; null for a file no still-image decoder takes (videos and
/// sounds included), which the build reports by its path.
std::unique_ptr<Image> OpenStillImage(const std::u16string& path)
{
    // The page information has to be read first: the format code and the decoder are looked at
    // only when that succeeded.
    std::unique_ptr<Image> image = OpenDevelopedDocument(path);
    if (image->ReadAllPageInfo() != IMAGE_OK || image->GetFormatCode() == 0 || IsMediaDecoder(*image))
        return nullptr;
    return image;
}

// Counts a document that reports no pages as one page, in step with PerImagePdfNames, which then
// gives one name.
int PageCountOf(Image& image)
{
    return std::max(image.GetPageCount(), 1);
}

/// A new empty file from a mkstemps pattern (suffix kept); empty when none could be made.
std::string ReserveFile(const std::string& pattern, int suffixLength)
{
    // mkstemps writes the chosen name over the six X characters, so it needs a writable,
    // null-terminated copy. The suffix length tells it where they end: 4 for ".jpg" or ".pdf".
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemps(name.data(), suffixLength);
    if (fd < 0)
        return {};
    ::close(fd);
    // Only the descriptor is closed. The empty file stays on disk and holds the name until the
    // caller writes to it or deletes it.
    return name.data();
}

std::u16string BuildErrorText(const std::u16string& path)
{
    return u"PDF Build Error: " + path + u" is invalid.";
}

void Show(IPdfBuildHost& host, const std::u16string& text)
{
    MessageBoxW(host.Owner(), text.c_str(), nullptr, MB_OK);
}

// Fills the first %s of a language string. The argument is not searched again, so a path that
// contains %s itself comes out unchanged; a string without the mark is returned as it is.
std::u16string Formatted(UINT id, const std::u16string& argument)
{
    std::u16string text = orquil::lang::LoadString(id);
    if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos)
        text.replace(at, 2, argument);
    return text;
}

} // namespace

// Matches against the strings of the loaded language, so a name is recognised only in the wording
// LoadString gives now.
int TransitionKindFromName(const std::u16string& name)
{
    struct Row {
        UINT id;
        int kind;
    };
    static constexpr Row kRows[] = {{1542, 7}, {21689, 1}, {21692, 2}, {1544, 3}, {21620, 4}, {21695, 5}};
    if (name.empty())
        return 7;
    for (const Row& row : kRows)
        if (orquil::text::EqualsNoCase(name, orquil::lang::LoadString(row.id)))
            return row.kind;
    // Drawn anew on each call, and Build calls this for each page, so the pages of one picture can
    // differ. A rand() value of 7 gives 7 % 5 + 1 = 3.
    if (orquil::text::EqualsNoCase(name, orquil::lang::LoadString(10371)))
        return std::rand() % 5 + 1;
    return 7;
}

std::u16string MakePDFFileName(const std::u16string& path)
{
    return ReplaceExtension(FileNameOfPath(path), u".pdf");
}

// Keeps a missing file (no value) apart from an empty one (0); ConvertPageToJPEG refuses both.
std::optional<std::uint64_t> GetFileSize64(const std::u16string& path)
{
    struct stat st {};
    if (::stat(Utf16ToUtf8(path).c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::vector<std::u16string> PerImagePdfNames(const std::u16string& slidePath, int pageCount,
                                             std::set<std::u16string>& used)
{
    std::vector<std::u16string> names;
    const std::u16string pdfName = MakePDFFileName(slidePath);
    // Takes off the four characters of ".pdf", so that page and duplicate numbers go before the
    // extension.
    const std::u16string base = pdfName.substr(0, pdfName.size() - 4);
    for (int page = 0; page < std::max(pageCount, 1); ++page) {
        const std::u16string stem = pageCount < 2 ? base : base + u"_" + orquil::text::Utf8ToUtf16(std::to_string(page + 1));
        std::u16string name = stem + u".pdf";
        // A later picture of the same name (photo.jpg and photo.tif, or two folders) never
        // replaces an earlier one's PDF.
        for (int n = 2; used.count(name) != 0; ++n)
            name = stem + u"_" + orquil::text::Utf8ToUtf16(std::to_string(n)) + u".pdf";
        used.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

bool IsStillPicture(const std::u16string& path)
{
    return OpenStillImage(path) != nullptr;
}

// Replays the naming of a build without converting anything. Names depend on the pictures before
// them, so the slides must be in the order the build will use. A picture that cannot be opened
// adds no name and is passed over.
bool PDFTargetsExist(const SlidoraFileList& slides, const std::u16string& folder)
{
    std::set<std::u16string> used;
    const std::u16string base = WithTrailingSeparator(folder);
    for (const auto& slide : slides) {
        const std::unique_ptr<Image> image = OpenStillImage(slide->path);
        if (!image)
            continue;
        for (const std::u16string& name : PerImagePdfNames(slide->path, image->GetPageCount(), used))
            if (PathExists(base + name))
                return true;
    }
    return false;
}

// Keeps references, so both writers must outlive this object; PDFWizard declares them ahead of its
// CPdfBuild member for that reason.
CPdfBuild::CPdfBuild(PDFSlideExport& slideWriter, PDFImageExport& imageWriter)
    : m_slideWriter(slideWriter), m_imageWriter(imageWriter)
{
}

// Decodes one page, encodes it as a JPEG and fills the record from the file written. Each failure
// throws with the path at fault: the source picture when decoding fails, the JPEG when making,
// writing or reading it back does.
void CPdfBuild::ConvertPageToJPEG(PDFSlide& record, Image& image, int page, const std::u16string& sourcePath,
                                  std::vector<std::string>& temporaries)
{
    // Page 0 is decoded without selecting it first; only later pages need SetCurrentPage.
    if ((page > 0 && image.SetCurrentPage(page) != IMAGE_OK) || !image.Decode(WholePageRequest()))
        throw PDFBuildException(sourcePath);
    CDIBPtr pixels = image.GetPageDIB(page);
    image.ReleasePages(false);
    if (!pixels.IsValid() || pixels->GetWidth() <= 0 || pixels->GetHeight() <= 0)
        throw PDFBuildException(sourcePath);

    // A name of our own, kept reserved until the clean-up, so no page and no user's file is
    // ever written over.
    std::error_code error;
    const std::string folder =
        m_temporaryFolder.empty() ? fs::temp_directory_path(error).string() : Utf16ToUtf8(m_temporaryFolder);
    const std::string jpeg = ReserveFile((fs::path(folder) / "PDFXXXXXX.jpg").string(), 4);
    if (jpeg.empty())
        throw PDFBuildException(Utf8ToUtf16Lossless((fs::path(folder) / "PDF.jpg").string()));
    // Listed before anything is written to it, so Run also deletes the file when the encoding or a
    // later check throws.
    temporaries.push_back(jpeg);
    const std::u16string jpegPath = Utf8ToUtf16Lossless(jpeg);

    const std::unique_ptr<std::uint8_t[]> params(
        LoadEncodeParams(kProgramRegistryKey, kExportEncodeSettings, kJpegFormatCode, HKEY_CURRENT_USER));
    if (EncodeDIBToFile(pixels, kJpegFormatCode, params.get(), jpegPath.c_str(), nullptr, nullptr) != 0)
        throw PDFBuildException(jpegPath);

    record = PDFSlide{};
    record.bitsPerComponent = 8;
    record.colorKind = pixels->IsGreyscale() ? 1 : 0;
    // The greyscale flag was the last thing needed from the pixels, so this reference is dropped
    // before the JPEG is opened.
    pixels = CDIBPtr();
    // Starting values, which stay for the image kinds; a slide show overwrites all three in Build.
    record.transitionKind = 0;
    record.transitionGate = 2;
    record.displayDuration = 2;
    // The size in pixels and bytes is taken from the JPEG itself, since those are the bytes that
    // get embedded. The length has to fit the record's int, and an empty file is refused.
    Image written(jpegPath.c_str(), 0);
    const std::optional<std::uint64_t> size = GetFileSize64(jpegPath);
    if (written.ReadAllPageInfo() != IMAGE_OK || !size || *size == 0 ||
        *size > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        throw PDFBuildException(jpegPath);
    record.width = written.GetNativeWidth(0);
    record.height = written.GetNativeHeight(0);
    record.dataLength = static_cast<int>(*size);
    record.path = jpeg;
}

// Returns false, without a message, when there is nothing to start on; once the work is under way,
// failures are thrown and Run reports them.
bool CPdfBuild::Build(int kind, const SlidoraFileList& slides, const PDFOptions& options,
                      const std::u16string& outputPath, IPdfBuildHost& host, std::vector<std::string>& temporaries,
                      std::vector<std::string>& pending)
{
    if (kind < kPdfSlideShow || kind > kPdfPerImage || slides.empty())
        return false;
    if (slides.size() == 1) {
        // Uncatalogued pictures have no stored page count: the document itself answers.
        const std::unique_ptr<Image> image = OpenStillImage(slides.front()->path);
        if (!image || image->GetPageCount() <= 0)
            return false;
    }
    const int count = static_cast<int>(slides.size());
    // The extra position stands for the finished output: with three pictures the loop reports 1, 2
    // and 3, and 4 comes only after the PDFs are written.
    host.SetProgressRange(count + 1);
    host.SetProgress(1);

    if (kind == kPdfSlideShow) {
        m_slideWriter.manualAdvance = options.manual;
        // The colour holds red in its lowest byte: 0x00336699 gives red 153, green 102 and blue
        // 51.
        m_slideWriter.red = static_cast<int>(options.backgroundColor & 0xFF);
        m_slideWriter.green = static_cast<int>((options.backgroundColor >> 8) & 0xFF);
        m_slideWriter.blue = static_cast<int>((options.backgroundColor >> 16) & 0xFF);
        m_slideWriter.SetOrder(options.order);
        m_slideWriter.loop = options.repeat;
    } else {
        m_imageWriter.fullScreen = options.fullScreen;
    }
    const std::u16string folder = WithTrailingSeparator(options.folder);
    // One PDF per picture has no single output file, so the analyzer gets a placeholder name
    // inside the folder.
    CPathAnalyzer analyzer(kind == kPdfPerImage ? folder + u"photo.pdf" : outputPath, m_probe);

    std::vector<PDFSlide> records;
    std::vector<std::pair<std::string, std::u16string>> perImage;
    std::set<std::u16string> usedNames;
    for (int j = 0; j < count; ++j) {
        const CSlidoraFile& slide = *slides[static_cast<std::size_t>(j)];
        host.SetProgress(j + 1);
        host.SetStatus(Formatted(1461, slide.path));
        host.Pump();
        const std::unique_ptr<Image> image = OpenStillImage(slide.path);
        if (!image)
            throw PDFBuildException(slide.path);
        const int pages = PageCountOf(*image);
        // PerImagePdfNames gives at least one name, as PageCountOf gives at least one page, so the
        // index k below stays within the list.
        const std::vector<std::u16string> names =
            kind == kPdfPerImage ? PerImagePdfNames(slide.path, image->GetPageCount(), usedNames)
                                 : std::vector<std::u16string>();
        for (int k = 0; k < pages; ++k) {
            PDFSlide record;
            ConvertPageToJPEG(record, *image, k, slide.path, temporaries);
            if (kind == kPdfSlideShow) {
                // The dialog chooses the transition that leads into a slide, and a PDF page's
                // transition is the one shown on entering it: each page takes its own slide's.
                record.transitionKind = options.transitionTime > 0 ? TransitionKindFromName(slide.transitionName) : 0;
                record.transitionGate = static_cast<int>(options.transitionTime);
                record.displayDuration = static_cast<int>(options.delay);
                records.push_back(record);
                analyzer.HasFreeSpace(static_cast<std::uint64_t>(record.dataLength));
            } else if (kind == kPdfImages) {
                records.push_back(record);
                m_imageWriter.AddSlide(record);
                analyzer.HasFreeSpace(static_cast<std::uint64_t>(record.dataLength));
            } else {
                records.push_back(record);
                m_imageWriter.AddSlide(record);
                analyzer.HasFreeSpace(static_cast<std::uint64_t>(record.dataLength));
                // Written under a reserved name and put in place when every PDF of the run is
                // there, so a failed run leaves the folder as it was.
                const std::string reserved = ReserveFile(Utf16ToUtf8(folder) + ".PDFXXXXXX.pdf", 4);
                if (reserved.empty())
                    throw CPathAnalyzerException(kPathNotWritable);
                pending.push_back(reserved);
                if (!m_imageWriter.Export(Utf8ToUtf16Lossless(reserved)))
                    throw WriteFailed();
                // Without this the next PDF would also contain the pages already exported.
                m_imageWriter.ClearSlides();
                perImage.emplace_back(reserved, folder + names[static_cast<std::size_t>(k)]);
            }
        }
    }

    if (kind == kPdfSlideShow) {
        for (const PDFSlide& record : records)
            m_slideWriter.AddSlide(record);
        if (!m_slideWriter.Export(outputPath))
            throw WriteFailed();
    } else if (kind == kPdfImages) {
        if (!m_imageWriter.Export(outputPath))
            throw WriteFailed();
    } else {
        // The reserved files lie in the target folder itself, so each rename stays within one
        // directory and replaces a PDF of the same name.
        for (const auto& [reserved, target] : perImage) {
            if (::rename(reserved.c_str(), Utf16ToUtf8(target).c_str()) != 0)
                throw WriteFailed();
            // Once renamed, the file is a finished PDF and no longer among those Run deletes.
            std::erase(pending, reserved);
        }
    }
    host.SetProgress(count + 1);
    return true;
}

bool CPdfBuild::Run(int kind, const SlidoraFileList& slides, const PDFOptions& options,
                    const std::u16string& outputPath, IPdfBuildHost& host)
{
    std::vector<std::string> temporaries;
    std::vector<std::string> pending;
    bool written = false;
    // PDFBuildException is a std::exception too, so its handler must stand before the general one,
    // which also takes WriteFailed.
    try {
        written = Build(kind, slides, options, outputPath, host, temporaries, pending);
    } catch (const PDFBuildException& error) {
        Show(host, BuildErrorText(error.GetPath()));
    } catch (const CPathAnalyzerException& error) {
        ShowPathError(error.GetCode(), host.Owner());
    } catch (const std::exception&) {
        Show(host, orquil::lang::LoadString(IDS_PDF_BUILD_FAILED));
    }
    // The writers get the JPEGs by path, so these are deleted only when Build, with its exports,
    // has ended.
    for (const std::string& path : temporaries)
        ::unlink(path.c_str());
    // PDFs of one PDF per picture that were never put in place.
    for (const std::string& path : pending)
        ::unlink(path.c_str());
    // Also needed after a failure, when slides already added would otherwise turn up in the next
    // run's PDF.
    m_slideWriter.ClearSlides();
    m_imageWriter.ClearSlides();
    return written;
}

} // namespace orquil::creators
