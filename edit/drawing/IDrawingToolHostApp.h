#pragma once
// What a drawing tool asks of its host: the viewer frame, or the recipe host that replays recorded
// drawing operations without a window. Every operation has a harmless default.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <string>

class CEditMgr;
class CRepairToolInstructions;
class IViewTabManager;
class QWidget;
struct DrawingToolSettings;

class IDrawingToolHostApp {
public:
    virtual ~IDrawingToolHostApp() = default;

    /// The edit session, or null (recipe host).
    virtual CEditMgr* GetEditManager() { return nullptr; }
    virtual IViewTabManager* GetViewTabManager() { return nullptr; }
    /// Takes a new 8-bit selection mask (255 selected) and makes it the view's selection; by
    /// default it goes to the edit session's host.
    virtual void SetSelectionMask(const CDIBPtr& mask, const std::u16string& operationName);
    /// The page's settings, or null (recipe host): the tool then uses its own defaults.
    virtual DrawingToolSettings* GetToolSettings() { return nullptr; }
    virtual COLORREF GetPrimaryColor() { return 0x000000; }
    virtual COLORREF GetSecondaryColor() { return 0xFFFFFF; }
    /// Owner of the tools' windows and timers.
    virtual QWidget* GetHostWindow() { return nullptr; }
    /// Told of every committed image.
    virtual void ImageChanged(const CDIBPtr& /*image*/) {}
    /// A clone or heal stroke was started before its source was set (the posted message 32959):
    /// the frame tells the user how to set it.
    virtual void ReportNoCloneSource() {}
    /// A develop clone or heal stroke (kinds 10 and 11), its points fractions of a picture of the
    /// size given, for the develop settings' clone and heal list. False when no developed picture
    /// takes it: the tool then renders and commits the stroke itself.
    virtual bool TakeDevelopRepairStroke(const CRepairToolInstructions& /*stroke*/, SIZE /*picture*/) { return false; }
};
