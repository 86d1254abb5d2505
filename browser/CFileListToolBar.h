#pragma once
// The two bars of the browser's file list: the upper tool bar, which tells the wrapper window
// when it is shown or hidden (WM_USER+40), and the caption strip naming the filter that limits
// what the list shows.

#include "platform/widgets/CWnd.h"
#include "ui/bars/COrquilToolBar.h"

#include <string>

inline constexpr UINT WM_FILELIST_BAR_SHOWN = 0x0400 + 40;

class CFileListToolBar : public COrquilToolBar {
public:
    static constexpr int kControlId = 0xE802;

    explicit CFileListToolBar(QWidget* parent = nullptr);
    ~CFileListToolBar() override;

    /// The kit's showing or hiding; the parent window hears of it as WM_USER+40 (wParam show).
    void ShowControlBar(BOOL show, BOOL delay, BOOL activate);
    /// Every way the kit shows or hides the bar (its context menu too) goes through here.
    void setVisible(bool visible) override;

private:
    bool m_reporting = false;
};

class CFilterCaptionBar : public CWnd {
public:
    static constexpr int kControlId = 115;
    static constexpr int kHeight = 20;

    explicit CFilterCaptionBar(QWidget* parent = nullptr);
    ~CFilterCaptionBar() override;

    /// Made hidden, 20 pixels high.
    BOOL Create(QWidget* parent);
    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_text; }

protected:
    void OnPaint(CDC* dc) override;

private:
    std::u16string m_text;
};
