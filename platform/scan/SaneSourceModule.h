#pragma once
// The scan source manager over SANE, shared by the programs and the module that holds it
// (`OrquilScanSane.so` beside the programs): SANE and what it brings are mapped only once a scan
// session opens the manager. Nothing else of ours is in this header, so the module links nothing
// of ours; it shares Qt with the program.

#include "platform/scan/Twain.h"

#include <QEvent>

#include <cstdint>
#include <string>

class QWidget;

namespace orquil::scan {

/// The largest frame a source hands over (bytes of pixels); larger ones fail before allocating.
inline constexpr std::uint64_t kMaxFrameBytes = std::uint64_t{1} << 31;

/// A text of the language bundle by its id, for the source's own dialog.
using SourceTextFunction = std::u16string (*)(std::uint32_t id);

/// What the module does.
class ISaneSourceManager {
public:
    /// The texts of the source's dialog come from here; set before the first call.
    virtual void SetTexts(SourceTextFunction texts) = 0;
    /// The manager's entry point (DSM_Entry).
    virtual TW_UINT16 Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                            TW_MEMREF data) = 0;
    /// The event the source posts to its parent widget when it has a message for the session.
    virtual QEvent::Type SourceEventType() = 0;
    /// The widget of the open source's own interface; null when it is not shown.
    virtual QWidget* SourceDialog() = 0;

protected:
    ~ISaneSourceManager() = default;
};

/// The module's entry point: its one manager, which lives as long as the module.
using SaneSourceEntryFunction = ISaneSourceManager* (*)();
inline constexpr char kSaneSourceEntryName[] = "OrquilSaneSourceManager";
/// The module's file, beside the programs.
inline constexpr char kSaneSourceModuleName[] = "OrquilScanSane.so";

} // namespace orquil::scan
