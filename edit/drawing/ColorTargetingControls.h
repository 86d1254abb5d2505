#pragma once
// The colour targeting window over the edit view: five exposure sliders, eight colour band sliders
// and a skin slider, the two weight curves they make and the newest targeting mask. Every slider
// change restarts the mask worker; each finished mask goes to the owner's handler.

#include "edit/CViewTabManager.h"
#include "edit/drawing/ColorTargeting.h"
#include "platform/widgets/CWnd.h"

#include <array>
#include <functional>

class CFancySlider;

class CColorTargetingControls : public CWnd, public ITargetingControls {
public:
    static constexpr int kExposureFirstId = 400;
    static constexpr int kSkinId = 405;
    static constexpr int kColourFirstId = 4650;
    static constexpr COLORREF kBackground = RGB(50, 50, 50);

    explicit CColorTargetingControls(QWidget* parent);
    ~CColorTargetingControls() override;

    /// Builds and places the sliders for the window's size; no mask is made until one moves.
    void CreateControls();
    /// The picture to target (other depths are taken as their 24-bit conversion).
    void SetSource(const CDIBPtr& source);
    void SetMaskHandler(std::function<void(const CDIBPtr&)> handler) { m_onMask = std::move(handler); }

    QWidget* GetWindow() override { return this; }
    CDIBPtr GetShownMask() const override { return m_worker.GetShownMask(); }
    void PublishMask() override;

    CFancySlider* GetExposureSlider(int k) const { return m_exposure[static_cast<std::size_t>(k)]; }
    CFancySlider* GetColourSlider(int k) const { return m_colour[static_cast<std::size_t>(k)]; }
    CFancySlider* GetSkinSlider() const { return m_skin; }
    const CColorTargetingWorker& GetWorker() const { return m_worker; }
    /// What a slider change does: new tables, a repaint and a new worker.
    void SlidersChanged();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CFancySlider* MakeSlider(int id, int minimum, int maximum, int value, int style);

    std::array<CFancySlider*, 5> m_exposure{};
    std::array<CFancySlider*, 8> m_colour{};
    CFancySlider* m_skin = nullptr;
    CColorTargetingWorker m_worker;
    std::function<void(const CDIBPtr&)> m_onMask;
};

/// The maker the view tab manager opens the window with.
std::unique_ptr<ITargetingControls> MakeColorTargetingControls(QWidget* parent, const CDIBPtr& source,
                                                               std::function<void(const CDIBPtr&)> onMask);
