#pragma once
// The pane's scrolling page, which stacks the tab dialogs of the current tab, and the splitter a
// dynamic group drags to change its label column.

#include "filemodel/CDirRefTable.h"

#include <QWidget>

#include <functional>
#include <vector>

class CPropertyBar2;
class CPropertyDialog;

/// A window whose children scroll with its contents; its vertical scroll state is its own.
class CScrollingWnd : public QWidget {
public:
    /// The line and wheel steps in pixels.
    static constexpr int kLineStep = 12;
    static constexpr int kWheelStep = 35;

    explicit CScrollingWnd(QWidget* parent = nullptr);

    /// Range 0 .. content height, page = client height; answers the position before the update.
    virtual int UpdateScrollRange();

    int GetContentHeight() const { return m_contentHeight; }
    void SetContentHeight(int height) { m_contentHeight = height; }
    int GetScrollPos() const { return m_pos; }
    int GetScrollMax() const { return m_contentHeight; }
    int GetScrollPage() const { return m_page; }
    /// Whether the content is taller than the page (the scroll bar shows).
    bool HasVerticalScroll() const { return m_page > 0 && m_contentHeight + 1 > m_page; }

    /// SB_ codes: line and page steps, thumb track to the position, top and bottom.
    void OnVScroll(int code, int trackPosition = 0);
    /// A positive delta scrolls up 35 pixels, a negative one down, whatever its size.
    void OnWheel(int delta);
    /// Applies the position (clamped), moving the children with the content.
    void SetScrollPos(int position);

    /// Called whenever the scroll state changed, so a bar beside the page can follow.
    std::function<void()> onScrollChanged;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    int ClampPosition(int position) const;
    void ScrollChildrenBy(int dy);
    void Notify();

    bool m_updatingRange = false;
    int m_contentHeight = 0;
    int m_pos = 0;
    int m_page = 0;
};

class CPropsScrollingWnd : public CScrollingWnd {
public:
    explicit CPropsScrollingWnd(CPropertyBar2* bar, QWidget* parent = nullptr);

    void ClearDialogs();
    void AddDialog(CPropertyDialog* dialog);
    /// The preferred heights of the applicable stacked dialogs, each as answered.
    int GetTotalHeight(const CDirRefTable& selection);
    /// Places the applicable dialogs top to bottom; a changed total goes to the restore position.
    void LayoutDialogs(int restorePosition);
    const std::vector<CPropertyDialog*>& GetDialogs() const { return m_dialogs; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int HeightOf(CPropertyDialog* dialog) const;

    std::vector<CPropertyDialog*> m_dialogs;
    CPropertyBar2* m_bar;
};

/// The thin bar the user drags; narrower than tall it moves horizontally.
class CSplitterControl : public QWidget {
public:
    static constexpr DWORD kNotifyCode = 1024;

    explicit CSplitterControl(QWidget* parent = nullptr);

    BOOL Create(const QRect& rect, QWidget* parent);
    void MoveTo(const QPoint& point);
    void SetHomePosition(int position) { m_home = position; }
    bool IsVertical() const { return m_vertical; }
    /// The splitter's position along its axis of movement.
    int GetPosition() const { return m_vertical ? x() : y(); }

    int minimumPosition = 0;
    int farMargin = 0;
    int maximumPosition = -1;
    /// The splitter notification: the new position along the axis.
    std::function<void(int)> onMoved;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPoint m_grabOffset;
    bool m_dragging = false;
    bool m_vertical = false;
    int m_home = 0;
};
