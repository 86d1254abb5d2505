/*
 * Declares a page whose own code produces no picture: its render call returns FALSE and CanApply
 * is FALSE. Its state is the heal flag, the two slider values, the status text and what was noted
 * at opening, and the inline getters read that state directly. Commands, tool notifications and
 * window messages reach it through overrides of CTabFilterPage.
 */
#pragma once
// The repair brush page: heal or clone with the edit view's brush tool. The strokes are the
// tool's, each an undo step; closing without applying undoes them.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <QPointer>

class IBrushHost;
class QAbstractButton;
class QLabel;

class CRepairToolDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26876;
    static constexpr int kHealId = 26916;
    static constexpr int kCloneId = 26917;
    static constexpr int kHealMode = 9;
    static constexpr int kCloneMode = 8;
    /// The on-screen message while closing without applying takes the strokes back.
    static constexpr int kUndoMessageId = kTakeBackMessageId;

    explicit CRepairToolDlg(QWidget* parent = nullptr);
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr&, CDIBPtr&, const RECT&, int, int, ImagingProgress, void*,
                             RenderRequest&) override
    {
        return FALSE;
    }
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    // Reports success without touching the list, so the page contributes no presets.
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    BOOL CanApply() override { return FALSE; }
    void OnPageDeactivate() override;
    void ResetToDefaults() override;
    int GetTopicId() const override { return 13050; }
    int GetPageKind() const override { return 79; }
    void OnToolNotify(int code, void* data) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    void Initialise();
    void RevertToolEdits() override;
    void SetHeal(bool heal);
    bool IsHeal() const { return m_heal; }
    // Nib and feathering have no second copy in this class: the slider wrappers hold the values,
    // so a caller gets what they hold at that moment.
    int GetNib() const { return m_nib.GetValue(); }
    int GetFeathering() const { return m_feathering.GetValue(); }
    void SetStatusText(const std::u16string& text) override;
    const std::u16string& GetStatusText() const { return m_status; }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    IBrushHost* Host() const;
    void SelectBrushTool();
    void ApplyBrushSettings();

    CSafeFancySlider m_nib;
    CSafeFancySlider m_feathering;
    bool m_heal = true;
    int m_openPosition = 0;
    int m_savedOutlineAnimation = -1; ///< the view's outline animation at opening, -1 none saved
    std::u16string m_status;
    // QPointer turns null when Qt destroys the widget, so these can still be tested after the
    // surface that owns them is gone. They also start out null, so test them before use.
    QPointer<QAbstractButton> m_healButton;
    QPointer<QAbstractButton> m_cloneButton;
    QPointer<QLabel> m_statusLabel;
};
