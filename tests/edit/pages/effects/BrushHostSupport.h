#pragma once
// The recording brush host the stroke tool page tests share.

#include "edit/drawing/DrawingToolSettings.h"
#include "edit/pages/effects/DetailBrushPage.h"

#include "../PagesTestSupport.h"

#include <utility>
#include <vector>

namespace orquil::test {

/// Records the tools selected, the settings applied and the undo positions the page rewinds to.
class RecordingBrushHost : public FakeHost, public IBrushHost {
public:
    explicit RecordingBrushHost(int undoPosition) : position(undoPosition) {}
    DrawingToolSettings* GetDrawingToolSettings() override { return &settings; }
    void ApplyDrawingToolSettings() override { ++applied; }
    void SelectDrawingTool(int kind, int flag) override { tools.push_back({kind, flag}); }
    int GetUndoPosition() override { return position; }
    void SetUndoPosition(int to, int discard) override
    {
        undoneTo.push_back({to, discard});
        position = to;
    }
    bool IsShiftDown() override { return shift; }
    void ShowPageMapView(bool show) override { mapViews.push_back(show); }
    void ShowEditedPicture() override { ++editedPictures; }

    DrawingToolSettings settings;
    int applied = 0;
    std::vector<std::pair<int, int>> tools;
    int position;
    std::vector<std::pair<int, int>> undoneTo;
    bool shift = false;
    std::vector<bool> mapViews;
    int editedPictures = 0;
};

} // namespace orquil::test
