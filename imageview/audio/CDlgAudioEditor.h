#pragma once
// The audio annotation editor: records, plays, cuts and combines the sound of one image in a
// private working file and stores it beside the image, or in it, on OK.

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/qxm/ImagePlugInRecords.h"
#include "platform/sound/SoundSystem.h"
#include "imageview/audio/CSound.h"
#include "imageview/audio/SoundCapture.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class CMyMacSliderCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

class CDlgAudioEditor : public QDialog {
public:
    // Control ids of the dialog.
    static constexpr int kOpen = 3867, kRangeStart = 3868, kRangeEnd = 3869, kRangeEnabled = 3870, kMix = 3871,
                         kAppend = 3872, kTime = 3873, kDevice = 3874, kSaveAs = 3875, kStatus = 3876, kFormat = 3877,
                         kPosition = 3878, kPlay = 3879, kStop = 3880, kOverwrite = 3885, kNew = 3886, kActivity = 3887,
                         kRecord = 4085, kInsert = 4086, kTrim = 4087, kDelete = 4088, kHelp = 9;
    /// The dialog's end when recording could not start.
    static constexpr int kCaptureFailedResult = 3;

    explicit CDlgAudioEditor(QWidget* parent = nullptr);
    ~CDlgAudioEditor() override;

    /// The start of the dialog's life; false when it ended at once with Cancel.
    bool Initialise();
    int exec() override;

    // The commands of the buttons.
    void OnPlay();
    void OnStop();
    void OnOpen();
    void OnSaveAs();
    void OnRecord(bool start);
    void OnTrim();
    void OnDeleteRange();
    void OnOK();
    void OnCancel();
    void OnFormatChange();
    void OnDeviceChange();
    /// A position notification of the sound system.
    void OnNotify();
    /// The idle check: a sound that ended returns to the stopped state.
    void OnIdle();

    int SaveSound(const std::u16string* path, std::int64_t start, std::int64_t end, bool cutRange);
    bool CheckCaptureFormat();
    int AppendRecording(const std::u16string& path);
    int InsertRecording(const std::u16string& path, std::int64_t offset);
    int MixRecording(const std::u16string& path, bool overwrite);
    /// Loads workingPath as the sound; false when it could not be loaded.
    bool LoadWorkingSound();

    /// The byte offset of a slider position, on a frame start.
    std::uint32_t OffsetOfPosition(int position) const;
    std::uint32_t Step() const;
    std::u16string SidecarPath() const;
    bool UpdateTimeDisplay(bool fromSlider);

    QWidget* Control(int id) const;
    CMyMacSliderCtrl* PositionSlider() const { return m_positionSlider; }
    CMyMacSliderCtrl* RangeStartSlider() const { return m_rangeStartSlider; }
    CMyMacSliderCtrl* RangeEndSlider() const { return m_rangeEndSlider; }
    CSound* GetSound() const { return m_sound.get(); }
    const CCaptureRing& GetCaptureRing() const { return m_capture; }
    const orquil::sound::WaveFormat& GetCaptureFormat() const { return m_captureFormat; }

    std::u16string workingPath;
    std::u16string imageName;
    std::u16string imageFolder;
    bool modified = false;
    bool recording = false;
    bool paused = false;
    /// The file dialogs, asked with the folder they start in; tests answer them. Empty answer =
    /// cancelled.
    std::function<std::u16string(bool save, const std::u16string& folder)> chooseFile;
    /// Embedding into the image; tests give their own. Answers whether the image takes it and the
    /// writer's code; the writer reports through the progress window's step call-back.
    std::function<bool(const std::u16string& image)> canEmbed;
    std::function<int(const std::u16string& image, const std::u16string& wav, PlugInProgressCallback progress,
                      void* progressContext)>
        embed;

private:
    void BuildControls();
    bool InitAudio();
    void ReleaseAudio();
    void ProbeCaptureFormats();
    HRESULT CreateCaptureBuffer();
    void SetTransportState(bool playing);
    void ShowFileName(const std::u16string& path);
    void SetStatus(UINT stringId);
    void SelectSoundFormat();
    bool RangeEnabled() const;
    void CheckMode(QCheckBox* mode);
    void StopRecording(bool combine);
    void FinishDialog(int result);
    int WriteCombined(const std::vector<std::uint8_t>& bytes, const orquil::sound::WaveFormat& format);
    void ReloadAfterEdit();
    int Ask(UINT text, UINT type);

    orquil::sound::ISoundSystem& m_system;
    std::unique_ptr<CSound> m_sound;
    CCaptureRing m_capture;
    std::unique_ptr<CRiffWaveFile> m_captureFile;
    orquil::sound::CaptureDeviceId m_captureDevice{};
    orquil::sound::WaveFormat m_captureFormat;
    bool m_formatSupported[orquil::sound::kCaptureFormatCount] = {};
    bool m_audioReady = false;
    bool m_finished = false;
    std::vector<orquil::sound::CaptureDeviceInfo> m_devices;

    CMyMacSliderCtrl* m_positionSlider = nullptr;
    CMyMacSliderCtrl* m_rangeStartSlider = nullptr;
    CMyMacSliderCtrl* m_rangeEndSlider = nullptr;
    QProgressBar* m_activity = nullptr;
    QCheckBox* m_rangeEnabled = nullptr;
    QCheckBox* m_append = nullptr;
    QCheckBox* m_mix = nullptr;
    QCheckBox* m_insert = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QCheckBox* m_new = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_status = nullptr;
    QComboBox* m_deviceList = nullptr;
    QComboBox* m_formatList = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_saveAs = nullptr;
    QPushButton* m_record = nullptr;
    QPushButton* m_trim = nullptr;
    QPushButton* m_deleteRange = nullptr;
};

/// Runs the editor for the entry, the annotation extracted into tempPath (a new file of
/// MakeAnnotationTempPath, removed at the end); true when it ended with OK.
bool EditAudioAnnotation(const DirEntryRefCountPtr& entry, const std::u16string& tempPath, QWidget* parent = nullptr);
