// The album's pages: the page model with its links, the page document "GeneratorSettings.xml"
// and one stylesheet run per page.

#include "output/album/CAlbumGenerator.h"

#include "output/album/AlbumStylesheetsModule.h"
#include "output/album/AlbumXml.h"
#include "output/album/SettingsElements.h"

#include "core/LocaleFormat.h"
#include "core/XmlLibrary.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

using namespace album;

namespace {

// The first tag of this set that has a value becomes the Date element of a tag group; later ones
// are written as plain tags.
constexpr int kDateTags[] = {10, 11, 12, 18, 62, 83, 84, 489, 491};

bool IsDateTag(int tag)
{
    return std::find(std::begin(kDateTags), std::end(kDateTags), tag) != std::end(kDateTags);
}

/// A path of the style description stays below the folder it is joined to.
std::filesystem::path Below(const std::filesystem::path& folder, const std::u16string& relative)
{
    const std::filesystem::path path(relative);
    // An empty path would name the folder itself, and joining an absolute one would replace the
    // folder altogether, so both are refused.
    if (path.empty() || path.is_absolute())
        throw CAlbumGenerator::CException(10726);
    // The test goes by whole path components: "a/../b" is refused, while a name such as "a..b"
    // passes.
    for (const auto& part : path)
        if (part == "..")
            throw CAlbumGenerator::CException(10726);
    return folder / path;
}

// The result points into the style's own list, so it holds only while that list is unchanged. Null
// tells the page makers that the style has no page of this type.
const CStyle::COutputFile* FirstOutputFile(const CStyle& style, std::int32_t type)
{
    for (const CStyle::COutputFile& file : style.OutputFiles)
        if (file.Type == type)
            return &file;
    return nullptr;
}

std::u16string ShortDateText(std::uint64_t date)
{
    // The 64-bit time is split into the two halves that FILETIME wants: 0x01D0000000000002 gives a
    // high part of 0x01D00000 and a low part of 2.
    FILETIME time{static_cast<DWORD>(date & 0xFFFFFFFFu), static_cast<DWORD>(date >> 32)};
    SYSTEMTIME system{};
    // A value that cannot be converted gives an empty text, so the page document carries an empty
    // date instead of the run failing.
    if (!FileTimeToSystemTime(&time, &system))
        return {};
    return FormatDateTimeLocal(system, true, false);
}

/// One tag group: file name, rating, the first date, then numbered tags.
void AppendTagGroup(orquil::xml::Node* group, const std::vector<std::u16string>& ids,
                    const std::vector<std::u16string>& names, const std::vector<std::u16string>& values)
{
    bool fileNameWritten = false;
    bool ratingWritten = false;
    bool dateWritten = false;
    // Counts numbered tags only. It is raised before a Tag is written, so the first Tag has Odd 1
    // and the second Odd 0; FileName and Date take the parity reached so far without moving it,
    // which keeps the alternation of the Tag rows intact.
    int counter = 0;
    auto triple = [&](const char16_t* element, std::size_t i) {
        orquil::xml::Node* item = AppendElement(group, element);
        AppendText(item, u"ID", ids[i]);
        AppendText(item, u"Name", names[i]);
        AppendText(item, u"Value", values[i]);
        AppendText(item, u"Odd", DecimalText(counter % 2));
    };
    // The three lists are parallel, one entry per tag; the shortest one sets the end.
    for (std::size_t i = 0; i < ids.size() && i < names.size() && i < values.size(); ++i) {
        // A tag without a value makes no element, does not use up one of the single slots and does
        // not shift the odd and even rows.
        if (values[i].empty())
            continue;
        const int tag = LenientInt(ids[i]);
        // Tags 4 and 5 share one slot: whichever comes first with a value becomes FileName, and
        // the other then falls through to a numbered Tag.
        if ((tag == 4 || tag == 5) && !fileNameWritten) {
            fileNameWritten = true;
            triple(u"FileName", i);
        } else if (tag == 21 && !ratingWritten) {
            ratingWritten = true;
            orquil::xml::Node* rating = AppendElement(group, u"Rating");
            // A stylesheet can loop over elements more easily than count to a number, so the
            // rating is spelled out as five of them: "3" gives three Iterator and two OffIterator,
            // "9" is held to five and none, and a text without leading digits counts as 0. Value
            // below keeps the text as it came.
            const int stars = std::clamp(LenientInt(values[i]), 0, 5);
            for (int n = 0; n < stars; ++n)
                AppendElement(rating, u"Iterator");
            for (int n = stars; n < 5; ++n)
                AppendElement(rating, u"OffIterator");
            AppendText(rating, u"Value", values[i]);
        } else if (IsDateTag(tag) && !dateWritten) {
            dateWritten = true;
            triple(u"Date", i);
        } else {
            ++counter;
            triple(u"Tag", i);
        }
    }
}

// Writes one image with its links. The same page goes through here twice when thumbnails are
// listed: once in its thumbnail page and once under ImagePages. FileData must be set, which
// BuildPages does before it adds a page to its list.
void AppendItem(orquil::xml::Node* item, const CAlbumGenerator::CImagePage& page)
{
    AppendText(item, u"ImagePagePath", UrlEscapePath(page.ImagePagePath));
    // Not escaped, unlike the paths: CreateImagePage leaves it empty or sets it to "../../", which
    // has nothing to encode.
    AppendText(item, u"ImagePagePathPrefix", page.ImagePagePathPrefix);
    AppendText(item, u"CurrentImagePageNumber", page.CurrentImagePageNumber);
    AppendText(item, u"PreviousImagePagePath", UrlEscapePath(page.PreviousImagePagePath));
    AppendText(item, u"NextImagePagePath", UrlEscapePath(page.NextImagePagePath));
    AppendText(item, u"PreviousSlideshowImagePagePath", UrlEscapePath(page.PreviousSlideshowImagePagePath));
    AppendText(item, u"NextSlideshowImagePagePath", UrlEscapePath(page.NextSlideshowImagePagePath));
    const CAlbumGenerator::CFileData& file = *page.FileData;
    const CAlbumGenerator::CImageData& image = file.Image;
    // Paths become links in the pages: their bytes are percent-encoded so "#", "%", spaces and
    // letters beyond ASCII name the file they point at.
    AppendText(item, u"ThumbnailPath", UrlEscapePath(image.ThumbnailPath));
    AppendText(item, u"ImagePath", UrlEscapePath(image.ImagePath));
    AppendText(item, u"FullSizeImagePath", UrlEscapePath(image.FullSizeImagePath));
    AppendText(item, u"ThumbnailWidth", DecimalText(image.ThumbnailWidth));
    AppendText(item, u"ThumbnailHeight", DecimalText(image.ThumbnailHeight));
    AppendText(item, u"ImageWidth", DecimalText(image.ImageWidth));
    AppendText(item, u"ImageHeight", DecimalText(image.ImageHeight));
    AppendText(item, u"FullSizeImageWidth", DecimalText(image.FullSizeImageWidth));
    AppendText(item, u"FullSizeImageHeight", DecimalText(image.FullSizeImageHeight));
    AppendTagGroup(AppendElement(item, u"ThumbnailTags"), file.ThumbnailTagIds, file.ThumbnailTagNames,
                   file.ThumbnailTagValues);
    AppendTagGroup(AppendElement(item, u"ImageTags"), file.ImageTagIds, file.ImageTagNames, file.ImageTagValues);
}

/// Runs the style's stylesheets over one parsed page document, with the page parameters that
/// were set so far in the run. A stylesheet reads only its style's folder; a long one keeps the
/// caller's progress (and with it the window and its Cancel) answering.
class PageTransformer {
public:
    // Opens the processor and parses the document once, so that the many page runs share one
    // parsed copy. Both ways to fail throw 647, and a constructed object therefore has a usable
    // run.
    PageTransformer(const std::filesystem::path& document, std::filesystem::path styleFolder,
                    std::function<bool()> keepGoing)
        : m_styleFolder(std::move(styleFolder)), m_keepGoing(std::move(keepGoing))
    {
        std::u16string error;
        IAlbumStylesheets* stylesheets = OpenAlbumStylesheets(error);
        if (!stylesheets)
            throw CAlbumGenerator::CException(
                647, u"The album's pages cannot be made: the stylesheet processor could not be started (" + error +
                         u").");
        m_run = stylesheets->Open(document.u16string());
        if (!m_run)
            throw CAlbumGenerator::CException(647);
    }

