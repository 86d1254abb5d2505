#pragma once
// The file tab's audio panel: a media player that plays the annotation of the one selected image
// from the panel's own copy of it, never from the side-car itself.

#include "properties/CPropertyDialog.h"

#include <memory>
#include <string>

class CMediaPlayer2;

class CPropsAudioDlg : public CPropertyDialog {
public:
    explicit CPropsAudioDlg(CPropertyBar2* bar, QWidget* parent = nullptr);
    ~CPropsAudioDlg() override;

    void RefreshContent() override;
    BOOL IsApplicable(const CDirRefTable& selection) override;
    void LeaveSelection() override;

    CMediaPlayer2* GetPlayer() const { return m_player.get(); }
    /// The copy the panel plays or played last.
    const std::u16string& GetTempPath() const { return m_tempPath; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<CMediaPlayer2> m_player;
    std::u16string m_tempPath;
};
