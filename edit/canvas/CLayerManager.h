#pragma once
// The layer stack of an edit view: the bottom layer holds the working image, overlay layers above
// it what a view tool places (a watermark, a text bubble, a shadow). Setters only mark areas
// dirty; UpdateComposite recomposes the dirty rectangle into the canvas the view shows. The
// controller turns the view's mouse input into selecting, moving and resizing layers. Canvas
// coordinates throughout (the view's image coordinates).

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CLayer;
class CLayerContent;
class CLayerController;
class CLayerHandler;
class CLayerView;

class ILayerControllerListener {
public:
    virtual void OnLButtonDown(UINT flags, POINT point) = 0;
    virtual void OnLButtonUp(UINT flags, POINT point) = 0;
    virtual void OnMouseMove(UINT flags, POINT point) = 0;
    virtual void OnLButtonDblClk(UINT flags, POINT point) = 0;
    virtual void OnLayerSelected(CLayer* layer, BOOL selected) = 0;
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags) = 0;

protected:
    ~ILayerControllerListener() = default;
};

class CLayerManager {
public:
    /// Registers itself and its controller with the view.
    explicit CLayerManager(CLayerView* view);
    virtual ~CLayerManager();
    CLayerManager(const CLayerManager&) = delete;
    CLayerManager& operator=(const CLayerManager&) = delete;

    /// A new 24-bit canvas of that size, shown by the view; its pixels are painted by the first
    /// UpdateComposite.
    void CreateCanvas(int width, int height);
    CDIBPtr GetCanvas() const { return m_canvas; }
    /// A new visible layer on top at (0, 0); the content renders at once. Does not recompose.
    CLayer* AddLayer(CLayerContent* content, CLayerHandler* handler, BOOL ownsContent);
    void UpdateComposite();
    void InvalidateArea(const RECT* rect);
    void RemoveLayer(CLayer* layer);
    void RemoveAllLayers();
    void SwapLayers(CLayer* a, CLayer* b);
    /// The top layer hit at the point (mask values of 25 or less let the click through).
    CLayer* HitTest(POINT point) const;
    CLayer* GetLayer(int index) const;
    int GetLayerCount() const { return static_cast<int>(m_layers.size()); }
    int GetSelectedCount() const;
    void DeselectAll();
    void SetListener(ILayerControllerListener* listener);
    CLayerController* GetController() const { return m_controller.get(); }
    CLayerView* GetView() const { return m_view; }
    RECT GetDirtyRect() const { return m_dirty; }
    BOOL IsDirty() const { return m_dirtyFlag; }

private:
    CDIBPtr m_canvas;
    std::vector<CLayer*> m_layers; // bottom to top; deleted by the manager
    CLayerView* m_view = nullptr;
    std::unique_ptr<CLayerController> m_controller;
    RECT m_dirty{0, 0, 0, 0};
    BOOL m_dirtyFlag = FALSE;
};

class CLayer {
public:
    enum Flags { Resizable = 1, Movable = 2 };

    CLayer(CLayerContent* content, CLayerManager* manager, BOOL ownsContent);
    virtual ~CLayer();
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    RECT GetRect() const;
    POINT GetPosition() const { return m_position; }
    void SetPosition(POINT position);
    void MoveBy(int dx, int dy);
    POINT GetCenter() const;
    void SetCenter(POINT centre);
    void ResizeBy(int growLeft, int growTop, int growRight, int growBottom);
    void SetRect(const RECT* rect);

    void SetImage(CDIBPtr image, CDIBPtr mask);
    CDIBPtr GetImage() const { return m_image; }
    CDIBPtr GetMask() const { return m_mask; }
    int GetWidth() const;
    int GetHeight() const;
    BOOL HasMask() const { return m_mask.IsValid() ? TRUE : FALSE; }

    void SetVisible(BOOL visible);
    BOOL IsVisible() const { return m_visible; }
    void SetBlendMode(int mode);
    int GetBlendMode() const { return m_blendMode; }
    void SetOpacity(int percent, BOOL invalidate);
    int GetOpacity() const { return m_opacity; }
    void SetSelected(BOOL selected);
    BOOL IsSelected() const { return m_selected; }
    void SetSelectable(BOOL selectable) { m_selectable = selectable; }
    BOOL IsSelectable() const { return m_selectable; }
    void SetHighlightSelection(BOOL highlight) { m_highlight = highlight; }
    BOOL GetHighlightSelection() const { return m_highlight; }
    void SetFlags(int mask, int bits) { m_flags = (m_flags & ~mask) | (bits & mask); }
    void AddFlags(int bits) { m_flags |= bits; }
    int GetFlags() const { return m_flags; }

    void SetHandler(CLayerHandler* handler);
    CLayerHandler* GetHandler() const { return m_handler; }
    CLayerContent* GetContent() const { return m_content; }
    CLayerManager* GetManager() const { return m_manager; }
    void SetName(const std::u16string& name) { m_name = name; }
    const std::u16string& GetName() const { return m_name; }
    void SetUserData(std::uintptr_t data) { m_userData = data; }
    std::uintptr_t GetUserData() const { return m_userData; }
    void Remove();
    BOOL HitTest(POINT point, int threshold) const;

    /// Owners clear it so that an overlay is hit anywhere in its rectangle.
    BOOL m_hitTestByMask = TRUE;

private:
    void Invalidate() const;

    POINT m_position{0, 0};
    std::u16string m_name;
    BOOL m_visible = FALSE;
    int m_blendMode = 0;
    int m_opacity = 100;
    BOOL m_selected = FALSE;
    int m_flags = 0;
    std::uintptr_t m_userData = 0;
    BOOL m_ownsContent;
    BOOL m_selectable = TRUE;
    BOOL m_highlight = FALSE;
    CDIBPtr m_image;
    CDIBPtr m_mask;
    CLayerManager* m_manager;
    CLayerContent* m_content;
    CLayerHandler* m_handler = nullptr;
};

class CLayerController {
public:
    CLayerController(CLayerManager* manager, CLayerView* view) : m_view(view), m_manager(manager) {}
    virtual ~CLayerController() = default;

    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnMouseMove(UINT flags, POINT point);
    void OnLButtonDblClk(UINT flags, POINT point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void SelectLayer(CLayer* layer);
    CLayer* GetActiveLayer() const { return m_active; }
    void UpdateSelectionFrame();
    void OnLayerRemoved(CLayer* layer);
    void OnLayerSelected(CLayer* layer, BOOL selected);
    void BeginResize(int handle, POINT point);
    /// The dragged handle's mirror once the rectangle turned inside out.
    void UpdateHandleAfterFlip(const RECT& rect);
    int GetHandle() const { return m_handle; }
    BOOL IsDragging() const { return m_dragging; }
    void SetListener(ILayerControllerListener* listener) { m_listener = listener; }

private:
    void StartMove(POINT p);
    void TrackMove(POINT p);
    void EndMove();
    void StartResize(POINT p);
    void TrackResize(POINT p);
    void EndResize();

    CLayerView* m_view;
    CLayerManager* m_manager;
    POINT m_last{0, 0};
    BOOL m_dragging = FALSE;
    BOOL m_resizeMode = FALSE;
    CLayer* m_active = nullptr;
    int m_handle = 0;
    ILayerControllerListener* m_listener = nullptr;
};
