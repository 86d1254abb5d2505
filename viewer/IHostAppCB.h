#pragma once
// The two host interfaces the edit-session manager and its drawing tools call the viewer through.

#include "edit/IHostAppCB.h"
#include "edit/drawing/IDrawingToolHostApp.h"
