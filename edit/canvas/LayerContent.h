#pragma once
// What a layer delegates: its content renders the layer image at a size; its handler hears of
// double-clicks, moves and resizes. Overlay objects inherit both as mixins. CImageLayerContent is
// the stock content of a plain picture (the edit session's bottom layer): every render starts
// again from its source, so repeated resizes lose nothing.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

class CLayer;
class CLayerManager;

class CLayerHandler {
public:
    virtual ~CLayerHandler() = default;
    virtual void OnDoubleClick(POINT) {}
    virtual void OnBeginMove(const RECT*) {}
    virtual void OnMove(const RECT*) {}
    virtual void OnEndMove(const RECT*) {}
    virtual void OnBeginResize(const RECT*) {}
    virtual void OnResize(const RECT*) {}
    virtual void OnEndResize(const RECT*) {}

    CLayer* GetLayer() const { return m_layer; }
    class CLayerContent* GetLayerContent() const;
    CLayerManager* GetLayerManager() const;

    CLayer* m_layer = nullptr;
};

class CLayerContent {
public:
    virtual ~CLayerContent() = default;
    virtual void SetSize(SIZE) {}
    virtual void Render() {}

    CLayer* GetLayer() const { return m_layer; }
    void SetLayerImage(CDIBPtr image, CDIBPtr mask);

    CLayer* m_layer = nullptr;
};

/// Keeps a proposed layer size, never below 1 x 1; true when the kept size changed.
inline bool TakeLayerSize(SIZE& kept, SIZE proposed)
{
    proposed.cx = proposed.cx < 1 ? 1 : proposed.cx;
    proposed.cy = proposed.cy < 1 ? 1 : proposed.cy;
    if (proposed.cx == kept.cx && proposed.cy == kept.cy)
        return false;
    kept = proposed;
    return true;
}

class CImageLayerContent : public CLayerContent {
public:
    CImageLayerContent(CDIBPtr image, CDIBPtr mask) : m_source(std::move(image)), m_sourceMask(std::move(mask)) {}
    void SetSize(SIZE size) override;
    void Render() override;

private:
    CDIBPtr m_source;
    CDIBPtr m_sourceMask;
};
