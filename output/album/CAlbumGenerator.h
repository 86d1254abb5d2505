#pragma once
// Turns a style, the album settings and a list of files into a web album in the settings'
// output folder: the folder tree, one thumbnail and one image (and a full-size copy when asked)
// per file, the logos, and the pages that the style's stylesheets make from the page document.
// It runs on the calling (user-interface) thread; the progress function pumps and can cancel.

#include "output/album/CSettings.h"
#include "output/album/CStyle.h"

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class Image;

/// Answers non-zero to go on; an empty text leaves the shown text as it was.
using AlbumProgressFunction = int (*)(void* context, const std::u16string& text, int position, int total);

/// Every character but letters, digits and ( ) - . / \ _ as "%" and two lower-case hex digits of
/// its UTF-8 bytes, so any name stays a working link.
std::u16string UrlEscapePath(const std::u16string& path);

class CAlbumGenerator {
public:
    class CException : public std::runtime_error {
    public:
        explicit CException(UINT id);
        /// The failure id with a message of its own, for what the id's text does not tell.
        CException(UINT id, std::u16string message);
        virtual ~CException();
        UINT Id() const { return m_id; }
        const std::u16string& Message() const { return m_message; }

    private:
        UINT m_id;
        std::u16string m_message;
    };
    /// The user declined (to replace output or make the output folder): the run ends silently.
    class COverwriteException {
    public:
        virtual ~COverwriteException();
    };

    struct CImageData {
        virtual ~CImageData() = default;
        std::u16string ThumbnailPath; ///< relative to the output folder, "/" separated
        std::u16string ImagePath;
        std::u16string FullSizeImagePath;
        std::int32_t ThumbnailWidth = 0;
        std::int32_t ThumbnailHeight = 0;
        std::int32_t ImageWidth = 0;
        std::int32_t ImageHeight = 0;
        std::int32_t FullSizeImageWidth = 0;
        std::int32_t FullSizeImageHeight = 0;
    };
    struct CFileData {
        virtual ~CFileData() = default;
        CImageData Image;
        std::vector<std::u16string> ThumbnailTagIds, ThumbnailTagNames, ThumbnailTagValues;
        std::vector<std::u16string> ImageTagIds, ImageTagNames, ImageTagValues;
        std::int32_t FileNameWritten = 0;
        std::int32_t RatingWritten = 0;
        std::int32_t DateWritten = 0;
    };
    struct CImagePage {
        virtual ~CImagePage() = default;
        std::u16string ImagePagePath;
        std::u16string ImagePagePathPrefix;
        std::u16string CurrentImagePageNumber;
        std::u16string PreviousImagePagePath, NextImagePagePath;
        std::u16string PreviousSlideshowImagePagePath, NextSlideshowImagePagePath;
        std::unique_ptr<CFileData> FileData;
    };
    struct CThumbnailPage {
        virtual ~CThumbnailPage() = default;
        std::u16string ThumbnailPagePath;
        std::u16string ThumbnailPagePathPrefix;
        std::u16string CurrentThumbnailPageNumber;
        std::u16string PreviousThumbnailPagePath, NextThumbnailPagePath;
        std::vector<CImagePage*> ImagePages; ///< not owned
    };
    using ImagePageList = std::vector<std::unique_ptr<CImagePage>>;
    using ThumbnailPageList = std::vector<std::unique_ptr<CThumbnailPage>>;

    explicit CAlbumGenerator(HWND owner);
    virtual ~CAlbumGenerator();

    /// 1 when the album is complete (start page "index.html"); 0 when cancelled or the output
    /// folder could not be made. Throws CException on errors and COverwriteException when the
    /// user declined. What was written before a stop stays.
    int Generate(const CStyle& style, const CSettings& settings, const std::vector<DirEntryRefCountPtr>& files,
                 const std::vector<std::u16string>& names, AlbumProgressFunction progress, void* context,
                 std::u16string& startPage);

    /// False when the user declined to replace what is at path.
    bool PrepareOutputPath(const std::filesystem::path& path, bool isFolder);

    static std::unique_ptr<CImagePage> CreateImagePage(int number, const CStyle& style);
    static std::unique_ptr<CThumbnailPage> CreateThumbnailPage(int number, const CStyle& style);
    void BuildPages(const CStyle& style, const CSettings& settings, const std::vector<DirEntryRefCountPtr>& files,
                    const std::vector<CImageData>& imageData, ThumbnailPageList& thumbnailPages,
                    ImagePageList& imagePages);
    std::filesystem::path WritePageDocument(const CStyle& style, const CSettings& settings,
                                            const ThumbnailPageList& thumbnailPages, const ImagePageList& imagePages,
                                            const std::u16string& headerLogo, const std::u16string& footerLogo);
    bool WritePages(const std::filesystem::path& document, const CStyle& style, const CSettings& settings,
                    const ThumbnailPageList& thumbnailPages, const ImagePageList& imagePages,
                    AlbumProgressFunction progress, void* context);

    std::int32_t OverwriteConfirmed = 0;

protected:
    // What the run reads of an entry; the tests put their own entry model behind these.
    /// The file behind a developed result of the entry, empty when it has none.
    virtual std::u16string DevelopedImagePath(const DirEntryRefCountPtr& entry);
    /// The display text of the entry's value of a metadata field; false when it has none.
    virtual bool TagValue(const DirEntryRefCountPtr& entry, int tag, std::u16string& text);
    virtual std::u16string TagName(const DirEntryRefCountPtr& entry, int tag);

private:
    struct Run;
    bool CheckOutputFolder(const CSettings& settings);
    void CreateOutputFolders(const CSettings& settings);
    bool WriteThumbnails(Run& run);
    bool WriteImages(Run& run, std::u16string& headerLogo, std::u16string& footerLogo);
    void WriteConvertedImage(Run& run, std::size_t index, bool reencode, std::uint32_t format);
    bool NeedsReencoding(const DirEntryRefCountPtr& entry);
    std::u16string CopyLogo(const CSettings& settings, const CHeaderFooterSetting& block, const char16_t* name);
    void BuildTags(const DirEntryRefCountPtr& entry, const std::vector<std::int32_t>& tags,
                   std::vector<std::u16string>& ids, std::vector<std::u16string>& names,
                   std::vector<std::u16string>& values);

    HWND m_owner;
};

/// Equal output names (without regard to case) made distinct: each name that a later one repeats
/// gets the smallest number that sets it apart, the last keeps its own.
void NumberDuplicateOutputNames(std::vector<std::u16string>& names);
/// The base names of the files; false when two are equal and the user declined to go on.
bool CheckOutputNames(HWND owner, const std::vector<DirEntryRefCountPtr>& files, std::vector<std::u16string>& names);
