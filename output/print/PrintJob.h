#pragma once
// Sending laid-out pages to a printer: the document frame around the page renderer, with the
// page range and the cancel flag of the job's progress.

#include "output/print/PageRendering.h"

#include <atomic>
#include <functional>
#include <string>

class QPageSize;
class QPrinter;

namespace orquil::print {

/// The metrics of a printer set up for printing: full page off, so the painter's origin is the
/// printable corner of the paper.
PageMetrics PrinterMetrics(QPrinter& printer, int screenX = 96, int screenY = 96);

struct PrintJobResult {
    bool started = false; ///< the document could be started (an empty range starts nothing)
    int pagesPrinted = 0;
    bool cancelled = false;
    std::u16string error;
};

/// Prints pages first..last (1-based, inclusive) of the laid-out pages. An empty range prints
/// nothing. The cancel flag is read before every page; progress gets each page number.
PrintJobResult PrintPages(QPrinter& printer, const RenderContext& context, std::vector<PrintPage>& pages, int first,
                          int last, const std::atomic<bool>* cancel = nullptr,
                          const std::function<void(int page)>& progress = {});

/// The paper code a device mode stores for a paper size (the usual DMPAPER numbers); 0 when the
/// size has none, 256 for a size of the user's own.
short PaperCodeFor(const QPageSize& size);

/// What decides whether a JPEG file may go to the printer unchanged.
struct PassThroughFacts {
    bool vectorPage = false;
    bool sourceCrop = false;
    bool useExif22 = false;
    int colorMode = 0;
    bool isJpeg = false;
    bool rotated = false;
    bool cropped = false;
    int netDPI = 0;
    int nativeWidth = 0, nativeHeight = 0;
    /// The document reads the very file the item names (not a developed twin, not an edit in memory).
    bool documentIsFile = false;
    /// The device says it takes JPEG data (CUPS and PDF queues do not).
    bool deviceAcceptsJpeg = false;
};
bool JpegPassThroughAllowed(const PassThroughFacts& facts);

} // namespace orquil::print
