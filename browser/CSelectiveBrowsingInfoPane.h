#pragma once
// The caption strip at the top of a sliding pane (the group contents pane and the
// selective-browsing pane): the pane's caption and a pin button that docks the pane or lets it
// slide.

#include "platform/widgets/CWnd.h"

#include <QAbstractButton>

#include <string>

/// The pin: upright while the pane is docked, lying down while it slides (auto-hide).
class CPanePinButton : public QAbstractButton {
public:
    explicit CPanePinButton(QWidget* parent) : QAbstractButton(parent) {}
    QSize sizeHint() const override { return QSize(16, 16); }
    /// Whether the pane this pin belongs to is in auto-hide mode.
    bool IsPaneSliding() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CSelectiveBrowsingInfoPane : public CWnd {
public:
    static constexpr int kControlId = 183;

    /// selectiveBrowsing: the pin toggles the selective-browsing pane, else the contents pane.
    explicit CSelectiveBrowsingInfoPane(BOOL selectiveBrowsing = FALSE, QWidget* parent = nullptr);
    ~CSelectiveBrowsingInfoPane() override { DestroyHandle(); }

    using CWnd::Create;
    BOOL Create(UINT id, QWidget* parent);
    void SetCaption(const std::u16string& caption);
    const std::u16string& GetCaption() const { return m_caption; }
    /// Repaints the caption and the pin after the pane's state changed.
    void Refresh();
    BOOL IsSelectiveBrowsing() const { return m_selectiveBrowsing; }
    CPanePinButton* GetPinButton() const { return m_pin; }
    /// The pin command: the wrapper switches the pane's auto-hide mode.
    void OnPin();

protected:
    void OnPaint(CDC* dc) override;
    void OnSize(int cx, int cy) override;

private:
    BOOL m_selectiveBrowsing;
    std::u16string m_caption;
    CPanePinButton* m_pin = nullptr;
};
