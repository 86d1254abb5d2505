#pragma once
// An image source over its own copy of a decoded thumbnail or preview.

#include "imageio/ImageSource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CMOImageSource : public ImageSource {
public:
    CMOImageSource(const std::uint8_t* bytes, std::size_t length) : m_copy(bytes, bytes + length)
    {
        m_data = m_copy.data();
        m_totalSize = m_copy.size();
    }
    ~CMOImageSource() override = default;

private:
    std::vector<std::uint8_t> m_copy;
};
