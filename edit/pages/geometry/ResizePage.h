#pragma once
// The resize page: the new size in pixels, percent or a print size at a resolution, kept in step
// and optionally to a ratio, a resampling method, the megapixels, and a file-size estimate made on
// a worker thread that every render, close and destruction stops and joins.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class CZELSpinButtonCtrl;

class CResizeDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26008;
    static constexpr int kPixelRadioId = 26398;
    static constexpr int kPercentRadioId = 26400;
    static constexpr int kActualRadioId = 26401;
    static constexpr int kEditIds[6] = {26316, 26320, 26324, 26327, 26329, 26344};
    static constexpr int kSpinIds[6] = {26332, 26336, 26340, 26343, 26402, 26403};
    static constexpr int kUnitListId = 26396;
    static constexpr int kResolutionListId = 26399;
    static constexpr int kKeepRatioId = 26395;
    static constexpr int kRatioListId = 26397;
    static constexpr int kMethodListId = 26367;
    static constexpr int kSharpnessListId = 27200;
    static constexpr int kMegapixelsId = 26434;
    static constexpr int kEstimateTextId = 26498;
    static constexpr int kEstimateButtonId = 26512;
    static constexpr int kSpinnerTimer = 53235;
    static constexpr int kResultTimer = 53236;
    static constexpr int kMemoryTimer = 53237;
    static constexpr int kMemoryMessageId = 1234;

    enum Edit : int { PixelWidth, PixelHeight, PercentWidth, PercentHeight, ActualWidth, ActualHeight };

    explicit CResizeDlg(QWidget* parent = nullptr);
    ~CResizeDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    BOOL CanApply() override;
    int GetTopicId() const override { return 12600; }
    int GetToolID() const { return 73; }
    int GetPageKind() const override { return 73; }
    std::u16string GetPageClassName() const override { return u"CResizeDlg"; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetOutputFormat(int formatCode) { m_outputFormat = formatCode; }

    // What the controls do.
    void SelectMode(int mode);
    /// The user typed into one of the six size edits.
    void EditChanged(int edit, const std::u16string& text);
    void SpinActual(int edit, int delta);
    void LeaveActual(int edit);
    void SetKeepRatio(bool keep);
    void SelectRatio(int index);
    void SelectUnit(int index);
    void TypeResolution(const std::u16string& text);
    void SelectResolution(int index);
    void SelectMethod(int index);
    void SelectSharpness(int index);

    int GetMode() const { return m_mode; }
    double GetRatio() const { return m_ratio; }
    const std::u16string& GetEditText(int edit) const { return m_text[static_cast<std::size_t>(edit)]; }
    std::u16string GetResolutionText() const { return m_resolutionText; }
    int GetResolution() const;
    std::u16string GetMegapixelsText() const { return m_megapixels; }
    std::u16string GetRatioEntryText(int index) const;
    SIZE ComputeTargetSize() const;
    SIZE GetMaximumSize() const { return m_maximum; }

    // The size estimate.
    void StartSizeEstimate();
    void StopSizeEstimate();
    bool IsEstimating() const { return m_running.load() != 0; }
    std::u16string GetEstimateText() const { return m_estimateText; }
    /// The measured size before formatting (0 until a result came).
    std::uint64_t GetEstimateBytes() const;
    /// The page's one-shot timers, fired by their QTimer or by hand.
    void OnTimer(int id);
    bool IsTimerArmed(int id) const;
    bool IsMemoryMessageShown() const { return m_memoryMessage; }

    /// The physical memory the maximum size is taken from (tests put in their own).
    using MemoryProvider = std::function<unsigned long long()>;
    static void SetMemoryProvider(MemoryProvider provider);

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void InitFromImage();
    SIZE ImageSize() const;
    bool ScaleFactors(double& fx, double& fy) const;
    void SyncEdits();
    void ApplyAspectFromWidth();
    void UpdateMegapixels();
    void SetEdit(int edit, const std::u16string& text);
    void EnableModeControls();
    void SetSpinRanges();
    void ArmTimer(int id, int milliseconds);
    void KillTimer(int id);
    void PostTimer(int id, int milliseconds);
    double UnitFactor() const;
    static int EstimateProgress(void* user, int done, int total);

    int m_mode = 0;
    double m_ratio = 0.0;
    int m_unit = 0;
    int m_customWidth = 1;
    int m_customHeight = 1;
    std::u16string m_customEntry;
    std::array<std::u16string, 6> m_text;
    std::array<int, 6> m_mayUpdate{1, 1, 1, 1, 1, 1};
    int m_syncGuard = 0;
    SIZE m_maximum{5000, 5000};
    SIZE m_maximumPercent{100, 100};
    int m_outputFormat = 1;
    int m_keepRatio = 1;
    int m_ratioIndex = 0;
    int m_method = 5;
    int m_sharpness = 1;
    std::u16string m_resolutionText = u"300";
    std::u16string m_megapixels;
    std::u16string m_estimateText = u"---";
    bool m_memoryMessage = false;
    bool m_initialised = false;

    // The estimate worker and what it shares with the page.
    std::thread m_worker;
    std::atomic<int> m_continue{0};
    std::atomic<int> m_running{0};
    std::atomic<std::int64_t> m_lastTick{0};
    mutable std::mutex m_resultLock;
    std::u16string m_result;
    std::uint64_t m_resultBytes = 0;
    int m_spinnerFrame = 0;

    PageTimers m_timers{this, [this](int id) { OnTimer(id); }};
    QAbstractButton* m_radios[3] = {};
    QLineEdit* m_edits[6] = {};
    CZELSpinButtonCtrl* m_spins[6] = {};
    QComboBox* m_unitList = nullptr;
    QComboBox* m_resolutionList = nullptr;
    QAbstractButton* m_keepCheck = nullptr;
    QComboBox* m_ratioList = nullptr;
    QComboBox* m_methodList = nullptr;
    QComboBox* m_sharpnessList = nullptr;
    QLabel* m_sharpnessLabel = nullptr;
    QLabel* m_megapixelsLabel = nullptr;
    QLabel* m_estimateLabel = nullptr;
};
