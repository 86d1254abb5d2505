/*
 * Gives the slideshow builder a working answer for each service its frame has not supplied, along
 * with the path and text helpers behind those answers. FillDefaults is the centre: it tests the
 * function slots one by one and puts a default into the empty ones, so whatever a caller set
 * beforehand wins. The defaults call this file's free functions directly and not the other slots,
 * so replacing isFolder, say, changes no other default. Paths travel as UTF-16 and become UTF-8
 * where the file system is asked.
 */
#include "output/builder/SlidoraServices.h"

#include "output/builder/BuilderTexts.h"
#include "output/builder/CAudioFileDialog.h"
#include "output/creators/PdfBuild.h"
#include "output/slideshow/COldSlideShow.h"
#ifdef ORQUIL_BUILDER_GPU
#include "output/slideshow/CD3DSlideShow.h"
#endif

#include "imageio/Image.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/dialogs/DialogServices.h"

#include <QDir>
#include <QFileDialog>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace orquil::builder {

namespace fs = std::filesystem;
using orquil::dialogs::FromQString;
using orquil::dialogs::ToQString;

namespace {

std::string Native(const std::u16string& path)
{
    return orquil::text::Utf16ToUtf8(path);
}

/// "Name|*.a;*.b||" as Qt's filter "Name (*.a *.b)".
QString QtFilter(const std::u16string& filter)
{
    // Skipping empty parts drops the closing "||", which leaves name and pattern in turn:
    // "Sound|*.wav;*.mp3||" gives two parts and becomes "Sound (*.wav *.mp3)". An empty name
    // between two bars would be dropped too and shift the pairs after it.
    QStringList parts = ToQString(filter).split(u'|', Qt::SkipEmptyParts);
    QStringList out;
    // Steps by pairs; a last name without a pattern is left out.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return out.join(QStringLiteral(";;"));
}

// Gives full paths of the regular files directly in the folder, without descending. A folder that
// cannot be opened gives an empty list.
std::vector<std::u16string> SortedFolder(const std::u16string& folder)
{
    std::vector<std::u16string> paths;
    std::error_code error;
    // A successful increment clears the error again, so an entry whose type cannot be read is
    // passed over and the listing goes on; a failing increment ends it with what was gathered.
    for (fs::directory_iterator it(fs::path(Native(folder)), error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error))
            paths.push_back(orquil::text::Utf8ToUtf16Lossless(it->path().string()));
    std::sort(paths.begin(), paths.end(),
              [](const std::u16string& a, const std::u16string& b) { return orquil::text::CompareNoCase(a, b) < 0; });
    return paths;
}

// Keeps "unknown" apart from "one page": 0 means the picture could not be read or has no format,
// while a readable picture counts as at least 1.
int PageCountOf(const std::u16string& path)
{
    Image image(path.c_str(), 0);
    if (image.ReadAllPageInfo() != 0 || image.GetFormatCode() == 0)
        return 0;
    return std::max(image.GetPageCount(), 1);
}

} // namespace

// Replaces a single mark, the first that is found when trying "%s", "%1" and "%d" in that order:
// "%d of %s" with "x" becomes "%d of x". A text without a mark comes back unchanged.
std::u16string FormatText(unsigned id, const std::u16string& argument)
{
    std::u16string text = orquil::lang::LoadString(id);
    for (const char16_t* mark : {u"%s", u"%1", u"%d"}) {
        // Each mark is two characters long, which the replace below relies on.
        const std::size_t at = text.find(mark);
        if (at != std::u16string::npos)
            return text.replace(at, 2, argument);
    }
    return text;
}

bool HasAudioExtension(const std::u16string& path)
{
    return HasExtension(path, u"wav") || HasExtension(path, u"wma") || HasExtension(path, u"mp3");
}

std::u16string DocumentsFolder()
{
    // Without a documents folder the proposals stand in the home folder, never in the program's
    // working folder.
    std::filesystem::path folder = orquil::SpecialFolderPath(orquil::SpecialFolder::Personal);
    if (folder.empty())
        folder = QDir::homePath().toStdString();
    return orquil::text::Utf8ToUtf16Lossless(folder.string());
}

