/*
 * Answers how many bytes of a source can be read, both for C++ callers and, through a free
 * function with an untyped context, for plug-ins.
 */
#include "imageio/ImageSource.h"

#include <algorithm>
#include <limits>

bool ImageSource::EnsureAvailable(std::uint64_t count)
{
    if (count <= m_availableSize)
        return true;
    // A request beyond the available size makes the total available, even when the answer is
    // false.
    m_availableSize = m_totalSize;
    return m_totalSize >= count;
}

std::int32_t ImageSourceEnsureAvailable(void* context, std::uint32_t count, std::int32_t* available)
{
    auto* source = static_cast<ImageSource*>(context);
    if (source == nullptr)
        return 0;
    const bool answer = source->EnsureAvailable(count);
    if (available != nullptr) {
        constexpr std::uint64_t kLargest = std::numeric_limits<std::int32_t>::max();
        *available = static_cast<std::int32_t>(std::min(source->GetAvailableSize(), kLargest));
    }
    return answer ? 1 : 0;
}
