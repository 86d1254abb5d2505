/*
 * Turns the text of a recorded drawing step back into a record and has the matching drawing tool
 * draw it. One table links each recorded name to a tool; registration wraps the names in
 * replayers, and a replayer calls ReplayDrawingInstruction, which gives the tool a temporary host
 * with a hidden view.
 */
#include "edit/drawing/DrawingReplay.h"

#include "edit/CEditDIBView.h"
#include "edit/CViewTabManager.h"
#include "edit/drawing/CDrawingTool.h"
#include "edit/drawing/DrawingToolFactory.h"
#include "edit/operations/EditingOperations.h"
#include "imaging/CDIB.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "imaging/repair/DrawingInstructions.h"

#include <QApplication>
#include <QThread>

#include <memory>

namespace {

/// The recipe host: a view that is never shown holds the picture; no session, no settings.
class ReplayHost : public IDrawingToolHostApp, public IViewTabManager {
public:
    explicit ReplayHost(const CDIBPtr& image) { m_view.SetImage(image); }
    IViewTabManager* GetViewTabManager() override { return this; }
    CEditDIBView* GetEditedView() override { return &m_view; }
    // The tab number is ignored, since an image set for any tab goes to the one view.
    void SetTabImage(const CDIBPtr& image, int) override { m_view.SetImage(image); }
    int GetCurrentTab() override { return ViewTabIndices::edited; }
    void SetTabText(const std::u16string&, int) override {}

private:
    CEditDIBView m_view;
};

// The recorded tool names and the tools that draw them.
struct RecordKind {
    const char16_t* name;
    int tool;
};

// Airbrush and Repair share a tool; the name still matters, because the record is made from it.
const RecordKind kKinds[] = {
    {u"Line", kLineTool},
    {u"Ellipse", kEllipseTool},
    {u"Rectangle", kRectangleTool},
    {u"Polygon", kPolygonTool},
    {u"Bezier", kBezierTool},
    {u"Gradient", kLinearGradientTool},
    {u"Radial Gradient", kRadialGradientTool},
    {u"Airbrush", kAirBrushTool},
    {u"Repair", kAirBrushTool},
};

} // namespace

CDIBPtr ReplayDrawingInstruction(const std::u16string& toolName, const CDIBPtr& image, const std::u16string& text)
{
    if (!image.IsValid())
        return {};
    // The tools draw through a view, a widget: only the user-interface thread of an application
    // with widgets can make one.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // A call from another thread gets null at once and is not passed over to the right one.
    if (!application || QThread::currentThread() != application->thread())
        return {};
    for (const RecordKind& kind : kKinds) {
        if (toolName != kind.name)
            continue;
        std::unique_ptr<DrawingInstruction> record = MakeDrawingInstruction(kind.name);
        if (!record || !record->FromText(text))
            return {};
        // Declared before the tool, which is given its address, so it is destroyed after the tool.
        ReplayHost host(image);
        std::unique_ptr<CDrawingTool> tool = CreateDrawingTool(kind.tool, &host);
        if (!tool)
            return {};
        CDIBPtr out;
        tool->DrawRecord(out, record.get());
        return out;
    }
    return {};
}

void RegisterDrawingReplayers()
{
    for (const RecordKind& kind : kKinds) {
        const std::u16string name = kind.name;
        // The lambda keeps its own copy of the name. The host application it is called with goes
        // unused, because the replay makes its own ReplayHost.
        RegisterDrawingReplayer(name, [name](const CDIBPtr& image, const std::u16string& text, IDrawingToolHostApp*) {
            return ReplayDrawingInstruction(name, image, text);
        });
    }
}
