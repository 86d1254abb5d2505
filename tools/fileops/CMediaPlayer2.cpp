/*
 * Loads one file at a time into a Qt media player that feeds a video widget filling this widget
 * and an audio output owned here. Create places it in a parent, and SetFileName loads or releases
 * the file. The switches are kept in a map and read back from there.
 */
#include "tools/fileops/CMediaPlayer2.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

constexpr int kSwitches[] = {24, 1017, 1018, 1021};

} // namespace

CMediaPlayer2::CMediaPlayer2(QWidget* parent)
    : QWidget(parent), m_output(std::make_unique<QAudioOutput>()), m_player(std::make_unique<QMediaPlayer>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_video = new QVideoWidget(this);
    layout->addWidget(m_video);
    m_player->setAudioOutput(m_output.get());
    m_player->setVideoOutput(m_video);
    for (const int id : kSwitches)
        m_switches[id] = false;
}

CMediaPlayer2::~CMediaPlayer2()
{
    // The player is stopped and detached while the video widget still lives. That widget is a Qt
    // child and goes in the base destructor, after the player.
    m_player->stop();
    m_player->setVideoOutput(nullptr);
}

bool CMediaPlayer2::Create(const std::u16string& windowName, const QRect& rect, QWidget* parent, int controlId)
{
    if (parent == nullptr)
        return false;
    setParent(parent);
    setWindowTitle(QString::fromStdU16String(windowName));
    setObjectName(QStringLiteral("control%1").arg(controlId));
    setGeometry(rect);
    return true;
}

bool CMediaPlayer2::SetBoolProperty(int dispatchId, bool value)
{
    // The constructor seeds the map with the accepted numbers; looking up with find keeps an
    // unknown number from being added.
    const auto found = m_switches.find(dispatchId);
    if (found == m_switches.end())
        return false;
    found->second = value;
    return true;
}

bool CMediaPlayer2::GetBoolProperty(int dispatchId) const
{
    const auto found = m_switches.find(dispatchId);
    return found != m_switches.end() && found->second;
}

void CMediaPlayer2::SetFileName(const std::u16string& path)
{
    m_player->stop();
    m_file = path;
    // An empty name lets go of the file, so that its owner may delete it.
    m_player->setSource(path.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdU16String(path)));
}
