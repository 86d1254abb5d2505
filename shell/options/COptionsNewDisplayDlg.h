#pragma once
// The display page: gamma correction, image animation, processor acceleration, wallpaper
// stretching, rotation by EXIF orientation in the standard decoder, the output date and time
// formats and, with develop mode, RAW files shown from their embedded preview.

#include "shell/options/COptionsDlgTemplate.h"

#include "platform/base/WinTypes.h"

#include <QString>

#include <string>

class CUpDownCtrl;

namespace orquil::options {

inline constexpr int IDD_OPTIONS_DISPLAY = 136;
inline constexpr unsigned IDS_OPTIONS_DISPLAY = 1016;
inline constexpr unsigned IDS_DISPLAY_SAMPLE_LABEL = 862;
inline constexpr unsigned IDS_DISPLAY_GAMMA_INVALID = 1051;
inline constexpr int IDC_DISPLAY_USE_GAMMA = 3267;
inline constexpr int IDC_DISPLAY_GAMMA = 3268;
inline constexpr int IDC_DISPLAY_GAMMA_SPIN = 3269;
inline constexpr int IDC_DISPLAY_NO_ANIMATION = 3270;
inline constexpr int IDC_DISPLAY_ACCELERATION = 3251;
inline constexpr int IDC_DISPLAY_STRETCH_WALLPAPER = 3253;
inline constexpr int IDC_DISPLAY_EXIF_ROTATE = 3727;
inline constexpr int IDC_DISPLAY_SYSTEM_FORMATS = 3563;
inline constexpr int IDC_DISPLAY_CUSTOM_FORMATS = 3698;
inline constexpr int IDC_DISPLAY_DATE_FORMAT = 3438;
inline constexpr int IDC_DISPLAY_TIME_FORMAT = 3689;
inline constexpr int IDC_DISPLAY_STATUS_DATE = 3714;
inline constexpr int IDC_DISPLAY_RAW_PREVIEW = 22014;
inline constexpr int IDC_DISPLAY_RAW_DECODE = 22015;
inline constexpr int IDC_DISPLAY_RAW_GROUP = 22016;
inline constexpr int IDC_DISPLAY_SAMPLE = 3703;

/// Where the standard decoder keeps its settings, under the current user.
inline constexpr char16_t kStdDecoderSettingsKey[] = u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd";

/// The gamma text as a number: the decimal separator becomes ".", then the leading number is
/// read; none when the text holds anything but digits and "." or no number at all.
std::optional<double> ParseGammaText(const QString& text, const std::u16string& decimalSeparator);
/// Hundredths as "1.00" in the separator given.
QString FormatGammaHundredths(int position, const std::u16string& decimalSeparator);
/// Whether a format box accepts the text: every letter or digit is one of the allowed ones.
bool IsDateTimePictureAllowed(const QString& text, bool dateBox);

class COptionsNewDisplayDlg : public COptionsDlgTemplate {
public:
    explicit COptionsNewDisplayDlg(COptions* options);
    ~COptionsNewDisplayDlg() override;

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    BOOL Validate() override;
    void AddUpdateFlags(uint32_t* flags) override;

    QString GetSampleText() const;
    CUpDownCtrl* GetGammaSpin() const { return m_spin; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    bool OnNotify(int id, int code, void* data) override;
    void OnContextMenu(QWidget*, const QPoint&) override {} // no menu on the page

private:
    struct Values {
        int useGamma = 0;
        double gamma = 1.0;
        int noAnimation = 0;
        int acceleration = 1;
        int stretchWallpaper = 1;
        int exifRotate = 1;
        int customFormats = 1;
        QString dateFormat = QStringLiteral("yyyy/MM/dd");
        QString timeFormat = QStringLiteral("HH:mm:ss");
        int statusDateType = 0;
        int rawPreview = 1;
    };

    void CreateSpin();
    void ShowGamma(double gamma);
    void EnableGamma(bool on);
    void EnableFormats(bool on);
    void FillFormatLists();
    void SelectFormats();
    void RefreshFormatsFromControls();
    void BuildSample();

    Values m_loaded;
    Values m_edited;
    std::u16string m_decimalSeparator;
    SYSTEMTIME m_sampleTime{};
    CUpDownCtrl* m_spin = nullptr;
    bool m_spinGuard = false;
    bool m_exifWritten = false;
    bool m_rawChanged = false;
};

} // namespace orquil::options
