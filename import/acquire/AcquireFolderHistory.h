#pragma once
// The two folder boxes of the naming pages (the scanner's file name page and a device's name
// page): a parent folder from the last eight chosen, and a new subfolder from the last fifteen
// typed names below today's date. Kept under the program key, each page in values of its own.
// Also the pages' checks of the folder chosen.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CRegistrySettings;
class QComboBox;

namespace orquil::acquire {

struct FolderHistoryValues {
    const char16_t* names;  ///< typed subfolder names (no dates), a string list
    const char16_t* mode;   ///< 1: the last subfolder was a date, 0: a typed name
    const char16_t* within; ///< parent folders, the one chosen last first, a string list
};
inline constexpr FolderHistoryValues kTwainFolderHistory{u"TwainNewFolder", u"TwainNewFolderMode",
                                                         u"TwainWithinFolder"};
inline constexpr FolderHistoryValues kAcquireFolderHistory{u"AcquireNewFolder", u"AcquireNewFolderMode",
                                                           u"AcquireWithinFolder"};

inline constexpr std::size_t kFolderHistoryCount = 8;
inline constexpr std::size_t kNameHistoryCount = 15;

/// Creates a file in the folder and removes it again.
bool IsFolderWritable(const std::u16string& folder);
/// The bytes the user may still write below the folder; none when it cannot be read.
std::optional<std::uint64_t> FolderFreeBytes(const std::u16string& folder);

/// Today's date as a folder name ("yyyy-MM-dd").
std::u16string TodayFolderName();
/// A binary value's bytes; empty when it is missing.
std::vector<std::uint8_t> ReadBinaryValue(CRegistrySettings& settings, const char16_t* name);

/// Today's date, then the stored names that are plain names and not dates; the stored typed name
/// is chosen when the last subfolder was one.
void FillNewFolderBox(QComboBox& box, const std::u16string& keyPath, const FolderHistoryValues& values);
/// The stored parent folders (absolute paths only), or fallback when none is stored; the first
/// chosen.
void FillWithinFolderBox(QComboBox& box, const std::u16string& keyPath, const FolderHistoryValues& values,
                         const std::u16string& fallback);
/// Chooses the folder, listing it first (atTop) or last when it is not listed yet; the box keeps
/// at most eight.
void AddFolderToBox(QComboBox& box, const std::u16string& folder, bool atTop);
/// Stores both boxes: the typed name (unless a date) before the other listed names, and the
/// chosen parent folder before the others.
void SaveFolderBoxes(const QComboBox& newFolder, const QComboBox& within, const std::u16string& keyPath,
                     const FolderHistoryValues& values);

} // namespace orquil::acquire
