#pragma once
// One album style read from its folder's "Style.xml", the discovery of the shipped styles, and
// the places the album keeps: the album folder beside the programs, the per-user settings root,
// the default output folder and the temporary preview folders.

#include "output/album/CSettings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class CStyle {
public:
    class CException : public std::runtime_error {
    public:
        CException();
        virtual ~CException();
        const std::u16string& Message() const { return m_message; }

    private:
        std::u16string m_message;
    };

    struct COutputFile {
        std::u16string Path;       ///< inside the style folder
        std::u16string OutputPath; ///< below the output folder, for single files
        std::int32_t Type = 0;     ///< 0 per thumbnail page, 1 single file, 2 per image page
        std::int32_t Method = 0;   ///< 0 copy, 1 run as an XSLT stylesheet
        std::int32_t IsDefault = 0;
    };
    struct COutputDirectory {
        std::u16string Path;
    };

    virtual ~CStyle();
    /// Reads folder/"Style.xml"; every failure throws (string 10806).
    void Load(const std::filesystem::path& folder);

    std::filesystem::path Folder;
    std::vector<std::u16string> SavedSettings;
    std::int32_t Version = 0;
    std::u16string Name;
    std::int32_t NameId = -1;
    std::u16string PreviewPath;
    std::int32_t SlideshowAvailable = 0;
    std::vector<CColorSetting> Colors;
    std::vector<CFontSetting> Fonts;
    std::int32_t ThumbnailPageAvailable = 0;
    std::int32_t VariableRows = 0;
    std::int32_t VariableColumns = 0;
    std::int32_t DefaultRowCount = 1;
    std::int32_t DefaultColumnCount = 1;
    std::int32_t DefaultThumbnailWidth = 100;
    std::int32_t DefaultThumbnailHeight = 100;
    std::int32_t DefaultImageWidth = 640;
    std::int32_t DefaultImageHeight = 480;
    std::int32_t ImagePageAvailable = 0;
    std::vector<COutputFile> OutputFiles;
    std::vector<COutputDirectory> OutputDirectories;
};

using StyleList = std::vector<std::unique_ptr<CStyle>>;

class CStyleFactory {
public:
    virtual ~CStyleFactory();
    /// A loaded style with the base names of the "*.xml" files in its settings folder.
    static std::unique_ptr<CStyle> CreateStyle(const std::filesystem::path& settingsRoot,
                                               const std::filesystem::path& styleFolder);
    /// One style per sub-folder, in the order the file system lists them; a failing folder throws
    /// and the styles before it stay in the list.
    static void EnumerateStyles(const std::filesystem::path& stylesRoot, const std::filesystem::path& settingsRoot,
                                StyleList& styles);
};

/// "AlbumGenerator" beside the programs (a test may set another).
std::filesystem::path AlbumFolder();
void SetAlbumFolder(const std::filesystem::path& folder);
/// The per-user settings root, or a style's folder inside it; made when missing. False when it
/// cannot be had.
bool GetAlbumSettingsFolder(const CStyle* style, std::filesystem::path& path);
/// The documents folder + "AlbumGeneratorOutput".
std::u16string DefaultAlbumOutputFolder();
/// A new empty private folder in the temporary folder; empty when none could be made.
std::filesystem::path CreateAlbumTempFolder();

/// Shows a page of a finished album; the opener can be replaced (tests record it).
using AlbumPageOpener = std::function<bool(const std::filesystem::path& page)>;
void SetAlbumPageOpener(AlbumPageOpener opener);
bool OpenInBrowser(const std::filesystem::path& page);
