#pragma once
// Fakes for the recorded-edit tests: a filter page that inverts the picture and a drawing tool
// that stamps a white 2 × 2 square at the first point of its airbrush text.

#include "edit/operations/EditingOperations.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/repair/DrawingInstructions.h"

#include <cstring>
#include <string>

namespace operations_test {

inline CDIBFactoryRef Factory()
{
    // The factory is created on first use, so tests can run alone or in any order.
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire();
}

inline CDIBPtr MakeImage(int width, int height, BYTE fill)
{
    CDIBPtr image = Factory()->GetDIB(width, height, 24);
    // Fills the whole buffer, including any padding at the row ends, so all three colour bytes of
    // a pixel are equal.
    std::memset(image->GetBits(), fill, image->GetImageSize());
    return image;
}

inline CDIBPtr MakeMask(int width, int height, BYTE fill)
{
    CDIBPtr mask = Factory()->GetGreyDIB(width, height);
    std::memset(mask->GetBits(), fill, mask->GetImageSize());
    return mask;
}

inline BYTE Blue(const CDIBPtr& image, int x, int y)
{
    return image->GetScanLine(image->GetHeight() - 1 - y)[3 * x];
}

class InvertingPage : public IFilterBase {
public:
    explicit InvertingPage(std::u16string parameters) : m_parameters(std::move(parameters)) {}
    std::u16string GetKey() const override { return u"ToneCurves"; }
    void GetCapabilities(SheetCaps&) override {}
    std::u16string GetPageTitle() const override { return u"Curves"; }
    std::u16string GetParameterText() const override { return m_parameters; }
    int HasChanges(int) override { return 1; }
    // Ignores the mask and the rectangle and inverts everything, so any limit set by a selection
    // or opacity must come from the operation that calls it. It works on a copy, which keeps the
    // source unchanged.
    CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr&, const RECT&, int, int,
                                const SheetRenderProgress&, SheetRenderRequest&) override
    {
        CDIBPtr out = Factory()->CopyDIB(source);
        for (std::size_t i = 0; i < out->GetImageSize(); ++i)
            out->GetBits()[i] = static_cast<BYTE>(255 - out->GetBits()[i]);
        ++renders;
        return out;
    }
    // Shared by all pages and not reset here, so compare it before and after a call instead of
    // with a fixed number.
    static inline int renders = 0;

private:
    std::u16string m_parameters;
};

/// Registers the fakes for the lifetime of a test.
class FakeTables {
public:
    FakeTables()
    {
        RegisterFilterPageMaker(u"CCurvesDlg", [](const std::u16string& xml, IFilterCB&, int) {
            return std::make_unique<InvertingPage>(xml);
        });
        RegisterDrawingReplayer(
            u"Airbrush", [](const CDIBPtr& image, const std::u16string& text, IDrawingToolHostApp*) {
                CAirbrushInstructions stroke;
                if (!stroke.FromText(text) || stroke.points.empty())
                    return CDIBPtr();
                // Fractions of the picture become the nearest pixel: 0.26 of 10 is 2.6, plus 0.5
                // gives 3.1, cut to 3.
                const int x = static_cast<int>(stroke.points[0].x * image->GetWidth() + 0.5f);
                const int y = static_cast<int>(stroke.points[0].y * image->GetHeight() + 0.5f);
                CDIBPtr out = Factory()->CopyDIB(image);
                // The square is clipped on all four sides, since a point near or beyond an edge
                // would otherwise write outside the buffer.
                for (int yy = y; yy < y + 2 && yy < out->GetHeight(); ++yy)
                    for (int xx = x; xx < x + 2 && xx < out->GetWidth(); ++xx)
                        if (xx >= 0 && yy >= 0)
                            std::memset(out->GetScanLine(out->GetHeight() - 1 - yy) + 3 * xx, 255, 3);
                return out;
            });
    }
    ~FakeTables()
    {
        // The tables outlive this object, so empty entries replace the fakes and later tests don't
        // pick them up.
        RegisterFilterPageMaker(u"CCurvesDlg", {});
        RegisterDrawingReplayer(u"Airbrush", {});
    }
    // A copy's destructor would clear the entries while the first object still relied on them.
    FakeTables(const FakeTables&) = delete;
    FakeTables& operator=(const FakeTables&) = delete;
};

/// An airbrush text with one point at (x, y) of a 10 × 10 picture.
inline std::u16string StrokeAt(int x, int y)
{
    CAirbrushInstructions stroke;
    // The shift of 0.04 is 0.4 of a pixel, small enough for the replayer's rounding to return to
    // the same pixel: 4 becomes 0.36, then 3.6 + 0.5 = 4.1, which is 4.
    stroke.points = {{x / 10.0f - 0.04f, y / 10.0f - 0.04f}};
    return stroke.ToText();
}

} // namespace operations_test
