#pragma once
// The borders page: four margins, a colour or texture background, a straight or shaped edge, an
// edge blur and a plain, drop-shadow or bevel mode; textures and edges are picked from the
// borders folders with the thumbnail picker.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"
#include "imaging/CBorder.h"

#include <QPointer>

#include <memory>

#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QTimer;
class CThumbnailPopupWnd;
class AngleControl;
class CDlgPopupSliders;
class CWnd;
class ColorPicker;
class CViewTabManager;

class CBorderDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26871;
    static constexpr int kEdgeBlurId = 26873;
    static constexpr int kMarginSizeId = 26874;
    static constexpr int kOpacityId = 26875;
    static constexpr int kShadowBlurId = 26876;
    static constexpr int kBevelSizeId = 26877;
    static constexpr int kBevelStrengthId = 26878;
    static constexpr int kColorRadioId = 26879;
    static constexpr int kTextureRadioId = 26880;
    static constexpr int kStraightRadioId = 26881;
    static constexpr int kEdgeRadioId = 26882;
    static constexpr int kShadowCheckId = 26883;
    static constexpr int kBevelCheckId = 26884;
    static constexpr int kColoredBevelId = 26885;
    static constexpr int kTexturePrevId = 26886;
    static constexpr int kTextureNextId = 26887;
    static constexpr int kTextureBrowseId = 26888;
    static constexpr int kEdgePrevId = 26889;
    static constexpr int kEdgeNextId = 26890;
    static constexpr int kEdgeBrowseId = 26902;
    static constexpr int kColorPickTool = 0;
    static constexpr int kAngleControlId = 26903;
    static constexpr int kMarginsButtonId = 26905;

    /// The mode's angle from the angle control's (counter-clockwise degrees).
    static int AngleFromControl(int controlAngle);

    explicit CBorderDlg(QWidget* parent = nullptr);
    ~CBorderDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    /// A click on the picture (kind 1, blue, green, red) while the colour background is chosen
    /// makes that colour the border's; hovering only shows it in the tool's pop-up.
    void OnToolNotify(int kind, void* data) override;
    int GetTopicId() const override { return 13060; }
    int GetToolID() const { return 74; }
    int GetPageKind() const override { return 74; }
    std::u16string GetPageClassName() const override { return u"CBorderDlg"; }
    void ResetToDefaults() override;
    /// Escape cancels an open picker, Enter keeps its choice; true when the key was taken.
    bool HandleKey(int virtualKey);

    // What the controls do.
    void SetBackgroundType(int type);
    void SetEdgeType(int type);
    /// The drop-shadow (1) or bevel (2) check clicked to the state.
    void ClickModeCheck(int which, bool on);
    void MoveMarginSlider(int value);
    void SetMargin(int side, int value); // 1 top, 2 bottom, 3 left, 4 right
    void StepTexture(int step);
    void StepEdge(int step);
    void SetBevel(int angle, double distance);
    void SetDropShadow(int angle, double distance);
    void SetBevelStrength(int value) { m_bevelStrength.SetValue(value); }
    /// Opens the picker for textures (0) or edges (1) over the sheet's parent.
    CThumbnailPopupWnd* OpenPicker(int kind);
    CThumbnailPopupWnd* GetPicker() const;
    /// The pop-up with the four margins (top, bottom, right, left); null without a window.
    CDlgPopupSliders* OpenMargins();
    /// A choice of the picker: the entry whose full path is the one given.
    void TakePickedPath(int kind, const std::u16string& path);

    int GetMode() const { return m_mode; }
    int GetMargin(int side) const;
    int GetTextureIndex() const { return m_texture; }
    int GetEdgeIndex() const { return m_edge; }
    const std::vector<std::u16string>& GetTextures() const { return m_textures; }
    const std::vector<std::u16string>& GetEdges() const { return m_edges; }
    int GetBackgroundType() const { return m_backgroundType; }
    COLORREF GetBackgroundColor() const { return m_color; }
    /// The parameters the filter gets for a render at scale n / d.
    CBorderParams MakeParams(int numerator, int denominator) const;
    std::u16string GetOutputSizeText() const { return m_outputSize; }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    /// The picture fitted whole with the tabs and zoom controls away while the page is shown, so
    /// the border it adds shows whole; off gives them back.
    void PrepareView(bool on);
    /// The window the picker covers: two levels above the page.
    QWidget* PickerHost() const;
    /// Keeps an open picker over its host window as that moves or changes size.
    void FollowPickerHost();
    void UpdateModeControls();
    void UpdateTypeControls();
    void ListChanged();
    SIZE WorkingSize() const;

    CBorder m_filter;
    CSafeFancySlider m_edgeBlur, m_marginSize, m_opacity, m_shadowBlur, m_bevelSize, m_bevelStrength;
    int m_margins[4] = {15, 15, 15, 15}; // top, bottom, left, right
    int m_lastMarginSlider = 15;
    COLORREF m_color = 0xFFFFFF;
    int m_backgroundType = 0;
    int m_edgeType = 0;
    int m_mode = 0;
    int m_shadowAngle = 405;
    double m_shadowDistance = 0.3;
    int m_bevelAngle = 225;
    double m_bevelDistance = 0.0;
    int m_coloredBevel = 1;
    std::vector<std::u16string> m_textures;
    std::vector<std::u16string> m_edges;
    int m_texture = -1;
    int m_edge = -1;
    std::u16string m_outputSize;
    QPointer<CThumbnailPopupWnd> m_picker;
    QPointer<CViewTabManager> m_preparedTabs;
    QTimer* m_pickerTimer = nullptr;
    QAbstractButton* m_buttons[20] = {};
    QLabel* m_textureSwatch = nullptr;
    QLabel* m_edgeSwatch = nullptr;
    QLabel* m_sizeLabel = nullptr;
    AngleControl* m_angleControl = nullptr;
    ColorPicker* m_colorPicker = nullptr;
    CWnd* m_controls = nullptr;
    std::unique_ptr<CDlgPopupSliders> m_marginsPopup;
};
