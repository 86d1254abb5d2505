#pragma once
// The view window of the media decoder: plays the file the host hands it, with a play and a stop
// button, a position slider and, for videos, the picture.

#include <QWidget>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QVideoWidget;

namespace orquil::qxm::media {

class MediaView : public QWidget {
public:
    MediaView(QWidget* parent, bool video);

    QMediaPlayer* Player() const { return m_player; }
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

    QMediaPlayer* m_player;
    QAudioOutput* m_output;
    QVideoWidget* m_video = nullptr;
    QLabel* m_name;
    QPushButton* m_play;
    QPushButton* m_stop;
    QSlider* m_position;
    QString m_path;
    bool m_fullView = true;
    bool m_playOnOpen = false;
};

} // namespace orquil::qxm::media
