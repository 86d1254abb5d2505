#pragma once
// The dark placeholder the online frame shows while it cannot use the service: kind 1 when another
// window holds the online session (its link brings that window forward), kind 2 when the service
// cannot be reached (its link tries again).

#include <QRect>
#include <QWidget>

#include <functional>

class COnlineFrameStartingView : public QWidget {
public:
    enum Kind { kOtherWindowHoldsSession = 1, kNotConnected = 2 };

    COnlineFrameStartingView(QWidget* parent, int kind);

    int GetKind() const { return m_kind; }
    void SetKind(int kind);
    /// Where the link was last painted; empty until then.
    QRect GetLinkRect() const { return m_linkRect; }
    void SetLinkHandler(std::function<void(int kind)> handler) { m_onLink = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_kind;
    QRect m_linkRect;
    std::function<void(int kind)> m_onLink;
};
