/*
 * Writes contact sheet pages as picture files with optional HTML image maps.
 * WriteContactSheetFiles takes the pages in order: it settles through ShouldWrite whether the
 * picture and its map may be written, draws the page on a canvas with RenderPage, encodes it under
 * a temporary name and then writes the map. A refused file is passed over, a cancel or an
 * unwritable file stops the job, and an encoder failure ends it at once. For encoding, a plug-in
 * that has the format comes before Qt's writers. The option functions load, save and edit the
 * parameter block that EncodeSheetPage accepts.
 */
#include "output/print/ContactSheetFiles.h"

#include "platform/base/Text.h"
#include "platform/window/PromptService.h"

#include <QFile>
#include <QImageWriter>

#include "imageio/EncodeParams.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "plugins/IE_PlugIn.h"
#include "plugins/PlugInManager.h"

#include <cstring>
#include <QString>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace orquil::print {

namespace {

constexpr int kErrorPathNotFound = 3;
constexpr int kErrorAccessDenied = 5;

std::filesystem::path ToPath(const std::u16string& text) { return std::filesystem::path(text); }

std::u16string FileNamePart(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Works through the input once, character by character, so the & of an entity just added is not
// escaped a second time.
std::string HtmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out.push_back(c); break;
        }
    }
    return out;
}

bool QtEncode(const QImage& page, const std::u16string& path, DWORD formatCode, int quality);

bool DefaultEncode(const QImage& page, const std::u16string& path, DWORD formatCode, int quality)
{
    // The null parameter block makes EncodeSheetPage load the encoder's defaults. The quality
    // counts just on the Qt path.
    if (ThePlugInManager().FindEncoderByFormatId(formatCode))
        return EncodeSheetPage(page, path, formatCode, nullptr, quality);
    return QtEncode(page, path, formatCode, quality);
}

bool QtEncode(const QImage& page, const std::u16string& path, DWORD formatCode, int quality)
{
    const std::u16string extension = FormatExtension(formatCode);
    if (extension.empty())
        return false;
    // The format is named explicitly because the path can end in ".partial", from which Qt could
    // not tell it. An empty extension was turned away above, as it would leave Qt guessing.
    QImageWriter writer(QString::fromStdU16String(path), QString::fromStdU16String(extension).toLower().toLatin1());
    writer.setQuality(quality);
    return writer.write(page);
}

/// Writes through a temporary file beside the target and renames it over the target at the end.
bool EncodeSafely(const SheetFileJob& job, const QImage& page, const std::u16string& path)
{
    const std::filesystem::path target = ToPath(path);
    // The suffix is added after the whole name: "sheet.jpg" is first written as
    // "sheet.jpg.partial". Being in the same folder keeps the rename within one file system, where
    // it replaces the target in one step.
    std::filesystem::path temporary = target;
    temporary += ".partial";
    std::u16string temporaryText = temporary.u16string();
    // A custom encoder also gets the temporary path, so it has to go by the format code and not by
    // the file name's ending.
    auto encode = job.encode ? job.encode : DefaultEncode;
    std::error_code error;
    if (!encode(page, temporaryText, job.formatCode, job.quality)) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        // The target still has its old content here; just the temporary file is cleared away. Its
        // own removal error is ignored, as the result is false already.
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

/// Whether to write a file, after the probe and the question; false with stop set ends the job.
bool ShouldWrite(const SheetFileJob& job, const std::u16string& path, bool map, bool& yesToAll, bool& stop)
{
    const int probe = ProbeOutputFile(path);
    if (probe == 0)
        return true;
    // A path that can't be written stops the whole job instead of skipping one page, since later
    // pages go by the same path with another number.
    if (probe != kProbeFileExists) {
        if (job.reportUnwritable)
            job.reportUnwritable(path);
        stop = true;
        return false;
    }
    if (yesToAll)
        return true;
    // Without a callback nothing can be asked, so an existing file is kept: IDNO leads to false
    // with stop unset, and the job goes on with the next file.
    const int answer = job.askOverwrite ? job.askOverwrite(path, map) : IDNO;
    if (answer == kAnswerYesToAll) {
        yesToAll = true;
        return true;
    }
    if (answer == IDCANCEL) {
        stop = true;
        return false;
    }
    return answer == IDYES;
}

} // namespace

std::u16string PageFileName(const std::u16string& path, int page)
{
    // Page 1 and anything below it keep the path unchanged. For page 2, "out/sheet.jpg" becomes
    // "out/sheet2.jpg", and "out.d/sheet" becomes "out.d/sheet2", because that dot lies before the
    // name starts.
    if (page <= 1)
        return path;
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of(u'.');
    const std::string digits = std::to_string(page);
    const std::u16string number(digits.begin(), digits.end());
    // A dot of a folder, or a name that begins with its only dot, is no extension.
    if (dot == std::u16string::npos || dot <= nameStart)
        return path + number;
    return path.substr(0, dot) + number + path.substr(dot);
}

