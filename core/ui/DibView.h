#pragma once
// "DibViewWndClass": a small window that shows a DIB stretched over its client area. Dialogs
// drive it with three messages; it never copies or frees the bitmap it is given.

#include "platform/gdi/WinGdi.h"
#include "platform/qxm/GlobalMemory.h"
#include "platform/window/CWindowBase.h"

#include <QWidget>

inline constexpr char16_t kDibViewClassName[] = u"DibViewWndClass";
/// wParam: BITMAPINFO address, lParam: bits address.
inline constexpr UINT DVM_SETDIB = 0x0400 + 1;
/// lParam: HGLOBAL of a packed DIB; the block stays locked while shown.
inline constexpr UINT DVM_SETPACKEDDIB = 0x0400 + 2;
/// lParam: RECT address in the parent's coordinates: the window is sized to the bitmap within it.
inline constexpr UINT DVM_CENTERINRECT = 0x0400 + 3;

class DibView : public QWidget, public CWindowBase {
public:
    explicit DibView(QWidget* parent = nullptr);
    ~DibView() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void SetDib(const BITMAPINFO* info, const void* bits);
    BOOL SetPackedDib(HGLOBAL block);
    BOOL CenterInRect(const RECT* rect);
    /// What a dialog does with its preview control: hides it, gives it the bitmap, fits it to the
    /// bitmap within the box (parent coordinates) and shows it again. A null bitmap empties it.
    void ShowInRect(const BITMAPINFO* info, const void* bits, const RECT& box);
    /// The sunken 2-pixel edge of a dialog's preview control: the client area, where the bitmap
    /// goes, lies inside it, so a window fitted with CenterInRect shows the bitmap at its own size.
    void SetClientEdge(bool on);
    const BITMAPINFO* GetInfo() const { return m_info; }
    const void* GetBits() const { return m_bits; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const BITMAPINFO* m_info = nullptr;
    const void* m_bits = nullptr;
    bool m_clientEdge = false;
};

/// The class exists once the library is loaded; answers true (kept for the dialogs that register it).
bool RegisterDibViewClass(HINSTANCE instance);
