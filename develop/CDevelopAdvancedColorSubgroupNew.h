#pragma once
// The colour-band way of the advanced colour group: eight colour bands times three properties
// (saturation, brightness, hue), one slider each, and the targeted adjustment that picks a colour
// on the picture and drags the sliders of its two nearest bands.

#include "imaging/ColourBands.h"
#include "edit/CSubject.h"
#include "imaging/CDIBPtr.h"
#include "platform/widgets/CWnd.h"

#include <array>

class CFancySlider;
class CTabCtrlSetGroupColors;
class CDevelopParams;
struct DevelopGroupMask;

/// What the image drag tool reports with hint 10.
struct DevelopDragRecord {
    enum Event : int { Started = 0, Dragging = 1, Ended = 2, Moved = 4, Wheel = 5, Pressed = 6, DoubleClick = 7 };
    int event = Started;
    POINT startView{};
    double startX = 0.0, startY = 0.0;
    POINT currentView{};
    double currentX = 0.0, currentY = 0.0;
    int keyFlags = 0;
    int wheelDelta = 0;
};
inline constexpr int kDevelopDragHint = 10;

/// The pixel under the record's current point as 8-bit blue, green, red: 1 when read, 0 outside the
/// image or for a pixel format it cannot read, -1 without an image. A picture of 16 bits a channel
/// is read through the develop processor's reduction to 8 bits; a grey one gives three equal values.
int ReadDraggedPixel(const CDIBPtr& image, const DevelopDragRecord& record, BYTE bgr[3]);

/// What a subgroup needs of its group and of the develop page.
class IDevelopSubgroupHost {
public:
    virtual ~IDevelopSubgroupHost() = default;
    /// The group's change notification: 0 after a change (or before loading), 1 after loading.
    virtual void NotifyGroupChange(int phase) = 0;
    /// Whether the group is loading settings (a change then does not switch it on).
    virtual bool IsLoading() const = 0;
    virtual void SetGroupOn(bool on) = 0;
    /// The image whose colours a targeted drag picks: the picture, or for a RAW development the
    /// page's developed preview; null without one.
    virtual CDIBPtr GetViewImage() = 0;
};

class CDevelopAdvancedColorSubgroupNew : public CWnd, public IObserver {
public:
    static constexpr int kTemplate = 27605;
    static constexpr int kTabStrip = 27383;
    static constexpr int kBands = 8;
    static constexpr int kProperties = 3;

    explicit CDevelopAdvancedColorSubgroupNew(IDevelopSubgroupHost& host, QWidget* parent = nullptr);
    ~CDevelopAdvancedColorSubgroupNew() override;

    BOOL CreateSubgroup(QWidget* parent);
    void SaveToSettings(CDevelopParams& settings) const;
    void LoadFromSettings(const CDevelopParams& settings, const DevelopGroupMask* mask);
    void ShowTab(int tab);
    int GetShownTab() const { return m_shownTab; }
    CFancySlider* Slider(int property, int band) const;
    /// The slider that shows the highlight; null for none.
    CFancySlider* HighlightedSlider() const;
    const HueBands& GetBands() const { return m_bands; }

    void OnNotify(int hint, void* data) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    /// The picked hue fraction, or nothing when there is no image.
    bool PickHue(const DevelopDragRecord& record, double& hue);
    void Highlight(int band);

    IDevelopSubgroupHost& m_host;
    CTabCtrlSetGroupColors* m_tabs = nullptr;
    std::array<std::array<CFancySlider*, kBands>, kProperties> m_sliders{};
    int m_shownTab = 0;
    HueBands m_bands;
    int m_primaryStart = 0;
    int m_secondaryStart = 0;
    bool m_loading = false;
};