int ProbeOutputFile(const std::u16string& path)
{
    std::error_code error;
    const std::filesystem::path target = ToPath(path);
    if (path.empty())
        return kErrorPathNotFound;
    // The error_code overload reports a missing file through the status instead of throwing, so a
    // new file goes on to the folder checks below.
    const std::filesystem::file_status status = std::filesystem::status(target, error);
    if (std::filesystem::exists(status)) {
        if (std::filesystem::is_directory(status))
            return kErrorAccessDenied;
        return kProbeFileExists;
    }
    // A bare file name has no parent path; it is checked against the current folder.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder, error))
        return kErrorPathNotFound;
    const std::filesystem::perms perms = std::filesystem::status(folder, error).permissions();
    if (error || (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
        return kErrorAccessDenied;
    return 0;
}

std::u16string FormatExtension(DWORD formatCode)
{
    std::u16string extension;
    // Reads the code from its lowest byte up and ends at the first zero byte. 0x47504A gives 0x4A,
    // 0x50 and 0x47, which are J, P and G, then a zero. A byte other than an upper-case letter or
    // a digit makes the whole result empty, and so does code 0.
    for (int shift = 0; shift < 32; shift += 8) {
        const char16_t c = static_cast<char16_t>((formatCode >> shift) & 0xFF);
        if (c == 0)
            break;
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return {};
        extension.push_back(c);
    }
    return extension;
}

bool HasFormatExtension(const std::u16string& path, DWORD formatCode)
{
    const std::u16string name = FileNamePart(path);
    const std::size_t dot = name.find_last_of(u'.');
    // A name such as ".jpg" is all name and has no extension, in line with PageFileName and
    // ReplaceFileExtension.
    if (dot == std::u16string::npos || dot == 0)
        return false;
    std::u16string wanted = FormatExtension(formatCode);
    if (!wanted.empty() && wanted.front() == u'.')
        wanted.erase(0, 1);
    return orquil::text::EqualsNoCase(name.substr(dot + 1), wanted);
}

// The extension is passed without its dot: "a/b.png" with "jpg" gives "a/b.jpg", and "a.d/b" gives
// "a.d/b.jpg", as a dot in a folder name doesn't count.
std::u16string ReplaceFileExtension(const std::u16string& path, const std::u16string& extension)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of(u'.');
    const std::u16string base = dot == std::u16string::npos || dot <= nameStart ? path : path.substr(0, dot);
    return base + u"." + extension;
}

std::string RelativeUrl(const std::u16string& fileName)
{
    const std::string utf8 = QString::fromStdU16String(fileName).toUtf8().toStdString();
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned so that the shift below gives an index from 0 to 15 for
    // bytes above 0x7F too. A space becomes %20, and é, which is C3 A9 in UTF-8, becomes %C3%A9.
    for (unsigned char c : utf8) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return HtmlEscape(out);
}

std::string ImageMapText(const std::u16string& imagePath, const std::vector<ImageMapArea>& areas)
{
    // The usemap value and the map's name must stay the same text, or the picture loses its links.
    // Links hold file names without folders, so they work when the HTML, the sheet and the
    // pictures lie in one folder.
    std::string text = "<img src=\"" + RelativeUrl(FileNamePart(imagePath)) +
                       "\" border=\"0\" usemap=\"#OrquilImageMap\">\r\n\r\n<map name=\"OrquilImageMap\">\r\n\r\n";
    for (const ImageMapArea& area : areas) {
        text += "<area shape=\"rect\" href=\"" + RelativeUrl(FileNamePart(area.target)) + "\" coords=\"" +
                std::to_string(area.rect.left) + "," + std::to_string(area.rect.top) + "," +
                std::to_string(area.rect.right) + "," + std::to_string(area.rect.bottom) + "\">\r\n";
    }
    text += "\r\n</map>";
    return text;
}

SheetFileResult WriteContactSheetFiles(SheetFileJob& job)
{
    SheetFileResult result;
    if (!job.pages)
        return result;
    // Yes to all is remembered separately for pictures and maps: agreeing to replace the pictures
    // doesn't replace the maps unasked.
    bool imagesYesToAll = false, mapsYesToAll = false;
    const int count = static_cast<int>(job.pages->size());
    for (int p = 1; p <= count; ++p) {
        if (job.cancel && job.cancel->load()) {
            result.stopped = true;
            break;
        }
        bool stop = false;
        const std::u16string imageName = PageFileName(job.imagePath, p);
        const bool writeImage = ShouldWrite(job, imageName, false, imagesYesToAll, stop);
        if (stop) {
            result.stopped = true;
            break;
        }
        const std::u16string mapName = job.imageMap ? PageFileName(job.mapPath, p) : std::u16string();
        // Both questions come before the page is drawn. A cancel at the map's question therefore
        // leaves this page's picture unwritten too, although that was agreed to.
        const bool writeMap = job.imageMap && ShouldWrite(job, mapName, true, mapsYesToAll, stop);
        if (stop) {
            result.stopped = true;
            break;
        }
        PrintPage& page = (*job.pages)[static_cast<std::size_t>(p - 1)];
        if (writeImage) {
            if (job.progress)
                job.progress(p, imageName);
            // Looks again because the progress callback, or another thread during the questions,
            // may have set the flag since the page began.
            if (job.cancel && job.cancel->load()) {
                result.stopped = true;
                break;
            }
            QImage canvas(job.context.metrics.width, job.context.metrics.height, QImage::Format_RGB32);
            canvas.fill(Qt::white);
            {
                // The inner block ends the painter before the canvas is converted and encoded, so
                // the drawing is finished by then.
                QPainter painter(&canvas);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                RenderPage(painter, job.context, &page, p);
            }
            if (!EncodeSafely(job, canvas.convertToFormat(QImage::Format_RGB888), imageName)) {
                // Returns at once, keeping the counts of the files written so far; this page's map
                // is not written.
                result.encoderFailed = true;
                return result;
            }
            ++result.imagesWritten;
        }
        // Goes by its own answer: a map can be written for a page whose existing picture the user
        // chose to keep.
        if (writeMap) {
            std::vector<ImageMapArea> areas;
            for (const PrintItem& item : page.items)
                if (item.image)
                    areas.push_back({item.name, RECT{item.x, item.y, item.x + item.width, item.y + item.height}});
            const std::string text = ImageMapText(imageName, areas);
            // Binary mode keeps the CR LF pairs of the text as they are on each platform.
            std::ofstream out(ToPath(mapName), std::ios::binary | std::ios::trunc);
            if (out) {
                out.write(text.data(), static_cast<std::streamsize>(text.size()));
                if (out)
                    ++result.mapsWritten;
            }
        }
    }
    return result;
}

std::vector<SheetFormat> ListSheetFormats()
{
    std::vector<SheetFormat> formats;
    // The list is a temporary that lives until the loop ends, so its strings can be moved out.
    for (EncoderFormatChoice& format : ListEncoderFormatChoices())
        formats.push_back({format.id, std::move(format.text), std::move(format.extension), format.hasOptions});
    return formats;
}

bool EncodeSheetPage(const QImage& page, const std::u16string& path, DWORD formatCode, const std::uint8_t* params,
                     int quality)
{
    if (!ThePlugInManager().FindEncoderByFormatId(formatCode))
        return QtEncode(page, path, formatCode, quality);
    if (page.isNull())
        return false;
    // A 24-bit DIB stores blue, green, red, which is the byte order of Format_BGR888.
    const QImage rows = page.convertToFormat(QImage::Format_BGR888);
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(rows.width(), rows.height(), 24);
    if (dib.IsNull())
        return false;
    // Just the pixel bytes of a row are copied, and row by row, because both bitmaps pad their
    // rows: 5 pixels take 15 bytes in a row of 16.
    const std::size_t rowBytes = static_cast<std::size_t>(rows.width()) * 3;
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(dib->GetScanLine(y), rows.constScanLine(y), rowBytes);
    // Owns the block loaded here until the encoder returns. A block passed in stays the caller's
    // and isn't freed.
    std::unique_ptr<std::uint8_t[]> defaults;
    if (!params) {
        defaults.reset(LoadDefaultEncodeParams(formatCode));
        params = defaults.get();
    }
    return EncodeDIBToFile(dib, formatCode, params, path.c_str(), nullptr, nullptr) == 0;
}

std::unique_ptr<std::uint8_t[]> LoadSheetEncodeParams(const std::u16string& settingsKey, DWORD formatCode)
{
    const std::u16string key = settingsKey + u"CS";
    return std::unique_ptr<std::uint8_t[]>(LoadEncodeParams(key.c_str(), u"EncodeSettings", formatCode, HKEY_CURRENT_USER));
}

bool SaveSheetEncodeParams(const std::u16string& settingsKey, DWORD formatCode, const std::uint8_t* params)
{
    // The key suffix and the value name must match those in LoadSheetEncodeParams, or saved
    // options are not found again.
    const std::u16string key = settingsKey + u"CS";
    return WriteEncoderParamsValue(key.c_str(), u"EncodeSettings", formatCode, params, HKEY_CURRENT_USER) == 1;
}

bool ShowSheetEncodeOptions(DWORD formatCode, QWidget* parent, std::uint8_t* params)
{
    int index = -1;
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderByFormatId(formatCode, &index);
    if (!encoder || !params)
        return false;
    // The dialog works on the caller's block, and a result of 0 means that the options were
    // accepted.
    return encoder->ShowEncodeParamsDialog(formatCode, orquil::widgets::HandleFromWidget(parent), params) == 0;
}

} // namespace orquil::print
