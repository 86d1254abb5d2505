#pragma once
// The program's tool bars: scheme colours for the bar and its embedded controls, buttons built from
// their command strings (labels, drop-down menus from menu 400, text and image flags), buttons of
// switched-off features removed, online print plug-ins next to the print button, and one
// process-wide list of bars so that a command's buttons can be found on every bar.

#include "platform/window/CWindowBase.h"
#include "ui/bars/CPlugInCommandList.h"
#include "ui/frame/COrquilVisualStyle.h"

#include <QIcon>
#include <QToolBar>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class COrquilToolBar : public QToolBar, public CWindowBase, public ISchemeBackgroundBar {
public:
    /// Drop-down menus of buttons come from this menu resource.
    static constexpr int kButtonMenuResource = 400;
    static constexpr int kPrintCommand = 2106;

    explicit COrquilToolBar(QWidget* parent = nullptr);
    ~COrquilToolBar() override;

    void SetExtensionList(const std::vector<PlugInCommandItem>* extensions) { m_extensions = extensions; }
    void DisableSchemeBackground() { m_schemeBackground = FALSE; }
    void SetBarColorStyle(int style) { m_colorStyle = style; }
    int GetBarColorStyle() const { return m_colorStyle; }
    bool HasSchemeBackground() const override { return m_schemeBackground != FALSE; }
    /// Style 0 gives scheme entry 154, 1 gives 155, 2 gives 156, any other 157.
    COLORREF GetBarSchemeColor() const override;
    /// The bar's own two-colour background (entries 145 to 146); direction 0 vertical, 1 horizontal.
    void SetGradientBackground(BOOL on, int direction);

    /// A button for the command, with the image at the index of the shared image list (-1: none).
    QAction* AddButton(int commandId, int imageIndex = -1);
    /// The bar's first button with the command; null when it has none.
    QAction* FindButton(int commandId) const;
    /// Appends every button with the command of every live tool bar; answers the list's count.
    static int FindButtonsByCommand(int commandId, std::vector<QAction*>& buttons);
    static const std::vector<COrquilToolBar*>& GetToolBars();

    /// 0 when the bar has no such button, else whether the cursor is on it.
    BOOL IsCursorOverButton(int commandId) const;
    void MoveCursorToButton(int commandId);

    /// Adds a strip of 16-pixel images (width = count x 16) and its stretch to 24 pixels to the
    /// shared image list, unless the bar's images are locked; the bar's first image index is the
    /// list's count before. FALSE for an empty or ragged strip.
    BOOL AddToolbarImages(const QImage& strip);
    void SetImagesLocked(bool locked) { m_imagesLocked = locked; }
    int GetFirstImageIndex() const { return m_firstImageIndex; }
    static int GetImageCount();
    /// Both sizes of one image of the shared list; null for an index outside it.
    static QIcon GetImage(int index);

    /// The kit's button preparation: feature and print buttons, then labels and flags from the
    /// command strings. 1.
    BOOL PrepareButtons();
    /// Removes buttons of switched-off features and inserts the online print plug-ins' buttons;
    /// TRUE when a button was removed or inserted.
    BOOL AdjustFeatureAndPrintButtons();
    /// After the bar's saved state was restored: the same adjustment again.
    void OnStateLoaded();
    /// The command a saved state keeps for the button: the one it was made for, also when a
    /// drop-down menu took that command's place.
    static int GetSavedCommand(const QAction* button);
    /// The bar's buttons replaced by saved (command, label) pairs, each with the picture, tip,
    /// drop-down and style its command's button was built with; the saved labels stand.
    void RestoreButtons(const std::vector<std::pair<int, QString>>& buttons);

    /// Where command strings come from ("prompt\nlabel\nflags"); the bundle's string table
    /// unless replaced (tests).
    using CommandStringLoader = std::function<std::u16string(UINT)>;
    static void SetCommandStringLoader(CommandStringLoader loader);

    /// True while a customisation sheet is open.
    static bool IsCustomizing();
    static void SetCustomizing(bool customizing);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void actionEvent(QActionEvent* event) override;

private:
    bool IsExtensionCommand(int commandId) const;
    void ApplyCommandString(QAction* button);
    void MakeMenuButton(QAction* button, int popupIndex);
    bool RemoveFeatureButtons();
    bool InsertPrintPlugInButtons();
    /// Embedded controls without the focus get the scheme's control colours.
    void ApplyControlColors();

    const std::vector<PlugInCommandItem>* m_extensions = nullptr;
    BOOL m_schemeBackground = TRUE;
    int m_colorStyle = 2;
    BOOL m_gradientBackground = FALSE;
    int m_gradientDirection = 0;
    bool m_imagesLocked = false;
    int m_firstImageIndex = -1;
};

/// A tool bar that always spans its parent's width.
class COrquilStretchedToolBar : public COrquilToolBar {
public:
    using COrquilToolBar::COrquilToolBar;

    /// A width above 32000 stands for "as wide as the parent's client area".
    int AdjustRequestedWidth(int width) const;
    /// The stretched layout: the parent's client width.
    QSize sizeHint() const override;
};
