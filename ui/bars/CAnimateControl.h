#pragma once
// The busy indicator at the right end of a frame's status bar while a long browse or transfer
// runs: a label with a percentage, then a 16 x 16 animation of four frames. A click on it is
// posted to the owning frame.

#include "platform/gdi/WinGdi.h"
#include "platform/widgets/CWnd.h"

#include <array>
#include <string>

class CAnimateControl : public CWnd {
public:
    static constexpr int kControlId = 101;
    static constexpr DWORD kTimerId = 8989;
    static constexpr int kFramePeriod = 150;
    static constexpr int kFrameCount = 4;
    static constexpr int kFrameSize = 16;

    /// owner: the frame told of clicks (WM_COMMAND with the control id, the indicator as lParam).
    explicit CAnimateControl(HWND owner);
    ~CAnimateControl() override;

    /// Creates the hidden window in the status bar.
    BOOL Create(QWidget* statusBar);

    void Start(bool show);
    void Stop();
    void SetLabel(const std::u16string& label);
    /// trunc(done / total x 100); a total of 0 leaves the percentage as it is.
    void SetProgress(std::int64_t done, std::int64_t total);
    int GetPreferredWidth();

    bool IsAnimating() const { return m_bAnimating != 0; }
    int GetFrame() const { return m_nFrame; }
    int GetPercent() const { return m_nPercent; }
    /// The text drawn left of the animation.
    std::u16string GetDisplayText() const;
    /// "%d%%" without a label, else the label, two spaces and the percentage.
    static std::u16string FormatText(const std::u16string& label, int percent);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint(CDC* dc) override;

private:
    void LoadFrames();

    BOOL m_bAnimating = FALSE;
    BOOL m_bIconsLoaded = FALSE;
    int m_nPercent = 0;
    std::u16string m_strLabel;
    std::u16string m_strDisplay;
    int m_nTextWidth = -1;
    int m_nFrame = 0;
    int m_nPreferredWidth = -1;
    std::array<HBITMAP, kFrameCount> m_hFrames{};
    HWND m_pOwner = nullptr;
};
