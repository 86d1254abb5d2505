#pragma once
// Sending laid-out pages to a printer: the document frame around the page renderer, with the
// page range and the cancel flag of the job's progress.

#include "output/print/PageRendering.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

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
    /// Pages the printer refused to start; the pages after them were still printed.
    std::vector<int> failedPages;
};

/// Prints pages first..last (1-based, inclusive) of the laid-out pages. An empty range prints
/// nothing. The cancel flag is read before every page; progress gets each page number. A page
/// the printer will not start is skipped and told to pageFailed with the printer's error; the
/// job goes on with the next page, except a layout job, which ends there.
PrintJobResult PrintPages(QPrinter& printer, const RenderContext& context, std::vector<PrintPage>& pages, int first,
                          int last, const std::atomic<bool>* cancel = nullptr,
                          const std::function<void(int page)>& progress = {},
                          const std::function<void(int page, const std::u16string& error)>& pageFailed = {});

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
