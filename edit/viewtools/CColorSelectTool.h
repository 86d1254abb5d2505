#pragma once
// The eyedropper of the edit view: samples the colour under the pointer, shows it in a readout
// beside the cursor and reports every sample to its page, code 1 while the left button drags and 8
// on hover, with a ColorSample. Below 2:1 a small neighbourhood is averaged, from 2:1 on the exact
// pixel is read. Mode 0 closes the view's input gate; 1 to 4 pick, choosing the cursor.

#include "edit/CEditViewTool.h"
#include "platform/base/WinTypes.h"

#include <QPointer>

#include <cstdint>
#include <cstring>
#include <memory>

class CColorSelectInfo;
class CEditDIBView;

/// A sample as the page reads it: at depth 3 blue, green and red bytes; at depth 4 four 16-bit
/// channels in a 64-bit pixel's stored order.
struct ColorSample {
    BYTE bytes[8] = {};
    BYTE Blue() const { return bytes[0]; }
    BYTE Green() const { return bytes[1]; }
    BYTE Red() const { return bytes[2]; }
    std::uint16_t Channel16(int index) const
    {
        std::uint16_t v = 0;
        std::memcpy(&v, bytes + 2 * index, sizeof v);
        return v;
    }
};
static_assert(sizeof(ColorSample) == 8);

class CColorSelectTool : public CEditViewTool {
public:
    static constexpr int kDragSample = 1;
    static constexpr int kHoverSample = 8;
    static constexpr int kKeepCursorOption = 0;

    CColorSelectTool();
    ~CColorSelectTool() override;

    void SetView(CEditDIBView* view) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnMouseLeave() override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    void SetMode(int mode) override { m_mode = mode; }
    int GetMode() override { return m_mode; }
    void Reset() override;
    void SetSampleDepth(int depth) override { m_depth = depth; }
    int GetSampleDepth() override { return m_depth; }
    void SetOption(int id, const void* value) override;

    /// What the page accepted, shown in the readout.
    void SetValues(int red, int green, int blue);
    /// The readout, null until the first cursor query.
    CColorSelectInfo* GetInfo() const { return m_info.get(); }
    void Sample(POINT point, UINT flags);
    /// Where the last sample was taken, as fractions of the view's picture (the pixel's centre);
    /// false before one.
    bool GetSampleFraction(double& fx, double& fy) const;

private:
    QPointer<CEditDIBView> m_view;
    int m_mode = 0;
    int m_depth = 3;
    int m_keepCursor = 0;
    std::unique_ptr<CColorSelectInfo> m_info;
    int m_pressed = 0;
    POINT m_lastPoint{0, 0};
    bool m_sampled = false;
    double m_sampleX = 0.0, m_sampleY = 0.0;
};
