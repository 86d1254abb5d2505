/*
 * Loads album styles from their folders and works out where the album keeps its files. A style
 * passes through CreateStyle: Load fills a fresh object from the description, then the resolved
 * name picks the settings folder whose saved files are listed; EnumerateStyles repeats this for
 * each sub-folder. GetAlbumSettingsFolder applies the same name rule, so both reach the same
 * folder when they start from the same root. The album folder override and the page opener are
 * process-wide state behind one mutex.
 */
#include "output/album/CStyle.h"

#include "output/album/AlbumXml.h"
#include "output/album/SettingsElements.h"

#include "core/MessageBoxes.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <mutex>

using namespace album;

namespace {

// Raised while Load reads the document and turned into CException there; it carries no detail
// because the causes share one message.
struct StyleFail {};

// Itself refuses only an absent value; the text of a present one is left to LenientInt.
std::int32_t RequiredNumber(const orquil::xml::Node* node, const char16_t* name)
{
    const auto value = FindValue(node, name);
    if (!value)
        throw StyleFail{};
    return LenientInt(*value);
}

std::u16string RequiredText(const orquil::xml::Node* node, const char16_t* name)
{
    const auto value = FindValue(node, name);
    if (!value)
        throw StyleFail{};
    return *value;
}

// Guards both the folder override and the page opener. The function-local statics are built on
// first use, so they work even when called during another file's static initialisation.
std::mutex& PlacesLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out a reference, so the caller must hold PlacesLock for as long as it uses it. An empty
// path means no override.
std::filesystem::path& AlbumFolderOverride()
{
    static std::filesystem::path folder;
    return folder;
}

AlbumPageOpener& PageOpener()
{
    static AlbumPageOpener opener;
    return opener;
}

/// A name the settings folder can hold: no separators, not "." or "..".
std::u16string FolderSafeName(std::u16string name)
{
    // "A/B" becomes "A_B", one folder instead of two nested ones.
    std::replace(name.begin(), name.end(), u'/', u'_');
    // Unprefixed, an empty name or "." would mean the settings root itself and ".." its parent;
    // they become "_", "_." and "_..".
    if (name.empty() || name == u"." || name == u"..")
        name = u"_" + name;
    return name;
}

} // namespace

// The same string is kept twice: as UTF-8 for what() and as UTF-16 for Message().
CStyle::CException::CException()
    : std::runtime_error(orquil::text::Utf16ToUtf8(orquil::lang::LoadString(10806))),
      m_message(orquil::lang::LoadString(10806))
{
}

CStyle::CException::~CException() = default;

CStyle::~CStyle() = default;

// Fills the members as it reads, so a throw can leave a mix of old and new values; CreateStyle
// drops the object in that case.
void CStyle::Load(const std::filesystem::path& folder)
{
    // The error_code overloads report a missing or unreadable folder as false, so it ends in
    // CException and not in a filesystem_error.
    std::error_code error;
    const std::filesystem::path description = folder / "Style.xml";
    if (!std::filesystem::is_directory(folder, error) || !std::filesystem::is_regular_file(description, error))
        throw CException();
    Folder = folder;
    try {
        DocumentPtr document = ParseFile(description);
        if (!document)
            throw StyleFail{};
        const orquil::xml::Node* doc = &document->Root();
        Version = RequiredNumber(doc, u"Version");
        const std::u16string name = RequiredText(doc, u"Name");
        PreviewPath = RequiredText(doc, u"PreviewPath");
        SlideshowAvailable = RequiredNumber(doc, u"SlideshowAvailable");
        // Emptied first so that loading again replaces the entries instead of adding to them. The
        // section itself may be absent, but one bad entry in it refuses the whole style.
        Colors.clear();
        Fonts.clear();
        if (const orquil::xml::Node* colors = FindElement(doc, u"Colors"))
            for (const orquil::xml::Node* entry : ChildElements(colors, u"Color")) {
                auto color = ReadColor(entry);
                if (!color)
                    throw StyleFail{};
                Colors.push_back(std::move(*color));
            }
        if (const orquil::xml::Node* fonts = FindElement(doc, u"Fonts"))
            for (const orquil::xml::Node* entry : ChildElements(fonts, u"Font")) {
                auto font = ReadFont(entry);
                if (!font)
                    throw StyleFail{};
                Fonts.push_back(std::move(*font));
            }
        ThumbnailPageAvailable = RequiredNumber(doc, u"ThumbnailPageAvailable");
        VariableRows = RequiredNumber(doc, u"VariableRows");
        VariableColumns = RequiredNumber(doc, u"VariableColumns");
        // A grid of no rows would make the paging never end; sizes are kept to what decodes.
        DefaultRowCount = std::clamp(RequiredNumber(doc, u"DefaultRowCount"), 1, 1000);
        DefaultColumnCount = std::clamp(RequiredNumber(doc, u"DefaultColumnCount"), 1, 1000);
        // Unlike the grid counts, sides are bounded by the settings' own limit: 0 becomes 1 and
        // 40000 becomes 30000.
        DefaultThumbnailWidth = std::clamp(RequiredNumber(doc, u"DefaultThumbnailWidth"), 1, kAlbumMaxSide);
        DefaultThumbnailHeight = std::clamp(RequiredNumber(doc, u"DefaultThumbnailHeight"), 1, kAlbumMaxSide);
        DefaultImageWidth = std::clamp(RequiredNumber(doc, u"DefaultImageWidth"), 1, kAlbumMaxSide);
        DefaultImageHeight = std::clamp(RequiredNumber(doc, u"DefaultImageHeight"), 1, kAlbumMaxSide);
        ImagePageAvailable = RequiredNumber(doc, u"ImagePageAvailable");
        OutputFiles.clear();
        OutputDirectories.clear();
        if (const orquil::xml::Node* files = FindElement(doc, u"OutputFiles"))
            for (const orquil::xml::Node* entry : ChildElements(files, u"File")) {
                COutputFile file;
                file.Path = RequiredText(entry, u"Path");
                file.Type = RequiredNumber(entry, u"Type");
                file.Method = RequiredNumber(entry, u"Method");
                // OutputPath and IsDefault are optional; when absent they keep the defaults, empty
                // and 0.
                if (const auto output = FindValue(entry, u"OutputPath"))
                    file.OutputPath = *output;
                if (const auto isDefault = FindValue(entry, u"IsDefault"))
                    file.IsDefault = LenientInt(*isDefault);
                OutputFiles.push_back(std::move(file));
            }
        if (const orquil::xml::Node* directories = FindElement(doc, u"OutputDirectories"))
            for (const orquil::xml::Node* entry : ChildElements(directories, u"Directory"))
                OutputDirectories.push_back({RequiredText(entry, u"Path")});
        // Comes last, so Name and NameId change only once all the rest has been read. A "#id" name
        // becomes that string and its number, a literal sets NameId to -1.
        Name = ResolveDescription(name, NameId);
    } catch (const StyleFail&) {
        throw CException();
    } catch (const XmlRefused&) {
        throw CException();
    } catch (const XmlOutOfMemory&) {
        throw CException();
    }
}

