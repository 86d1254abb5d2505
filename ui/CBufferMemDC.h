#pragma once
// A double buffer for painting: drawing goes into an off-screen image whose coordinates match the
// target's, and the painted area is copied to the target once, when the buffer goes out of scope.

#include "platform/gdi/CDC.h"

#include <QImage>

namespace orquil::ui::detail {
struct BufferImageHolder {
    QImage buffer;
};
} // namespace orquil::ui::detail

class CBufferMemDC : private orquil::ui::detail::BufferImageHolder, public CDC {
public:
    /// Buffers the area of the target (its own coordinates) filled with the background colour.
    CBufferMemDC(CDC* target, const RECT& area, COLORREF background);
    ~CBufferMemDC();
    CBufferMemDC(const CBufferMemDC&) = delete;
    CBufferMemDC& operator=(const CBufferMemDC&) = delete;

    const RECT& GetArea() const { return m_area; }

private:
    CDC* m_target;
    RECT m_area;
};
