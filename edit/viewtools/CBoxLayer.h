#pragma once
// The background box of a text overlay as a layer of its own: a rectangle with an optional fill and
// frame, its shape optionally roughened by an edge effect and embossed, drawn inside a transparent
// margin that leaves the effects room to spread. Setters only mark it dirty; Render draws again
// only when something that changes its pixels changed.

#include "edit/canvas/LayerContent.h"
#include "platform/base/WinTypes.h"

#include <QPointer>

#include <cstdint>

class CEditDIBView;

/// What the box looks like; compared and copied as a whole.
struct BoxStyle {
    std::int32_t fillOn = 0;
    std::int32_t frameOn = 0;
    COLORREF fillColour = 0x808080;
    COLORREF frameColour = 0;
    std::int32_t fillOpacity = 50;   ///< percent
    std::int32_t frameOpacity = 100; ///< percent
    std::int32_t penWidth = 1;       ///< the frame's, pixels
    std::int32_t embossOn = 0;
    std::int32_t embossAngle = 315; ///< the light's, degrees
    std::int32_t embossP2 = 20;
    std::int32_t embossP3 = 4;
    std::int32_t embossBlur = 10;
    std::int32_t edgeOn = 0;
    std::int32_t edgeKind = 10; ///< a kind of ApplyShapeEdgeEffect
    std::int32_t edgeP1 = 27;
    std::int32_t edgeP2 = 99;
    std::int32_t edgeAngle = 0; ///< degrees
    std::int32_t edgeFlag = 0;
    std::int32_t insetX = 10; ///< the transparent margin left and right, pixels
    std::int32_t insetY = 10; ///< and at the top and bottom

    void SetDefaults() { *this = BoxStyle{}; }
    bool operator==(const BoxStyle&) const = default;
};

class CBoxLayer : public CLayerHandler, public CLayerContent {
public:
    CBoxLayer() = default;
    /// Takes its layer off the stack that still holds it.
    ~CBoxLayer() override;
    CBoxLayer(const CBoxLayer&) = delete;
    CBoxLayer& operator=(const CBoxLayer&) = delete;

    /// Puts the box on top of the view's layer stack (nothing without one), not selectable, at
    /// (0, 0); the picture's layer below it is made not selectable too.
    void AttachToView(CEditDIBView* view);
    /// The same on a stack that has no view.
    void AttachToManager(CLayerManager* manager);

    /// A style differing in any field marks the box dirty; then renders.
    void SetStyle(const BoxStyle& style);
    const BoxStyle& GetStyle() const { return m_style; }
    void SetEnabled(int on);
    int IsEnabled() const { return m_enabled; }
    /// A new size marks the box dirty; a width or height below 1 is kept as 1.
    void SetSize(SIZE size) override;
    SIZE GetSize() const { return m_size; }
    void Render() override;

    CLayer* GetBoxLayer() const { return CLayerHandler::m_layer; }
    /// How often the box's pixels were drawn (tests read it).
    int GetRenderCount() const { return m_renders; }

private:
    QPointer<CEditDIBView> m_view;
    SIZE m_size{100, 100};
    BoxStyle m_style;
    int m_enabled = 0;
    bool m_dirty = true;
    int m_renders = 0;
};
