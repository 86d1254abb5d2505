#pragma once
// What the slideshow player finds behind its own file: the settings block, the pictures with
// their texts and times, and the sounds. Everything is checked against the container, so a
// damaged package gives an error, never a read outside its data.

#include "output/slideshow/SlideShowOptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orquil::player {

using orquil::slideshow::SlideLogFont;

struct PackageCaptionStyle {
    std::uint32_t fontColor = 0xFFFFFF;
    std::uint32_t useBackground = 1;
    std::uint32_t backgroundColor = 0;
    std::uint32_t align = 1;
    SlideLogFont font;
};

struct PackageSettings {
    std::uint32_t stretchImages = 0;
    std::uint32_t autoHide = 1;
    std::uint32_t repeat = 1;
    std::uint32_t direction = 0;
    std::uint32_t bgColor = 0;
    std::uint32_t cacheSize = 5;
    std::uint32_t manualAdvance = 0;
    std::uint32_t screensaver = 0;
    PackageCaptionStyle header;
    PackageCaptionStyle footer;
    PackageCaptionStyle caption;
    std::uint32_t audioKind = 0;
};

struct PackageSlide {
    int transition = -1;
    std::u16string transitionName;
    int slideDuration = 2000;
    int transitionDuration = 2000;
    std::u16string header;
    std::u16string footer;
    std::u16string caption;
    int jpegEntry = -1; ///< the container entry of the picture
    int soundEntry = -1; ///< the sound that starts with this page; -1 none
    bool keepsSound = false; ///< the page plays on with the sound before
};

struct PackageShow {
    PackageSettings settings;
    std::vector<PackageSlide> slides;
    int musicEntry = -1;
};

inline constexpr std::size_t kSettingsBlockSize = 364;

/// The block's fields; false when it is not 364 bytes.
bool ParseSettingsBlock(const std::uint8_t* data, std::size_t size, PackageSettings& settings);
/// A picture entry's name; false when its parts do not fit the name exactly.
bool ParsePictureRecord(const std::uint8_t* data, std::size_t size, PackageSlide& slide);

/// Reads the show of an open container's entry list (names in order, each with its data size)
/// and a reader of small entries; false with a reason when the package is damaged.
struct PackageEntryName {
    std::vector<std::uint8_t> name;
    std::uint32_t size = 0;
};
bool ParsePackage(const std::vector<PackageEntryName>& entries,
                  const std::vector<std::vector<std::uint8_t>>& smallData, PackageShow& show, std::string& error);

/// Opens the container at path (the player's own file) and reads its show.
bool ReadPackage(const std::u16string& path, PackageShow& show, std::string& error);
/// The data of one entry of the container at path; empty on failure.
std::vector<std::uint8_t> ReadPackageEntry(const std::u16string& path, int index);

} // namespace orquil::player
