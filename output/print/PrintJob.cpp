/*
 * Sends a range of laid-out pages to a QPrinter, handing each sheet that starts to RenderPage, and
 * also answers two side questions: which stored code a Qt paper size has, and whether a JPEG
 * qualifies to go out unrendered. PrintPages takes the printable-area offsets from the context's
 * metrics, the values PrinterMetrics measures. The painter has to begin on the printer before a
 * new page can be asked for, and ending it closes the document.
 */
#include "output/print/PrintJob.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace orquil::print {

PageMetrics PrinterMetrics(QPrinter& printer, int screenX, int screenY)
{
    PageMetrics m;
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    m.width = paper.width();
    m.height = paper.height();
    m.resX = printer.logicalDpiX();
    m.resY = printer.logicalDpiY();
    m.offsetX = page.left() - paper.left();
    m.offsetY = page.top() - paper.top();
    m.screenX = screenX;
    m.screenY = screenY;
    // One unusable measure resets the whole record, screen resolution included, so a caller gets
    // either complete metrics or the defaults.
    if (m.width <= 0 || m.height <= 0 || m.resX <= 0 || m.resY <= 0)
        m = PageMetrics{};
    return m;
}

PrintJobResult PrintPages(QPrinter& printer, const RenderContext& context, std::vector<PrintPage>& pages, int first,
                          int last, const std::atomic<bool>* cancel, const std::function<void(int page)>& progress,
                          const std::function<void(int page, const std::u16string& error)>& pageFailed)
{
    PrintJobResult result;
    if (first < 1)
        first = 1;
    if (last < first) {
        // Nothing to print: the document is not even opened, so no blank sheet comes out.
        result.started = true;
        return result;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        result.error = u"The printer could not start the document.";
        return result;
    }
    result.started = true;
    RenderContext c = context;
    // A printable area starting 50 dots in gives an offset of -50, so x = 50 on the paper falls on
    // the painter's x = 0.
    c.offset = QPoint(-context.metrics.offsetX, -context.metrics.offsetY);
    // Layout cells and full pages are placed on the physical page as well.
    for (int n = first; n <= last; ++n) {
        if (progress)
            progress(n);
        // Read after progress has run, so a callback that sets the flag still stops this very
        // page.
        if (cancel && cancel->load()) {
            result.cancelled = true;
            break;
        }
        // begin() has already opened the first sheet; asking for a new page there would put a
        // blank one in front.
        if (n > first && !printer.newPage()) {
            // One refused sheet must not drop the rest of the job, nor end it as if whole.
            result.error = u"The printer refused to start page " + QString::number(n).toStdU16String() + u".";
            result.failedPages.push_back(n);
            if (pageFailed)
                pageFailed(n, result.error);
            // Full pages and contact sheets go on with the next sheet; a layout job ends there.
            if (context.format == 4)
                break;
            continue;
        }
        // A range may run past the laid-out pages: with 3 pages and last = 5, pages 4 and 5 go to
        // RenderPage as null and still count as printed.
        PrintPage* page = n <= static_cast<int>(pages.size()) ? &pages[static_cast<std::size_t>(n - 1)] : nullptr;
        RenderPage(painter, c, page, n);
        ++result.pagesPrinted;
    }
    painter.end();
    return result;
}

short PaperCodeFor(const QPageSize& size)
{
    switch (size.id()) {
    case QPageSize::Letter: return 1;
    case QPageSize::Tabloid: return 3;
    case QPageSize::Ledger: return 4;
    case QPageSize::Legal: return 5;
    case QPageSize::Statement: return 6;
    case QPageSize::Executive: return 7;
    case QPageSize::A3: return 8;
    case QPageSize::A4: return 9;
    case QPageSize::A5: return 11;
    case QPageSize::B4: return 12;
    case QPageSize::B5: return 13;
    case QPageSize::Folio: return 14;
    case QPageSize::Quarto: return 15;
    case QPageSize::Note: return 18;
    case QPageSize::Envelope10: return 20;
    case QPageSize::EnvelopeDL: return 27;
    case QPageSize::EnvelopeC5: return 28;
    case QPageSize::A6: return 70;
    case QPageSize::Custom: return 256;
    default: return 0;
    }
}

// One failing fact is enough to refuse; netDPI must be 0, that is, no resolution limit is set.
bool JpegPassThroughAllowed(const PassThroughFacts& f)
{
    return !f.vectorPage && !f.sourceCrop && f.useExif22 && f.colorMode == 1 && f.isJpeg && !f.rotated &&
           !f.cropped && f.netDPI == 0 && f.nativeWidth >= 3 && f.nativeHeight >= 3 && f.documentIsFile &&
           f.deviceAcceptsJpeg;
}

} // namespace orquil::print
