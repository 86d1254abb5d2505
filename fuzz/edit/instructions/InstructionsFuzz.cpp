// Feeds arbitrary bytes, as UTF-16 units, to the record readers of the shape, polygon, curve,
// gradient, airbrush and repair tools and draws every record that reads onto a small picture through the tools' DrawRecord:
// whatever the numbers (NaN, huge, negative), a replay never writes outside the picture and never
// crashes.

#include "edit/CEditDIBView.h"
#include "edit/CViewTabManager.h"
#include "edit/drawing/CAirBrushTool.h"
#include "edit/drawing/CGradientTool.h"
#include "edit/drawing/PolyTools.h"
#include "edit/drawing/ShapeTools.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "imaging/repair/DrawingInstructions.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

class Tabs : public IViewTabManager {
public:
    CEditDIBView* GetEditedView() override { return &view; }
    void SetTabImage(const CDIBPtr& image, int) override { view.SetImage(image); }
    int GetCurrentTab() override { return 1; }
    void SetTabText(const std::u16string&, int) override {}
    CEditDIBView view;
};

class Host : public IDrawingToolHostApp {
public:
    IViewTabManager* GetViewTabManager() override { return &tabs; }
    Tabs tabs;
};

Host* g_host = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    CDIBFactory::CreateInstance();
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(48, 32, 24);
    std::memset(picture->GetBits(), 0x80, picture->GetImageSize());
    g_host = new Host;
    g_host->tabs.view.SetImage(picture);
    // The host and its picture go before the application and the buffer factory do: a buffer
    // still registered when the factory goes would be released into it.
    std::atexit([] {
        delete g_host;
        g_host = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    CLineInstructions line;
    CEllipseInstructions ellipse;
    CRectangleInstructions rectangle;
    CGradientInstructions linear(false);
    CGradientInstructions radial(true);
    CLineTool lineTool(g_host);
    CEllipseTool ellipseTool(g_host);
    CRectangleTool rectangleTool(g_host);
    CPolygonInstructions polygon;
    CBezierInstructions curve;
    CPolygonTool polygonTool(g_host);
    CBezierTool curveTool(g_host);
    CGradientTool gradientTool(g_host, false);
    CAirbrushInstructions stroke;
    CRepairToolInstructions repair;
    CAirBrushTool brush(g_host);
    struct Pair {
        DrawingInstruction* record;
        CDrawingTool* tool;
    };
    for (const Pair& pair : {Pair{&line, &lineTool}, Pair{&ellipse, &ellipseTool}, Pair{&rectangle, &rectangleTool},
                             Pair{&polygon, &polygonTool}, Pair{&curve, &curveTool},
                             Pair{&linear, &gradientTool}, Pair{&radial, &gradientTool}, Pair{&stroke, &brush},
                             Pair{&repair, &brush}}) {
        if (!pair.record->FromText(text))
            continue;
        CDIBPtr out;
        pair.tool->DrawRecord(out, pair.record);
        if (out.IsValid() && (out->GetWidth() != 48 || out->GetHeight() != 32))
            std::abort();
    }
    return 0;
}
