#pragma once
// The PDF export's build: every page of every chosen picture is decoded, written again as a
// temporary JPEG and handed to the PDF writers, which embed the JPEG bytes as they are. Three
// kinds: a slide show PDF, one image PDF, one PDF per picture page in a folder.

#include "output/presentations/CPathAnalyzer.h"
#include "output/presentations/PdfExport.h"
#include "output/presentations/SlidoraWizard.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Image;

namespace orquil::creators {

inline constexpr int kPdfSlideShow = 0;
inline constexpr int kPdfImages = 1;
inline constexpr int kPdfPerImage = 2;

using orquil::presentations::CSlidoraFile;
using orquil::presentations::PDFImageExport;
using orquil::presentations::PDFSlide;
using orquil::presentations::PDFSlideExport;
using orquil::presentations::SlidoraFileList;

class PDFOptions;

/// The file at fault in a build.
class PDFBuildException : public std::exception {
public:
    explicit PDFBuildException(std::u16string path) : m_path(std::move(path)) {}
    const std::u16string& GetPath() const { return m_path; }

private:
    std::u16string m_path;
};

/// What the build page does for a run: its progress bar and the pump that keeps the window alive.
class IPdfBuildHost {
public:
    virtual ~IPdfBuildHost() = default;
    virtual void SetProgressRange(int high) { (void)high; }
    virtual void SetProgress(int position) { (void)position; }
    virtual void SetStatus(const std::u16string& text) { (void)text; }
    virtual void Pump() {}
    virtual HWND Owner() { return nullptr; }
};

class CPdfBuild {
public:
    CPdfBuild(PDFSlideExport& slideWriter, PDFImageExport& imageWriter);

    /// Runs one build; true when every picture was converted and every PDF written. A failure
    /// shows one message (none when nothing could start), leaves no temporary JPEG and keeps
    /// whatever file was at the output before.
    bool Run(int kind, const SlidoraFileList& slides, const PDFOptions& options, const std::u16string& outputPath,
             IPdfBuildHost& host);

    /// Where the temporary JPEGs go (the system's temporary folder unless set).
    void SetTemporaryFolder(std::u16string folder) { m_temporaryFolder = std::move(folder); }
    void SetFreeSpaceProbe(FreeSpaceProbe probe) { m_probe = std::move(probe); }

private:
    void ConvertPageToJPEG(PDFSlide& record, Image& image, int page, const std::u16string& sourcePath,
                           std::vector<std::string>& temporaries);
    bool Build(int kind, const SlidoraFileList& slides, const PDFOptions& options, const std::u16string& outputPath,
               IPdfBuildHost& host, std::vector<std::string>& temporaries, std::vector<std::string>& pending);

    PDFSlideExport& m_slideWriter;
    PDFImageExport& m_imageWriter;
    std::u16string m_temporaryFolder;
    FreeSpaceProbe m_probe;
};

/// The writer's transition kind of a transition dialog name (7, no effect, for names it does not
/// know; the random name draws 1 to 5).
int TransitionKindFromName(const std::u16string& name);
/// The last component of the path with its extension replaced by "pdf".
std::u16string MakePDFFileName(const std::u16string& path);
/// The file's size; none when it cannot be read.
std::optional<std::uint64_t> GetFileSize64(const std::u16string& path);

/// The names of the PDFs one PDF per picture writes for a picture of pageCount pages, each made
/// unique among those given before (photo.jpg and photo.tif give photo.pdf and photo_2.pdf).
std::vector<std::u16string> PerImagePdfNames(const std::u16string& slidePath, int pageCount,
                                             std::set<std::u16string>& used);
/// A still picture a decoder reads (not a video or a sound).
bool IsStillPicture(const std::u16string& path);
/// Whether a PDF that one PDF per picture would write into the folder is there already.
bool PDFTargetsExist(const SlidoraFileList& slides, const std::u16string& folder);

} // namespace orquil::creators
