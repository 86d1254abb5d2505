#pragma once
// The online frame's tool bar: its buttons on the left and, at its right end while a user is
// signed in and the file view shows, the user's name and a sign-out link drawn over the bar.

#include <QRect>
#include <QWidget>

#include <functional>
#include <string>

class COnlineFrameToolBar : public QWidget {
public:
    explicit COnlineFrameToolBar(QWidget* parent = nullptr);

    /// Repaints without erasing.
    void SetUserName(const std::u16string& name);
    const std::u16string& GetUserName() const { return m_userName; }
    void SetLinkVisible(bool visible);
    bool IsLinkVisible() const { return m_linkVisible; }
    /// Whether the name and the link are drawn: a name and a visible link.
    bool IsUserLinkShown() const { return !m_userName.empty() && m_linkVisible; }
    /// A release of the left button on the link asks this.
    void SetSignOutHandler(std::function<void()> signOut) { m_signOut = std::move(signOut); }

    QRect LinkRect() const;
    QRect NameRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QFont LinkFont() const;

    std::u16string m_userName;
    std::u16string m_link;
    bool m_linkVisible = false;
    bool m_afterDoubleClick = false;
    std::function<void()> m_signOut;
};
