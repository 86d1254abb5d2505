#pragma once
// The painted tab strip along the bottom of the properties pane: trapezoid tabs that overlap by
// half a tab height, the selected one drawn on top.

#include "platform/base/WinTypes.h"

#include <QPolygon>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CPropertyTabCtrlBtn {
public:
    CPropertyTabCtrlBtn(QString caption, int tabId, int height)
        : m_caption(std::move(caption)), m_tabId(tabId), m_height(height)
    {
    }
    virtual ~CPropertyTabCtrlBtn() = default;

    const QString& GetCaption() const { return m_caption; }
    int GetTabId() const { return m_tabId; }
    int GetTextWidth() const { return m_textWidth; }
    void SetTextWidth(int width) { m_textWidth = width; }
    const QRect& GetRect() const { return m_rect; }
    const QPolygon& GetRegion() const { return m_region; }
    /// Sets the rectangle and rebuilds the trapezoid region.
    void Place(const QRect& rect);
    bool HitTest(const QPoint& point) const { return m_region.containsPoint(point, Qt::OddEvenFill); }

private:
    QString m_caption;
    int m_tabId;
    int m_height;
    int m_textWidth = -1;
    QRect m_rect;
    QPolygon m_region;
};

class CPropertyTabCtrl : public QWidget {
public:
    static constexpr int kControlId = 3913;

    explicit CPropertyTabCtrl(QWidget* parent = nullptr);
    ~CPropertyTabCtrl() override;

    int AddTab(const QString& caption, int tabId);
    void RemoveAllTabs();
    void SelectTabById(int tabId);
    void SelectPreviousTab();
    void SelectNextTab();
    /// Selects without notifying; FALSE (and no selection) when no tab has the id.
    BOOL SetCurSelById(int tabId);
    int GetCurSelId() const;
    QString GetCurSelCaption() const;
    int GetStripHeight() const { return m_tabHeight + 3; }
    int GetTabHeight() const { return m_tabHeight; }
    int GetTabCount() const { return static_cast<int>(m_buttons.size()); }
    int GetTabId(int index) const { return m_buttons[static_cast<std::size_t>(index)]->GetTabId(); }
    const CPropertyTabCtrlBtn* GetButton(int index) const { return m_buttons[static_cast<std::size_t>(index)].get(); }
    /// Lays the buttons out as the paint does (also done by every paint).
    void LayoutButtons();

    /// TCN_SELCHANGE to the parent.
    std::function<void()> onSelChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Notify();

    std::vector<std::unique_ptr<CPropertyTabCtrlBtn>> m_buttons;
    int m_selection = -1;
    int m_tabHeight = 0;
};
