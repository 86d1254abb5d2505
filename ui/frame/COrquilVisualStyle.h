#pragma once
// The program's visual manager: the application's style over Fusion that draws bars, menus, pane
// captions, tool buttons, the status bar, progress indicators and scroll bars in the colours of the
// current colour scheme. The bars and panes of the frames call its hooks; Qt's own widgets reach the
// same hooks through the style's primitive, control and complex-control drawing.

#include "platform/gdi/CDC.h"

#include <QImage>
#include <QMargins>
#include <QProxyStyle>

#include <functional>
#include <vector>

class QWidget;

/// No colour of its own: the hook picks the scheme's.
inline constexpr COLORREF CLR_SCHEME_DEFAULT = 0xFF000000;

/// A bar whose background follows a colour of its own in the current scheme (the program's tool bars
/// and menu bar implement it); the visual manager then fills it with that single colour.
class ISchemeBackgroundBar {
public:
    virtual ~ISchemeBackgroundBar() = default;
    virtual bool HasSchemeBackground() const = 0;
    /// The scheme colour of the bar's background; kNoSchemeColor for none.
    virtual COLORREF GetBarSchemeColor() const = 0;
};

inline constexpr COLORREF kNoSchemeColor = static_cast<COLORREF>(-1);

/// What FillBarBackgroundEx needs to know of a bar.
struct BarBackgroundInfo {
    enum Kind { ToolBar, MenuBar, PopupMenu, StatusBar, DockBar, ToolBoxPage, CaptionBar, OtherBar };
    Kind kind = OtherBar;
    bool dockedTopOrBottom = false;
    bool inRebar = false;
    /// The kit's own look (colour bars, calculators, calendars, transparent bars).
    bool standardLook = false;
    /// Extra margins a tool bar reports; its rectangle grows by them before the fill.
    QMargins extraMargins;
    /// Popup menus: whether the image column is double width.
    bool doubleWidthImages = false;
    /// Dock bars: the rectangles of their rows' bars, each widened to the dock bar's width.
    std::vector<RECT> rowRects;
};

/// The states of a tool button as the hooks take them; only 1 to 3 are drawn.
enum ToolButtonState { ButtonRegular = 0, ButtonHighlighted = 1, ButtonPushed = 2, ButtonMarked = 3 };

/// Style bits of a tool button.
inline constexpr UINT TBBS_CHECKED = 0x0001;
inline constexpr UINT TBBS_PRESSED = 0x0002;
inline constexpr UINT TBBS_DISABLED = 0x0004;

struct ToolButtonInfo {
    UINT style = 0;
    bool menuButtonWithOpenPopup = false;
    bool popupMenuItem = false;
    bool customizing = false;
};

/// A group of the tasks pane as hooks 13 and 14 draw it.
struct TasksGroupInfo {
    bool toolBox = false;
    bool special = false;
    bool expanded = true;
    bool hasCollapseGlyph = true;
    bool showsIcon = false;
    int iconWidth = 0;
    /// The group's own text colour; CLR_SCHEME_DEFAULT when it has none.
    COLORREF textColor = CLR_SCHEME_DEFAULT;
};

/// A task of the tasks pane as hook 15 draws it.
struct TasksTaskInfo {
    bool separator = false;
    bool enabled = true;
    COLORREF color = CLR_SCHEME_DEFAULT;
    COLORREF hotColor = CLR_SCHEME_DEFAULT;
    bool wrapText = false;
};

class COrquilVisualStyle : public QProxyStyle {
public:
    COrquilVisualStyle();
    ~COrquilVisualStyle() override;

    /// The style installed on the application, null when another style is.
    static COrquilVisualStyle* Active();
    /// Makes a new instance the application's style (after the colour scheme was chosen) and runs the
    /// colour refresh. The application owns it.
    static COrquilVisualStyle* Install();

    // 1. Colour refresh: rebuilds the glyph list and copies the scheme entries into the members.
    void OnUpdateSystemColors();
    // 2. Bar background fill of a widget: pane frames, scheme-coloured bars, then FillBarBackgroundEx.
    void OnFillBarBackground(CDC* dc, const QWidget* bar, const BarBackgroundInfo& info, RECT rect, RECT clip,
                             BOOL nonClient = FALSE);
    // 3. Docking pane caption fill; answers the caption text colour.
    COLORREF OnDrawPaneCaption(CDC* dc, RECT rect, BOOL active);
    // 4. Progress indicator: solid, or a gradient when a second colour is given.
    void OnFillProgressIndicator(CDC* dc, RECT rect, COLORREF color, COLORREF secondColor = CLR_SCHEME_DEFAULT);
    // 5, 6. Tool button interior and border.
    void OnFillButtonInterior(CDC* dc, RECT rect, int state, const ToolButtonInfo& button);
    void OnDrawButtonBorder(CDC* dc, RECT rect, int state, const ToolButtonInfo& button);
    // 7. Tool bar separator.
    void OnDrawSeparator(CDC* dc, RECT rect, BOOL horizontal);
    // 9. Classic docking bar background.
    void OnFillDockingBarBackground(CDC* dc, RECT rect, BOOL floating, BOOL drawsItself);
    // 10. Docking bar caption frame and fill; answers the caption text colour.
    COLORREF OnDrawDockingBarCaption(CDC* dc, RECT rect, BOOL active);
    // 12. Mini-frame caption fill; answers the caption text colour.
    COLORREF OnFillMiniFrameCaption(CDC* dc, RECT rect, BOOL active);
    // 13-15. Tasks pane group caption, group border and task.
    void OnDrawTasksGroupCaption(QPainter* painter, RECT rect, const TasksGroupInfo& group, const QString& text,
                                 const QFont& font);
    void OnDrawTasksGroupBorder(CDC* dc, RECT rect);
    void OnDrawTask(QPainter* painter, RECT rect, const TasksTaskInfo& task, const QString& text, bool highlighted,
                    const QFont& font);
    // 16-18. Auto-hide button.
    void OnFillAutoHideButton(CDC* dc, RECT rect, BOOL vertical);
    void OnDrawAutoHideButtonBorder(CDC* dc, RECT rect);
    COLORREF GetAutoHideButtonTextColor() const;
    // 19, 20.
    static COLORREF GetToolbarImageTransparentColor() { return RGB(255, 0, 255); }
    static BOOL IsOwnerDrawScrollBar() { return TRUE; }
    // 21-23. Scroll bar parts.
    void OnScrollBarDrawThumb(CDC* dc, RECT rect, BOOL horizontal, BOOL hot, BOOL pressed);
    void OnScrollBarDrawButton(CDC* dc, RECT rect, BOOL horizontal, BOOL hot, BOOL pressed, BOOL first);
    void OnScrollBarFillBackground(CDC* dc, RECT rect, BOOL horizontal);

