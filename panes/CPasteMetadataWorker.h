#pragma once
// The paste-metadata worker behind the applying-changes dialog: for every selected entry it
// pastes the copied EXIF and IPTC fields into the file where the file's format can hold them,
// then the copied catalogue fields, and collects what it could not write in a log.

#include "filemodel/CDirRefTable.h"
#include "properties/CApplyingMetadataChangesDlg.h"

#include <string>
#include <vector>

class CMetadataClipboard;

/// One line of the error log: operation, reason and detail strings, and the entry's path.
struct PasteMetadataLogLine {
    DWORD operation = 0;
    DWORD reason = 0;
    DWORD detail = 0;
    std::u16string path;
    bool operator==(const PasteMetadataLogLine&) const = default;
};

inline constexpr DWORD kPasteLogOperation = 3137;
inline constexpr DWORD kPasteLogDetail = 22827;
inline constexpr DWORD kPasteNotWritable = 22826;
inline constexpr DWORD kPasteNoExif = 22828;
inline constexpr DWORD kPasteNoIptc = 22829;
inline constexpr DWORD kPasteExifRefused = 22830;
inline constexpr DWORD kPasteWriteFailed = 22176;

/// What the worker runs around the pass: Begin before the first entry, End after the last (the
/// worker's thread calls both; End gets the entries to tell the windows they changed).
class IPasteMetadataBracket {
public:
    virtual ~IPasteMetadataBracket() = default;
    virtual void Begin() = 0;
    virtual void End(const CDirRefTable& entries) = 0;
};

struct PasteMetadataContext {
    MetadataApplyContext head;
    CMetadataClipboard* copied = nullptr;
    const CDirRefTable* entries = nullptr;
    IPasteMetadataBracket* bracket = nullptr;
    /// Filled by the worker; read by the caller once the dialog has returned.
    std::vector<PasteMetadataLogLine>* log = nullptr;
};

/// The worker function: 0 and nothing done without bracket, copied metadata and entries, else
/// the pass and 1. With no dialog window it runs without messages (the direct paste).
DWORD PasteMetadataWorker(void* context);
