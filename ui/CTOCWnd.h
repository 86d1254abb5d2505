#pragma once
// The table of contents of a grouped list: one entry per group with its item count, a view
// indication of the part of the list on screen, and two auto-repeating scroll buttons.

#include "platform/widgets/CWnd.h"

#include <QListWidget>

#include <vector>

struct TOCItem_Tag {
    int headerRow = 0;
    int itemCount = 0;
};

class CTOCListBox;

/// A scroll button above or below the list: scrolls it one entry per tick while hot, each tick
/// 2 ms sooner than the last, never faster than every 10 ms.
class CTOCButton : public CWnd {
public:
    CTOCButton(HWND owner, CTOCListBox* target, int direction, QWidget* parent);
    void SetEnabled(BOOL enabled);
    BOOL IsEnabled() const { return m_enabled; }
    int GetRepeatPeriod() const { return m_repeatPeriod; }
    void SetColors(COLORREF text, COLORREF face, COLORREF disabled, COLORREF hotText, COLORREF hot,
                   COLORREF background);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint(CDC* dc) override;

private:
    int m_repeatPeriod = 100;
    int m_direction;
    int m_hot = 0;
    int m_enabled = 0;
    CTOCListBox* m_target;
    HWND m_owner;
    COLORREF m_background;
    COLORREF m_text;
    COLORREF m_face;
    COLORREF m_disabled;
    COLORREF m_hotText;
    COLORREF m_hotColor;
};

class CTOCListBox : public QListWidget {
public:
    static constexpr int EntryHeight = 36;

    CTOCListBox(HWND owner, QWidget* parent);
    void ResetContents();
    int AddItem(const TOCItem_Tag& item, const QString& title);
    void SetVisibleRange(int firstGroup, int firstFlags, int lastGroup, int lastFlags);
    void EnsureRangeVisible();
    void UpdateScrollButtons();
    void SetButtons(CTOCButton* up, CTOCButton* down);
    int GetTopIndex() const;
    void SetTopIndex(int index);
    void ScrollOneEntry(bool up);

    const std::vector<TOCItem_Tag>& Items() const { return m_items; }
    HWND Owner() const { return m_owner; }
    int FirstGroup() const { return m_firstGroup; }
    int LastGroup() const { return m_lastGroup; }
    int FirstFlags() const { return m_firstFlags; }
    int LastFlags() const { return m_lastFlags; }
    int HotItem() const { return m_hotItem; }

    COLORREF background;
    COLORREF text;
    COLORREF hotText;
    COLORREF highlight;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int m_hotItem = -1;
    int m_firstGroup = -1;
    int m_lastGroup = -1;
    int m_firstFlags = 0;
    int m_lastFlags = 0;
    std::vector<TOCItem_Tag> m_items;
    CTOCButton* m_up = nullptr;
    CTOCButton* m_down = nullptr;
    HWND m_owner;
};

class CTOCWnd : public CWnd {
public:
    static constexpr int ButtonHeight = 18;

    /// A frameless stay-on-top tool window shown without activation (popup), or a child pane.
    CTOCWnd(HWND owner, QWidget* parent, bool popup);
    BOOL Create();
    void Layout(int cx, int cy);
    void SetButtonColors(COLORREF text, COLORREF face, COLORREF disabled, COLORREF hotText, COLORREF hot,
                         COLORREF background);
    void SetListBackground(COLORREF color);
    void SetListText(COLORREF color);
    void SetListHotText(COLORREF color);
    void SetListHighlight(COLORREF color);
    CTOCListBox* GetList() const { return m_list; }
    CTOCButton* GetUpButton() const { return m_up; }
    CTOCButton* GetDownButton() const { return m_down; }
    /// Posts GLM_HIDECONTENTS to the owner when the cursor is outside the frame.
    void LeaveTest();

protected:
    void OnSize(int cx, int cy) override;
    void OnPaint(CDC* dc) override;

private:
    CTOCButton* m_up = nullptr;
    CTOCButton* m_down = nullptr;
    CTOCListBox* m_list = nullptr;
    HWND m_owner;
};