CStyleFactory::~CStyleFactory() = default;

// Load must run first because the settings folder is named after the style. If that folder does
// not exist, the iterator starts at its end and SavedSettings stays empty, which is no error.
std::unique_ptr<CStyle> CStyleFactory::CreateStyle(const std::filesystem::path& settingsRoot,
                                                   const std::filesystem::path& styleFolder)
{
    auto style = std::make_unique<CStyle>();
    style->Load(styleFolder);
    std::error_code error;
    const std::filesystem::path folder = settingsRoot / FolderSafeName(style->Name);
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        // "Summer.xml" is listed as "Summer". The comparison is case-sensitive, so "Summer.XML" is
        // passed over.
        if (path.extension() == ".xml" && std::filesystem::is_regular_file(path, error))
            style->SavedSettings.push_back(path.stem().u16string());
    }
    return style;
}

// Appends to the list without clearing it. Plain files among the styles are skipped, and a root
// that cannot be opened adds nothing and does not throw.
void CStyleFactory::EnumerateStyles(const std::filesystem::path& stylesRoot,
                                    const std::filesystem::path& settingsRoot, StyleList& styles)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(stylesRoot, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (!it->is_directory(kindError))
            continue;
        styles.push_back(CreateStyle(settingsRoot, it->path()));
    }
}

std::filesystem::path AlbumFolder()
{
    {
        // The return value is copied while the lock is still held, so a concurrent SetAlbumFolder
        // cannot change it midway.
        std::lock_guard lock(PlacesLock());
        if (!AlbumFolderOverride().empty())
            return AlbumFolderOverride();
    }
    // applicationDirPath needs an application object; without one the folder is taken relative to
    // the working directory.
    const QString programs = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(".");
    return std::filesystem::path(programs.toStdString()) / "AlbumGenerator";
}

// An empty path brings back the folder beside the programs.
void SetAlbumFolder(const std::filesystem::path& folder)
{
    std::lock_guard lock(PlacesLock());
    AlbumFolderOverride() = folder;
}

// Writes path only on success; on false the caller's value is untouched. A null style asks for the
// root.
bool GetAlbumSettingsFolder(const CStyle* style, std::filesystem::path& path)
{
    const std::filesystem::path data = orquil::store::DataFolder();
    if (data.empty())
        return false;
    std::filesystem::path folder = data / "ZEL Systems" / "AlbumGenerator" / "70Vantor" / "Settings";
    if (style)
        folder /= FolderSafeName(style->Name);
    std::error_code error;
    // The result is judged by the directory check that follows, so a folder that already exists
    // counts as success.
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error))
        return false;
    path = folder;
    return true;
}

std::u16string DefaultAlbumOutputFolder()
{
    return (orquil::SpecialFolderPath(orquil::SpecialFolder::Documents) / "AlbumGeneratorOutput").u16string();
}

// mkdtemp overwrites the six X in place, so it needs the writable string, which afterwards holds
// the real name.
std::filesystem::path CreateAlbumTempFolder()
{
    std::string pattern = (orquil::TempFolder() / "ZELXXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

// An empty opener restores the desktop's own way of opening the page.
void SetAlbumPageOpener(AlbumPageOpener opener)
{
    std::lock_guard lock(PlacesLock());
    PageOpener() = std::move(opener);
}

// The opener is copied under the lock but called after its release: the mutex is not recursive, so
// an opener that itself calls SetAlbumPageOpener would otherwise deadlock.
bool OpenInBrowser(const std::filesystem::path& page)
{
    AlbumPageOpener opener;
    {
        std::lock_guard lock(PlacesLock());
        opener = PageOpener();
    }
    if (opener)
        return opener(page);
    return ShellOpenFile(nullptr, page.u16string()) != 0;
}
