#include "output/builder/CAudioFileDialog.h"

#include "output/builder/SlidoraServices.h"

#include "platform/sound/MediaLibrary.h"
#include "ui/dialogs/DialogServices.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orquil::builder {

using orquil::dialogs::FromQString;
using orquil::dialogs::ToQString;

namespace {

bool& PlaybackEnabled()
{
    static bool enabled = true;
    return enabled;
}

} // namespace

CMediaPlayer2::CMediaPlayer2(QWidget* parent) : QWidget(parent)
{
    setProperty("controlId", 9999);
    setMinimumSize(160, 40);
    // The sound that plays, so the user knows which file is heard.
    m_name = new QLabel(this);
    m_name->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_name);
    layout->addStretch();
}

CMediaPlayer2::~CMediaPlayer2()
{
    if (m_player)
        m_player->Stop();
}

void CMediaPlayer2::SetPlaybackEnabled(bool enabled)
{
    PlaybackEnabled() = enabled;
}

void CMediaPlayer2::SetFile(const std::u16string& path)
{
    m_file = path;
    m_name->setText(path.empty() ? QString() : QStringLiteral("\u266A ") + ToQString(FileNameOfPath(path)));
    if (!PlaybackEnabled())
        return;
    if (path.empty()) {
        if (m_player)
            m_player->Stop();
        return;
    }
    if (!m_player) {
        // Made at the first sound: a dialog that never previews never opens the audio device nor
        // the media module. Without the module the name shows and nothing is heard.
        media::IMediaLibrary* library = media::OpenMediaLibrary();
        if (!library)
            return;
        m_player = library->MakePlayer();
    }
    if (m_player->SetSource(path))
        m_player->Play();
}

CAudioFileDialog::CAudioFileDialog(const std::u16string& filter, QWidget* parent) : QFileDialog(parent)
{
    // The player lives in the dialog's own layout, so the native dialog cannot be used.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setDefaultSuffix(QStringLiteral("wav"));
    QStringList parts = ToQString(filter).split(u'|', Qt::SkipEmptyParts);
    if (parts.size() >= 2)
        setNameFilter(parts[0] + QStringLiteral(" (") + QString(parts[1]).replace(u';', u' ') + u')');
    m_player = new CMediaPlayer2(this);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_player, 0, grid->columnCount(), grid->rowCount(), 1);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kPreviewDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] { OnPreviewTimer(); });
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { OnFileNameChange(path); });
}

CAudioFileDialog::~CAudioFileDialog() = default;

void CAudioFileDialog::OnFileNameChange(const QString& path)
{
    m_current = path;
    m_timer->start();
}

void CAudioFileDialog::OnPreviewTimer()
{
    m_timer->stop();
    const std::u16string path = FromQString(m_current);
    m_player->SetFile(HasAudioExtension(path) ? path : std::u16string());
}

} // namespace orquil::builder
