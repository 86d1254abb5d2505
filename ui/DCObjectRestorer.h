#pragma once
// Keeps the objects selected into a device context while painting code selects its own, and puts
// them back when asked or when it goes out of scope.

#include "platform/gdi/WinGdi.h"

class CDC;

class DCObjectRestorer {
public:
    /// Records the context's bitmap, pen and brush.
    explicit DCObjectRestorer(CDC* dc);
    ~DCObjectRestorer();
    DCObjectRestorer(const DCObjectRestorer&) = delete;
    DCObjectRestorer& operator=(const DCObjectRestorer&) = delete;

    /// Selects each recorded object back where another is selected now, then forgets them; does
    /// nothing a second time.
    void Restore();

private:
    CDC* m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HPEN m_pen = nullptr;
    HBRUSH m_brush = nullptr;
    bool m_active = false;
};
