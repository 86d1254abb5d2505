#pragma once
// Contact sheets written as picture files, one per page, each with an optional HTML fragment
// whose image map links every thumbnail to the picture it shows.

#include "output/print/PageRendering.h"

#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace orquil::print {

inline constexpr int kAnswerYesToAll = 13018;
inline constexpr int kProbeFileExists = 183; // ERROR_ALREADY_EXISTS
inline constexpr int kProbeNoSuchPage = -1;

/// The file of page p (1-based): page 1 is the path itself; later pages put their number before
/// the file name's extension, or after the name when it has none. Folders are left alone.
std::u16string PageFileName(const std::u16string& path, int page);
/// 0 when the file can be made, 183 when it exists, another system error code when it cannot be
/// written there. Nothing is created.
int ProbeOutputFile(const std::u16string& path);
/// The extension of an encoder format code ("JPG" for 0x47504A); empty for an unknown code.
std::u16string FormatExtension(DWORD formatCode);
/// Whether the path ends in the format's extension (letter case and a missing dot aside).
bool HasFormatExtension(const std::u16string& path, DWORD formatCode);
/// A sheet file format of the encoder plug-ins: "short name - description", and whether the
/// encoder has options for it.
struct SheetFormat {
    DWORD id = 0;
    std::u16string text;
    std::u16string extension; ///< the encoder's default, lower case
    bool hasOptions = false;
};
/// The formats of the usable encoder plug-ins, in plug-in and format order.
std::vector<SheetFormat> ListSheetFormats();
/// Writes the page through the format's encoder plug-in with the parameter block (null: the
/// encoder's defaults); through the toolkit's writers when no plug-in has the format.
bool EncodeSheetPage(const QImage& page, const std::u16string& path, DWORD formatCode, const std::uint8_t* params,
                     int quality);
/// The stored encoder options of a format ("EncodeSettings-%08x" under the key with "CS"
/// appended), else the encoder's defaults; null when neither.
std::unique_ptr<std::uint8_t[]> LoadSheetEncodeParams(const std::u16string& settingsKey, DWORD formatCode);
bool SaveSheetEncodeParams(const std::u16string& settingsKey, DWORD formatCode, const std::uint8_t* params);
/// Shows the format's encoder options on the block; false without an encoder or options, or on
/// a cancel.
bool ShowSheetEncodeOptions(DWORD formatCode, QWidget* parent, std::uint8_t* params);

std::u16string ReplaceFileExtension(const std::u16string& path, const std::u16string& extension);

struct ImageMapArea {
    std::u16string target; ///< the linked picture's path; only its file name is written
    RECT rect{0, 0, 0, 0};
};
/// A relative link to a file name: UTF-8, percent-encoded, safe inside a quoted attribute.
std::string RelativeUrl(const std::u16string& fileName);
/// The image map of one page: CR LF line ends, no byte-order mark.
std::string ImageMapText(const std::u16string& imagePath, const std::vector<ImageMapArea>& areas);

struct SheetFileJob {
    RenderContext context; ///< format 3, the page size in metrics
    std::vector<PrintPage>* pages = nullptr;
    std::u16string imagePath;
    std::u16string mapPath;
    bool imageMap = false;
    DWORD formatCode = 0x47504A;
    int quality = 90;
    /// Asked before an existing file is replaced: IDYES, IDNO (skip), IDCANCEL (stop) or
    /// kAnswerYesToAll. The second argument tells image maps from pictures.
    std::function<int(const std::u16string& path, bool map)> askOverwrite;
    /// Told of a file that cannot be written (the job stops).
    std::function<void(const std::u16string& path)> reportUnwritable;
    const std::atomic<bool>* cancel = nullptr;
    /// Told of each picture before it is drawn and written (1-based page, its file name).
    std::function<void(int page, const std::u16string& path)> progress;
    /// Encodes a page into a file; the default writes through Qt's image writers.
    std::function<bool(const QImage& page, const std::u16string& path, DWORD formatCode, int quality)> encode;
};

struct SheetFileResult {
    int imagesWritten = 0;
    int mapsWritten = 0;
    bool encoderFailed = false;
    bool stopped = false;
};

/// Writes every page. Each picture is written under a temporary name and renamed when complete,
/// so a full disk leaves the old file or none, never half a picture.
SheetFileResult WriteContactSheetFiles(SheetFileJob& job);

} // namespace orquil::print
