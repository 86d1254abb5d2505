#pragma once
// The package's pages as slides of a show: pictures with their texts and times, and the pages'
// sounds as audio spans, each sound playing on across the pages that keep it.

#include "standalone/slideshow-player/PackageShow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orquil::slideshow {
class CSlideShow;
class CSlideShowEngine;
}

namespace orquil::player {

/// One sound of the show and the slides (show indices) it plays across, the first keeping it.
struct PackageSoundSpan {
    int soundEntry = -1;
    std::vector<std::uint16_t> slides;
};

/// The spans of the package's sounds; shownAs gives each package page its slide in the show, -1
/// for a page that is not shown (it is left out, and a span whose pages are all gone is dropped).
std::vector<PackageSoundSpan> PackageSoundSpans(const PackageShow& show, const std::vector<int>& shownAs);

/// Adds the package's pages to the show. Each sound is copied into soundFolder and given to the
/// first slide of its span, which deletes it; a sound that cannot be copied leaves its span silent.
/// Damaged pictures are skipped. The number of slides added.
int AddPackageSlides(orquil::slideshow::CSlideShow& engine, const std::u16string& package, const PackageShow& show,
                     const std::u16string& soundFolder);

/// Gives the show the package's music, copied into folder, so that it follows the show's balance,
/// pause and mute. Looped music (audio kinds 1 and 4) starts over while the show repeats; other
/// music plays once. False when the package has none or it cannot be copied.
bool AttachPackageMusic(orquil::slideshow::CSlideShowEngine& engine, const std::u16string& package,
                        const PackageShow& show, const std::u16string& folder);

} // namespace orquil::player
