#pragma once
// The watermark page: an image file (or the built-in mark) placed as a rectangle on the picture and
// blended with a mode and an opacity, its transparency from its alpha channel or from one colour;
// the recently used files are kept in the registry.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <functional>
#include <string>
#include <vector>

struct WatermarkParams;

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class CZELSpinButtonCtrl;

namespace orquil::geometry {
inline constexpr const char16_t* kBuiltInWatermark = u"[Orquil]";
inline constexpr const char16_t* kProgramKey = u"Software\\ZEL Systems\\Orquil Vantor\\70";
/// The "Watermarks" value: UTF-16LE paths, each NUL-terminated, and a final NUL.
std::vector<std::uint8_t> EncodeRecentWatermarks(const std::vector<std::u16string>& paths);
/// The paths of a stored value; odd sizes, missing terminators and empty strings are tolerated.
std::vector<std::u16string> DecodeRecentWatermarks(const std::uint8_t* data, std::size_t size);
/// The name the recent list shows: after the last separator when it is at index 2 or later.
std::u16string WatermarkDisplayName(const std::u16string& path);
} // namespace orquil::geometry

class CWatermarkDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26039;
    static constexpr int kRecentListId = 26987;
    static constexpr int kBrowseId = 26988;
    static constexpr int kCentreId = 26990;
    static constexpr int kThumbnailId = 26040;
    static constexpr int kOpacityId = 26760;
    static constexpr int kBlendListId = 26416;
    static constexpr int kAspectId = 27018;
    static constexpr int kAlphaId = 27016;
    static constexpr int kTransparentId = 26998;
    static constexpr int kColorEditIds[3] = {27001, 27003, 27005};
    static constexpr int kColorSpinIds[3] = {27002, 27004, 27006};
    static constexpr int kColorLabelIds[3] = {27007, 27008, 27009};

    explicit CWatermarkDlg(QWidget* parent = nullptr);
    ~CWatermarkDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    void ResetAfterApply() override;
    int GetTopicId() const override { return 12750; }
    int GetToolID() const { return 61; }
    int GetPageKind() const override { return 61; }
    std::u16string GetPageClassName() const override { return u"CWatermarkDlg"; }
    void ResetToDefaults() override;

    // What the controls do.
    void ChooseFile(const std::u16string& path);
    void ChooseRecent(int index);
    void TypeColor(int channel, const std::u16string& text);
    void PickTransparentColor(COLORREF color);
    void SetApplyAlpha(bool on);
    void SetApplyTransparent(bool on);
    void Centre();
    bool LoadWatermark(bool keepChecks);
    void LoadRecentList();
    void AddToRecentList();
    void SaveRecentList() const;

    const std::vector<std::u16string>& GetRecentPaths() const { return m_paths; }
    int GetRecentSelection() const { return m_selected; }
    const std::u16string& GetFileName() const { return m_fileName; }
    RECT GetRect() const { return m_rect; }
    std::u16string GetColorText(int channel) const { return m_colorText[channel]; }
    bool IsApplyAlpha() const { return m_applyAlpha; }
    bool IsApplyTransparent() const { return m_applyTransparent; }
    const CDIBPtr& GetImage() const { return m_image; }

    /// Tests answer the file dialog themselves (empty: cancelled) and see the error messages.
    using FileChooser = std::function<std::u16string()>;
    static void SetFileChooser(FileChooser chooser);
    using MessageSink = std::function<void(const std::u16string&)>;
    static void SetMessageSink(MessageSink sink);

    static constexpr int kWatermarkTool = 5;
    /// The watermark tool's rectangle (event 0) becomes the page's.
    void OnToolNotify(int code, void* data) override;

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SyncControls();
    void ShowError();
    COLORREF TransparentColor() const;
    bool MakeLayer(int width, int height, CDIBPtr& colour, CDIBPtr& mask) const;
    /// The settings as the view's watermark layer takes them.
    WatermarkParams ToolParams() const;
    SIZE WorkingSize() const;
    /// Hands the settings to the watermark tool on the picture, then asks for a preview.
    void Refresh();

    std::u16string m_fileName = orquil::geometry::kBuiltInWatermark;
    RECT m_rect{0, 0, 128, 128};
    CDIBPtr m_image;
    CDIBPtr m_alpha;
    std::vector<std::u16string> m_paths;
    int m_selected = -1;
    CSafeFancySlider m_opacity;
    int m_blend = 0;
    bool m_aspect = false;
    bool m_applyAlpha = true;
    bool m_applyTransparent = false;
    std::u16string m_colorText[3] = {u"0", u"0", u"0"};
    QComboBox* m_recentList = nullptr;
    QComboBox* m_blendList = nullptr;
    QAbstractButton* m_checks[3] = {}; // aspect, alpha, transparent
    QLineEdit* m_colorEdits[3] = {};
    CZELSpinButtonCtrl* m_colorSpins[3] = {};
    QLabel* m_colorLabels[3] = {};
    QLabel* m_thumbnail = nullptr;
};
