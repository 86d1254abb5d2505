#pragma once
// The records pages, sheets and hosts pass each other: the page information a host reads when a
// page becomes current, the render request of every render and the preset entry.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

/// What a page or sheet reports to its host: two flag words and its title.
struct PageInfo {
    std::uint32_t flags = 0;
    std::uint32_t kind = 0;
    char16_t title[256] = {};
};

/// The host's record handed to every render. A page writes only the secondary-image flag.
struct RenderRequest {
    int preview = 1;         ///< 0 in a final render (applied or replayed)
    int clippingWarning = 0; ///< 1 while the clipping key is held
    int third = 0;
    int output = 0;
    int highQuality = 0; ///< 0 fast pass, 1 full pass, 2 final render
    SIZE fullSize{0, 0};
    SIZE sourceSize{0, 0};
    int partialView = 0;
    RECT visible{0, 0, 0, 0};
    int secondaryImage = 0;
};

/// One preset, and the unit of recorded parameters: the XML text first, the name second.
struct PresetEntry {
    std::u16string text;
    std::u16string name;
};

/// Where a page hands its factory presets.
class IDefaultConfigListSet {
public:
    /// byteCount counts the text's UTF-16 characters and its terminating NUL, two bytes each.
    virtual void AddDefaultConfig(const std::u16string& name, int byteCount, const std::u16string& text) = 0;

protected:
    ~IDefaultConfigListSet() = default;
};
