#pragma once
// The menu bar of the program's frames, and the menu bar that carries the mode bar at the right
// end of its row. The bar shows a copy of its default menu, pruned of commands that are not
// available; every time a menu is loaded into it (a restored or reset menu too) it is pruned again.

#include "platform/window/CWindowBase.h"
#include "ui/bars/CPlugInCommandList.h"
#include "ui/frame/COrquilVisualStyle.h"

#include <QMenuBar>

#include <memory>

class CModeBar;
class QMenu;

class COrquilMenuBar : public QMenuBar, public CWindowBase, public ISchemeBackgroundBar {
public:
    /// The frame's standard menu bar identifier.
    static constexpr int kControlId = 59398;
    /// Sent to the frame when a restored state leaves the reset value 0.
    static constexpr int kMenuRestoredMessage = 870;

    explicit COrquilMenuBar(QWidget* parent = nullptr);
    ~COrquilMenuBar() override;

    /// Keeps the lists (not owned; either may be null) and the mode and becomes the parent's
    /// child (a main window takes it with setMenuBar). TRUE.
    virtual BOOL Create(QWidget* parent, const CPlugInCommandList* plugIns,
                        const std::vector<PlugInCommandItem>* extensions, int mode);

    /// The menu the bar falls back to on a reset; the bar shows a pruned copy of it.
    void SetDefaultMenu(std::unique_ptr<QMenu> menu);
    /// Loads the bundle's menu as the default menu; FALSE when it does not load.
    BOOL LoadDefaultMenu(UINT menuId);
    /// The kit hands the bar a menu to show: a copy of it is pruned and shown.
    void LoadMenu(const QMenu& menu);
    /// The same with a menu the caller no longer needs: that menu itself is pruned and shown.
    void LoadMenu(std::unique_ptr<QMenu> menu);
    /// After the bar's saved state was restored: shows the default menu again and tells the frame
    /// (message 870 when the reset value is 0, then "BCGTOOLBAR_RESETMENU" with the value).
    void OnStateRestored(int resetValue);

    int GetMenuMode() const { return m_mode; }
    void SetBarColorStyle(int style) { m_colorStyle = style; }
    int GetBarColorStyle() const { return m_colorStyle; }
    bool HasSchemeBackground() const override { return m_schemeBackground != FALSE; }
    /// Style 0, 1, 2 give scheme entries 154, 155, 156; any other none.
    COLORREF GetBarSchemeColor() const override;

    /// Shown bars take input, hidden ones do not.
    void setVisible(bool visible) override;

protected:
    const CPlugInCommandList* m_plugIns = nullptr;
    const std::vector<PlugInCommandItem>* m_extensions = nullptr;

private:
    void ReloadDefaultMenu();

    int m_mode = 0;
    BOOL m_schemeBackground = TRUE;
    int m_colorStyle = 2;
    UINT m_defaultMenuId = 0; // the resource the default menu is read from, else 0 and kept whole
    std::unique_ptr<QMenu> m_defaultMenu;
    std::unique_ptr<QMenu> m_shownMenu;
};

class COrquilMenuAndModeBar : public COrquilMenuBar {
public:
    explicit COrquilMenuAndModeBar(QWidget* parent = nullptr);
    ~COrquilMenuAndModeBar() override;

    /// The menu bar, then the mode bar in the right corner of its row; the row is one pixel
    /// taller than the mode bar.
    BOOL Create(QWidget* parent, const CPlugInCommandList* plugIns, const std::vector<PlugInCommandItem>* extensions,
                int mode) override;
    void SelectMode(int mode);
    CModeBar* GetModeBar() const { return m_modeBar; }

    void setVisible(bool visible) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CModeBar* m_modeBar = nullptr;
};
