#pragma once
// The scan source manager over SANE: DSM_Entry answers the scan session's triplets with the
// scanners SANE lists. Pixel type, bit depth and resolution are SANE's "mode", "depth" and
// "resolution"; the source's own interface is a small dialog (mode, resolution, area, Scan,
// Close) that raises MSG_XFERREADY and MSG_CLOSEDSREQ. Native transfers are packed DIBs,
// memory transfers hand out bottom-up DIB rows top row first (blue, green, red order for
// colour, host-order 16-bit samples). A feeder's pages stay pending while it has paper.
//
// Everything runs on the thread that opened the manager (the user-interface thread).

#include "platform/scan/Twain.h"

#include <QEvent>

#include <cstdint>

namespace orquil::scan {

/// The event the source posts to its parent widget when it has a message for the session; the
/// session hands it back through DAT_EVENT/MSG_PROCESSEVENT.
QEvent::Type SourceEventType();

/// The largest frame a source hands over (bytes of pixels); larger ones fail before allocating.
inline constexpr std::uint64_t kMaxFrameBytes = std::uint64_t{1} << 31;

/// The widget of the open source's own interface (null when it is not shown), for tests and
/// screenshots.
class QWidget* SourceDialog();

} // namespace orquil::scan

extern "C" TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                               TW_MEMREF data);
