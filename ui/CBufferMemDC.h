#pragma once
// A double buffer for painting: drawing goes into an off-screen image whose coordinates match the
// target's, and the painted area is copied to the target once, when the buffer goes out of scope.
// A control that paints often can keep the image itself and hand it in, so that each paint reuses
// it instead of making a new one the size of the window.

#include "platform/gdi/CDC.h"

#include <QImage>

#include <vector>

namespace orquil::ui::detail {
struct BufferImageHolder {
    /// The image drawn into: the caller's when one is kept (remade only when its size differs),
    /// else this holder's own.
    BufferImageHolder(QImage* kept, QSize size);
    QImage owned;
    QImage* buffer;
};
} // namespace orquil::ui::detail

class CBufferMemDC : private orquil::ui::detail::BufferImageHolder, public CDC {
public:
    /// Buffers the area of the target (its own coordinates) filled with the background colour; in
    /// kept when given, which stays with the caller for the next paint.
    CBufferMemDC(CDC* target, const RECT& area, COLORREF background, QImage* kept = nullptr);
    /// As above, but the background is left out under `covered`: rectangles the caller paints
    /// over whole and opaque before the buffer goes.
    CBufferMemDC(CDC* target, const RECT& area, COLORREF background, QImage* kept, const std::vector<RECT>& covered);
    ~CBufferMemDC();
    CBufferMemDC(const CBufferMemDC&) = delete;
    CBufferMemDC& operator=(const CBufferMemDC&) = delete;

    const RECT& GetArea() const { return m_area; }

private:
    CDC* m_target;
    RECT m_area;
};
