#pragma once
// A push button showing one of the program's alpha icons on the classic button face, with a tool
// tip: the icon is drawn grey while the button is disabled and dark while the mouse is on it.

#include "platform/gdi/WinGdi.h"
#include "platform/widgets/CWnd.h"

#include <QPushButton>

#include <string>

class CIconButton : public QPushButton, public CWindowBase {
public:
    explicit CIconButton(QWidget* parent = nullptr);
    ~CIconButton() override;

    /// Gives the button its handle, control id and geometry (WM_CREATE reaches WindowProc).
    BOOL Create(const std::u16string& text, const RECT& rect, QWidget* parent, int id);

    /// The icon resource's image of size x size; FALSE (and no icon) when it has none.
    BOOL SetIcon(HINSTANCE module, UINT iconId, int size);
    /// Takes over a 32-bit section as the icon (null: none).
    void SetIconBitmap(HBITMAP image);
    HBITMAP GetIconBitmap() const { return m_image; }
    BOOL IsHot() const { return m_hot; }

    /// Loads the string; an empty one changes nothing. Creates the tool tip (inactive) when there
    /// is none, adds its tool once, sets the text and activates it as asked.
    void SetTooltipText(UINT stringId, BOOL activate = TRUE);
    void SetTooltipText(const std::u16string& text, BOOL activate = TRUE);
    /// Activates or deactivates the tool tip; 0 when it has no tool.
    LRESULT ActivateTooltip(BOOL activate);
    /// Creates the tool tip (inactive) when it does not exist.
    void EnsureTooltip();
    BOOL IsTooltipActive() const { return m_tooltipCreated && m_toolAdded && m_tooltipActive; }
    std::u16string GetTooltipText() const { return m_tooltipText; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// The button's click (BN_CLICKED reflected to it).
    virtual void OnClicked() {}
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() {}

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    HBITMAP m_image = nullptr;
    BOOL m_hot = FALSE;
    bool m_tooltipCreated = false;
    bool m_toolAdded = false;
    bool m_tooltipActive = false;
    std::u16string m_tooltipText;
};