// Whatever stat finds that is not a directory counts, and links are followed. An empty path or a
// failing stat gives false, as in FolderExists.
bool FileExists(const std::u16string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(Native(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::u16string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Both slashes pass as separators, but a colon does not, so a path with a drive letter is refused.
// An empty path passes.
bool PathCharactersValid(const std::u16string& path)
{
    for (char16_t c : path)
        if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*')
            return false;
    return true;
}

bool HasExtension(const std::u16string& path, const std::u16string& extension)
{
    // Looks at the last component only, so the dot of a folder, as in "/a.b/c", is not taken for
    // an extension.
    const std::u16string name = FileNameOfPath(path);
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos)
        return false;
    // The wanted extension may come with or without its dot: ".wav" and "wav" match the same
    // names.
    std::u16string wanted = extension;
    if (!wanted.empty() && wanted.front() == u'.')
        wanted.erase(0, 1);
    return orquil::text::EqualsNoCase(name.substr(dot + 1), wanted);
}

std::u16string WithExtension(const std::u16string& path, const std::u16string& extension)
{
    const std::size_t slash = path.find_last_of(u'/');
    const std::size_t dot = path.find_last_of(u'.');
    std::u16string base = path;
    // The dot must lie beyond the first character after the last slash. "/a/b.txt" with "jpg"
    // gives "/a/b.jpg"; in "/a.b/c" the dot belongs to the folder, and in "/a/.x" it begins the
    // name, so these become "/a.b/c.jpg" and "/a/.x.jpg".
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash + 1))
        base = path.substr(0, dot);
    return base + u"." + extension;
}

// Calling it again changes nothing, since filled slots are skipped. The defaults capture nothing,
// so they do not depend on this object's lifetime.
void SlidoraServices::FillDefaults()
{
    if (!listFolder)
        listFolder = SortedFolder;
    if (!isFolder)
        isFolder = FolderExists;
    if (!isStillImage)
        isStillImage = [](const std::u16string& path) { return orquil::creators::IsStillPicture(path); };
    if (!pageCount)
        pageCount = PageCountOf;
    if (!hasAudioAnnotation)
        hasAudioAnnotation = [](const std::u16string&) { return false; };
    if (!isAudioFile)
        isAudioFile = [](const std::u16string& path) { return FileExists(path) && HasAudioExtension(path); };
    if (!title)
        title = [](const std::u16string& path) { return FileNameOfPath(path); };
    if (!pickFiles)
        pickFiles = [](QWidget* parent) {
            std::vector<std::u16string> paths;
            for (const QString& name :
                 QFileDialog::getOpenFileNames(parent, ToQString(orquil::lang::LoadString(IDS_BUILDER_PICK_TITLE))))
                paths.push_back(FromQString(name));
            return paths;
        };
    // No value reads as Cancel to the caller.
    if (!pickFields)
        pickFields = [](QWidget*) { return std::optional<std::u16string>(); };
    if (!chooseFile)
        chooseFile = [](QWidget* parent, const FileDialogRequest& request) -> std::optional<std::u16string> {
            QFileDialog dialog(parent, QString(), ToQString(request.initial), QtFilter(request.filter));
            dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            // Saving must accept a name that does not exist yet; opening insists on an existing
            // file.
            dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
            // The dialog returns an existing path without asking, so the question of overwriting
            // is the caller's.
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            if (!request.initial.empty())
                dialog.selectFile(ToQString(request.initial));
            QString extension = ToQString(request.extension);
            if (extension.startsWith(u'.'))
                extension.remove(0, 1);
            // Qt adds this suffix to a name typed without one.
            dialog.setDefaultSuffix(extension);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            return FromQString(dialog.selectedFiles().front());
        };
    if (!chooseAudioFile)
        chooseAudioFile = [](QWidget* parent, const std::u16string& folder,
                             const std::u16string& filter) -> std::optional<std::u16string> {
            CAudioFileDialog dialog(filter, parent);
            dialog.setDirectory(ToQString(folder));
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            return FromQString(dialog.selectedFiles().front());
        };
    if (!testDevice)
        testDevice = [] {
#ifdef ORQUIL_BUILDER_GPU
            // The engine lives just for the test and is gone when the lambda returns; only a
            // result of 1 counts as usable.
            orquil::slideshow::CD3DSlideShow engine;
            return engine.TestDevice() == 1;
#else
            return false;
#endif
        };
    if (!makePreviewEngine)
        makePreviewEngine = [](bool gpu, bool pdf) -> std::unique_ptr<orquil::slideshow::CSlideShow> {
#ifdef ORQUIL_BUILDER_GPU
            // The device is not tested here, so the caller settles that through testDevice first.
            // A build without GPU support gives the CPU engine whatever gpu says.
            if (gpu)
                return std::make_unique<orquil::slideshow::CD3DSlideShow>();
#else
            (void)gpu;
#endif
            auto engine = std::make_unique<orquil::slideshow::COldSlideShow>();
            // A PDF's preview shows the two page transitions the CPU table lacks as well.
            engine->SetPdfTransitions(pdf);
            return engine;
        };
    // The template text comes back as it is, its placeholders unexpanded.
    if (!expandTemplate)
        expandTemplate = [](const std::u16string& text, const std::u16string&) { return text; };
}

} // namespace orquil::builder
