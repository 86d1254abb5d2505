#pragma once
// A few scaled copies of the working image, so that previews that ask for it again and again at the
// same size do not scale it anew. Most recently used first; the least recent goes when full.
// Callers share the cached pixels and do not change them.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <vector>

struct ScaledImageEntry {
    CDIBPtr image;
    SIZE size{0, 0};
    int converted = 0; // made from a 16-bit-per-channel source brought to 8 bits per channel
};

class CCachedScaledImageFactory {
public:
    CCachedScaledImageFactory(CDIBPtr source, int capacity);
    virtual ~CCachedScaledImageFactory();
    CCachedScaledImageFactory(const CCachedScaledImageFactory&) = delete;
    CCachedScaledImageFactory& operator=(const CCachedScaledImageFactory&) = delete;

    /// The cached or a new copy of the size (empty when scaling failed; that is cached too). With
    /// convertDeep a 16-bit-per-channel source gives 8-bit-per-channel copies.
    CDIBPtr& GetScaledImage(CDIBPtr& out, SIZE size, int convertDeep);
    void SetFiltered(int filtered) { m_filtered = filtered; }
    const CDIBPtr& GetSource() const { return m_source; }
    const std::vector<ScaledImageEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<ScaledImageEntry> m_entries;
    CDIBPtr m_source;
    int m_capacity;
    int m_filtered = 0;
};
