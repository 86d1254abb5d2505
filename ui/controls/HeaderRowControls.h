#pragma once
// The rating and colour-label strips and the tagging window: small owner-drawn child windows with
// which the user picks a rating (1 to 5, or none), a colour label (1 to 5, or none) or the tagged
// state. None changes an item: each tells its parent window with a registered message sent
// synchronously ("RATING_CHANGED", "LABEL_CHANGED", "TAGGING_CHANGED"), and the parent reads the
// value back (GetValue, GetState) and applies it.
//
// The strips are used floating (the frames show one at the mouse, holding the capture, for one
// pick) or embedded (the properties bar shows them permanently, without hover tracking).

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"
#include "platform/widgets/CWnd.h"

#include <QImage>

#include <array>
#include <functional>
#include <string>

/// The registered message numbers. RegisterHeaderRowMessages registers all three once at start-up.
UINT GetTaggingChangedMessage();
UINT GetRatingChangedMessage();
UINT GetLabelChangedMessage();
void RegisterHeaderRowMessages();

/// The common design of the rating and label strips: six 16 x 16 cells in a 98 x 18 window, the
/// values 1 to 5 first and the sixth cell for "none" (value 0).
class CValueStrip : public CWnd {
public:
    static constexpr int kWidth = 98;
    static constexpr int kHeight = 18;
    static constexpr int kCell = 16;
    static constexpr COLORREF kSchemeBackground = 0xFFFFFFFF;

    /// The value of the cell under a client x (y is not looked at): left of the strip 1, from 97 on 0.
    static int CellValueOfX(int x);

    void SetValue(int value)
    {
        m_hotValue = value;
        m_chosenValue = value;
    }
    int GetValue() const { return m_chosenValue; }
    int GetHotValue() const { return m_hotValue; }
    /// Places the strip at x, y of the parent's client area, keeping its size.
    void MoveTo(int x, int y);
    void Hide() { hide(); }

    void SetHoverTracking(bool on) { m_hoverTracking = on; }
    bool GetHoverTracking() const { return m_hoverTracking; }
    void SetBorder(bool on) { m_border = on; }
    bool GetBorder() const { return m_border; }
    /// kSchemeBackground takes entry 116 of the current colour scheme.
    void SetBackgroundColor(COLORREF color) { m_background = color; }
    COLORREF GetBackgroundColor() const { return m_background; }
    /// The one item the strip was opened for; null means the parent's selection.
    void SetTargetEntry(const DirEntryRefCountPtr& entry) { m_target = entry; }
    const DirEntryRefCountPtr& GetTargetEntry() const { return m_target; }
    bool GetCaptureFlag() const { return m_capture; }
    /// The alpha the cells that are not hot are drawn with.
    virtual BYTE GetDimAlpha() const { return 50; }
    /// The cell image of value 1 to 5, or 0 for the sixth cell; null when the icon is missing.
    const QImage& GetCellImage(int value) const { return m_cells[value == 0 ? 5 : value - 1]; }

protected:
    CValueStrip(QWidget* parent, BOOL capture, const char16_t* windowName, UINT firstIcon, UINT noneIcon,
                UINT message);
    /// Shows the strip, moves it back inside the parent's right and bottom edges, and gives it the focus when asked.
    void ShowInsideParent(bool giveFocus);
    void SendChange(WPARAM wParam);

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::array<QImage, 6> m_cells;
    int m_hotValue = -1;
    int m_chosenValue = -1;
    DirEntryRefCountPtr m_target;
    bool m_painted = false;
    bool m_hoverTracking = true;
    bool m_capture;
    bool m_border = true;
    COLORREF m_background = kSchemeBackground;
    UINT m_message;
};

class CRatingPopup : public CValueStrip {
public:
    explicit CRatingPopup(QWidget* parent, BOOL capture = FALSE);
    void Popup(BOOL giveFocus) { ShowInsideParent(giveFocus != FALSE); }
    /// 100 over the scheme's own background in the medium scheme, else 50.
    BYTE GetDimAlpha() const override;
};

class CLabelPopup : public CValueStrip {
public:
    explicit CLabelPopup(QWidget* parent, BOOL capture = FALSE);
    void Popup() { ShowInsideParent(true); }
    /// The tool of a client x: the label cell 1 to 5 for x 1 to 79, else -1.
    static int ToolOfX(int x);
    /// Where the label names of the tooltips come from (the program's label mapper).
    static void SetLabelNameSource(std::function<std::u16string(int label)> source);
    /// The tooltip over a client x; empty where there is none.
    std::u16string GetToolText(int x) const;

protected:
    bool event(QEvent* event) override;
};

class CTaggingWnd : public CWnd {
public:
    enum State : int { kUntagged = 0, kTagged = 1, kMixed = 2 };
    static constexpr int kSize = 16;

    explicit CTaggingWnd(QWidget* parent);
    int GetState() const { return m_state; }
    /// The owner repaints.
    void SetState(int state) { m_state = state; }
    void MoveTo(int x, int y);
    void SetBackgroundColor(COLORREF color) { m_background = color; }
    COLORREF GetBackgroundColor() const { return m_background; }
    /// 150 for the untagged image, 255 for the others.
    BYTE GetStateAlpha() const { return m_state == kUntagged ? 150 : 255; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::array<QImage, 3> m_images;
    int m_state = kUntagged;
    COLORREF m_background = 0;
};
