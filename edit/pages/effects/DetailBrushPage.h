#pragma once
// The detail brush page: the user paints with a brush that blurs or sharpens what it touches. The
// host's brush tool does the strokes (each an undo step); the page holds the brush settings,
// pushes them to the drawing-tool settings at every change, and undoes the strokes when the tool
// closes without applying.

#include "edit/IBrushHost.h"
#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <QLabel>
#include <QPointer>

class QAbstractButton;

namespace orquil::effects {
/// (int)sqrt(w^2 + h^2) / 4, at least 1; 0 without a picture.
int MaxNibWidth(int width, int height);
} // namespace orquil::effects

class CDetailBrushDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 27596;
    static constexpr int kBlurId = 26921;
    static constexpr int kSharpenId = 26922;
    static constexpr int kBlurHintId = 27448;
    static constexpr DWORD kBrushValue = WM_USER + 76;
    static constexpr DWORD kBrushRefresh = WM_USER + 77;
    /// The notice shown while closing without applying takes the strokes back.
    static constexpr int kUndoMessageId = kTakeBackMessageId;
    static constexpr DWORD kWheel = WM_USER + 342;

    explicit CDetailBrushDlg(QWidget* parent = nullptr);
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr&, const RECT&, int, int, ImagingProgress, void*,
                             RenderRequest&) override
    {
        return source.IsValid() ? TRUE : FALSE;
    }
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    void OnImageChanged() override { PushSettings(); }
    BOOL CanApply() override { return FALSE; }
    void ResetToDefaults() override;
    int GetTopicId() const override { return 102203; }
    int GetPageKind() const override { return 90; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Ranges from the working picture, the brush tool chosen, the undo position noted.
    void Initialise();
    /// Closing without applying: the strokes made since the page opened are undone and dropped.
    void RevertToolEdits() override;
    void PushSettings();

    int GetMaxNib() const { return m_maxNib; }
    int GetDefaultNib() const { return m_defaultNib; }
    int GetNib() const { return m_nib.GetValue(); }
    int GetFeathering() const { return m_feathering.GetValue(); }
    bool IsBlur() const { return m_blur; }
    void SetBlur(bool blur);
    /// The hint shown while the brush blurs; null until the controls are made.
    QLabel* GetBlurHint() const { return m_blurHint; }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    IBrushHost* Host() const;
    void SetNib(int value);

    CSafeFancySlider m_nib;
    CSafeFancySlider m_feathering;
    CSafeFancySlider m_strength;
    CSafeFancySlider m_radius;
    CSafeFancySlider m_threshold;
    bool m_blur = true;
    bool m_initialised = false;
    int m_openPosition = 0;
    int m_maxNib = 0;
    int m_defaultNib = 1;
    int m_busy = 0;
    QPointer<QAbstractButton> m_blurButton;
    QPointer<QAbstractButton> m_sharpenButton;
    QPointer<QLabel> m_blurHint;
};
