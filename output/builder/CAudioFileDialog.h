#pragma once
// The open dialog for sounds: the file dialog with a player beside it that previews the file the
// user points at, a quarter of a second after the pointing stops.

#include <QFileDialog>
#include <QWidget>

#include <memory>
#include <string>

class QLabel;
class QTimer;

namespace orquil::media {
class IMediaPlayer;
}

namespace orquil::builder {

/// The player window: plays the file it is given; an empty file stops it.
class CMediaPlayer2 : public QWidget {
public:
    explicit CMediaPlayer2(QWidget* parent = nullptr);
    ~CMediaPlayer2() override;
    void SetFile(const std::u16string& path);
    const std::u16string& File() const { return m_file; }
    /// Off: files are only remembered, nothing is played (tests).
    static void SetPlaybackEnabled(bool enabled);

private:
    std::u16string m_file;
    QLabel* m_name = nullptr;
    std::unique_ptr<orquil::media::IMediaPlayer> m_player;
};

class CAudioFileDialog : public QFileDialog {
public:
    static constexpr int kPreviewTimerId = 187;
    static constexpr int kPreviewDelayMs = 250;

    /// filter: "Name|*.wav;*.wma;*.mp3||".
    CAudioFileDialog(const std::u16string& filter, QWidget* parent = nullptr);
    ~CAudioFileDialog() override;

    CMediaPlayer2* Player() const { return m_player; }
    QTimer* PreviewTimer() const { return m_timer; }
    /// The pointed-at file changed: the preview follows after the delay.
    void OnFileNameChange(const QString& path);
    /// The delay is over: the player takes the file when it is a sound, else stops.
    void OnPreviewTimer();

private:
    CMediaPlayer2* m_player = nullptr;
    QTimer* m_timer = nullptr;
    QString m_current;
};

} // namespace orquil::builder
