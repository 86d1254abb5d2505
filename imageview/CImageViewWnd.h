#pragma once
// The pane that carries the image in a viewer: it creates the image view as its child, keeps it
// centred, paints the background around it and hands mouse input on to its frame.

#include "imageview/BackgroundDecoder.h"
#include "imageview/ImageView.h"

#include "platform/widgets/CWnd.h"

class CDC;

/// What the host window asks of the frame it sits in; the defaults do nothing.
class IImageViewWndFrame {
public:
    virtual ~IImageViewWndFrame() = default;
    virtual void OnViewDoubleClick() {}
    virtual void ToggleFullScreen() {}
    /// A context menu asked for at the screen point.
    virtual void OnViewContextMenu(POINT) {}
    virtual void OnViewMouseMove(POINT, WPARAM) {}
    /// True when the frame places the view itself on a resize.
    virtual bool PlacesViewItself() { return false; }
    /// The shown picture's header was read but its pixels could not be decoded (a damaged file).
    virtual void OnViewDecodeFailed() {}
};

class CImageViewWnd : public CWnd {
public:
    inline static constexpr int kControlId = 0xE900;

    CImageViewWnd();
    ~CImageViewWnd() override;

    /// Creates the window as a child of the frame's widget, with its image view.
    BOOL Create(IImageViewWndFrame* frame, QWidget* parent);

    ImageView* GetView() const { return m_view; }
    void SetEraseEnabled(int enabled) { m_eraseEnabled = enabled; }
    void SetBackgroundColour(COLORREF colour);
    /// The tiled picture behind the image (not owned); null for the plain colour.
    void SetBackgroundTile(Image* tile);
    COLORREF GetBackgroundColour() const { return m_backgroundColour; }

    /// Fills the client area with the background (nothing when erasing is off); always TRUE.
    BOOL OnEraseBkgnd(CDC* dc);
    /// Shows the picture at the path, fitted into the window, decoding it progressively; false
    /// when no decoder takes the file.
    bool ShowPicture(const std::u16string& path);
    /// Zooms in or out one step around the window's centre.
    void ZoomStep(int direction);
    /// Decodes the shown picture at its full size behind the reduced one on screen.
    BackgroundDecoder& GetBackgroundDecoder() { return m_background; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint(CDC* dc) override;
    void OnSize(int cx, int cy) override;

private:
    IImageViewWndFrame* m_frame = nullptr;
    IImageViewWndFrame m_noFrame;
    void OnViewDecoded(WPARAM complete);
    void TakeFullDecode();

    ImageView* m_view = nullptr;
    /// The picture ShowPicture gave the view (the view owns it); null once the view shows another.
    Image* m_shown = nullptr;
    BackgroundDecoder m_background;
    int m_eraseEnabled = 1;
    COLORREF m_backgroundColour = RGB(32, 32, 32);
    Image* m_backgroundTile = nullptr;
    bool m_fitted = true;
};
