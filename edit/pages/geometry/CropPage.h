#pragma once
// The crop page: a rectangle drawn with the crop frame on the view or typed in pixels, inches,
// centimetres or millimetres at a resolution, optionally held to a ratio (the picture's own, a
// saved one or a custom one), the surround darkened, and a file-size estimate of the cut picture.
// The page keeps the rectangle itself; the frame only edits it, so replayed and preset texts cut
// their own rectangle without a frame.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <functional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class CCropTool;
class CZELSpinButtonCtrl;

namespace orquil::geometry {
/// The saved ratios key and its subkey folder.
inline constexpr const char16_t* kCropKey = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Crop";
inline constexpr const char16_t* kCropRatiosKey = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Crop\\Crop Ratios";
/// Converts x and y (either may be null) between units at the resolution text's dpi.
void ConvertCropUnits(const std::u16string* resolutionText, double* x, double* y, int fromUnit, int toUnit);
/// The rectangle resized to w x h about its centre, kept inside a W x H picture.
RECT ResizeRectCentred(const RECT& rect, int width, int height, int pictureWidth, int pictureHeight);
/// The rectangle brought to the ratio (height / width), first spread over the picture when asked.
RECT FitRectToRatio(const RECT& rect, double ratio, bool spread, int pictureWidth, int pictureHeight);
} // namespace orquil::geometry

class CCropDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26010;
    static constexpr int kSliderId = 26364;
    static constexpr int kRatioListId = 26397;
    static constexpr int kUnitListId = 26396;
    static constexpr int kWidthEditId = 26316;
    static constexpr int kHeightEditId = 26320;
    static constexpr int kResolutionEditId = 26399;
    static constexpr int kWidthSpinId = 26332;
    static constexpr int kHeightSpinId = 26336;
    static constexpr int kResolutionSpinId = 26402;
    static constexpr int kProportionCheckId = 26395;
    static constexpr int kLandscapeCheckId = 26406;
    static constexpr int kDeleteRatioId = 26407;
    static constexpr int kEstimateId = 26512;
    static constexpr int kFileSizeId = 26498;
    static constexpr int kImageSizeId = 26499;
    static constexpr int kCropToolKind = 1;
    static constexpr DWORD kApplyMessage = WM_USER + 200;

    explicit CCropDlg(int formatCode = 0, QWidget* parent = nullptr);
    ~CCropDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetAfterApply() override;
    void OnPageDeactivate() override;
    int GetTopicId() const override { return 12700; }
    int GetToolID() const { return 72; }
    int GetPageKind() const override { return 72; }
    std::u16string GetPageClassName() const override { return u"CCropDlg"; }
    void OnToolNotify(int code, void* data) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// Opens the crop frame again and observes it.
    void RestoreViewTool();

    // What the controls do, callable without the controls' events.
    void SetProportion(bool on);
    void SelectRatio(int index);
    void SetLandscape(bool on);
    void SetUnit(int index);
    void SetResolutionText(const std::u16string& text);
    void TypeWidth(const std::u16string& text);
    void TypeHeight(const std::u16string& text);
    void SpinWidth(int delta);
    void SpinHeight(int delta);
    void SetOutsideBrightness(int value);
    void DeleteSelectedRatio();
    void EstimateFileSize();

    RECT GetRect() const { return m_rect; }
    void SetRect(const RECT& rect);
    double GetRatio() const { return m_ratio; }
    int GetUnit() const { return m_unit; }
    int GetRatioSelection() const { return m_ratioSelection; }
    bool IsProportion() const { return m_proportion; }
    bool IsLandscape() const { return m_landscape; }
    int GetOutsideBrightness() const { return m_outside.GetValue(); }
    const std::u16string& GetWidthText() const { return m_widthText; }
    const std::u16string& GetHeightText() const { return m_heightText; }
    const std::u16string& GetResolutionText() const { return m_dpiText; }
    std::u16string GetFileSizeText() const;
    std::u16string GetImageSizeText() const;
    /// The ratio list's entries: the picture's own, the saved ones, the custom entry.
    std::vector<std::u16string> GetRatioNames() const;

    /// Tests answer the delete question themselves (true: Yes).
    using Question = std::function<bool(const std::u16string& text)>;
    static void SetQuestion(Question question);

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    struct Ratio {
        std::u16string name;
        DWORD data = 0; // width << 16 | height
    };

    void LoadRatios();
    void RefillRatioList();
    void ShowSize(int width, int height);
    void PushRectToTool();
    void FitToRatio(bool spread, bool keep);
    CCropTool* Tool() const;
    SIZE SourceSize() const;
    double MaxWidth() const;
    double MaxHeight() const;
    void WriteBoxes();
    int Resolution() const;
    void ApplyTypedSize(bool widthBox, const std::u16string& text);
    void ApplySpin(bool widthBox, int delta);
    void UpdateChecks();
    RECT MiddleHalf() const;

    int m_formatCode = 0;
    int m_loading = 0;
    double m_ratio = 1.0;
    int m_unit = 0;
    std::u16string m_widthText;
    std::u16string m_heightText;
    std::u16string m_dpiText = u"300";
    RECT m_rect{0, 0, 0, 0};
    bool m_haveRect = false;
    bool m_proportion = false;
    bool m_landscape = false;
    int m_ratioSelection = -1;
    int m_touched = 0;
    std::u16string m_fileSizeText = u"---";
    std::vector<Ratio> m_ratios; // saved ratios between the two fixed entries
    CSafeFancySlider m_outside;
    QComboBox* m_ratioList = nullptr;
    QComboBox* m_unitList = nullptr;
    QLineEdit* m_widthEdit = nullptr;
    QLineEdit* m_heightEdit = nullptr;
    QLineEdit* m_dpiEdit = nullptr;
    CZELSpinButtonCtrl* m_widthSpin = nullptr;
    CZELSpinButtonCtrl* m_heightSpin = nullptr;
    CZELSpinButtonCtrl* m_dpiSpin = nullptr;
    QAbstractButton* m_proportionCheck = nullptr;
    QAbstractButton* m_landscapeCheck = nullptr;
    QAbstractButton* m_deleteButton = nullptr;
    QLabel* m_fileSizeLabel = nullptr;
    QLabel* m_imageSizeLabel = nullptr;
};
