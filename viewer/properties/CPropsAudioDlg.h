#pragma once
// The file tab's audio panel: plays the annotation of the one selected image from the panel's
// own copy of it, never from the side-car itself.

#include "viewer/properties/CPropertyDialog.h"

#include <memory>
#include <string>

class QAudioOutput;
class QMediaPlayer;
class QPushButton;

/// The least of a media player: a file, play and stop.
class CAnnotationPlayer : public QWidget {
public:
    explicit CAnnotationPlayer(QWidget* parent);
    ~CAnnotationPlayer() override;
    /// The file to play; empty lets go of the file.
    void SetFile(const std::u16string& path);
    const std::u16string& GetFile() const { return m_file; }
    void Play();
    void Stop();

private:
    std::u16string m_file;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_stop = nullptr;
};

class CPropsAudioDlg : public CPropertyDialog {
public:
    explicit CPropsAudioDlg(CPropertyBar2* bar, QWidget* parent = nullptr);
    ~CPropsAudioDlg() override;

    void RefreshContent() override;
    BOOL IsApplicable(const CDirRefTable& selection) override;

    CAnnotationPlayer* GetPlayer() const { return m_player.get(); }
    /// The copy the panel plays or played last.
    const std::u16string& GetTempPath() const { return m_tempPath; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<CAnnotationPlayer> m_player;
    std::u16string m_tempPath;
};
