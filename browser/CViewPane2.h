#pragma once
// The large preview above the list in filmstrip mode: it shows the browser's current selection
// through a preview control, with a small tool bar centred along its bottom edge. Its preview
// settings are fixed (no delay, mode 4, place holder on).

#include "browser/CPreviewOwner.h"
#include "platform/widgets/CWnd.h"
#include "ui/bars/COrquilToolBar.h"

#include <QImage>

class QMenu;

/// The window of the preview control: draws the control's entry decoded through the image
/// document and fitted into the window.
class CPreviewCtrlWnd : public CWnd {
public:
    static constexpr int kControlId = 102;
    CPreviewCtrlWnd(CPreviewCtrl* control, QWidget* parent);
    ~CPreviewCtrlWnd() override { DestroyHandle(); }
    /// Decodes the control's entry again (it changed or another one is shown).
    void Reload();
    const QImage& GetPicture() const { return m_picture; }
    /// Shows an already decoded picture (fitted the same way).
    void SetPicture(QImage picture);

protected:
    void OnPaint(CDC* dc) override;

private:
    CPreviewCtrl* m_control;
    QImage m_picture;
};

class CViewPane2 : public CWnd, public CPreviewOwner {
public:
    static constexpr int kControlId = 111;
    static constexpr int kToolBarId = 0xE805;

    explicit CViewPane2(IBrowser* browser);
    ~CViewPane2() override;

    /// A hidden child of the wrapper named "ViewPane2".
    BOOL Create(QWidget* parent);

    void UpdateInfo() override {}
    int GetPreviewDelay() override { return 0; }
    int GetPreviewMode() override { return 4; }
    bool ShowPlaceHolder() override { return true; }
    void RefreshPreview() override;
    void ReshowPreview() override;
    void OnShownEntryChanged() override;

    /// Shows the entry, decoded again even when it is the one shown; a null entry clears the
    /// preview. The frame's selection reaches the pane as notification 11.
    void ShowEntry(const DirEntryRefCountPtr& entry);

    bool IsInitialised() const { return m_initialised; }
    bool IsToolBarCreated() const { return m_toolBarCreated; }
    int GetStripHeight() const { return m_stripHeight; }
    COrquilToolBar& GetToolBar() { return m_toolBar; }
    CPreviewCtrlWnd* GetPreviewWnd() const { return m_previewWnd; }

    /// The context menu for a "PreviewMode": the mode commands, the one of that mode checked.
    static QMenu* BuildContextMenu(int previewMode, QWidget* parent);
    /// The command checked for a mode: 0-3 → 2121-2124, 4 → 2120, else 0.
    static int CheckedModeCommand(int previewMode);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(int cx, int cy) override;
    void OnPaint(CDC* dc) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void FirstShow();

    COrquilToolBar m_toolBar;
    bool m_toolBarCreated = false;
    int m_stripHeight = 0;
    bool m_initialised = false;
    CPreviewCtrlWnd* m_previewWnd = nullptr;
    Observable* m_pHub = nullptr;
};
