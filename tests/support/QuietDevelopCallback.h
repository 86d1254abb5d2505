#pragma once
// A develop page that holds settings and answers every other question with nothing: the base of
// the small pages that tests put under one group. With the group given, the settings it hands out
// carry the group's own values, as the page's do.

#include "develop/page/CDevelopGroup.h"
#include "develop/page/IDevelopCallback.h"
#include "imaging/CDevelopParams.h"

namespace orquil::test {

class QuietDevelopCallback : public IDevelopCallback {
public:
    void GetDevelopSettings(CDevelopParams& out) override
    {
        out = settings;
        if (group)
            group->GetParameters(out);
    }
    int SetDevelopSettings(const CDevelopParams& in, const DevelopGroupMask*) override
    {
        settings = in;
        return 1;
    }
    void OnSettingsChanged(int) override { ++changes; }
    void OnSettingsChangedWithHistory(const std::u16string&, int) override { ++historyChanges; }
    BOOL IsRawImage() override { return raw ? TRUE : FALSE; }
    BOOL IsGrayscaleImage() override { return FALSE; }
    void GetInitialSettings(CDevelopParams& out) override { out = CDevelopParams(raw ? 1 : 0); }
    void ShowScreenMessage(const std::u16string&, double) override {}
    void Undo() override {}
    void Redo() override {}
    void AddHistoryEntry(int, const std::u16string&) override { ++historyEntries; }
    BOOL IsAtDefaults(const DevelopGroupMask*, BOOL) override { return FALSE; }
    BOOL GetAutoCollapse() override { return FALSE; }
    void SetAutoCollapse(BOOL, BOOL) override {}

    CDevelopParams settings{0};
    CDevelopGroup* group = nullptr;
    bool raw = false;
    int changes = 0;
    int historyChanges = 0;
    int historyEntries = 0;
};

} // namespace orquil::test
