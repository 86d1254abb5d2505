#pragma once
// The tool sheets of the edit tool keys: each builds its tool's pages and adds those that suit the
// image's pixel format, and the factory that turns a key into its sheet.

#include "edit/pages/CTabFilterSheet.h"

#include <memory>
#include <string>

class CExposureAutoDlg;
class CExposureBrightnessDlg;
class CExposureLevelsDlg;
class CCurvesDlg;

class CDodgeAndBurnToolDlg;

class CExposureDlg : public CTabFilterSheet {
public:
    /// pageChoice -1 for all pages, else the one page kind.
    CExposureDlg(int pixelFormat, int pageChoice);
    void SetSchemeColors(int on) override;
    void SetExtendedControls(int value) override;
    /// While the dodge and burn page shows.
    int DrawsOnView() const override;
    CExposureAutoDlg* GetAutoPage() const { return m_auto; }
    CExposureBrightnessDlg* GetBrightnessPage() const { return m_brightness; }
    CExposureLevelsDlg* GetLevelsPage() const { return m_levels; }
    CCurvesDlg* GetCurvesPage() const { return m_curves; }
    /// Only when the sheet was opened for the dodge and burn page (kind 86).
    CDodgeAndBurnToolDlg* GetDodgeBurnPage() const { return m_dodgeBurn; }

private:
    CDodgeAndBurnToolDlg* m_dodgeBurn = nullptr;
    CExposureAutoDlg* m_auto = nullptr;
    CExposureLevelsDlg* m_levels = nullptr;
    CExposureBrightnessDlg* m_brightness = nullptr;
    CCurvesDlg* m_curves = nullptr;
};

class CColorAutoDlg;
class CColorCastDlg;
class CColorHSLDlg;
class CChannelMixerDlg;
class CSplitToneDlg;
class CColorTemperatureDlg;

class CColorDlg : public CTabFilterSheet {
public:
    CColorDlg(int pixelFormat, int pageChoice);
    CColorAutoDlg* GetAutoPage() const { return m_auto; }
    CColorHSLDlg* GetHSLPage() const { return m_hsl; }
    CColorCastDlg* GetCastPage() const { return m_cast; }
    CChannelMixerDlg* GetMixerPage() const { return m_mixer; }
    CSplitToneDlg* GetSplitTonePage() const { return m_splitTone; }
    /// Null unless the sheet has the page.
    CColorTemperatureDlg* GetTemperaturePage() const { return m_temperature; }

private:
    CColorHSLDlg* m_hsl = nullptr;
    CColorCastDlg* m_cast = nullptr;
    CColorAutoDlg* m_auto = nullptr;
    CChannelMixerDlg* m_mixer = nullptr;
    CSplitToneDlg* m_splitTone = nullptr;
    CColorTemperatureDlg* m_temperature = nullptr;
};

/// Registers the tone and colour pages with the operation replay (once; also done by the first
/// sheet made).
void RegisterTonePageReplay();

/// The sheet of a tool key with its host; null for a key whose sheet is not here. formatCode is the
/// picture's file format, which the crop and resize pages' size estimates write.
std::unique_ptr<CTabFilterSheet> MakeToolSheet(const std::u16string& key, int pageChoice, int pixelFormat,
                                               IFilterCB* host, int formatCode = 0);
