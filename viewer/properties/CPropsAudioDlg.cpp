/*
 * Lets the user hear the audio annotation of a single selected image. Each refresh detaches the
 * player from the previous temporary copy, deletes that copy, extracts a new one and hands its
 * path to the player, which opens it only when Play is pressed. The order matters: a copy must be
 * let go before it is deleted, both on refresh and on destruction.
 */
#include "viewer/properties/CPropsAudioDlg.h"

#include "platform/base/Text.h"
#include "viewer/audio/AudioAnnotationFiles.h"
#include "viewer/properties/CPropertyBar2.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QPushButton>
#include <QUrl>

#include <filesystem>

namespace {

constexpr int kPlayerMargin = 7;
constexpr int kPanelHeight = 48;

std::filesystem::path Native(const std::u16string& path)
{
    return std::filesystem::path(orquil::text::Utf16ToUtf8(path));
}

} // namespace

CAnnotationPlayer::CAnnotationPlayer(QWidget* parent) : QWidget(parent)
{
    m_play = new QPushButton(QStringLiteral("Play"), this);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_play);
    layout->addWidget(m_stop);
    layout->addStretch();
    connect(m_play, &QPushButton::clicked, this, [this] { Play(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { Stop(); });
    SetFile({});
}

CAnnotationPlayer::~CAnnotationPlayer()
{
    Stop();
}

void CAnnotationPlayer::SetFile(const std::u16string& path)
{
    // An empty source makes the media player let go of the old file, so the caller can delete it
    // next. The new path is only remembered here; Play opens it.
    if (m_player)
        m_player->setSource(QUrl());
    m_file = path;
    m_play->setEnabled(!path.empty());
    m_stop->setEnabled(!path.empty());
}

void CAnnotationPlayer::Play()
{
    if (m_file.empty())
        return;
    // The media objects are made on the first Play, so a panel that is only looked at never
    // creates them. Both are children of this widget and are deleted with it.
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
    }
    m_player->setSource(QUrl::fromLocalFile(QString::fromStdU16String(m_file)));
    m_player->play();
}

void CAnnotationPlayer::Stop()
{
    if (m_player)
        m_player->stop();
}

CPropsAudioDlg::CPropsAudioDlg(CPropertyBar2* bar, QWidget* parent) : CPropertyDialog(bar, parent)
{
    resize(200, kPanelHeight);
}

CPropsAudioDlg::~CPropsAudioDlg()
{
    // The player goes first, since it may still hold the copy open. The error_code overload of
    // remove does not throw, so a copy already gone does no harm in a destructor.
    m_player.reset();
    std::error_code error;
    if (!m_tempPath.empty())
        std::filesystem::remove(Native(m_tempPath), error);
}

BOOL CPropsAudioDlg::IsApplicable(const CDirRefTable& selection)
{
    return selection.GetCount() == 1 && orquil::audio::HasAudioAnnotation(selection.GetAt(0)) ? TRUE : FALSE;
}

void CPropsAudioDlg::RefreshContent()
{
    if (m_player)
        m_player->SetFile({});
    std::error_code error;
    if (!m_tempPath.empty())
        std::filesystem::remove(Native(m_tempPath), error);
    const CDirRefTable& selection = GetBar()->GetSelection();
    if (selection.GetCount() != 1)
        return;
    const DirEntryRefCountPtr entry = selection.GetAt(0);
    if (!orquil::audio::HasAudioAnnotation(entry)) {
        m_player.reset();
        return;
    }
    if (!m_player) {
        m_player = std::make_unique<CAnnotationPlayer>(this);
        m_player->setGeometry(rect().adjusted(kPlayerMargin, kPlayerMargin, -kPlayerMargin, -kPlayerMargin));
    }
    // A copy is played, so the side-car stays free to be edited, renamed or deleted; each copy
    // gets a new private name.
    m_tempPath = orquil::audio::MakeAnnotationTempPath();
    // When no path is made or the extraction fails, the player keeps its empty file and is shown
    // with both buttons disabled.
    if (!m_tempPath.empty() && orquil::audio::ExtractAudioAnnotation(entry, m_tempPath) &&
        std::filesystem::exists(Native(m_tempPath), error))
        m_player->SetFile(m_tempPath);
    m_player->show();
}

void CPropsAudioDlg::resizeEvent(QResizeEvent* event)
{
    CPropertyDialog::resizeEvent(event);
    if (m_player)
        m_player->setGeometry(rect());
}
