#pragma once
// A small modeless pop-up with one to ten labelled sliders, opened at a screen point by a button of
// an edit or filter page. Every slider change goes to the owner at once; the pop-up closes when it
// loses the activation (as OK), with OK, with Cancel or on request, and tells the owner how.

#include "platform/widgets/CWnd.h"
#include "ui/sliders/CFancySlider.h"

#include <array>
#include <memory>
#include <string>

/// To the owner: a slider changed (wParam the slider id, lParam its position).
inline constexpr UINT PSN_SLIDERCHANGED = WM_USER + 51;
/// To the owner: the pop-up closed (wParam the tag, lParam 1 OK or 2 Cancel).
inline constexpr UINT PSN_CLOSED = WM_USER + 52;
/// To the pop-up: close as Cancel.
inline constexpr UINT PSM_CANCEL = WM_USER + 53;
inline constexpr UINT WA_INACTIVE = 0;

class CDlgPopupSliders : public CWnd {
public:
    static constexpr int kMaxSliders = 10;
    static constexpr int kFirstSliderId = 19003;
    static constexpr int kDefaultStyle = 35;

    /// Count is limited to 10 and raised to 1; styles may be null (35 each).
    CDlgPopupSliders(CWnd* owner, int tag, int count, const std::u16string* labels, const int* sliderIds,
                     const int* minimums, const int* maximums, const int* startValues, const int* styles);
    ~CDlgPopupSliders() override;

    /// Lays the sliders out and shows the pop-up at the screen point. FALSE when it cannot be made.
    BOOL ShowAt(POINT point);
    /// Ends with Cancel and tells the owner.
    void Cancel();

    int GetCount() const { return m_count; }
    CFancySlider* GetSlider(int index)
    {
        return index >= 0 && index < m_count ? m_sliders[index].get() : nullptr;
    }
    /// IDOK or IDCANCEL once ended, 0 before.
    int GetResult() const { return m_result; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnInitDialog();
    void End(int result, bool tellOnlyWhenVisible);
    void SendToOwner(UINT message, WPARAM wParam, LPARAM lParam);

    CWnd* m_owner;
    int m_tag;
    int m_count;
    std::array<std::unique_ptr<CFancySlider>, kMaxSliders> m_sliders;
    std::array<std::u16string, kMaxSliders> m_labels;
    std::array<int, kMaxSliders> m_sliderIds{};
    std::array<int, kMaxSliders> m_minimums{};
    std::array<int, kMaxSliders> m_maximums{};
    std::array<int, kMaxSliders> m_startValues{};
    std::array<int, kMaxSliders> m_styles{};
    int m_result = 0;
    bool m_ending = false;
};
