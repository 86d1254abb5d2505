#pragma once
// Labels the connected groups of set cells of an integer mask, four- or eight-connected, with an
// explicit fill stack so that a component's size never depends on the call stack.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <vector>

class CConnectedComponents {
public:
    struct Component {
        std::int32_t nID = 0;
        std::int32_t nMinX = 0;
        std::int32_t nMaxX = 0;
        std::int32_t nMinY = 0;
        std::int32_t nMaxY = 0;
        std::int32_t nWidth = 0;
        std::int32_t nHeight = 0;
        std::int32_t nCenterX = 0; ///< mean column of the cells, rounded toward zero
        std::int32_t nCenterY = 0;
        std::int32_t nPixels = 0;
    };

    CConnectedComponents() = default;

    /// Copies a width x height mask, row after row: non-zero cells are set, zero cells clear. 0 (and
    /// nothing changed) for missing values or a dimension of 0 or less; 0 when the grid cannot be had.
    int SetBits(const std::int32_t* values, int width, int height);
    /// Labels every set cell 1, 2, 3 ... in row order of the components' first cells; 0 without a grid.
    int Label(int eightConnected);
    int GetComponentCount() const { return static_cast<int>(m_components.size()); }
    /// The component of a 1-based label, or null.
    const Component* GetComponent(int label) const;
    /// A cell's label (0 clear, -1 set but unlabelled); -1 without a grid or outside it.
    int GetLabel(int x, int y) const;
    void Clear();
    /// Writes the grid, last row first, and the components to the debugger output.
    void Dump() const;

    // The names under which the imaging operations call the same services.
    int SetMap(const std::int32_t* values, int width, int height) { return SetBits(values, width, height); }
    int GetCount() const { return GetComponentCount(); }

private:
    void GrowComponent(int x, int y, const POINT* offsets, int count, int label);

    std::vector<std::int32_t> m_bits;
    int m_width = 0;
    int m_height = 0;
    std::vector<Component> m_components;
    // Column and row sums in 64 bits: large components far from the origin pass 2^31.
    std::vector<std::int64_t> m_sumX, m_sumY;
    std::vector<POINT> m_stack;
};
