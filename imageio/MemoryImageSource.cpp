/*
 * Presents a caller's buffer whose bytes are all available from construction on, without waiting
 * for Open.
 */
#include "imageio/MemoryImageSource.h"

MemoryImageSource::MemoryImageSource(const void* data, std::uint64_t size, const char16_t* displayName)
    : m_displayName(displayName != nullptr ? displayName : u"")
{
    m_data = static_cast<const std::uint8_t*>(data);
    // A null buffer counts as empty, whatever its size.
    m_totalSize = data != nullptr ? size : 0;
    m_availableSize = m_totalSize;
}

const char16_t* MemoryImageSource::GetName(BOOL* notAFile)
{
    if (notAFile != nullptr)
        *notAFile = 1;
    return m_displayName.c_str();
}
