#pragma once
// The screensaver's picture list "gallivo.data": format number 100, then one record per picture
// with its path and its header and footer captions already expanded (UTF-8, lengths first).
// The screensaver setting "SCRNSAVE.EXE" names the program that runs as the screensaver; here that
// is the slideshow player in its screensaver mode.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orquil::presentations {

inline constexpr std::uint32_t kGallivoFormat = 100;

struct GallivoRecord {
    std::u16string path;
    std::u16string header;
    std::u16string footer;
};

/// "<application data>/ZEL Systems/gallivo.data".
std::filesystem::path GallivoDataPath();

/// The file's bytes for the records.
std::string GallivoDataBytes(const std::vector<GallivoRecord>& records);
/// Replaces the file as a whole: a failed write keeps the old list.
bool WriteGallivoData(const std::filesystem::path& path, const std::vector<GallivoRecord>& records);
/// The records up to the first that does not fit the data (its lengths are checked against what is
/// left); none for another format number.
std::vector<GallivoRecord> ParseGallivoData(const std::uint8_t* data, std::size_t size);
std::vector<GallivoRecord> ReadGallivoData(const std::filesystem::path& path);

/// The set-up's start list: the frame's pictures, then each listed picture that still exists and
/// is not listed yet.
std::vector<std::u16string> MergeGallivoPictures(std::vector<std::u16string> start,
                                                 const std::vector<GallivoRecord>& records);

/// The program the screensaver setting names when ours is installed.
std::u16string OurScreensaverPath();
/// The value of "SCRNSAVE.EXE" under "Control Panel\Desktop".
std::u16string CurrentScreensaver();
/// Writes the value (an empty path clears it); false when the registry refused.
bool InstallScreensaver(const std::u16string& path);
/// After the set-up's OK: ours is installed when asked, and removed only when it is ours.
void ApplyScreensaverChoice(bool setAsDefault);

} // namespace orquil::presentations
