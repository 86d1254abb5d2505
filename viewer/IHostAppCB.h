#pragma once
// The two host interfaces the edit-session manager and its drawing tools call the viewer through.
// The session's own interface lives with the session; the drawing tools' stands here until they come.

#include "edit/IHostAppCB.h"

class IDrawingToolHostApp {
public:
    virtual ~IDrawingToolHostApp() = default;
};
