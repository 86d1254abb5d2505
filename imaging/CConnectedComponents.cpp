/*
 * Finds connected groups in a grid by scanning it row by row and flooding outward from each
 * unlabelled cell. SetBits has to come first, then Label; the getters and Dump read what these
 * leave behind. One grid serves as both input and result: -1 marks a set cell still to be visited,
 * and a positive label replaces it. Sums kept beside the components become their centres at the
 * end of Label.
 */
#include "imaging/CConnectedComponents.h"

#include "core/DebugPrint.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

// The four edge neighbours come before the four diagonal ones, so Label picks the connectivity
// just by passing a count of 4 or 8.
constexpr POINT kOffsets[8] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

} // namespace

int CConnectedComponents::SetBits(const std::int32_t* values, int width, int height)
{
    if (!values || width <= 0 || height <= 0)
        return 0;
    // Cleared only after the arguments are checked, so a refused call keeps the old grid and
    // components.
    Clear();
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        m_bits.resize(cells);
    } catch (const std::bad_alloc&) {
        Clear();
        return 0;
    }
    m_width = width;
    m_height = height;
    for (std::size_t i = 0; i < cells; ++i)
        m_bits[i] = values[i] != 0 ? -1 : 0;
    return 1;
}

// Adds to the last component in the list, so label must be that component's number. It labels and
// pushes only the direct neighbours of x, y; the loop in Label does the rest.
void CConnectedComponents::GrowComponent(int x, int y, const POINT* offsets, int count, int label)
{
    if (m_components.empty())
        return;
    Component& component = m_components.back();
    for (int k = 0; k < count; ++k) {
        const int nx = x + offsets[k].x, ny = y + offsets[k].y;
        if (nx < 0 || nx >= m_width || ny < 0 || ny >= m_height)
            continue;
        std::int32_t& cell = m_bits[static_cast<std::size_t>(ny) * m_width + nx];
        if (cell != -1)
            continue;
        // Labelled when pushed, so no cell is ever pushed twice.
        cell = label;
        m_stack.push_back(POINT{nx, ny});
        ++component.nPixels;
        component.nMinX = std::min(component.nMinX, nx);
        component.nMaxX = std::max(component.nMaxX, nx);
        component.nMinY = std::min(component.nMinY, ny);
        component.nMaxY = std::max(component.nMaxY, ny);
        m_sumX.back() += nx;
        m_sumY.back() += ny;
    }
}

int CConnectedComponents::Label(int eightConnected)
{
    if (m_bits.empty() || m_width <= 0 || m_height <= 0)
        return 0;
    const int count = eightConnected ? 8 : 4;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            std::int32_t& cell = m_bits[static_cast<std::size_t>(y) * m_width + x];
            if (cell != -1)
                continue;
            Component component;
            component.nID = static_cast<std::int32_t>(m_components.size()) + 1;
            component.nMinX = component.nMaxX = x;
            component.nMinY = component.nMaxY = y;
            component.nPixels = 1;
            m_components.push_back(component);
            m_sumX.push_back(x);
            m_sumY.push_back(y);
            // The first cell is labelled before growing, otherwise its neighbours would find it
            // still at -1 and count it again.
            cell = component.nID;
            GrowComponent(x, y, kOffsets, count, component.nID);
            while (!m_stack.empty()) {
                const POINT point = m_stack.back();
                m_stack.pop_back();
                GrowComponent(point.x, point.y, kOffsets, count,
                              m_bits[static_cast<std::size_t>(point.y) * m_width + point.x]);
            }
        }
    }
    // Each component has at least its first cell, so the division never meets zero. Cells in
    // columns 2, 3 and 3 give centre 8 / 3 = 2 and width 3 - 2 + 1 = 2. A second Label call finds
    // no -1 cells and arrives at the same values.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component& component = m_components[i];
        component.nCenterX = static_cast<std::int32_t>(m_sumX[i] / component.nPixels);
        component.nCenterY = static_cast<std::int32_t>(m_sumY[i] / component.nPixels);
        component.nWidth = component.nMaxX - component.nMinX + 1;
        component.nHeight = component.nMaxY - component.nMinY + 1;
    }
    return 1;
}

const CConnectedComponents::Component* CConnectedComponents::GetComponent(int label) const
{
    if (label < 1 || label > GetComponentCount())
        return nullptr;
    // The pointer leads into the vector and is no longer valid after Clear or a successful
    // SetBits.
    return &m_components[static_cast<std::size_t>(label - 1)];
}

int CConnectedComponents::GetLabel(int x, int y) const
{
    if (m_bits.empty() || x < 0 || x >= m_width || y < 0 || y >= m_height)
        return -1;
    return m_bits[static_cast<std::size_t>(y) * m_width + x];
}

void CConnectedComponents::Clear()
{
    // An empty m_bits is how the other methods recognise that there is no grid.
    m_bits.clear();
    m_bits.shrink_to_fit();
    m_components.clear();
    m_sumX.clear();
    m_sumY.clear();
    m_stack.clear();
    m_width = m_height = 0;
}

void CConnectedComponents::Dump() const
{
    if (m_bits.empty()) {
        DebugPrintf(u"CConnectedComponents - Error : m_pBits == NULL\n");
        return;
    }
    for (int y = m_height - 1; y >= 0; --y) {
        std::u16string row;
        row.reserve(static_cast<std::size_t>(m_width));
        for (int x = 0; x < m_width; ++x) {
            // Label 1 prints as A, 2 as B and so on; a star is a set cell without a label and a
            // dot a clear one.
            const std::int32_t v = m_bits[static_cast<std::size_t>(y) * m_width + x];
            row += v == -1 ? u'*' : (v < 1 ? u'.' : static_cast<char16_t>((64 + v) % 256));
        }
        DebugPrintf(u"CConnectedComponents - %s\n", row.c_str());
    }
    for (const Component& c : m_components)
        DebugPrintf(u"CConnectedComponents - Component[%d]: [%d,%d]-[%d,%d] : %d Pixels]\n", c.nID, c.nMinX, c.nMinY,
                    c.nMaxX, c.nMaxY, c.nPixels);
}
