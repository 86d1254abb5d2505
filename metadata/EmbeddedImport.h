#pragma once
// Parts of importing a file's embedded metadata into an entry's catalogue values: the stored maker
// note (MakerNoteBlob and the note's decoded per-maker fields) and the IPTC date with its time.
// The values go to a sink: the entry's set-value operation through the metadata field handler,
// which the caller supplies.

#include "metadata/CMetadataItem.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ExifMetadata;
class ZelMetadata;
class MD_MetadataList;

/// Where imported values go: one call per slot (a METADATA_TAG).
class IEmbeddedValueSink {
public:
    virtual ~IEmbeddedValueSink() = default;
    virtual void StoreBinary(int slot, std::span<const std::uint8_t> bytes) = 0;
    virtual void StoreText(int slot, std::u16string_view text) = 0;
    virtual void StoreDate(int slot, const FILETIME& time) = 0;
    /// The slot of a decoded maker-note field in its maker group's name table; -1 when none.
    virtual int FindMakerNoteSlot(int makerGroup, std::u16string_view name) = 0;
    /// The entry's categories from the category XML (UTF-8), and its keywords from keyword paths:
    /// the data manager's embedded-categories and embedded-keywords services.
    virtual void AssignCategories(std::string_view categoryXml) { (void)categoryXml; }
    virtual void AssignKeywords(const std::vector<std::string>& paths) { (void)paths; }
};

inline constexpr int kStoredMakerNoteSlot = 98;
inline constexpr int kLensModelSlot = 138;

/// The stored maker note: the byte-order word (1 little-endian), the note's offset, the bytes.
std::vector<std::uint8_t> BuildMakerNoteBlob(bool littleEndian, std::uint32_t offset,
                                             std::span<const std::uint8_t> note);

/// The maker-independent slot a maker-note field also fills (480, 481 or LensModel), or -1.
int MapMakerNoteSlot(int slot);

/// Stores the page's maker note: the blob in slot 98 and the decoded fields in their slots. The
/// note's offset comes from the page list's maker-note offset item (without exactly one, nothing
/// is stored); a DNG's private data serves when there is no MakerNote. refreshFound is set when
/// a field lands in refreshSlot. True when something was stored.
bool ImportMakerNote(const ExifMetadata& exif, MD_MetadataList* pageList, bool littleEndian, HINSTANCE module,
                     IEmbeddedValueSink& sink, int refreshSlot, bool& refreshFound);

/// Hands the program fields' category XML (field 9, whole: a large hierarchy is not cut) and
/// keyword paths (field 8) to the sink. True when either was there.
bool ImportProgramCategoriesAndKeywords(const ZelMetadata& fields, IEmbeddedValueSink& sink);

/// An IPTC date and time as one date value (midnight without the time; the zone is not used).
/// False when there is neither or the date cannot be read.
bool StoreIptcDateTime(const IptcMetadataItem* date, const IptcMetadataItem* time, int slot, IEmbeddedValueSink& sink);
