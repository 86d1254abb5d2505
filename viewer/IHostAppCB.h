#pragma once
// The two host interfaces the edit-session manager and its drawing tools call the viewer through.
// The session manager is not built yet: the frame only declares them, so their slots stand where
// the session expects them once it comes.

class IHostAppCB {
public:
    virtual ~IHostAppCB() = default;
};

class IDrawingToolHostApp {
public:
    virtual ~IDrawingToolHostApp() = default;
};
