#pragma once
// What a develop page needs of its edit session, without one: a picture held by the test, a
// monitor of 1920 x 1080, and counts of what the page asked for. Tests derive from it to record
// or answer more (tools, the view, escapes).

#include "develop/page/CDevelopPage.h"

#include <string>

namespace orquil::test {

class FakeDevelopPageHost : public IDevelopPageHost {
public:
    void RequestPreview() override { ++previews; }
    CDIBPtr GetWorkingImage() override { return image; }
    bool IsRawFile() override { return raw; }
    bool HasRawDecode() override { return raw; }
    bool IsGrayscaleImage() override { return grey; }
    bool IsBusy() override { return busy; }
    bool HasSourceForPreview() override { return hasSource; }
    bool ShowsFinishedImage() override { return false; }
    void ShowScreenMessage(int id, const std::u16string& text, double) override
    {
        lastMessageId = id;
        lastMessage = text;
        shownMessageId = id;
    }
    void DismissScreenMessage(int id, bool) override
    {
        if (id == shownMessageId)
            shownMessageId = 0;
    }
    bool IsScreenMessageShown(int id) override { return id != 0 && id == shownMessageId; }
    QRect GetMonitorRect() override { return QRect(0, 0, 1920, 1080); }
    BOOL GetShotWhiteBalance(int* preset) override
    {
        if (shotWhiteBalance < 0)
            return FALSE;
        *preset = shotWhiteBalance;
        return TRUE;
    }

    CDIBPtr image;
    bool raw = false;
    bool grey = false;
    bool busy = false;
    bool hasSource = true;
    /// The frame's camera white-balance preset; -1: the page has no frame to ask.
    int shotWhiteBalance = -1;
    int previews = 0;
    std::u16string lastMessage;
    int lastMessageId = 0;
    /// The message on screen now (0 none): shown and not yet taken away.
    int shownMessageId = 0;
};

} // namespace orquil::test
