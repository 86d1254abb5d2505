#pragma once
// The view window of the media decoder: plays the file the host hands it, with a play and a stop
// button, a position slider and, for videos, the picture.

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QSlider;

namespace orquil::media {
class IMediaLibrary;
class IMediaPlayer;
}

namespace orquil::qxm::media {

class MediaView : public QWidget {
public:
    /// library: the media module, which makes the player and the picture's surface.
    MediaView(QWidget* parent, bool video, orquil::media::IMediaLibrary& library);
    ~MediaView() override;

    bool FullView() const { return m_fullView; }
    QString Path() const { return m_path; }

protected:
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Open(const QString& path);
    void PlayOrPause();
    void Stop();
    void ShowState();

    std::unique_ptr<orquil::media::IMediaPlayer> m_player;
    QWidget* m_video = nullptr;
    QLabel* m_name;
    QPushButton* m_play;
    QPushButton* m_stop;
    QSlider* m_position;
    QString m_path;
    bool m_fullView = true;
    bool m_playOnOpen = false;
};

} // namespace orquil::qxm::media
