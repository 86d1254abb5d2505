#pragma once
// The identity file beside a catalogue folder ("<catalogue>.dbin"): which program made the
// catalogue and which catalogue format it has, in a 20-byte record.

#include <cstdint>
#include <string>

/// The stored record, little-endian.
struct CatalogIdentityRecord {
    char tag[8];
    std::int32_t major;
    std::int32_t minor;
    std::int32_t reserved;
};
static_assert(sizeof(CatalogIdentityRecord) == 20);

/// The one catalogue format this program writes and accepts.
inline constexpr std::int32_t kCatalogFormatVersion = 22;

/// Results of the identity check (the catalogue layer's code family).
enum CatalogIdentityCode : int {
    kIdentityOk = 513,
    kIdentityUnknown = 1014,
    kIdentityFolderNotEmpty = 1015,
    kIdentityMissing = 1017,
    kIdentityOlder = 1022,
    kIdentityNewer = 1023,
    kIdentityNotWritten = 1064,
    kIdentityForeign = 1065,
    kIdentityFolderNotMade = 1066,
};

/// The identity file of a catalogue path: the path without trailing white space, plus ".dbin".
std::u16string CatalogIdentityPath(const std::u16string& catalogPath);

/// Creates the identity file (never over an existing one); false when it cannot be made.
bool WriteCatalogIdentityFile(const std::u16string& dbinPath, const std::u16string& tag, std::int32_t version);
/// Reads the stored tag (as stored, without its zero padding) and the version its numbers name
/// (0 when none); false when the file is missing or shorter than the tag and the two numbers.
bool ReadCatalogIdentityFile(const std::u16string& dbinPath, std::u16string& tag, std::int32_t& version);

/// Checks the identity file of the catalogue at catalogPath, creating it (and the catalogue
/// folder) when it is missing and creation is allowed. A catalogue folder that cannot be made
/// shows the system's reason first, unless quiet.
int VerifyCatalogIdentityFile(const std::u16string& catalogPath, const std::u16string& expectedTag,
                              bool creationNotAllowed, std::int32_t acceptedVersion = kCatalogFormatVersion,
                              bool quiet = false);

/// The first "Default.dbin", "Default1.dbin", ... in folder whose identity file and catalogue
/// folder are both absent; the full ".dbin" path.
std::u16string NextDefaultCatalogName(const std::u16string& folder);
