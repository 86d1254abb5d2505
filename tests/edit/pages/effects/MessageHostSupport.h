#pragma once
// A host with a view that records its on-screen messages, for the effect pages' first-render notice.

#include "edit/pages/effects/CEffectsBrowserDlg.h"

#include "../PagesTestSupport.h"

#include <vector>

namespace orquil::test {

class MessageHost : public FakeHost, public IGalleryView {
public:
    bool HasView() override { return true; }
    SIZE GetViewSize() override { return {100, 100}; }
    CDIBPtr GetViewImage() override { return {}; }
    void SetViewImage(const CDIBPtr&) override {}
    void SetGalleryMode(bool) override {}
    void ShowMessage(int id, const std::u16string&, double) override { events.push_back(id); }
    bool IsMessageShown(int) override { return false; }
    void DismissMessage(int id) override { events.push_back(-id); }
    void OpenTool(const std::u16string&, int) override {}
    std::vector<int> events; ///< messages shown, dismissed ones negated
};

} // namespace orquil::test
