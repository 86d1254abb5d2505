#pragma once
// A fake viewer host for the drawing tools: an edit view without a frame, settings of its own or
// none (as the recipe host has), and an optional edit session over a host that keeps what it is
// told to record.

#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CViewTabManager.h"
#include "edit/EditOperations.h"
#include "edit/IEditTimerWindow.h"
#include "edit/IHostAppCB.h"
#include "edit/drawing/CDrawingTool.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/repair/DrawingInstructions.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace drawing_test {

inline CDIBFactoryRef Factory()
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire();
}

inline CDIBPtr MakeImage(int width, int height, BYTE fill, int bits = 24)
{
    CDIBPtr image = Factory()->GetDIB(width, height, bits);
    std::memset(image->GetBits(), fill, image->GetImageSize());
    return image;
}

inline CDIBPtr MakeMask(int width, int height, BYTE fill)
{
    CDIBPtr mask = Factory()->GetGreyDIB(width, height);
    std::memset(mask->GetBits(), fill, mask->GetImageSize());
    return mask;
}

/// Blue, green and red of a 24-bit pixel, (x, y) counted from the top.
inline const BYTE* Pixel(const CDIBPtr& image, int x, int y)
{
    return image->GetScanLine(image->GetHeight() - 1 - y) + 3 * x;
}

inline void SetPixel(const CDIBPtr& image, int x, int y, BYTE b, BYTE g, BYTE r)
{
    BYTE* p = image->GetScanLine(image->GetHeight() - 1 - y) + 3 * x;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

inline int Grey(const CDIBPtr& mask, int x, int y)
{
    return mask->GetScanLine(mask->GetHeight() - 1 - y)[x];
}

inline bool SameBytes(const CDIBPtr& a, const CDIBPtr& b)
{
    return a.IsValid() && b.IsValid() && a->GetImageSize() == b->GetImageSize() &&
           std::memcmp(a->GetBits(), b->GetBits(), a->GetImageSize()) == 0;
}

class FakeTabs : public IViewTabManager {
public:
    CEditDIBView* GetEditedView() override { return &view; }
    void SetTabImage(const CDIBPtr& image, int) override { view.SetImage(image); }
    int GetCurrentTab() override { return tab; }
    void SetTabText(const std::u16string& text, int) override { tabText = text; }
    CEditDIBView view;
    int tab = 1;
    std::u16string tabText;
};

class FakeTimers : public IEditTimerWindow {
public:
    void SetTimer(int id, int milliseconds) override { armed[id] = milliseconds; }
    void KillTimer(int id) override { armed.erase(id); }
    std::map<int, int> armed;
};

/// The session's host: keeps the recorded operations and the posted selection masks.
class RecordingSessionHost : public IHostAppCB {
public:
    struct Recorded {
        CDIBPtr before;
        std::unique_ptr<CEditingOperation> operation;
        RECT rect;
    };
    void RecordEdit(const CDIBPtr& before, const CDIBPtr&, int, std::unique_ptr<CEditingOperation> operation,
                    const RECT& rect) override
    {
        recorded.push_back(Recorded{before, std::move(operation), rect});
    }
    void PostNewSelectionMask(const CDIBPtr& mask) override { masks.push_back(mask); }
    std::vector<Recorded> recorded;
    std::vector<CDIBPtr> masks;
};

/// The viewer frame as the tools see it. Without settings and session it acts as the recipe host.
class FakeDrawingHost : public IDrawingToolHostApp {
public:
    explicit FakeDrawingHost(bool withSession)
    {
        if (withSession) {
            session = std::make_unique<CEditMgr>();
            session->Attach(&tabs.view, &timers, &sessionHost, 0);
        }
    }
    ~FakeDrawingHost() override
    {
        if (session)
            session->EndSession();
    }
    void SetImage(const CDIBPtr& image)
    {
        tabs.view.SetImage(image);
        if (session)
            session->SetImage(image, CDIBPtr(), 0, 0);
    }
    CEditMgr* GetEditManager() override { return session.get(); }
    IViewTabManager* GetViewTabManager() override { return &tabs; }
    DrawingToolSettings* GetToolSettings() override { return useSettings ? &settings : nullptr; }
    COLORREF GetPrimaryColor() override { return primary; }
    COLORREF GetSecondaryColor() override { return secondary; }
    void ImageChanged(const CDIBPtr& image) override { changed.push_back(image); }
    void ReportNoCloneSource() override { ++noSourceReports; }
    bool TakeDevelopRepairStroke(const CRepairToolInstructions& stroke, SIZE picture) override
    {
        if (!takesDevelopStrokes)
            return false;
        developStrokes.push_back(stroke.ToText());
        developPicture = picture;
        return true;
    }

    FakeTabs tabs;
    FakeTimers timers;
    RecordingSessionHost sessionHost;
    std::unique_ptr<CEditMgr> session;
    DrawingToolSettings settings;
    bool useSettings = true;
    COLORREF primary = 0x000000;
    COLORREF secondary = 0x0000FF; // red
    std::vector<CDIBPtr> changed;
    int noSourceReports = 0;
    bool takesDevelopStrokes = false; ///< a developed picture keeps the develop clone and heal
    std::vector<std::u16string> developStrokes;
    SIZE developPicture{};
};

} // namespace drawing_test
