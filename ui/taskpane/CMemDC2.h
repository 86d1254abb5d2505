#pragma once
// An off-screen device context for paint handlers: drawing goes into an image over an area of the
// target (in the target's logical coordinates) and is copied to the target once, when the object goes
// out of scope, so a control repaints without flicker. On a printer it draws straight into the target.

#include "platform/gdi/CDC.h"

#include <QImage>

#include <memory>

class CMemDC2 {
public:
    /// The default background colour of a device context.
    static constexpr COLORREF kDefaultBackground = 0x00FFFFFF;

    /// Covers the area (null: the target's whole surface). With copyBackground the target's pixels of
    /// the area are copied in first; otherwise the area starts in the background colour.
    CMemDC2(CDC* target, const RECT* area, BOOL copyBackground, COLORREF background = kDefaultBackground);
    ~CMemDC2();
    CMemDC2(const CMemDC2&) = delete;
    CMemDC2& operator=(const CMemDC2&) = delete;

    CDC* GetDC() const { return m_dc.get(); }
    operator CDC*() const { return m_dc.get(); }
    CDC* operator->() const { return m_dc.get(); }

    /// 0 while drawing straight into a printing target.
    int IsOffScreen() const { return m_offScreen; }
    const RECT& GetArea() const { return m_area; }
    /// The off-screen image (target-sized up to the area's far corner); null on a printer.
    QImage* GetBuffer() { return m_offScreen ? &m_buffer : nullptr; }

    /// True when the context draws to a printer or a document writer.
    static bool IsPrinting(const CDC* dc);

private:
    QImage m_buffer;
    std::unique_ptr<CDC> m_dc;
    CDC* m_target;
    RECT m_area{};
    int m_offScreen = 1;
};
