#pragma once
// The embedded media player of a pane: a picture surface, play and stop buttons with a position
// bar, and a status line, loaded with one file at a time. Its owner sets four switches and the
// file by their dispatch numbers, as its pages always did.

#include <QWidget>

#include <map>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QSlider;

namespace orquil::media {
class IMediaPlayer;
enum class MediaEvent;
}

class CMediaPlayer2 : public QWidget {
public:
    /// Loading a file starts it.
    static constexpr int kAutoStartProperty = 24;
    /// The picture surface shows.
    static constexpr int kShowDisplayProperty = 1017;
    /// The play and stop buttons and the position bar show.
    static constexpr int kShowControlsProperty = 1018;
    /// The status line shows.
    static constexpr int kShowStatusBarProperty = 1021;
    /// The file to play ("" lets go of the file).
    static constexpr int kFileNameProperty = 1026;

    explicit CMediaPlayer2(QWidget* parent = nullptr);
    ~CMediaPlayer2() override;

    /// Places the player in its parent under its control number; false without a parent. Like
    /// any child window it shows only once its owner shows it.
    bool Create(const std::u16string& windowName, const QRect& rect, QWidget* parent, int controlId);
    /// One of the switches (24, 1017, 1018, 1021); other numbers are refused.
    bool SetBoolProperty(int dispatchId, bool value);
    bool GetBoolProperty(int dispatchId) const;
    /// Loads the file (1026), or stops and lets go of the one loaded when the text is empty.
    void SetFileName(const std::u16string& path);
    const std::u16string& GetFileName() const { return m_file; }

    /// What the buttons do.
    void Play();
    void Stop();
    bool IsPlaying() const;

    /// Null when the media module cannot be opened: the buttons stay off and the status line says why.
    orquil::media::IMediaPlayer* GetMediaPlayer() const { return m_player.get(); }
    QPushButton* GetPlayButton() const { return m_play; }
    QPushButton* GetStopButton() const { return m_stop; }
    QLabel* GetStatusLine() const { return m_status; }
    QWidget* GetDisplay() const { return m_video; }

private:
    void OnMediaEvent(orquil::media::MediaEvent event);
    void ApplySwitches();
    void UpdateState();

    QWidget* m_video = nullptr;
    QWidget* m_controls = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_stop = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_status = nullptr;
    std::unique_ptr<orquil::media::IMediaPlayer> m_player;
    std::map<int, bool> m_switches;
    std::u16string m_file;
};
