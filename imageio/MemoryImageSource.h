#pragma once
// A caller's buffer as an image source. The buffer is neither copied nor owned: it must outlive
// the source.

#include "imageio/ImageSource.h"

#include <cstdint>
#include <string>

class MemoryImageSource : public ImageSource {
public:
    MemoryImageSource(const void* data, std::uint64_t size, const char16_t* displayName);

    /// The display name; notAFile receives 1.
    const char16_t* GetName(BOOL* notAFile = nullptr) override;

private:
    std::u16string m_displayName;
};
