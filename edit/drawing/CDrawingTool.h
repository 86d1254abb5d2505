#pragma once
// The base of the mouse-driven drawing tools of Edit mode. A tool never owns the image: it asks its
// host for the image the edit view shows, draws a stroke on a working copy or a mask, shows
// inverting feedback in the view and hands the finished image back through one commit step that
// updates the view, the edit session and the undo and recipe record.

#include "edit/CSubject.h"
#include "edit/drawing/DrawingToolSettings.h"
#include "edit/drawing/IDrawingToolHostApp.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"
#include "platform/widgets/CWnd.h" // the mouse flags and virtual keys

#include <QImage>

#include <functional>
#include <string>

class CEditDIBView;
class DrawingInstruction;


class CDrawingTool : public CSubject {
public:
    explicit CDrawingTool(IDrawingToolHostApp* host, int toolType = kNoTool);
    ~CDrawingTool() override;

    virtual int OnButtonDown(POINT /*point*/, UINT /*flags*/) { return 0; }
    virtual void OnMouseMove(POINT /*point*/) {}
    virtual void OnButtonUp(POINT /*point*/, UINT /*flags*/) {}
    /// The frame asks a pending multi-click shape to complete.
    virtual void FinishShape() {}
    virtual void ContinueStroke(POINT /*point*/) {}
    virtual bool SupportsPixelFormat(int /*format*/) const { return false; }
    virtual bool SupportsPixelFormatAlt(int /*format*/) const { return true; }
    int GetToolType() const { return m_nToolType; }
    /// Draws a recorded instruction onto the current image; out is the new image, null when the
    /// tool draws no such record or the record cannot be drawn.
    virtual void DrawRecord(CDIBPtr& out, const DrawingInstruction* /*record*/) { out = {}; }
    virtual void OnHostCommand(int /*code*/, void* /*data*/) {}
    /// False while a multi-click shape is pending.
    virtual bool IsIdle() const { return true; }

    /// The host's settings, else the tool's own defaults.
    DrawingToolSettings* GetSettings();
    /// The image the host's edit view shows; null without one.
    CDIBPtr GetViewImage();
    SIZE GetViewImageSize();
    int GetViewPixelFormat();
    /// The image diagonal over 8, 1 when that is below 2; the controller scales brush sizes by it.
    int GetBrushSizeLimit();
    /// True without a host or while the edited-image tab is shown.
    bool IsPreviewTabShown();
    CDIBPtr GetEditManagerImage();
    CDIBPtr CopyEditManagerImage();
    /// The session's 8-bit selection mask (255 selected), null without one.
    CDIBPtr GetViewSelectionMask();
    bool PtInImage(POINT point);
    void InvalidateImageRect(const RECT& rect, bool updateNow);
    /// On: shows the wait cursor unless already busy; off: restores the cursor when busy.
    void SetBusyCursor(bool on);
    bool IsBusy() const { return m_bBusy != 0; }
    /// A clone or heal source was just set: the open page tells the user what comes next.
    void ReportCloneSourceSet();
    static void ClampRectToImage(RECT& rect, int width, int height);
    COLORREF GetPrimaryColor();
    COLORREF GetSecondaryColor();
    IDrawingToolHostApp* GetHost() const { return m_pHost; }

    /// Where the tools read the key and button state (tests put their own in).
    using KeyState = std::function<bool(int virtualKey)>;
    static void SetKeyStateSource(KeyState source);
    static KeyState GetKeyStateSource();
    static bool IsKeyDown(int virtualKey);

protected:
    /// Starts a stroke on a 24-bit working copy of the view image and shows it in the view (as the
    /// secondary image with the flag); null without a view image or when the copy fails.
    CDIBPtr BeginDraw(bool secondary);
    /// Ends the stroke without a result: the view shows the image it showed before.
    void DiscardDraw();
    /// A deep copy of the working image; DiscardDraw or CommitStroke ends the stroke.
    CDIBPtr EndDraw();
    const CDIBPtr& GetWorkingImage() const { return m_pWorking; }
    /// XORs the white feedback mask into the working image at (x, y) and refreshes that part.
    void XorFeedback(const QImage& mask, int x, int y);

    /// Composites a shape layer through its mask onto the base at the offset (from the top), with
    /// the blend mode and opacity, through the session's selection when it is in use. Null on failure.
    CDIBPtr CompositeShape(const CDIBPtr& base, const QImage& layer, const QImage& mask, POINT origin, int blendMode,
                           int opacity);

    /// Commits a finished stroke: records it with the session (when there is one), tells the host,
    /// shows it and names the view tab after it. The record may be null.
    void CommitStroke(const CDIBPtr& image, const RECT& dirty, const std::u16string& operationName,
                      const DrawingInstruction* record);

    /// Paints the record with DrawRecord and commits the result with it when the dirty rectangle
    /// meets the picture; nothing is committed when the record draws nothing.
    void PaintAndCommit(const DrawingInstruction& record, const RECT& dirty, const std::u16string& operationName);

    CEditDIBView* RefreshView();

    int m_nToolType = kNoTool;
    IDrawingToolHostApp* m_pHost = nullptr;
    CEditDIBView* m_pView = nullptr;
    DrawingToolSettings m_OwnSettings;
    CDIBPtr m_pMask;
    CDIBPtr m_pWorking;
    int m_bBusy = 0;

private:
    CDIBPtr m_pBeforeDraw; // what the view showed before BeginDraw
    bool m_bDrawSecondary = false;
};

/// The operation name of a string resource.
std::u16string DrawingString(unsigned id);
