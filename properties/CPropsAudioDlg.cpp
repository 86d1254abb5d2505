/*
 * Plays the annotation of a single selected entry from a temporary copy that the panel makes and
 * deletes itself. RefreshContent first drops the previous copy through LeaveSelection, then builds
 * the player if there is none, extracts a new copy and loads it with automatic start turned off.
 * m_tempPath keeps the name after its file is gone, so a later clean-up may find nothing to
 * remove, which is not an error.
 */
#include "properties/CPropsAudioDlg.h"

#include "platform/base/Text.h"
#include "imageview/audio/AudioAnnotationFiles.h"
#include "imageview/audio/CMediaPlayer2.h"
#include "properties/CPropertyBar2.h"

#include <filesystem>

namespace {

constexpr int kPlayerMargin = 7;
constexpr int kPanelHeight = 48;

std::filesystem::path Native(const std::u16string& path)
{
    return std::filesystem::path(orquil::text::Utf16ToUtf8(path));
}

} // namespace

CPropsAudioDlg::CPropsAudioDlg(CPropertyBar2* bar, QWidget* parent) : CPropertyDialog(bar, parent)
{
    resize(200, kPanelHeight);
}

CPropsAudioDlg::~CPropsAudioDlg()
{
    m_player.reset();
    // With an error_code a file that cannot be deleted is passed over instead of throwing out of
    // the destructor.
    std::error_code error;
    if (!m_tempPath.empty())
        std::filesystem::remove(Native(m_tempPath), error);
}

BOOL CPropsAudioDlg::IsApplicable(const CDirRefTable& selection)
{
    return selection.GetCount() == 1 && orquil::audio::HasAudioAnnotation(selection.GetAt(0)) ? TRUE : FALSE;
}

void CPropsAudioDlg::LeaveSelection()
{
    // The player lets go of the copy before it is deleted.
    if (m_player)
        m_player->SetFileName({});
    std::error_code error;
    if (!m_tempPath.empty())
        std::filesystem::remove(Native(m_tempPath), error);
}

void CPropsAudioDlg::RefreshContent()
{
    LeaveSelection();
    std::error_code error;
    const CDirRefTable& selection = GetBar()->GetSelection();
    // With none or several entries the player, if any, is kept without a file; an entry with no
    // annotation destroys it below.
    if (selection.GetCount() != 1)
        return;
    const DirEntryRefCountPtr entry = selection.GetAt(0);
    if (!orquil::audio::HasAudioAnnotation(entry)) {
        m_player.reset();
        return;
    }
    if (!m_player) {
        m_player = std::make_unique<CMediaPlayer2>();
        m_player->Create({}, rect().adjusted(kPlayerMargin, kPlayerMargin, -kPlayerMargin, -kPlayerMargin), this, 0);
        // A sound waits for its play button: no picture surface, no status line.
        m_player->SetBoolProperty(CMediaPlayer2::kAutoStartProperty, false);
        m_player->SetBoolProperty(CMediaPlayer2::kShowStatusBarProperty, false);
        m_player->SetBoolProperty(CMediaPlayer2::kShowControlsProperty, true);
        m_player->SetBoolProperty(CMediaPlayer2::kShowDisplayProperty, false);
    }
    // A copy is played, so the side-car stays free to be edited, renamed or deleted; each copy
    // gets a new private name.
    m_tempPath = orquil::audio::MakeAnnotationTempPath();
    // If the name, the extraction or the file is missing, the player is still shown but has
    // nothing loaded.
    if (!m_tempPath.empty() && orquil::audio::ExtractAudioAnnotation(entry, m_tempPath) &&
        std::filesystem::exists(Native(m_tempPath), error))
        m_player->SetFileName(m_tempPath);
    m_player->show();
}

void CPropsAudioDlg::resizeEvent(QResizeEvent* event)
{
    CPropertyDialog::resizeEvent(event);
    if (m_player)
        m_player->setGeometry(rect());
}
