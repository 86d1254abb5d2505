/*
 * Supplies the undo tests with random pictures that a seed makes repeatable, a pixel comparison,
 * and an operation with a fixed name whose answer to ChangesImage the test chooses.
 */
#pragma once
// Pictures and operations of the undo buffer tests.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "tests/imaging/ImagingTestSupport.h"
#include "imageview/undo/CIngredient.h"

#include <cstring>

namespace orquil::test {

inline CDIBPtr Picture(int bits, int width, int height, unsigned seed)
{
    // Eight-bit pictures come from GetGreyDIB, so their values are grey levels; the other depths
    // go through GetDIB.
    CDIBPtr dib = bits == 8 ? CDIBFactory::Acquire()->GetGreyDIB(width, height)
                            : CDIBFactory::Acquire()->GetDIB(width, height, bits);
    FillRandom(dib, seed);
    return dib;
}

inline bool SameBytes(const CDIBPtr& a, const CDIBPtr& b)
{
    // An empty handle equals nothing, not even another empty one, so a failed undo cannot pass as
    // a match.
    if (!a.IsValid() || !b.IsValid() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    // Counts only the bytes that hold pixels, rounded up, and leaves out the row padding: 13
    // pixels of 4 bits are 52 bits, so 7 bytes.
    const std::size_t bytes = (static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() + 7) / 8;
    for (int row = 0; row < a->GetHeight(); ++row)
        if (std::memcmp(a->GetScanLine(row), b->GetScanLine(row), bytes) != 0)
            return false;
    return true;
}

class FakeOperation : public CIngredient {
public:
    FakeOperation(const char16_t* name, bool changes) : m_name(name), m_changes(changes) {}
    CString GetName() const override { return m_name; }
    bool ChangesImage() const override { return m_changes; }

private:
    CString m_name;
    bool m_changes;
};

} // namespace orquil::test
