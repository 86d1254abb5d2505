#pragma once
// What the view tools' tests share: an observer that keeps a copy of each report's data, and
// mouse messages sent through the edit view's input gate.

#include "edit/CEditDIBView.h"
#include "edit/CSubject.h"
#include "imaging/CDIB.h"
#include "platform/window/WindowMessages.h"

#include <vector>

namespace viewtool_test {

inline constexpr UINT kLeftButton = 0x0001;
inline constexpr UINT kShift = 0x0004;

/// Keeps the code of every report and a copy of its data, read as a Data (the tool's own type or
/// one laid out like it).
template <typename Data>
class Recorder : public IObserver {
public:
    struct Heard {
        int code;
        Data data;
        bool hadData;
    };
    void OnNotify(int code, void* data) override
    {
        Heard heard{code, Data{}, data != nullptr};
        if (data)
            heard.data = *static_cast<const Data*>(data);
        this->heard.push_back(heard);
    }
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const Heard& h : heard)
            codes.push_back(h.code);
        return codes;
    }
    std::vector<Heard> heard;
};

inline int Move(CEditDIBView& view, POINT p, UINT flags = 0)
{
    return view.RouteToolMouse(WM_MOUSEMOVE, flags, p);
}
inline int Press(CEditDIBView& view, POINT p, UINT flags = kLeftButton)
{
    return view.RouteToolMouse(WM_LBUTTONDOWN, flags, p);
}
inline int Release(CEditDIBView& view, POINT p, UINT flags = 0)
{
    return view.RouteToolMouse(WM_LBUTTONUP, flags, p);
}

/// The pixel at (x, y) of a 24-bit picture, y from the top, as 0xRRGGBB.
inline unsigned PixelAt(const CDIBPtr& image, int x, int y)
{
    const BYTE* p = image->GetScanLine(image->GetHeight() - 1 - y) + 3 * x;
    return (unsigned{p[2]} << 16) | (unsigned{p[1]} << 8) | p[0];
}

} // namespace viewtool_test
