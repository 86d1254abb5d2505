#pragma once
// The tone-curve tab of the exposure sheet: a master curve and one curve for each of red, green
// and blue on the curve control, the picture's histogram behind it, sampled into four lookup
// tables that the curves filter applies.

#include "ui/sliders/CGradientWindow.h"
#include "edit/pages/CTabFilterPage.h"
#include "imaging/HistogramSet.h"
#include "ui/sliders/CurveControl.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <vector>

class QAbstractButton;
class QComboBox;

class CCurvesDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26023;
    static constexpr int kChannelComboId = 26580;
    static constexpr int kShowHistogramId = 26581;
    static constexpr int kWarningId = 26582;
    static constexpr int kResetId = 26583;
    static constexpr int kCurveId = 26584;
    /// The curve control and the page's node lists hold this many nodes at most.
    static constexpr int kMaxNodes = 256;
    static constexpr int kCurveWidth = 200;
    static constexpr int kCurveHeight = 200;
    /// Channel codes, shared with the curve control and the gradient strips.
    enum Channel : int { Red = 0, Blue = 1, Green = 2, Master = 3 };

    explicit CCurvesDlg(QWidget* parent = nullptr);
    ~CCurvesDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetToDefaults() override;
    void ResetAfterApply() override;
    /// False while every curve is the straight line from black to white.
    BOOL CanApply() override;
    void UpdateHistogram(const CDIBPtr& image) override;
    void OnImageChanged() override;
    void OnPageActivate() override { OnImageChanged(); }
    int GetTopicId() const override { return 12140; }
    int GetPageKind() const override { return 4; }
    BOOL UsesClippingKey() const override { return TRUE; }
    std::u16string GetPageClassName() const override { return u"CCurvesDlg"; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetChannel() const { return m_channel; }
    int GetSelection() const { return m_selection; }
    /// Shows the curve of a combo entry (0 master, 1 red, 2 green, 3 blue), as a user choice does.
    void SelectChannelItem(int item);
    /// The nodes of a channel code, in control pixels.
    std::vector<POINT> GetNodes(int channel) const;
    /// Replaces a channel's nodes as an edit on the control would, and takes them.
    void SetNodes(int channel, const std::vector<POINT>& nodes);
    const std::int32_t* GetTable(int channel) const;
    int GetTableSize() const { return m_tableSize; }
    int GetShowHistogram() const { return m_showHistogram; }
    CurveControl* GetCurveControl() const { return m_curve.data(); }
    CGradientWindow* GetGradient(int index) const { return index == 0 ? m_gradientH.data() : m_gradientV.data(); }
    QAbstractButton* GetWarningToggle() const { return m_warning; }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    struct Curve {
        std::array<std::int32_t, 2 * kMaxNodes> nodes{};
        std::int32_t count = 0;
        std::vector<std::int32_t> table;
    };

    LRESULT SendCurve(UINT message, WPARAM wParam, LPARAM lParam);
    Curve& CurveOf(int channel);
    const Curve& CurveOf(int channel) const;
    /// The table size the picture asks for: 65536 entries for 16 bits a channel, else 256.
    static int TableSizeFor(const CDIBPtr& image);
    void SampleChannel(int channel, int size);
    void ReadNodes(int channel);
    void TakeCurrentChannel();
    void ResampleAll(int size);
    void RescaleNodes();
    void FollowChannel();
    int ClippingSwitch() const;

    QPointer<CurveControl> m_curve;
    QPointer<CGradientWindow> m_gradientH;
    QPointer<CGradientWindow> m_gradientV;
    QComboBox* m_combo = nullptr;
    QAbstractButton* m_histogramCheck = nullptr;
    QAbstractButton* m_warning = nullptr;
    QAbstractButton* m_reset = nullptr;
    std::array<Curve, 4> m_curves;
    int m_channel = Master;
    int m_selection = 0;
    int m_showHistogram = 1;
    int m_tableSize = 256;
    int m_storedWidth = 0;
    int m_storedHeight = 0;
    HistogramSet m_histogram;
};
