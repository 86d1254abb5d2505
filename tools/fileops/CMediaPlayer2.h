#pragma once
// The embedded media player of a pane: a video surface with its sound, loaded with one file at a
// time. Its owner sets four switches and the file by their dispatch numbers, as its pages did.

#include <QWidget>

#include <map>
#include <memory>
#include <string>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;

class CMediaPlayer2 : public QWidget {
public:
    /// The dispatch number of the file to play ("" lets go of the file).
    static constexpr int kFileNameProperty = 1026;

    explicit CMediaPlayer2(QWidget* parent = nullptr);
    ~CMediaPlayer2() override;

    /// Places the player in its parent under its control number; false without a parent.
    bool Create(const std::u16string& windowName, const QRect& rect, QWidget* parent, int controlId);
    /// One of the switches (24, 1017, 1018, 1021); other numbers are refused.
    bool SetBoolProperty(int dispatchId, bool value);
    bool GetBoolProperty(int dispatchId) const;
    /// Loads the file, or lets go of the one loaded when the text is empty.
    void SetFileName(const std::u16string& path);
    const std::u16string& GetFileName() const { return m_file; }

private:
    QVideoWidget* m_video = nullptr;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    std::map<int, bool> m_switches;
    std::u16string m_file;
};
