#pragma once
// Catalogue values and image files, both ways, in terms of metadata slots: the writer turns the
// values of slots into EXIF, IPTC, comment and program fields and lets the format's encoder
// rewrite the file (program fields may go to the XMP sidecar instead); the importer stores what a
// file carries (program fields, EXIF with the maker note, IPTC, media properties, the comment) as
// the entry's values. The slots' fields, types and native tags come from the metadata handler.
//
// The class holds nothing; the metadata handler hands out one instance to every caller.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CMetadataHandler;
class Image;
class MetadataValue;

/// What the writer and the importer need of an entry.
class IMetadataImportEntry {
public:
    virtual ~IMetadataImportEntry() = default;
    /// The entry's set-value operation; fromProgramFields is 1 for program-field stores.
    virtual bool SetMetadataValue(int slot, const MetadataValue& value, int updateMode, int fromProgramFields) = 0;
    virtual const std::u16string& GetPath() = 0;
    virtual void FreeMetadataCache() {}
    /// Catalogue values wait to be written into the file.
    virtual bool IsEmbedPending() { return false; }
    virtual bool IsRAW() { return false; }
    virtual bool IsXmpFile() { return false; }
    virtual bool HasEncoderPlugIn() { return true; }
    /// False while the entry's format code is not known.
    virtual bool GetImageFormatCode(std::uint32_t& code)
    {
        (void)code;
        return false;
    }
    /// The program's own sidecar of the entry (empty when it has none).
    virtual std::u16string GetXmpSidecarPath();
    /// The data manager's services: categories from the category XML (UTF-8), keywords from
    /// keyword paths, and reporting the entry as changed.
    virtual void AssignCategories(std::string_view xmlUtf8) { (void)xmlUtf8; }
    virtual void AssignKeywords(const std::vector<std::u16string>& paths) { (void)paths; }
    virtual void NotifyChanged() {}
};

/// Codes of the error word of SetProgramMetadata.
enum SetProgramMetadataError : int {
    kProgramWriteOk = 0,
    kProgramWriteFailed = 1,
    kProgramWriteNoFile = 2,
    kProgramWriteTargetIsXmp = 5,
    kProgramWriteNoPlace = 6,
    kProgramWriteFileReadOnly = 7,
    kProgramWriteSidecarReadOnly = 8,
};

/// What an import reads: the program's own fields (rating, label, categories, keywords) and the
/// rest the file carries (EXIF, IPTC, media fields, comment).
struct MetadataImportParts {
    bool program = true;
    bool embedded = true;
};

class CMetadataLibWrapper {
public:
    using Slots = std::span<const std::uint32_t>;
    using Values = std::span<const MetadataValue>;

    // Writing: results are 1 for success, 0 otherwise (the file then is as it was). A value the
    // record does not hold (not set, or set without data) is not written, so it never erases
    // what the file carries.
    int SetIPTCAndEXIFMetadata(const std::u16string& path, Slots iptcSlots, Values iptcValues, Slots exifSlots,
                               Values exifValues, CMetadataHandler& handler) const;
    int SetEXIFMetadata(const std::u16string& path, Slots slots, Values values, CMetadataHandler& handler) const;
    int SetIPTCMetadata(const std::u16string& path, Slots slots, Values values, CMetadataHandler& handler) const;
    /// The display text of the first value as the file comment.
    int SetCommentMetadata(const std::u16string& path, Values values) const;
    int RemoveEXIFTags(const std::u16string& path, Slots slots, CMetadataHandler& handler) const;
    int RemoveMetadata(const std::u16string& path, bool exifAndIptc, bool programXmp) const;

    /// Program fields (slots 17 to 39) into the file through its encoder, or into the sidecar
    /// (toSidecar, RAW files, formats without program fields). error gets a SetProgramMetadataError.
    int SetProgramMetadata(const std::u16string& path, Slots slots, Values values, CMetadataHandler& handler,
                           bool isRaw, bool isXmpFile, int& error, bool toSidecar) const;

    // Importing: every store goes to the entry with updateMode. refreshSlot is the slot being
    // refreshed (-1 for all).
    int ImportEmbeddedMetadata(Image* image, IMetadataImportEntry& entry, int refreshSlot, CMetadataHandler& handler,
                               int readMode, int updateMode, bool allSlots, int* found, bool refreshOnly,
                               MetadataImportParts parts = {}) const;
    int ImportProgramMetadata(Image* image, IMetadataImportEntry& entry, int refreshSlot, CMetadataHandler& handler,
                              int readMode, int updateMode, bool allSlots, bool sidecarOnly, bool notify, int* found,
                              bool refreshOnly) const;
    int ImportEXIFMetadata(Image* image, IMetadataImportEntry& entry, int refreshSlot, CMetadataHandler& handler,
                           int readMode, int updateMode) const;
    int ImportIPTCMetadata(Image* image, IMetadataImportEntry& entry, int refreshSlot, CMetadataHandler& handler,
                           int readMode, int updateMode) const;
    int ImportMediaMetadata(Image* image, IMetadataImportEntry& entry, int refreshSlot, CMetadataHandler& handler,
                            int readMode, int updateMode) const;
    int ImportComment(Image* image, IMetadataImportEntry& entry, CMetadataHandler& handler, int updateMode) const;

    /// The whole sidecar text of the entry; empty when it is an .xmp file, RAW, or has none.
    static std::string ReadSidecarText(IMetadataImportEntry& entry);

    /// Program items by item key, each with its texts (UTF-8).
    using ProgramItems = std::map<std::int32_t, std::vector<std::string>>;
    /// The program items of a file as they stand, for callers that hold no entry: the file's own
    /// with its sidecar's added over them (a RAW file's sidecar is under its base name), or the
    /// sidecar's alone (sidecarOnly: the full name with ".xmp" appended). False when there was
    /// nothing to read.
    static bool ReadProgramItems(const std::u16string& path, bool isRaw, bool sidecarOnly, ProgramItems& items);
};
