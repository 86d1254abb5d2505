#pragma once
// The "HyperLinkWndClass" window: shows its text as an underlined link and opens it with the
// default program when clicked, or (style bit 2) tells its parent instead. All link windows share
// the hand cursor and one underlined font.

#include "platform/widgets/CWnd.h"

#include <functional>
#include <string>
#include <string_view>

inline constexpr const char16_t* kHyperLinkWndClass = u"HyperLinkWndClass";

/// Link styles: centred, right-aligned, click reported to the parent instead of opened.
inline constexpr DWORD HLS_CENTER = 0x1;
inline constexpr DWORD HLS_RIGHT = 0x2;
inline constexpr DWORD HLS_NOTIFY = 0x4;

/// Registers the class (once) and makes the shared font; 1.
int RegisterHyperLinkClass(HINSTANCE module);
/// Drops the shared font; the next registration makes it again.
void ReleaseHyperLinkFont();

class CHyperLinkWnd;

/// Puts a link window of the class where a template item was: in the item's place in its layout
/// (else at its rectangle), with its control id and the text, style and click handler given; the
/// item is deleted. Null, with the item left as it was, when the class is not registered.
CHyperLinkWnd* ReplaceWithHyperLink(QWidget* placeholder, DWORD style, std::u16string_view text,
                                    std::function<void(int)> onCommand);

class CHyperLinkWnd : public CWnd {
public:
    explicit CHyperLinkWnd(QWidget* parent = nullptr);

    void SetLinkStyle(DWORD style) { m_style = style; }
    DWORD GetLinkStyle() const { return m_style; }
    void SetWindowText(std::u16string_view text);
    const std::u16string& GetWindowText() const { return m_text; }
    /// Called with the window's id when a notifying link is clicked and its parent is not a window of
    /// the program (a plain Qt dialog or page) to send the command to.
    void SetCommandHandler(std::function<void(int)> handler) { m_onCommand = std::move(handler); }

    /// Where the text was drawn last (client coordinates), for hit tests.
    RECT GetTextRect() const { return m_textRect; }
    bool IsPressed() const { return m_pressed; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// The text's size in the link font, so that a layout gives the link room for its line.
    QSize sizeHint() const override;

protected:
    void OnPaint(CDC* dc) override;

private:
    bool OnText(int x, int y) const;
    void UpdateTextRect();

    std::u16string m_text;
    DWORD m_style = 0;
    RECT m_textRect{};
    bool m_pressed = false;
    bool m_hot = false;
    std::function<void(int)> m_onCommand;
};
