#pragma once
// The large preview above the list in filmstrip mode: it shows the browser's current selection
// through the program's preview control (decoded off the user-interface thread, the thumbnail as
// place holder, a camera's embedded picture for an undeveloped RAW file), with a small tool bar
// centred along its bottom edge. Its preview settings are fixed (no delay, mode 4, place holder on).

#include "browser/CPreviewOwner.h"
#include "platform/widgets/CWnd.h"
#include "ui/bars/COrquilToolBar.h"

#include <memory>

class CCmdTarget;
class CPreviewPaneCtrl;
class QMenu;

class CViewPane2 : public CWnd, public CPreviewOwner {
public:
    static constexpr int kControlId = 111;
    static constexpr int kToolBarId = 0xE805;
    static constexpr int kPreviewCtrlId = 102;
    static constexpr int kPreviewMenu = 404;
    /// The tool bar's buttons, the browser's commands: previous and next picture, rotate left
    /// and right.
    static constexpr int kToolBarButtons[] = {1993, 1992, 2156, 2155};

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
    void SetShownEntry(const DirEntryRefCountPtr& entry, bool force) override;

    bool IsInitialised() const { return m_initialised; }
    bool IsToolBarCreated() const { return m_toolBarCreated; }
    int GetStripHeight() const { return m_stripHeight; }
    COrquilToolBar& GetToolBar() { return m_toolBar; }
    CPreviewPaneCtrl* GetPreviewWnd() const { return m_previewWnd; }

    /// The preview menu for a "PreviewMode": its first sub-menu less the items at positions 6 to
    /// 9, the mode commands with the one of that mode checked. Null without the menu resource.
    static std::unique_ptr<QMenu> BuildContextMenu(int previewMode);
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
    CPreviewPaneCtrl* m_previewWnd = nullptr;
    Observable* m_pHub = nullptr;
    /// The bar's command target: it hands every command and update on to the frame's, and the
    /// bar is brought up to date when the shown entry changes rather than at every idle step.
    std::unique_ptr<CCmdTarget> m_commands;
};
