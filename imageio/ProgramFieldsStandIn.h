#pragma once
// STAND-IN for the program-field writer and reader of the metadata side (SetProgramMetadata and
// ImportProgramMetadata), which are not in the tree yet. It covers what the asset's develop
// state and write-back need: writing program fields (slots 17 to 39) into a file through its
// encoder or into an XMP sidecar, and reading them back from the file or its sidecar. Replace the
// calls in filemodel/CAssetDevelop.cpp, filemodel/CAssetAttributes.cpp and
// imageio/CFileSystemDataManager.cpp by the real ones once they exist; the argument lists
// follow theirs.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orquil::standin {

/// Error words of a program-field write.
enum ProgramFieldError : int {
    kProgramFieldOk = 0,
    kProgramFieldFailed = 1,
    kProgramFieldNoFile = 2,
    kProgramFieldTargetIsXmp = 5,
    kProgramFieldNoPlace = 6,
    kProgramFieldReadOnlyFile = 7,
    kProgramFieldReadOnlySidecar = 8,
};

/// One slot's value as the program item takes it: a text (display text, decimal number, date)
/// or a list of texts.
struct ProgramFieldValue {
    std::int32_t slot = 0;
    std::u16string text;
    std::vector<std::u16string> list;
    bool isList = false;
};

/// The program item key of a slot (the program-field table); 0 for a slot without one.
std::int32_t ProgramKeyOfSlot(std::int32_t slot);
std::int32_t SlotOfProgramKey(std::int32_t key);

/// Writes the values as program items: into the sidecar (the full name with ".xmp" appended)
/// when toSidecar is set; otherwise through the file's encoder when its format takes program
/// fields, else, with rawFormat set, into the sidecar (the extension replaced when isRawFile).
/// 1 on success; error receives the reason of a failure.
int SetProgramMetadata(const std::u16string& path, const std::vector<ProgramFieldValue>& values, bool rawFormat,
                       bool targetIsXmpFile, int& error, bool toSidecar, bool isRawFile);

/// Program items read back, by item key, as UTF-8 texts (lists joined by ",").
using ProgramFields = std::map<std::int32_t, std::string>;

/// Reads the program items of a file: from its sidecar only when sidecarOnly is set (the full
/// name with ".xmp" appended), otherwise from the file itself with its sidecar added over it
/// (a RAW file's sidecar has the extension replaced). False when there was nothing to read.
bool ReadProgramFields(const std::u16string& path, bool isRaw, bool sidecarOnly, ProgramFields& fields);

} // namespace orquil::standin
