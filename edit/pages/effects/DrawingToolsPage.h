#pragma once
// The drawing tools page: pencil, ellipse, rectangle, line, arrow, polygon and Bezier curve with a
// nib width, feathering, two colours and filling, drawn by the edit view's drawing tools.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <QPointer>

#include <array>

class ColorPicker;
class IBrushHost;
class QAbstractButton;
class QLabel;

namespace orquil::effects {
/// trunc(diagonal) / 8, at least 1.
int MaxBrushWidth(int width, int height);
} // namespace orquil::effects

class CDrawingToolsDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 27534;
    enum Tool { kPencil, kEllipse, kRectangle, kLine, kArrow, kPolygon, kBezier };
    static constexpr std::array<int, 7> kToolIds{27532, 27533, 27534, 27538, 27535, 27539, 27540};
    static constexpr int kFillId = 27542;

    explicit CDrawingToolsDlg(QWidget* parent = nullptr);
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr&, CDIBPtr&, const RECT&, int, int, ImagingProgress, void*,
                             RenderRequest&) override
    {
        return FALSE;
    }
    std::u16string GetPageTitle() const override { return GetPageTitle(0); }
    std::u16string GetPageTitle(int detailed) const;
    /// A step is named by the tool that drew it.
    std::u16string GetOperationTitle() const override { return GetPageTitle(1); }
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    BOOL CanApply() override { return FALSE; }
    int GetTopicId() const override { return 1012; }
    int GetPageKind() const override { return 80; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    void Initialise();
    void RevertToolEdits() override;
    void ChooseTool(Tool tool);
    /// The drawing tool kind of the first chosen button (0 for none).
    int GetToolKind() const;
    /// Within 1 and the picture's maximum, whatever the slider was given before the picture was known.
    int GetWidth() const;
    int GetFeathering() const { return m_feathering.GetValue(); }
    int GetMaxWidth() const;
    bool IsFilled() const { return m_fill; }
    void SetFill(bool fill);
    bool IsBackgroundPickerShown() const { return m_backgroundShown; }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    IBrushHost* Host() const;
    void ToolChange();
    void UpdateControls();
    void ApplySettings();

    CSafeFancySlider m_width;
    CSafeFancySlider m_feathering;
    std::array<bool, 7> m_tools{true, false, false, false, false, false, false};
    COLORREF m_background = 0;
    COLORREF m_foreground = 0x0000FF;
    bool m_fill = false;
    bool m_backgroundShown = false;
    int m_openPosition = 0;
    std::array<QPointer<QAbstractButton>, 7> m_buttons;
    QPointer<QAbstractButton> m_fillBox;
    QPointer<ColorPicker> m_foregroundPicker;
    QPointer<ColorPicker> m_backgroundPicker;
    QPointer<QLabel> m_label;
};
