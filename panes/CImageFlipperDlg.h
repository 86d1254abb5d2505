#pragma once
// The slide-show settings: the order of the pictures, whether the sequence wraps, the delay between
// pictures (a slider over 37 fixed delays or a typed number of milliseconds) and whether audio
// annotations play. The values live in the viewer option group, which the dialog saves on OK.

#include "core/LockedSharedRef.h"
#include "platform/base/WinTypes.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

class CViewerOptions;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

/// The delays the slider offers, in milliseconds, by slider position.
inline constexpr std::array<DWORD, 37> kFlipperDelays = {
    0,      30,     100,     500,     1000,    2000,    3000,    4000,     5000,     6000,     7000,     8000,   9000,
    10000,  15000,  20000,   30000,   45000,   60000,   120000,  180000,   240000,   300000,   360000,   420000, 480000,
    540000, 600000, 1200000, 1800000, 2400000, 3600000, 7200000, 14400000, 28800000, 86400000, 864000000};

/// The slider position nearest the delay; a delay halfway between two goes to the later one.
int NearestFlipperDelayIndex(std::int64_t delay);
/// "(n unit)" for the delay, the no-delay text for 0, empty below a second.
QString FlipperDelayText(std::int64_t delay);

class CImageFlipperDlg : public QDialog {
public:
    inline static constexpr int kTemplateId = 122;
    inline static constexpr int kForwardButton = 3138;
    inline static constexpr int kBackwardButton = 3139;
    inline static constexpr int kRandomButton = 3140;
    inline static constexpr int kWrapCheck = 3128;
    inline static constexpr int kPlayAudioCheck = 3142;
    inline static constexpr int kDelaySlider = 3143;
    inline static constexpr int kDelayEdit = 3144;
    inline static constexpr int kDelayLabel = 3131;
    inline static constexpr int kHelpContext = 11100;

    CImageFlipperDlg(const LockedSharedRef<CViewerOptions>& options, QWidget* parent = nullptr);

    DWORD m_sequenceMode = 0;
    DWORD m_wrap = 1;
    DWORD m_delay = 5000;
    DWORD m_playAudio = 1;

    /// Fills the controls from the option group, as the dialog opens.
    void OnInitDialog();
    /// Stores the four values into the group and saves it.
    void OnOK();

    QSlider* DelaySlider() const { return m_slider; }
    QLineEdit* DelayEdit() const { return m_edit; }
    QLabel* DelayLabel() const { return m_label; }
    QRadioButton* SequenceButton(int mode) const;
    QCheckBox* WrapCheck() const { return m_wrapBox; }
    QCheckBox* PlayAudioCheck() const { return m_audioBox; }

    void accept() override;

private:
    void OnSliderMoved(int position);
    void OnDelayEdited(const QString& text);

    LockedSharedRef<CViewerOptions> m_options;
    std::array<QRadioButton*, 3> m_sequence{};
    QCheckBox* m_wrapBox = nullptr;
    QCheckBox* m_audioBox = nullptr;
    QSlider* m_slider = nullptr;
    QLineEdit* m_edit = nullptr;
    QLabel* m_label = nullptr;
    bool m_filling = false;
};