    // 26. Extended bar background fill.
    virtual void FillBarBackgroundEx(CDC* dc, const BarBackgroundInfo& info, RECT rect, RECT clip, BOOL nonClient,
                                     BOOL useGivenColor, COLORREF color);
    // 27. Builds the two 16 by 16 caption glyphs for the scheme and resolution.
    virtual void CreateCaptionGlyphs();

    /// The combo box drop-down button of the file list's combo boxes.
    void DrawSchemeComboButton(CDC* dc, RECT rect, BOOL highlighted);

    /// The bitmap the glyphs came from (0 when none could be loaded), the image list's colour depth,
    /// and the glyphs themselves (collapse 0, expand 1; empty when the load failed).
    UINT GetCaptionGlyphResource() const { return m_glyphResource; }
    int GetCaptionGlyphDepth() const { return m_glyphDepth; }
    const std::vector<QImage>& GetCaptionGlyphs() const { return m_glyphs; }

    /// The kit's active-caption colour and the border colour of button state 3, as the refresh sets them.
    static COLORREF GetActiveCaptionColor();
    static COLORREF GetMarkedButtonBorderColor();
    /// Bar and status fill (164), frame line (0), menu text (1), bar text (143), disabled text (144).
    static COLORREF GetPlainBarColor();
    static COLORREF GetFrameLineColor();
    static COLORREF GetMenuTextColor();
    static COLORREF GetBarTextColor();
    static COLORREF GetDisabledTextColor();

    /// The menu image margin's width for an image width: two margins plus the image plus one, or for a
    /// double-width column twice the image plus four margins plus four.
    static int MenuImageMarginWidth(int imageWidth, bool doubleWidth);

    // QStyle
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QPalette standardPalette() const override;
    void polish(QPalette& palette) override;
    using QProxyStyle::polish;

private:
    /// A screen of 8 bits per pixel or fewer gets Fusion's look throughout.
    static bool LowColorScreen();
    void DrawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void DrawMenuBarItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void DrawToolBarBackground(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void DrawToolButtonPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void DrawDockTitle(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void DrawScrollBar(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;

    // Tool bar gradient (145, 146), dock bar and tool box pair (165, 166), plain bar (2).
    COLORREF m_toolBarGradientLight = 0;
    COLORREF m_toolBarGradientDark = 0;
    COLORREF m_dockBarGradientLight = 0;
    COLORREF m_dockBarGradientDark = 0;
    COLORREF m_barFace = 0;
    // Tasks pane captions (113, 114) and the pair kept beside them (108, 109).
    COLORREF m_taskCaptionLight = 0;
    COLORREF m_taskCaptionDark = 0;
    COLORREF m_taskCaptionSecondLight = 0;
    COLORREF m_taskCaptionSecondDark = 0;
    // Menus: background (138), border (139), highlight fill (140), highlight frame (141).
    COLORREF m_menuBackground = 0;
    COLORREF m_menuBorder = 0;
    COLORREF m_menuHighlight = 0;
    COLORREF m_menuHighlightFrame = 0;
    // Bar border (163), separator (152), bar text (143), disabled text (144), menu item text (1), hot button
    // pair (149, 150), light separator (151) and entry 3.
    COLORREF m_barBorder = 0;
    COLORREF m_separator = 0;
    COLORREF m_barText = 0;
    COLORREF m_barDisabledText = 0;
    COLORREF m_menuItemText = 0;
    COLORREF m_hotButtonLight = 0;
    COLORREF m_hotButtonDark = 0;
    COLORREF m_lightSeparator = 0;
    COLORREF m_entry3 = 0;

    std::vector<QImage> m_glyphs;
    UINT m_glyphResource = 0;
    int m_glyphDepth = 0;
};

namespace orquil::ui {

/// Bits per pixel of the primary screen (0 without one); replaceable in tests.
int ScreenBitsPerPixel();
void SetScreenBitsPerPixelForTest(std::function<int()> source);
/// The screen's horizontal and vertical dots per inch, read once per process; tests pin them (and
/// a pinned value is read again at once).
QSize ScreenDotsPerInch();
void SetScreenDotsPerInchForTest(QSize dpi);

/// The kit's two-colour gradient: with the horizontal flag the colour runs from the top edge to the
/// bottom (horizontal bands), without it from the left edge to the right.
void FillKitGradient(CDC* dc, const RECT& rect, COLORREF start, COLORREF finish, bool horizontal);
/// Each channel scaled by the percentage, capped at 255.
COLORREF LightenByPercent(COLORREF color, int percent);

} // namespace orquil::ui
