#pragma once
// The recording host of the geometry page tests: the pages' host with view tools and a grid.

#include "PagesTestSupport.h"
#include "edit/CEditViewTool.h"
#include "edit/CFilterGrid.h"

#include <QApplication>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace orquil::test {

/// Waits for a condition another thread makes true, handling events; the limit only ends a hung test.
template <class Condition> bool WaitUntil(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        QApplication::processEvents();
        std::this_thread::yield();
    }
    return true;
}

class GeometryHost : public FakeHost {
public:
    /// Makes the tool of a kind with the maker (null leaves no tool).
    std::function<std::unique_ptr<CEditViewTool>(int)> toolMaker;

    CEditViewTool* SetViewTool(int kind) override
    {
        toolKinds.push_back(kind);
        tool = toolMaker ? toolMaker(kind) : nullptr;
        return tool.get();
    }
    CEditViewTool* GetViewTool() const override { return tool.get(); }
    CFilterGrid* CreateGrid() override
    {
        if (!grid)
            grid = std::make_unique<CFilterGrid>();
        return grid.get();
    }
    void SetOutputResolution(int pixelsPerMetre) override { resolutions.push_back(pixelsPerMetre); }

    std::unique_ptr<CEditViewTool> tool;
    std::unique_ptr<CFilterGrid> grid;
    std::vector<int> toolKinds;
    std::vector<int> resolutions;
};

} // namespace orquil::test
