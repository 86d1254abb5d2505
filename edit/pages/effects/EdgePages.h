#pragma once
// The artistic sheet's edge pages: coloured edges, furry edges and wind, each finding edges with a
// named kernel chosen from a fixed list.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"
#include "imaging/params/ArtisticParams.h"

#include <QPointer>

#include <array>
#include <memory>

class AngleControl;
class CFurryEdges;
class ColorPicker;
class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace orquil::effects {
/// The edge kernels the pages offer, in list order (kernel numbers).
inline constexpr std::array<int, 19> kEdgeKernels{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 25, 26, 27, 28, 16, 17};
/// The blur kernels of coloured edges, in list order.
inline constexpr std::array<int, 6> kBlurKernels{0, 1, 2, 22, 23, 24};
/// The list position of a kernel number; -1 when the list does not hold it.
int EdgeKernelPosition(int number);
/// The furry-edges engine's angle for a dial angle: turned by -90 degrees.
int FurryEngineAngle(int dialAngle);
} // namespace orquil::effects

/// What the three pages share: the edge list, the angle dial and its edit, colour pickers.
class CEdgePageBase : public CTabFilterPage {
public:
    using CTabFilterPage::CTabFilterPage;
    int GetEdgePosition() const { return m_edgePosition; }
    int GetAngle() const { return m_angle.GetAngle(true); }
    void SetAngle(int degrees);

protected:
    QComboBox* MakeKernelCombo(QWidget* surface, int id, int y, const int* numbers, int count, int selected);
    int MakeAngle(QWidget* surface, int y);
    ColorPicker* MakePicker(QWidget* surface, int id, int x, int y, COLORREF color);
    QAbstractButton* MakeCheck(QWidget* surface, int id, int textId, int x, int y, int checked);
    static void SetPicker(ColorPicker* picker, COLORREF color, int enabled);
    static COLORREF PickerColor(ColorPicker* picker, COLORREF fallback);
    bool HandleAngleMessage(UINT message, LPARAM lParam);
    bool HandleAngleEdit(int id);

    int m_edgePosition = 5;
    CAngleCtrlWrapper m_angle;
    QPointer<QComboBox> m_edgeCombo;
};

class CColoredEdgesDlg : public CEdgePageBase {
public:
    static constexpr int kTemplateId = 26032;
    explicit CColoredEdgesDlg(QWidget* parent = nullptr);
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetToDefaults() override;
    int GetTopicId() const override { return 12906; }
    int GetPageKind() const override { return 37; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetIntensity() const { return m_intensity.GetValue(); }
    int GetBlurPosition() const { return m_blurPosition; }
    int UsesBlur() const { return m_useBlur; }
    COLORREF GetColor() const { return m_color; }
    CColoredEdgesParams MakeParams() const;

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    void Sync();
    CSafeFancySlider m_intensity;
    COLORREF m_color = 0;
    int m_useBlur = 1;
    int m_blurPosition = 0;
    int m_renderedOnce = 0; ///< the first preview says so over the view until it is there
    QPointer<QComboBox> m_blurCombo;
    QPointer<ColorPicker> m_picker;
    QPointer<QAbstractButton> m_blurCheck;
};

/// Furry edges and wind: an edge list, a background row and a streak row (each "use original" or a
/// colour), and a new-seed button. Only the control ids and the starting values differ.
class CSeededEdgePage : public CEdgePageBase {
public:
    struct ControlIds {
        int edgeCombo;
        int backgroundCheck;
        int backgroundPicker;
        int streakCheck;
        int streakText;
        int streakPicker;
        int seedButton;
    };
    CSeededEdgePage(int templateId, QWidget* parent, const ControlIds& ids, COLORREF background, COLORREF streak,
                    int seed);
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int GetRandomSeed() const { return m_seed; }
    void NewSeed();

protected:
    /// Places the edge list, both colour rows and the seed button from `y`; gives the bottom.
    int BuildSeededRows(QWidget* surface, int y);
    bool OnCommand(int id, int code) override;
    void Sync();

    ControlIds m_ids;
    COLORREF m_background;
    COLORREF m_streak;
    int m_useOriginalStreak = 0;
    int m_useOriginalBackground = 1;
    int m_seed;
    QPointer<ColorPicker> m_backgroundPicker;
    QPointer<ColorPicker> m_streakPicker;
    QPointer<QAbstractButton> m_backgroundCheck;
    QPointer<QAbstractButton> m_streakCheck;
};

class CFurryEdgesDlg : public CSeededEdgePage {
public:
    static constexpr int kTemplateId = 27688;
    explicit CFurryEdgesDlg(QWidget* parent = nullptr);
    ~CFurryEdgesDlg() override;
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetToDefaults() override;
    int GetTopicId() const override { return 12909; }
    int GetPageKind() const override { return 39; }

    CFurryEdgesParams MakeParams() const;
    COLORREF GetBackground() const { return m_background; }
    int UsesOriginalBackground() const { return m_useOriginalBackground; }
    /// The keep-cache setting the last render gave the engine.
    int LastKeepCache() const { return m_lastKeep; }

protected:
    int BuildControls(QWidget* surface) override;

private:
    CSafeFancySlider m_frequency;
    CSafeFancySlider m_threshold;
    CSafeFancySlider m_furLength;
    CSafeFancySlider m_variance;
    int m_lastKeep = -1;
    std::unique_ptr<CFurryEdges> m_engine;
};

class CWindDlg : public CSeededEdgePage {
public:
    static constexpr int kTemplateId = 26033;
    explicit CWindDlg(QWidget* parent = nullptr);
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetToDefaults() override;
    int GetTopicId() const override { return 12923; }
    int GetPageKind() const override { return 44; }

    CWindParams MakeParams() const;

protected:
    int BuildControls(QWidget* surface) override;

private:
    CSafeFancySlider m_strength;
    CSafeFancySlider m_threshold;
    CSafeFancySlider m_chance;
    int m_renderedOnce = 0;
};
