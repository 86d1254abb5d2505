/*
 * Answers a request for a size from a short list of earlier results and scales the source only on
 * a miss. A hit moves to the front, while a miss builds an entry and inserts it there. Either way
 * the caller's own handle is filled from the front entry and returned by reference.
 */
#include "edit/session/CCachedScaledImageFactory.h"

#include "imaging/CDIB.h"
#include "imaging/FastScaling.h"
#include "imaging/FormatConversion.h"
#include "imaging/ImageScaling.h"

#include <algorithm>

// A capacity of zero or less becomes 1, so a full list has an entry to drop.
CCachedScaledImageFactory::CCachedScaledImageFactory(CDIBPtr source, int capacity)
    : m_source(std::move(source)), m_capacity(std::max(1, capacity))
{
}

CCachedScaledImageFactory::~CCachedScaledImageFactory()
{
    m_entries.clear();
    m_source = CDIBPtr();
}

CDIBPtr& CCachedScaledImageFactory::GetScaledImage(CDIBPtr& out, SIZE size, int convertDeep)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const ScaledImageEntry& entry = m_entries[i];
        // A converted copy is passed over when the caller did not ask for conversion.
        if (entry.size.cx == size.cx && entry.size.cy == size.cy && (entry.converted == 0 || convertDeep)) {
            // With i = 2, A B C D becomes C A B D. The reference entry then names another element,
            // so the image is read from the front.
            std::rotate(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(i),
                        m_entries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            out = m_entries.front().image;
            return out;
        }
    }
    ScaledImageEntry entry;
    entry.size = size;
    if (m_source.IsValid() && size.cx > 0 && size.cy > 0) {
        const int format = m_source->GetPixelFormat();
        if (convertDeep && (m_source->GetBitCount() == 64 || format == PF_GREY16)) {
            const CDIBPtr shallow = m_source->GetBitCount() == 64 ? Convert48To24(m_source, nullptr, nullptr)
                                                                  : ConvertGrey16To24(m_source, nullptr, nullptr);
            if (shallow.IsValid()) {
                CreateScaledDIB(shallow, entry.image, size, 1);
                entry.converted = 1;
            }
        } else if (format == PF_RGB24) {
            if (m_filtered)
                entry.image = ResizeDIB(m_source, size, RESIZE_RESAMPLE, nullptr, nullptr, 5, 1);
            else
                CreateScaledDIB(m_source, entry.image, size, 1);
        } else {
            entry.image =
                ResizeDIB(m_source, size, m_filtered ? RESIZE_RESAMPLE : RESIZE_ROW_SAMPLING, nullptr, nullptr, 5, 1);
        }
    }
    // Evicting before the insert keeps the list within capacity.
    if (static_cast<int>(m_entries.size()) >= m_capacity)
        m_entries.pop_back();
    m_entries.insert(m_entries.begin(), entry);
    out = m_entries.front().image;
    return out;
}
