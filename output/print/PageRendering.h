#pragma once
// Drawing laid-out pages: the full-page, contact-sheet and layout pages on any painter (the
// printer, a sheet file's bitmap, the preview), and the contact-sheet effects.

#include "output/print/Pagination.h"
#include "output/print/PrintColorManagement.h"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace orquil::print {

/// Decodes an item's picture at a target size: none when it cannot be decoded.
using ItemDecoder = std::function<QImage(PrintItem& item, QSize target)>;
/// How pictures are prepared for the device: a decode resolution other than the device's
/// (0 for the device's) and the resampling filter to the drawn size (-1 none, 0 to 6).
struct DecodeResolution {
    int netDPI = 0;
    int deviceX = 0, deviceY = 0;
    int filter = -1;
    /// The layout format's rule: pictures are decoded for the device and only a picture that
    /// comes out smaller than its place is enlarged, to one of the listed resolutions (75, 150,
    /// 200, 300 or 600 dpi) when that is finer than the device's.
    bool enlargeOnly = false;
};
/// A print job's progress text for an item: the text, the file's name and its page (0-based)
/// counted from 1, as "text name [page]".
std::u16string ItemProgressText(const std::u16string& text, const std::u16string& path, int page);
/// Why an item has no picture to draw.
enum class ItemDecodeFailure { None, Decode, NoBitmap, Crop };
/// The decoder over the print images: decodes under the image's lock, converts the colours
/// when a conversion is given, turns and crops as the item says and releases the decoded pages
/// again unless they are pictures in memory. Without a picture, failure (when given) says why.
QImage DecodeItem(PrintItem& item, QSize target, const RECT& sourceRect, double gamma, bool inMemory,
                  const DecodeResolution& resolution = {}, const PrintColorConversion* colour = nullptr,
                  ItemDecodeFailure* failure = nullptr);
/// An item's decoded picture, or why there is none.
struct ItemPicture {
    QImage picture;
    ItemDecodeFailure failure = ItemDecodeFailure::None;
};
/// Decodes an item's picture without a word to the user; called from several threads at once.
using ItemPictureDecoder = std::function<ItemPicture(PrintItem& item, QSize target)>;

struct RenderContext {
    int format = 1;
    PageMetrics metrics;
    const FullPageSettings* full = nullptr;
    const ContactSheetSettings* sheet = nullptr;
    const PaginationResult* layout = nullptr; ///< header and footer heights and flags
    int pageCount = 0;
    /// Page coordinates are shifted by this on the target (the printer's printable corner).
    QPoint offset{0, 0};
    ItemDecoder decode;
    /// In place of decode: a contact sheet's pictures are decoded ahead on worker threads, while
    /// what the user is told stays on the drawing thread, in item order: itemStarted before an
    /// item's picture is waited for, itemDecoded once it is there.
    ItemPictureDecoder decodeAhead;
    std::function<void(const PrintItem& item)> itemStarted;
    std::function<void(const PrintItem& item, ItemDecodeFailure failure)> itemDecoded;
    QImage backgroundPicture;
    QImage framePicture;
    /// The on-screen preview: the per-pixel effects are drawn as cheap substitutes (no bevel, an
    /// outline for the edge fade, flat shadows) and the printable area is outlined.
    bool preview = false;
    /// The number and count tokens of header and footer texts.
    std::u16string pageNumberToken = u"[Page]";
    std::u16string pageCountToken = u"[Pages]";
};

QColor FromColorRef(COLORREF colour);
QFont MakeDeviceFont(const PrintLogFont& font, int resolutionY);
std::u16string ExpandPageTokens(const std::u16string& templ, int pageNumber, int pageCount,
                                const std::u16string& numberToken, const std::u16string& countToken);
/// Draws text into a rectangle with the placement flags.
void DrawFlaggedText(QPainter& painter, const QRect& rect, const std::u16string& text, UINT flags);

/// One line of a fitted text and the rectangle it is drawn centred in.
struct FittedLine {
    std::u16string text;
    QRect rect;
};
/// Breaks a text into lines no wider than the rectangle less the margin, wherever the width runs
/// out (also inside words), and stops at the rectangle's bottom.
std::vector<FittedLine> FitTextLines(const QFontMetrics& metrics, const QRect& rect, const std::u16string& text,
                                     int margin);
/// Draws the fitted lines of a text, each centred on one line, in the painter's font.
void DrawFittedText(QPainter& painter, const QRect& rect, const std::u16string& text, int margin);

/// Draws one page (1-based number). Items without a picture leave their place empty (grey in
/// the full-page preview).
void RenderPage(QPainter& painter, const RenderContext& context, PrintPage* page, int pageNumber);

// The contact-sheet effects, on an item's own bitmap, edges inclusive.
void ApplyBevelEdges(QImage& image);
void ApplyEdgeFade(QImage& image, COLORREF colour);
/// The shadow outside the right and bottom of the picture's rectangle (right and bottom inclusive).
void DrawDropShadow(QPainter& painter, const QRect& picture, COLORREF colour, bool preview);

} // namespace orquil::print
