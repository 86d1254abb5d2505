/*
 * Declares two filter pages that share one pattern: the base class calls the overrides, private
 * fields hold the settings, and the setters update fields, controls and preview together. The
 * settings are readable through getters and travel as text through the XML parameter methods.
 * Control pointers start out null and are filled by BuildControls, so the setters also work on a
 * page without controls.
 */
#pragma once
// The rotate sheet's pages: quarter turns and a fine angle with straightening along a drawn line,
// the turned picture cut to its largest upright rectangle or its corners filled; and the flip page.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"

class QAbstractButton;
class ColorPicker;

// The angle is held in two parts, a quarter-turn count and a fine tilt, which are joined into one
// total for rendering and for the parameter text.
class CRotateAngleDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26006;
    // Indexed by the number of quarter turns. The ids do not rise with the index, so a turn count
    // has to be looked up by position, not computed from an id.
    static constexpr int kQuarterIds[4] = {26415, 26386, 26385, 26384};
    static constexpr int kSliderId = 27208;
    static constexpr int kCropRadioId = 27209;
    static constexpr int kFillRadioId = 27210;
    static constexpr int kColorPickerId = 26412;
    static constexpr int kVerticalButtonId = 26448;
    static constexpr int kHorizontalButtonId = 26449;
    static constexpr int kGridCheckId = 27190;
    // Used both to select the view tool and as the code OnToolNotify expects from it.
    static constexpr int kStraightenTool = 6;

    explicit CRotateAngleDlg(QWidget* parent = nullptr);
    ~CRotateAngleDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    void ResetAfterApply() override;
    // Not a pure query: it clears the pending grid toggle.
    BOOL CanApply() override;
    int GetTopicId() const override { return 12800; }
    int GetToolID() const { return 76; }
    int GetPageKind() const override { return 76; }
    std::u16string GetPageClassName() const override { return u"CRotateAngleDlg"; }
    void ResetToDefaults() override;
    void OnToolNotify(int code, void* data) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Ranges from 0 to 3 when set through SetQuarterTurns.
    int GetQuarterTurns() const { return m_quarterTurns; }
    double GetFineAngle() const { return m_fineAngle; }
    void SetQuarterTurns(int turns);
    /// The slider's value in tenths of a degree, as it reports a change.
    void SetFineTenths(int tenths);
    bool IsCropMode() const { return m_cropMode; }
    void SetCropMode(bool crop);
    COLORREF GetFillColor() const { return m_fillColor; }
    // Keeps the low 24 bits and updates the picker, but leaves the preview refresh to the caller.
    void SetFillColor(COLORREF color);
    int GetShowGrid() const { return m_showGrid; }
    void SetShowGrid(int show);
    /// The straighten buttons: 1 along a vertical line, 0 along a horizontal one.
    void StartStraighten(int vertical);
    int GetVerticalReference() const { return m_verticalReference; }
    std::u16string GetAngleCaption() const;
    /// The render angle d = 360 - T.
    double RenderAngle() const;

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    void UpdateQuarterRadios();
    void EndStraighten();
    void UpdateAngleLabel();
    void SyncControls();

    // Together with m_fineAngle this makes up the rotation; code that replaces the whole angle
    // must set both before a preview is requested.
    int m_quarterTurns = 0;
    double m_fineAngle = 0.0;
    COLORREF m_fillColor = 0xFFFFFF;
    // Tells how the next reported line is read: 1 against the vertical, 0 against the horizontal.
    int m_verticalReference = 0;
    int m_showGrid = 1;
    // Set by SetShowGrid and cleared when CanApply returns TRUE.
    int m_gridToggled = 0;
    bool m_cropMode = true;
    // True from pressing a straighten button until a line is reported, a quarter turn is set,
    // parameters are loaded or the page is activated again. Renders hide the grid meanwhile.
    bool m_straightening = false;
    // A member, not a local of the render, so its cache can outlast a single call.
    CFreeAngleRotate m_rotate;
    CSafeFancySlider m_slider;
    QAbstractButton* m_quarterRadios[4] = {};
    QAbstractButton* m_cropRadio = nullptr;
    QAbstractButton* m_fillRadio = nullptr;
    QAbstractButton* m_straighten[2] = {}; // vertical, horizontal
    QAbstractButton* m_gridCheck = nullptr;
    // Stays null when the page surface is not a CWnd.
    ColorPicker* m_picker = nullptr;
};

// The two flips are independent flags, and both may be on at once. There is no angle and no cache,
// so a render depends on the source and these flags.
class CFlipDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26025;
    static constexpr int kVerticalId = 26416;
    static constexpr int kHorizontalId = 26417;

    explicit CFlipDlg(QWidget* parent = nullptr);

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetAfterApply() override;
    // With both flags off there is nothing to apply.
    BOOL CanApply() override { return m_horizontal || m_vertical; }
    void ResetToDefaults() override { ResetAfterApply(); }
    int GetTopicId() const override { return 12850; }
    int GetToolID() const { return 77; }
    int GetPageKind() const override { return 77; }
    std::u16string GetPageClassName() const override { return u"CFlipDlg"; }

    // The common way in for clicks, loaded text and resets; it requests a preview even if nothing
    // changed.
    void SetFlips(bool horizontal, bool vertical);
    bool GetHorizontal() const { return m_horizontal; }
    bool GetVertical() const { return m_vertical; }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    bool m_horizontal = false;
    bool m_vertical = false;
    // Vertical first, then horizontal, the reverse of the parameter order of SetFlips.
    QAbstractButton* m_boxes[2] = {};
};
