#pragma once
// The settings of one web album and their file: an XML document with the root "Doc" (layout in
// docs/web-albums.md). The wizard pages edit the object in place, the generator reads it, the
// settings store keeps one file per style as the last used and any the user names.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

class CStyle;

/// A colour the stylesheets know by TagName.
struct CColorSetting {
    std::u16string TagName;
    std::u16string Description;
    std::int32_t DescriptionId = -1; ///< string id of the description, or -1 for a literal text
    COLORREF ColorValue = 0;         ///< red in the low byte
};

struct CFontSetting {
    std::u16string TagName;
    std::u16string Description;
    std::int32_t DescriptionId = -1;
    std::u16string Family;
    std::int32_t Size = 0;
    COLORREF ColorValue = 0;
};

/// The header or the footer of every page.
struct CHeaderFooterSetting {
    CHeaderFooterSetting() = default;
    /// Copies the values and works the four Include flags out of them.
    CHeaderFooterSetting(const CHeaderFooterSetting& other);
    CHeaderFooterSetting& operator=(const CHeaderFooterSetting& other);
    /// The four Include flags from the values: set for a text, author or address that is not
    /// empty, and for a date whose two 32-bit halves are both non-zero.
    void UpdateIncludeFlags();

    std::int32_t UseImage = 0;
    std::int32_t UseInfo = 0;
    std::u16string ImagePath;
    std::int32_t IncludeText = 0;
    std::int32_t IncludeAuthor = 0;
    std::int32_t IncludeEmail = 0;
    std::int32_t IncludeDate = 0;
    std::u16string Text;
    std::u16string Author;
    std::u16string Email;
    /// Local wall-clock time as a file time (100 ns since 1601); 0 for none.
    std::uint64_t Date = 0;
};

/// Format ids are three letters, the first in the lowest byte.
inline constexpr std::uint32_t AlbumFormatId(char a, char b, char c)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16);
}
inline constexpr std::uint32_t kAlbumJpg = AlbumFormatId('J', 'P', 'G');

/// The current local time as a file time.
std::uint64_t LocalFileTimeNow();
/// The text of a "#id" reference or a literal; id becomes the reference's number or -1.
std::u16string ResolveDescription(const std::u16string& stored, std::int32_t& id);

class CSettings {
public:
    class CException : public std::runtime_error {
    public:
        /// The message is string id of the language bundle.
        explicit CException(UINT id);
        virtual ~CException();
        UINT Id() const { return m_id; }
        const std::u16string& Message() const { return m_message; }

    private:
        UINT m_id;
        std::u16string m_message;
    };

    CSettings() = default;
    CSettings(const CSettings& other) = default;
    CSettings& operator=(const CSettings& other) = default;
    virtual ~CSettings();

    void SetDefaults(const std::u16string& outputFolder, const std::u16string& logoPath, const CStyle& style);
    /// Reads the file; on failure throws and leaves the object as it was.
    void Load(const std::filesystem::path& path);
    /// Writes a new file; a file already at path throws 10805 and stays untouched.
    void Save(const std::filesystem::path& path) const;

    std::u16string Name;
    std::int32_t Version = 1;
    std::u16string TitleBarText;
    std::int32_t IncludeHeader = 1;
    std::int32_t IncludeFooter = 0;
    CHeaderFooterSetting Header;
    CHeaderFooterSetting Footer;
    std::u16string OutputFolder;
    std::int32_t Rows = 1;
    std::int32_t Columns = 1;
    std::uint32_t ThumbnailFormatId = kAlbumJpg;
    /// Encoder parameter blocks: the first LE32 word is the whole length; empty for none.
    std::vector<std::uint8_t> ThumbnailEncodeParams;
    std::int32_t ThumbnailWidth = 100;
    std::int32_t ThumbnailHeight = 100;
    std::int32_t SquareThumbnails = 1;
    std::vector<std::int32_t> ThumbnailTags;
    std::int32_t ConvertToJpeg = 1;
    std::int32_t Reduce = 1;
    std::int32_t IncludeFullSizeImages = 1;
    std::int32_t ImageWidth = 640;
    std::int32_t ImageHeight = 480;
    std::vector<std::uint8_t> ImageEncodeParams;
    std::vector<std::int32_t> ImageTags;
    std::int32_t SlideshowDelay = -1; ///< seconds; -1 when the style has no slideshow
    std::vector<CColorSetting> Colors;
    std::vector<CFontSetting> Fonts;
};

/// Largest picture side the settings accept; larger stored values are cut to it.
inline constexpr std::int32_t kAlbumMaxSide = 30000;