    void SetParameter(const std::u16string& name, const std::u16string& expression)
    {
        m_run->SetParameter(name, expression);
    }

    /// False when the run was cancelled; throws 647 with the reason when the stylesheet fails.
    bool Transform(const std::filesystem::path& stylesheet, const std::filesystem::path& output)
    {
        // The page is collected in memory first, so a failed or cancelled stylesheet never opens
        // the output file and leaves no half page there.
        std::string bytes;
        std::u16string error;
        // Cleared for each run, because the flag alone decides how a false result is read below.
        m_stopped = false;
        // The processor returns false both for a failure and for a stop. KeepGoing sets the flag
        // only when the caller asked to stop, so a false result without it is a real error.
        if (!m_run->Transform(stylesheet.u16string(), m_styleFolder.u16string(), &KeepGoing, this, bytes, error)) {
            if (m_stopped)
                return false;
            throw CAlbumGenerator::CException(647, u"The album's pages cannot be made: " + error);
        }
        std::ofstream file(output, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the state is tested: closing flushes the buffer, and a full disk may show
        // up only then.
        file.close();
        if (!file)
            throw CAlbumGenerator::CException(10726);
        return true;
    }

private:
    // Static because the processor takes a plain function pointer; the object comes back through
    // the context argument. Without a caller's function the run goes on to its end.
    static bool KeepGoing(void* context)
    {
        auto* self = static_cast<PageTransformer*>(context);
        if (!self->m_keepGoing || self->m_keepGoing())
            return true;
        self->m_stopped = true;
        return false;
    }

    std::unique_ptr<IAlbumPageRun> m_run;
    std::filesystem::path m_styleFolder;
    std::function<bool()> m_keepGoing;
    bool m_stopped = false;
};

} // namespace

// Makes page `number`, counted from 1, with its own path and number; BuildPages adds the links and
// file data. Only the first page of a default output file is "index.html" in the output folder,
// with an empty prefix. Page 3 is "pages/image/imagepage3.html", two folders down, and its prefix
// "../../" leads back to the output folder. Null when the style has no output file of type 2.
std::unique_ptr<CAlbumGenerator::CImagePage> CAlbumGenerator::CreateImagePage(int number, const CStyle& style)
{
    const CStyle::COutputFile* file = FirstOutputFile(style, 2);
    if (!file)
        return nullptr;
    auto page = std::make_unique<CImagePage>();
    if (file->IsDefault != 0 && number == 1) {
        page->ImagePagePath = u"index.html";
    } else {
        page->ImagePagePath = u"pages/image/imagepage" + DecimalText(number) + u".html";
        page->ImagePagePathPrefix = u"../../";
    }
    page->CurrentImagePageNumber = DecimalText(number);
    return page;
}

// Works as CreateImagePage does, for output files of type 0: page 2 becomes
// "pages/thumbnail/thumbnailpage2.html" with the prefix "../../". Null makes BuildPages stop
// paging.
std::unique_ptr<CAlbumGenerator::CThumbnailPage> CAlbumGenerator::CreateThumbnailPage(int number, const CStyle& style)
{
    const CStyle::COutputFile* file = FirstOutputFile(style, 0);
    if (!file)
        return nullptr;
    auto page = std::make_unique<CThumbnailPage>();
    if (file->IsDefault != 0 && number == 1) {
        page->ThumbnailPagePath = u"index.html";
    } else {
        page->ThumbnailPagePath = u"pages/thumbnail/thumbnailpage" + DecimalText(number) + u".html";
        page->ThumbnailPagePathPrefix = u"../../";
    }
    page->CurrentThumbnailPageNumber = DecimalText(number);
    return page;
}

// Adds to the three lists together or not at all, so that the same index means the same tag in
// each; AppendTagGroup relies on this. The lists are appended to and not cleared.
void CAlbumGenerator::BuildTags(const DirEntryRefCountPtr& entry, const std::vector<std::int32_t>& tags,
                                std::vector<std::u16string>& ids, std::vector<std::u16string>& names,
                                std::vector<std::u16string>& values)
{
    for (std::int32_t tag : tags) {
        const std::u16string name = TagName(entry, tag);
        std::u16string value;
        if (TagValue(entry, tag, value)) {
            ids.push_back(DecimalText(tag));
            names.push_back(name);
            values.push_back(value);
        } else if (tag == 21) {
            ids.push_back(u"21");
            names.push_back(name);
            values.push_back(u"0");
        }
    }
}

// Fills both lists in three steps: the image pages, their split over thumbnail pages, and the
// links between neighbours. The links come last because they copy the paths of pages on both
// sides. Both lists are expected to be empty on entry, since the split and the links run over all
// they hold.
void CAlbumGenerator::BuildPages(const CStyle& style, const CSettings& settings,
                                 const std::vector<DirEntryRefCountPtr>& files,
                                 const std::vector<CImageData>& imageData, ThumbnailPageList& thumbnailPages,
                                 ImagePageList& imagePages)
{
    // Files and image data are matched by index; entries beyond the shorter list get no page.
    const std::size_t count = std::min(files.size(), imageData.size());
    for (std::size_t i = 0; i < count; ++i) {
        auto page = CreateImagePage(static_cast<int>(i + 1), style);
        // A style without image pages yields no pages of either kind, since a thumbnail page is
        // filled from the image pages.
        if (!page) {
            imagePages.clear();
            thumbnailPages.clear();
            return;
        }
        auto data = std::make_unique<CFileData>();
        data->Image = imageData[i];
        BuildTags(files[i], settings.ThumbnailTags, data->ThumbnailTagIds, data->ThumbnailTagNames,
                  data->ThumbnailTagValues);
        BuildTags(files[i], settings.ImageTags, data->ImageTagIds, data->ImageTagNames, data->ImageTagValues);
        page->FileData = std::move(data);
        imagePages.push_back(std::move(page));
    }
    // A grid of no rows or columns (an edited file) counts as one: the paging must end.
    const std::int64_t rows = style.VariableRows != 0 ? std::max<std::int32_t>(settings.Rows, 1) : 1;
    // A direction the style does not vary counts as one, so five variable rows alone put five
    // images on a page.
    std::int64_t columns = style.VariableColumns != 0 ? std::max<std::int32_t>(settings.Columns, 1) : 1;
    std::int64_t pageCount = 1;
    if (style.VariableRows != 0 || style.VariableColumns != 0)
        pageCount = static_cast<std::int64_t>(
            std::ceil(static_cast<double>(imagePages.size()) / static_cast<double>(columns * rows)));
    else
        columns = static_cast<std::int64_t>(imagePages.size());
    // Without images the fixed layout has 0 columns; the floor of 1 keeps the page size positive,
    // and one empty thumbnail page is made.
    const std::int64_t perPage = std::max<std::int64_t>(rows * columns, 1);
    std::size_t next = 0;
    for (std::int64_t u = 1; u <= pageCount; ++u) {
        auto page = CreateThumbnailPage(static_cast<int>(u), style);
        // The style has no thumbnail output file, so the list stays empty; the image pages are
        // still linked below.
        if (!page)
            break;
        for (std::int64_t n = 0; n < perPage && next < imagePages.size(); ++n)
            page->ImagePages.push_back(imagePages[next++].get());
        thumbnailPages.push_back(std::move(page));
    }
    // The chain has open ends: the first page keeps an empty previous path and the last an empty
    // next path.
    for (std::size_t i = 0; i < thumbnailPages.size(); ++i) {
        if (i > 0)
            thumbnailPages[i]->PreviousThumbnailPagePath = thumbnailPages[i - 1]->ThumbnailPagePath;
        if (i + 1 < thumbnailPages.size())
            thumbnailPages[i]->NextThumbnailPagePath = thumbnailPages[i + 1]->ThumbnailPagePath;
    }
    const std::size_t n = imagePages.size();
    for (std::size_t i = 0; i < n; ++i) {
        CImagePage& page = *imagePages[i];
        if (i > 0)
            page.PreviousImagePagePath = imagePages[i - 1]->ImagePagePath;
        if (i + 1 < n)
            page.NextImagePagePath = imagePages[i + 1]->ImagePagePath;
        // The slideshow links run in a ring, unlike the plain ones. With 3 images, image 0 goes
        // back to (0 + 3 - 1) % 3 = 2. Adding n before taking 1 away keeps the unsigned index from
        // wrapping below zero. A single image links to itself.
        page.PreviousSlideshowImagePagePath = imagePages[(i + n - 1) % n]->ImagePagePath;
        page.NextSlideshowImagePagePath = imagePages[(i + 1) % n]->ImagePagePath;
    }
}

// Builds the whole document in memory and writes it in one go at the end, so an error while
// building leaves no file. The returned path is what WritePages hands to the stylesheet processor.
std::filesystem::path CAlbumGenerator::WritePageDocument(const CStyle& style, const CSettings& settings,
                                                         const ThumbnailPageList& thumbnailPages,
                                                         const ImagePageList& imagePages,
                                                         const std::u16string& headerLogo,
                                                         const std::u16string& footerLogo)
{
    const std::filesystem::path path = std::filesystem::path(settings.OutputFolder) / "GeneratorSettings.xml";
    // Must come before the write: WriteNewFile creates the file and fails when one is still there.
    if (!PrepareOutputPath(path, false))
        throw COverwriteException();
    std::string bytes;
    try {
        std::u16string error;
        // Opened here first only to get the reason for the message; NewDocument would answer a
        // missing library with a bare null, reported as 10727.
        if (!orquil::xml::OpenXmlLibrary(error))
            throw CException(647, u"The album's pages cannot be made: the XML library could not be started (" +
                                      error + u").");
        DocumentPtr document = NewDocument(u"Doc");
        if (!document)
            throw CException(10727);
        orquil::xml::Node* root = document->DocumentElement();
        AppendText(root, u"TitleBarText", settings.TitleBarText);
        AppendText(root, u"HomeFileName", u"index.html");
        AppendText(root, u"IncludeHeader", DecimalText(settings.IncludeHeader));
        const std::u16string headerDate = ShortDateText(settings.Header.Date);
        const std::u16string headerPath = UrlEscapePath(headerLogo);
        AppendHeaderFooter(AppendElement(root, u"Header"), settings.Header, &headerDate, &headerPath);
        AppendText(root, u"IncludeFooter", DecimalText(settings.IncludeFooter));
        const std::u16string footerDate = ShortDateText(settings.Footer.Date);
        const std::u16string footerPath = UrlEscapePath(footerLogo);
        AppendHeaderFooter(AppendElement(root, u"Footer"), settings.Footer, &footerDate, &footerPath);
        // Widened to 64 bits before multiplying, as a setting above 2147483 would overflow 32
        // bits. A delay of 5 is written as 5000.
        AppendText(root, u"SlideshowDelay", DecimalText(static_cast<std::int64_t>(settings.SlideshowDelay) * 1000));
        orquil::xml::Node* colors = AppendElement(root, u"Colors");
        orquil::xml::Node* fonts = AppendElement(root, u"Fonts");
        for (const CColorSetting& color : settings.Colors)
            AppendColorContent(AppendElement(colors, color.TagName.c_str()), color);
        for (const CFontSetting& font : settings.Fonts)
            AppendFontContent(AppendElement(fonts, font.TagName.c_str()), font);
        orquil::xml::Node* thumbnails = AppendElement(root, u"ThumbnailPages");
        // When either setting is -1, the ThumbnailPages element is written empty, without a count
        // or pages.
        if (settings.Rows != -1 && settings.Columns != -1) {
            AppendText(thumbnails, u"TotalThumbnailPagesCount", DecimalText(static_cast<std::int64_t>(thumbnailPages.size())));
            // The same floor of 1 as in BuildPages, so the rows laid out here fit the number of
            // images put on each page.
            const std::size_t rows = static_cast<std::size_t>(std::max(settings.Rows, 1));
            const std::size_t columns = static_cast<std::size_t>(std::max(settings.Columns, 1));
            for (const auto& thumbnailPage : thumbnailPages) {
                orquil::xml::Node* page = AppendElement(thumbnails, u"Page");
                AppendText(page, u"ThumbnailPagePath", UrlEscapePath(thumbnailPage->ThumbnailPagePath));
                AppendText(page, u"ThumbnailPagePathPrefix", thumbnailPage->ThumbnailPagePathPrefix);
                AppendText(page, u"CurrentThumbnailPageNumber", thumbnailPage->CurrentThumbnailPageNumber);
                AppendText(page, u"PreviousThumbnailPagePath", UrlEscapePath(thumbnailPage->PreviousThumbnailPagePath));
                AppendText(page, u"NextThumbnailPagePath", UrlEscapePath(thumbnailPage->NextThumbnailPagePath));
                const auto& items = thumbnailPage->ImagePages;
                if (style.VariableRows != 0 && style.VariableColumns != 0) {
                    // Items are laid out row by row: with 4 columns, row 2 and column 1 show item
                    // 2 * 4 + 1 = 9. The bounds on the item count stop before an empty row and cut
                    // the last one short, so 7 items in 3 columns give rows of 3, 3 and 1.
                    for (std::size_t r = 0; r < rows && r * columns < items.size(); ++r) {
                        orquil::xml::Node* row = AppendElement(page, u"Row");
                        for (std::size_t c = 0; c < columns && r * columns + c < items.size(); ++c)
                            AppendItem(AppendElement(row, u"Column"), *items[r * columns + c]);
                    }
                } else if (style.VariableRows != 0) {
                    // One varying direction needs no nesting: each item is its own Row here, or
                    // its own Column in the branch below.
                    for (std::size_t i = 0; i < items.size() && i < rows; ++i)
                        AppendItem(AppendElement(page, u"Row"), *items[i]);
                } else if (style.VariableColumns != 0) {
                    for (std::size_t i = 0; i < items.size() && i < columns; ++i)
                        AppendItem(AppendElement(page, u"Column"), *items[i]);
                } else {
                    for (const CImagePage* item : items)
                        AppendItem(AppendElement(page, u"Item"), *item);
                }
            }
        }
        orquil::xml::Node* images = AppendElement(root, u"ImagePages");
        AppendText(images, u"TotalImagePagesCount", DecimalText(static_cast<std::int64_t>(imagePages.size())));
        for (const auto& imagePage : imagePages)
            AppendItem(AppendElement(images, u"Page"), *imagePage);
        orquil::xml::Node* translations = AppendElement(root, u"Translations");
        // Each element name is tied to its text number, and the numbers do not follow the order of
        // the list: Home is 11138 and Next 11137.
        const std::pair<const char16_t*, UINT> labels[] = {{u"Pages", 11132}, {u"Slideshow", 11133},
                                                           {u"Start", 11134}, {u"Stop", 11135},
                                                           {u"Previous", 11136}, {u"Home", 11138},
                                                           {u"Next", 11137}};
        for (const auto& [name, id] : labels)
            AppendText(translations, name, orquil::lang::LoadString(id));
        // Inside the try block because writing can refuse the document or run out of memory just
        // as building it can.
        bytes = Serialize(*document);
    } catch (const XmlOutOfMemory&) {
        throw CException(10727);
    } catch (const XmlRefused&) {
        // A colour or font whose tag is not an element name lands here.
        throw CException(647);
    }
    if (!WriteNewFile(path, bytes))
        throw CException(10727);
    return path;
}

// Makes the folders first, then goes through the output files in the style's order. False means
// the caller cancelled, and what was written until then stays; failures are thrown.
bool CAlbumGenerator::WritePages(const std::filesystem::path& document, const CStyle& style,
                                 const CSettings& settings, const ThumbnailPageList& thumbnailPages,
                                 const ImagePageList& imagePages, AlbumProgressFunction progress, void* context)
{
    // A missing progress function counts as consent; otherwise a result of 0 cancels the run.
    auto report = [&](const std::u16string& text, int position, int total) {
        return progress == nullptr || progress(context, text, position, total) != 0;
    };
    // One step for the start, one for each folder and one for each file written. With 2 folders, a
    // single file of type 1, 3 thumbnail pages and 20 image pages, the total is 2 + 1 + 1 + 3 + 20
    // = 27. Types other than 0, 1 and 2 add nothing and are passed over below.
    int total = static_cast<int>(style.OutputDirectories.size()) + 1;
    for (const CStyle::COutputFile& file : style.OutputFiles)
        total += file.Type == 1 ? 1
                 : file.Type == 0 ? static_cast<int>(thumbnailPages.size())
                 : file.Type == 2 ? static_cast<int>(imagePages.size())
                                  : 0;
    int position = 1;
    if (!report(orquil::lang::LoadString(10625), position, total))
        return false;
    // The function reads `position` by reference, so a long stylesheet repeats the step reached so
    // far without advancing it, and can still be cancelled between two pages' reports.
    PageTransformer transformer(document, style.Folder, [&] { return report(u"", position, total); });
    const std::filesystem::path output(settings.OutputFolder);
    for (const CStyle::COutputDirectory& directory : style.OutputDirectories) {
        // The folders have to exist before the pages: the file stream that writes a page does not
        // create any.
        const std::filesystem::path path = Below(output, directory.Path);
        if (!PrepareOutputPath(path, true))
            throw COverwriteException();
        std::error_code error;
        std::filesystem::create_directories(path, error);
        // Judged by whether the folder is there afterwards, since create_directories also reports
        // false for one that already existed.
        if (!std::filesystem::is_directory(path, error))
            throw CException(10726);
        if (!report(u"", ++position, total))
            return false;
    }
    for (const CStyle::COutputFile& file : style.OutputFiles) {
        const std::filesystem::path stylesheet = Below(style.Folder, file.Path);
        // Makes one numbered page. Its false result is always a cancel, raised either inside the
        // stylesheet or by the report after it.
        auto transformPage = [&](const std::u16string& pagePath, const std::u16string& number,
                                 const char16_t* parameter) {
            // Set before each run, because the parsed document is the same for all pages and only
            // this number tells the stylesheet which one to make. Plain digits are already a valid
            // XPath expression and need no quotes.
            transformer.SetParameter(parameter, number);
            const std::filesystem::path target = output / std::filesystem::path(pagePath);
            if (!PrepareOutputPath(target, false))
                throw COverwriteException();
            // The order matters: the step is counted only after the page has been written.
            return transformer.Transform(stylesheet, target) && report(u"", ++position, total);
        };
        // Type 1 is a single file at the path the style gives. Method 0 copies it unchanged, as
        // for a script or an image, and method 1 runs it as a stylesheet; both count as one step.
        if (file.Type == 1) {
            const std::filesystem::path target = Below(output, file.OutputPath);
            if (!PrepareOutputPath(target, false))
                throw COverwriteException();
            if (file.Method == 0) {
                std::error_code error;
                std::filesystem::copy_file(stylesheet, target, std::filesystem::copy_options::overwrite_existing,
                                           error);
                if (error)
                    throw CException(10726);
            } else if (file.Method == 1) {
                if (!transformer.Transform(stylesheet, target))
                    return false;
            }
            if (!report(u"", ++position, total))
                return false;
        } else if (file.Type == 0) {
            for (const auto& page : thumbnailPages)
                if (!transformPage(page->ThumbnailPagePath, page->CurrentThumbnailPageNumber, u"ThumbnailPageStartItem"))
                    return false;
        } else if (file.Type == 2) {
            for (const auto& page : imagePages)
                if (!transformPage(page->ImagePagePath, page->CurrentImagePageNumber, u"ImagePageStartItem"))
                    return false;
        }
    }
    return true;
}
