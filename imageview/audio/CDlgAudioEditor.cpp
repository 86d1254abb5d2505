/*
 * Plays, records, trims and combines one WAV sound in a modal dialog, then stores it beside or
 * inside a picture. Two copies of the sound matter: the file at workingPath and the loaded
 * m_sound. An edit takes the bytes from m_sound, writes the result over workingPath and loads that
 * file again. Recording writes straight into workingPath, so meanwhile the earlier sound is kept
 * in m_sound until StopRecording combines the two. Sliders, play cursor and range share a scale of
 * fifty positions, which Step and OffsetOfPosition turn into bytes.
 */
#include "imageview/audio/CDlgAudioEditor.h"

#include "core/ui/CWaitCursor.h"
#include "core/ui/ProgressDialog.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/FileMetadataWriter.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"
#include "imageview/audio/AdpcmConversion.h"
#include "imageview/audio/AudioAnnotationFiles.h"
#include "imageview/audio/CMyMacSliderCtrl.h"
#include "imageview/audio/SoundEditing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using orquil::sound::WaveFormat;

// Slider positions run from 0 to 49, fifty in total, which is why Step divides by 50; the activity
// bar uses the same span.
constexpr int kSliderMax = 49;
// How often, in milliseconds, OnIdle looks for a sound that has ended by itself.
constexpr int kIdleMs = 100;

// Texts of the editor.
constexpr DWORD IDS_NO_CAPTURE_FORMAT = 1265, IDS_SOUND_FILTER = 1266, IDS_SOUND_START_FAILED = 1267,
                IDS_EDITOR_TITLE = 1268, IDS_PAUSE = 1269, IDS_SAVE_TITLE = 1270, IDS_WRITE_FAILED = 1271,
                IDS_OPEN_TITLE = 1272, IDS_LOAD_FAILED = 1274, IDS_CAPTURE_FAILED = 1275, IDS_SAVE_CHANGES = 1276,
                IDS_PLAY = 1277, IDS_DEEP_SAMPLES = 1278, IDS_WANT_16 = 1279, IDS_WANT_8 = 1280,
                IDS_FORMAT_DIFFERS = 1281, IDS_SWITCH_FORMAT = 1282, IDS_NO_SOUND_SYSTEM = 1283,
                IDS_UNSUPPORTED_FORMAT = 1284, IDS_EMBED_TEXT = 1287, IDS_EMBED_TITLE = 1288, IDS_EMBED_FAILED = 1289,
                IDS_INSERT_PAST_END = 1290, IDS_TRIM_EMPTY = 1291, IDS_TRIM_TOO_SHORT = 1292, IDS_DELETE_EMPTY = 1293,
                IDS_DELETE_ALL = 1294, IDS_DELETE_TOO_SHORT = 1295, IDS_CAPTURE_FILE_FAILED = 1296,
                IDS_APPEND_FAILED = 1297, IDS_INSERT_FAILED = 1298;

QString Text(DWORD id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}
std::u16string Text16(DWORD id)
{
    return orquil::lang::LoadString(id);
}
fs::path Native(const std::u16string& path)
{
    return fs::path(orquil::text::Utf16ToUtf8(path));
}

// "/pics/a.jpg" gives "/pics" and "/a.jpg" gives "/", so the root is not lost; a bare name gives
// an empty folder.
std::u16string FolderOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::u16string NameOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Adding 0.05 rounds to the nearest tenth: 75.26 gives "01:15.3". The cap at 9 stops a carry from
// printing two digits: 59.97 would reach 10 tenths and is shown as "00:59.9".
QString TimeText(double seconds)
{
    const int minutes = static_cast<int>(seconds / 60);
    const double rest = seconds - minutes * 60;
    const int whole = static_cast<int>(rest);
    const int tenths = std::min(9, static_cast<int>((rest - whole + 0.05) * 10));
    return QString::asprintf("%02d:%02d.%d", minutes, whole, tenths);
}

// Numbers and words are counted separately, so "%u %s, %u %s" takes rate1, word1, rate2, word2 in
// whatever order the translation mixes them. Placeholders beyond the second of a kind repeat the
// second value, and a percent sign before another letter is copied unchanged.
std::u16string Format2(DWORD id, unsigned rate1, const char16_t* word1, unsigned rate2 = 0,
                       const char16_t* word2 = nullptr)
{
    // The language library's "%u ... %s" pattern filled in order.
    QString pattern = Text(id);
    QString out;
    const QString words[2] = {QString::fromStdU16String(word1), word2 ? QString::fromStdU16String(word2) : QString()};
    const unsigned rates[2] = {rate1, rate2};
    int rateIndex = 0, wordIndex = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && (pattern[i + 1] == u'u' || pattern[i + 1] == u's')) {
            out += pattern[i + 1] == u'u' ? QString::number(rates[std::min(rateIndex++, 1)])
                                          : words[std::min(wordIndex++, 1)];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out.toStdU16String();
}

// The last folder of the save dialog, for the life of the process.
std::u16string g_saveFolder;

// The language library's filter, "text|patterns|...|" pairs, as the file dialogs' filters.
QString SoundFilter()
{
    // "Sound|*.wav;*.snd" becomes "Sound (*.wav *.snd)", the form Qt reads patterns from. A text
    // that already has a parenthesis is kept as it stands, without adding the patterns again.
    const QStringList parts = Text(IDS_SOUND_FILTER).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // A list closed by two bars leaves an empty text, which ends it.
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + QStringLiteral(" (") + patterns + u')');
    }
    return filters.isEmpty() ? QStringLiteral("*.wav") : filters.join(QStringLiteral(";;"));
}

const char16_t* ChannelsWord(int channels)
{
    return channels == 1 ? u"Mono" : u"Stereo";
}

// Takes a copy, so the bytes outlive the sound they came from; InsertRecording depends on this. A
// sound that cannot be locked gives an empty vector.
std::vector<std::uint8_t> SoundBytes(CSound& sound)
{
    std::uint8_t* bytes = sound.Lock();
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + sound.GetByteSize()) : std::vector<std::uint8_t>();
}

// A red record mark with its hot spot in the middle, over the dialog while it records.
QCursor RecordingCursor()
{
    QPixmap mark(24, 24);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(QColor(200, 0, 0));
    painter.drawEllipse(QRectF(3, 3, 18, 18));
    // Painting must be finished before the pixmap is handed to the cursor.
    painter.end();
    return QCursor(mark, 12, 12);
}

} // namespace

// Just fetches the sound system and builds the widgets; devices are opened later, by Initialise,
// when exec runs.
CDlgAudioEditor::CDlgAudioEditor(QWidget* parent) : QDialog(parent), m_system(orquil::sound::GetSoundSystem())
{
    BuildControls();
}

// Covers a dialog destroyed without passing through FinishDialog; after FinishDialog this second
// release finds nothing left to do.
CDlgAudioEditor::~CDlgAudioEditor()
{
    ReleaseAudio();
}

// Widgets get their numeric id as a "controlId" property, which Control searches for later. Ranges
// and starting values are left to Initialise.
void CDlgAudioEditor::BuildControls()
{
    auto id = [](QWidget* widget, int controlId) {
        widget->setProperty("controlId", controlId);
        return widget;
    };
    auto button = [&](int controlId, const QString& text) {
        auto* b = new QPushButton(text, this);
        id(b, controlId);
        // Push buttons in a QDialog are auto-default otherwise, and Return would then press one of
        // them.
        b->setAutoDefault(false);
        return b;
    };
    auto check = [&](int controlId, const QString& text) {
        auto* c = new QCheckBox(text, this);
        id(c, controlId);
        return c;
    };
    m_status = new QLabel(this);
    id(m_status, kStatus);
    m_time = new QLabel(QStringLiteral("00:00.0 / 00:00.0"), this);
    id(m_time, kTime);
    m_positionSlider = new CMyMacSliderCtrl(this);
    id(m_positionSlider, kPosition);
    m_positionSlider->setTickPosition(QSlider::TicksBelow);
    m_rangeStartSlider = new CMyMacSliderCtrl(this);
    id(m_rangeStartSlider, kRangeStart);
    m_rangeEndSlider = new CMyMacSliderCtrl(this);
    id(m_rangeEndSlider, kRangeEnd);
    m_activity = new QProgressBar(this);
    id(m_activity, kActivity);
    m_activity->setTextVisible(false);
    m_rangeEnabled = check(kRangeEnabled, QStringLiteral("&Range"));
    m_new = check(kNew, QStringLiteral("&New"));
    m_append = check(kAppend, QStringLiteral("&Append"));
    m_insert = check(kInsert, QStringLiteral("&Insert"));
    m_mix = check(kMix, QStringLiteral("&Mix"));
    m_overwrite = check(kOverwrite, QStringLiteral("&Overwrite"));
    m_deviceList = new QComboBox(this);
    id(m_deviceList, kDevice);
    m_formatList = new QComboBox(this);
    id(m_formatList, kFormat);
    m_open = button(kOpen, QStringLiteral("&Open..."));
    m_saveAs = button(kSaveAs, QStringLiteral("Save &As..."));
    m_play = button(kPlay, Text(IDS_PLAY));
    m_stop = button(kStop, QStringLiteral("&Stop"));
    m_record = button(kRecord, QStringLiteral("&Record"));
    m_record->setCheckable(true);
    m_trim = button(kTrim, QStringLiteral("&Trim to Range"));
    m_deleteRange = button(kDelete, QStringLiteral("&Delete Range"));
    auto* help = button(kHelp, QStringLiteral("&Help"));
    auto* ok = button(1, QStringLiteral("OK"));
    auto* cancel = button(2, QStringLiteral("Cancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    auto* transport = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_record),
                       static_cast<QWidget*>(m_time)})
        transport->addWidget(w);
    layout->addLayout(transport);
    layout->addWidget(m_positionSlider);
    auto* range = new QGridLayout;
    range->addWidget(m_rangeEnabled, 0, 0);
    range->addWidget(m_rangeStartSlider, 0, 1);
    range->addWidget(m_rangeEndSlider, 1, 1);
    range->addWidget(m_trim, 0, 2);
    range->addWidget(m_deleteRange, 1, 2);
    layout->addLayout(range);
    auto* modes = new QHBoxLayout;
    for (QCheckBox* mode : {m_new, m_append, m_insert, m_mix, m_overwrite}) {
        modes->addWidget(mode);
        // clicked comes from the user and not from setChecked, so the unchecking done in CheckMode
        // does not call back here. Clicking the checked mode clears it and leaves no mode
        // selected; StopRecording then combines nothing.
        connect(mode, &QCheckBox::clicked, this, [this, mode] { CheckMode(mode); });
    }
    layout->addLayout(modes);
    layout->addWidget(m_activity);
    auto* devices = new QGridLayout;
    devices->addWidget(new QLabel(QStringLiteral("Recording device:"), this), 0, 0);
    devices->addWidget(m_deviceList, 0, 1);
    devices->addWidget(new QLabel(QStringLiteral("Recording format:"), this), 1, 0);
    devices->addWidget(m_formatList, 1, 1);
    layout->addLayout(devices);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_open);
    bottom->addWidget(m_saveAs);
    bottom->addStretch();
    bottom->addWidget(help);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    connect(m_play, &QPushButton::clicked, this, [this] { OnPlay(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { OnStop(); });
    connect(m_open, &QPushButton::clicked, this, [this] { OnOpen(); });
    connect(m_saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    // Also clicked rather than toggled: code that calls setChecked(false) on this button does not
    // trigger OnRecord and has to call OnRecord or StopRecording itself when a recording must end.
    connect(m_record, &QPushButton::clicked, this, [this](bool on) { OnRecord(on); });
    connect(m_trim, &QPushButton::clicked, this, [this] { OnTrim(); });
    connect(m_deleteRange, &QPushButton::clicked, this, [this] { OnDeleteRange(); });
    connect(help, &QPushButton::clicked, this, [] { orquil::dialogs::ShowHelpTopic(nullptr, u"200"); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_rangeEnabled, &QCheckBox::toggled, this, [this](bool on) {
        m_trim->setEnabled(on);
        m_deleteRange->setEnabled(on);
    });
    // activated is not emitted by setCurrentIndex, so SelectSoundFormat can change the row without
    // rebuilding the capture buffer.
    connect(m_formatList, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnFormatChange(); });
    connect(m_deviceList, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnDeviceChange(); });
    // Dragging moves the play cursor at once, and the time is then read from the slider rather
    // than from the buffer.
    m_positionSlider->onScroll = [this](int, int position) {
        if (!m_sound || !m_sound->GetBuffer())
            return;
        m_sound->GetBuffer()->SetCurrentPosition(OffsetOfPosition(position));
        UpdateTimeDisplay(true);
    };
    // Releasing the slider during a pause ends the pause: the next OnIdle resets the buttons, and
    // the next Play starts from the slider instead of resuming.
    m_positionSlider->onReleased = [this] {
        if (m_sound && (m_sound->IsPlaying() || paused)) {
            paused = false;
            m_sound->GetBuffer()->SetCurrentPosition(OffsetOfPosition(m_positionSlider->value()));
        }
    };
    auto* idle = new QTimer(this);
    idle->setInterval(kIdleMs);
    connect(idle, &QTimer::timeout, this, [this] { OnIdle(); });
    idle->start();
}

// A child without the property reads as 0, which makes 0 unusable as an id.
QWidget* CDlgAudioEditor::Control(int id) const
{
    for (QWidget* child : findChildren<QWidget*>())
        if (child->property("controlId").toInt() == id)
            return child;
    return nullptr;
}

// Both strings stay in locals because the message box receives bare pointers into them.
int CDlgAudioEditor::Ask(UINT text, UINT type)
{
    const std::u16string message = Text16(text);
    const std::u16string caption = Text16(IDS_EDITOR_TITLE);
    return MessageBoxW(nullptr, message.c_str(), caption.c_str(), type);
}

void CDlgAudioEditor::SetStatus(UINT stringId)
{
    m_status->setText(Text(stringId));
}

// Brings up playback, the device list and the notification handler. Initialise calls it once and
// OnDeviceChange again after ReleaseAudio, so it must work on a list that is already filled.
bool CDlgAudioEditor::InitAudio()
{
    m_capture.Release();
    m_captureFile.reset();
    if (!m_system.HasPlaybackDevice()) {
        Ask(IDS_NO_SOUND_SYSTEM, MB_OK | MB_ICONERROR);
        return false;
    }
    // The row is remembered over the refill and limited to the new length: row 2 becomes row 1
    // when two devices remain. An empty list reports -1, which is raised to 0.
    const int selected = std::max(0, m_deviceList->currentIndex());
    m_devices = m_system.EnumerateCaptureDevices();
    m_deviceList->clear();
    for (const orquil::sound::CaptureDeviceInfo& device : m_devices)
        m_deviceList->addItem(QString::fromStdU16String(device.description));
    if (m_deviceList->count() > 0)
        m_deviceList->setCurrentIndex(std::min(selected, m_deviceList->count() - 1));
    // The notification is queued, so OnNotify runs from the dialog's event loop and not inside the
    // sound system's call. The dialog may be gone when the notification arrives or when the queued
    // call is delivered, hence the guarded pointer and both tests.
    QPointer<CDlgAudioEditor> self(this);
    m_system.SetNotificationHandler([self] {
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        self->OnNotify();
                },
                Qt::QueuedConnection);
    });
    // Tells ReleaseAudio that there is a handler of this dialog's to take out again.
    m_audioReady = true;
    return true;
}

// May be called repeatedly, since each step tolerates what is already gone. It drops m_sound as
// well, so a caller that carries on, such as OnDeviceChange, must load the sound again.
void CDlgAudioEditor::ReleaseAudio()
{
    if (m_captureFile)
        m_captureFile->Close();
    m_captureFile.reset();
    m_capture.Release();
    m_sound.reset();
    // The handler belongs to the shared sound system, so it is cleared only when InitAudio has set
    // it for this dialog.
    if (m_audioReady)
        m_system.SetNotificationHandler({});
    m_audioReady = false;
}

void CDlgAudioEditor::ProbeCaptureFormats()
{
    // Each probe opens the device, which can take a moment on some hardware.
    CWaitCursor wait;
    m_formatList->clear();
    for (int i = 0; i < orquil::sound::kCaptureFormatCount; ++i) {
        // Unsupported formats get no row, so row and format index differ: if just 0 and 2 are
        // supported, row 1 holds 2. The index is stored as item data, and readers must use
        // currentData, not currentIndex.
        const WaveFormat format = orquil::sound::FormatFromIndex(i);
        m_formatSupported[i] = m_system.SupportsCaptureFormat(m_captureDevice, format);
        if (m_formatSupported[i])
            m_formatList->addItem(QString::fromStdU16String(orquil::sound::FormatText(format)), i);
    }
    if (m_formatList->count() > 0)
        m_formatList->setCurrentIndex(0);
}

// Opens the device in m_captureDevice with m_captureFormat, so both have to be set before the
// call.
HRESULT CDlgAudioEditor::CreateCaptureBuffer()
{
    return m_capture.Create(m_system, m_captureDevice, m_captureFormat);
}

// Device, formats, controls, working sound and capture buffer come in this order because each
// stage uses results of earlier ones. A false result means the user has been told and the dialog
// must not be shown.
bool CDlgAudioEditor::Initialise()
{
    if (!InitAudio()) {
        Ask(IDS_SOUND_START_FAILED, MB_OK | MB_ICONERROR);
        return false;
    }
    ProbeCaptureFormats();
    if (m_formatList->count() == 0) {
        Ask(IDS_NO_CAPTURE_FORMAT, MB_OK | MB_ICONERROR);
        ReleaseAudio();
        return false;
    }
    // The first supported format is the default; a sound that loads further down replaces it with
    // its own.
    m_captureFormat = orquil::sound::FormatFromIndex(m_formatList->currentData().toInt());
    for (CMyMacSliderCtrl* slider : {m_positionSlider, m_rangeStartSlider, m_rangeEndSlider})
        slider->setRange(0, kSliderMax);
    m_positionSlider->setValue(0);
    m_positionSlider->SetSelection(0, kSliderMax);
    m_positionSlider->setTickInterval(5);
    m_rangeStartSlider->setValue(0);
    m_rangeEndSlider->setValue(kSliderMax);
    m_activity->setRange(0, kSliderMax);
    m_activity->setValue(0);
    m_new->setChecked(true);
    m_trim->setEnabled(false);
    m_deleteRange->setEnabled(false);
    setWindowTitle(Text(IDS_EDITOR_TITLE) + QLatin1Char(' ') + QString::fromStdU16String(imageName));

    if (!workingPath.empty()) {
        const std::u16string conversionTarget = orquil::audio::MakeAnnotationTempPath();
        WaveFormat header;
        if (ProbeWaveHeader(workingPath, header) == 0) {
            // PCM must have 8 or 16 bits and other formats 4 bits, the kind ConvertAdpcmFile is
            // then given. A 24-bit PCM file, for example, is refused here and the dialog does not
            // open.
            const bool pcm = header.formatTag == orquil::sound::kWaveFormatPcm;
            if ((!pcm && header.bitsPerSample != 4) ||
                (pcm && header.bitsPerSample != 8 && header.bitsPerSample != 16)) {
                Ask(IDS_UNSUPPORTED_FORMAT, MB_OK);
                ReleaseAudio();
                return false;
            }
            std::error_code error;
            // After a conversion the PCM file takes over as workingPath and the compressed one is
            // deleted. If the conversion fails, workingPath stays and LoadWorkingSound still tries
            // it.
            if (!pcm && ConvertAdpcmFile(workingPath, conversionTarget) == 0) {
                fs::remove(Native(workingPath), error);
                workingPath = conversionTarget;
            } else if (!conversionTarget.empty()) {
                fs::remove(Native(conversionTarget), error);
            }
        }
        // Choosing the format here, before CreateCaptureBuffer below, makes new recordings match
        // the loaded sound without opening the device twice.
        if (LoadWorkingSound()) {
            SelectSoundFormat();
            m_append->setEnabled(true);
        }
    } else {
        // Without a sound there is nothing to play, save or join to. Mix and Overwrite stay
        // clickable, but StopRecording ignores them while m_sound is null.
        for (QWidget* w : {static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_stop),
                           static_cast<QWidget*>(m_append), static_cast<QWidget*>(m_insert),
                           static_cast<QWidget*>(m_positionSlider), static_cast<QWidget*>(m_saveAs)})
            w->setEnabled(false);
    }
    if (FAILED(CreateCaptureBuffer())) {
        Ask(IDS_LOAD_FAILED, MB_OK | MB_ICONERROR);
        ReleaseAudio();
        return false;
    }
    return true;
}

// Opens the audio first and returns Rejected without showing the dialog if that fails.
int CDlgAudioEditor::exec()
{
    if (!Initialise())
        return QDialog::Rejected;
    return QDialog::exec();
}

// Bytes per slider position: 88200 bytes give 88201 / 50 = 1764. Below 49 bytes the result is 0,
// so callers that divide by it must test for that.
std::uint32_t CDlgAudioEditor::Step() const
{
    return m_sound ? (m_sound->GetByteSize() + 1) / 50 : 0;
}

// With step 1764, position 25 is byte 44100. The product is formed in 64 bits, negative positions
// count as 0, and the offset is aligned to the sound's frame size so that a sample or a stereo
// pair is not split. Without a sound the result comes from step 0.
std::uint32_t CDlgAudioEditor::OffsetOfPosition(int position) const
{
    const WaveFormat* format = m_sound ? m_sound->GetBufferFormat() : nullptr;
    const std::uint64_t offset = std::uint64_t{Step()} * static_cast<std::uint32_t>(std::max(0, position));
    return orquil::audio::AlignToFrame(static_cast<std::int64_t>(offset), format ? format->blockAlign : 1);
}

bool CDlgAudioEditor::RangeEnabled() const
{
    return m_rangeEnabled->isChecked();
}

// Keeps the modes exclusive. The clicked box itself is left alone, because Qt has already changed
// it.
void CDlgAudioEditor::CheckMode(QCheckBox* mode)
{
    for (QCheckBox* other : {m_new, m_append, m_insert, m_mix, m_overwrite})
        if (other != mode)
            other->setChecked(false);
}

std::u16string CDlgAudioEditor::SidecarPath() const
{
    return orquil::audio::AnnotationSidecarPath(imageFolder.empty() ? imageName : imageFolder + u"/" + imageName);
}

// With a picture "a.jpg" and a file "b.wav" the status reads "a.jpg (b.wav)"; without a picture it
// is just the file name.
void CDlgAudioEditor::ShowFileName(const std::u16string& path)
{
    std::u16string text = NameOf(path);
    if (!imageName.empty())
        text = imageName + u" (" + text + u")";
    m_status->setText(QString::fromStdU16String(text));
}

// Takes the position from the slider when the user has moved it, or from the play cursor while the
// sound runs. The result says whether both times read the same, which OnNotify takes as having
// reached the end.
bool CDlgAudioEditor::UpdateTimeDisplay(bool fromSlider)
{
    const WaveFormat* format = m_sound ? m_sound->GetBufferFormat() : nullptr;
    // Falls back to 1 so that a missing format or a zero byte rate does not divide by zero.
    const double rate = format && format->avgBytesPerSec ? format->avgBytesPerSec : 1.0;
    const double duration = (m_sound ? m_sound->GetByteSize() : 0) / rate;
    const std::uint32_t at = fromSlider
                                 ? OffsetOfPosition(m_positionSlider->value())
                                 : (m_sound && m_sound->GetBuffer() ? m_sound->GetBuffer()->GetCurrentPosition() : 0);
    double position = at / rate;
    // The last notice can arrive slightly before the end. For 176400 bytes at 88200 per second, a
    // cursor at 1.95 s is shown as 2.0, and the texts then match.
    if (duration - position < 0.1)
        position = duration;
    const QString left = TimeText(position), right = TimeText(duration);
    m_time->setText(left + QStringLiteral(" / ") + right);
    return left == right;
}

// The Stop button doubles as a state: OnIdle reads its enabled flag to tell whether a sound was
// started. Pausing bypasses this method, so Stop stays enabled during a pause.
void CDlgAudioEditor::SetTransportState(bool playing)
{
    m_stop->setEnabled(playing);
    m_play->setEnabled(true);
    m_record->setEnabled(!playing);
    m_open->setEnabled(!playing);
    m_play->setText(Text(playing ? IDS_PAUSE : IDS_PLAY));
    (playing ? m_stop : m_play)->setFocus();
}

// Matches by the displayed text, since the sound carries no format index. An unsupported format
// falls back to the first row. Only m_captureFormat changes here; once a capture buffer exists,
// the caller must follow with OnFormatChange.
void CDlgAudioEditor::SelectSoundFormat()
{
    const WaveFormat* format = m_sound ? m_sound->GetBufferFormat() : nullptr;
    if (!format || m_formatList->count() == 0)
        return;
    const int match = m_formatList->findText(QString::fromStdU16String(orquil::sound::FormatText(*format)));
    m_formatList->setCurrentIndex(match < 0 ? 0 : match);
    m_captureFormat = orquil::sound::FormatFromIndex(m_formatList->currentData().toInt());
}

// Replaces m_sound with what workingPath holds now and resets the buttons. On failure m_sound is
// null, Play and Stop stay disabled and the status shows the error, so callers test m_sound or the
// result before using the sound. The position slider is not touched.
bool CDlgAudioEditor::LoadWorkingSound()
{
    if (m_sound) {
        m_sound->Stop();
        m_sound->Rewind();
    }
    m_play->setEnabled(false);
    m_stop->setEnabled(false);
    m_status->clear();
    // The old sound is let go before the file is opened again.
    m_sound.reset();
    if (FAILED(CreateSoundFromFile(m_system, m_sound, workingPath))) {
        m_sound.reset();
        SetStatus(IDS_LOAD_FAILED);
        return false;
    }
    std::vector<std::uint32_t> positions;
    UpdateTimeDisplay(false);
    ShowFileName(workingPath);
    SetTransportState(false);
    for (QWidget* w : {static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_append), static_cast<QWidget*>(m_insert),
                       static_cast<QWidget*>(m_positionSlider), static_cast<QWidget*>(m_saveAs)})
        w->setEnabled(true);
    return true;
}

// Serves both directions: a playing sound moves the slider and the time, and otherwise a running
// recording has its captured data written to the file.
void CDlgAudioEditor::OnNotify()
{
    if (m_sound && m_sound->IsPlaying()) {
        const std::uint32_t step = Step();
        const std::uint32_t cursor = m_sound->GetBuffer()->GetCurrentPosition();
        // Notices are set at k * step - 1, so adding 1 gives k: with step 1764 the tenth falls at
        // 17639, 17639 / 1764 is 9, and the slider goes to 10. Step 0 is tested first because it
        // would divide by zero.
        m_positionSlider->setValue(step == 0 ? 0 : std::min<int>(kSliderMax, static_cast<int>(cursor / step) + 1));
        if (UpdateTimeDisplay(false))
            m_positionSlider->setValue(kSliderMax);
        const int position = m_positionSlider->value();
        // Playback halts at the end of the range, unless the end slider lies before the start
        // slider. Since paused is not set, OnIdle then puts the buttons back to the stopped state.
        if (RangeEnabled() && position >= m_rangeEndSlider->value() &&
            m_rangeEndSlider->value() >= m_rangeStartSlider->value()) {
            m_sound->Stop();
            m_play->setText(Text(IDS_PLAY));
        }
        return;
    }
    if (!recording)
        return;
    const int activity = m_activity->value();
    // The bar shows that data keeps arriving, not how loud it is: it climbs by one per notice and
    // wraps to 0 after 49.
    m_activity->setValue(activity >= kSliderMax ? 0 : activity + 1);
    const orquil::sound::ICaptureBuffer* buffer = m_capture.GetBuffer();
    if (buffer && buffer->IsDeviceLost()) {
        // What was recorded up to here is kept; the recording ends.
        Ask(IDS_CAPTURE_FAILED, MB_OK | MB_ICONERROR);
        m_record->setChecked(false);
        OnRecord(false);
        return;
    }
    // A failed write ends the recording the same way as the user's click does, and what reached
    // the file is still combined.
    if (FAILED(m_capture.Drain(m_captureFile.get()))) {
        m_record->setChecked(false);
        OnRecord(false);
    }
}

// A sound that runs out does not press Stop, so this notices that Stop is enabled while nothing
// plays and no pause is on.
void CDlgAudioEditor::OnIdle()
{
    if (m_stop->isEnabled() && m_sound && !m_sound->IsPlaying() && !paused)
        SetTransportState(false);
}

// One button covers three cases, tested in this order: resume a paused sound where it stands,
// pause a playing one, or start afresh from the slider or the range.
void CDlgAudioEditor::OnPlay()
{
    if (!m_sound)
        return;
    if (paused) {
        if (SUCCEEDED(m_sound->Play())) {
            paused = false;
            SetTransportState(true);
        }
        return;
    }
    if (m_sound->IsPlaying()) {
        m_sound->Stop();
        m_play->setText(Text(IDS_PLAY));
        paused = true;
        return;
    }
    const std::uint32_t size = m_sound->GetByteSize();
    const std::uint32_t step = Step();
    std::vector<std::uint32_t> positions;
    // For 88200 bytes the step is 1764 and the notices fall at 1763, 3527 and so on up to 86435,
    // plus one on the last byte, 88199. The zero test keeps k * step - 1 from wrapping around when
    // the step is 0.
    for (std::uint32_t k = 1; k <= 49; ++k)
        positions.push_back(k * step == 0 ? 0 : k * step - 1);
    positions.push_back(size - 1);
    m_sound->GetBuffer()->SetNotificationPositions(std::move(positions));
    int p = m_positionSlider->value();
    // With the range enabled, playback begins at its start slider and the position slider follows.
    if (RangeEnabled()) {
        p = m_rangeStartSlider->value();
        m_positionSlider->setValue(p);
    }
    // The slider rests at 49 after a sound has run to its end, so Play from there begins again at
    // 0.
    if (p == kSliderMax) {
        p = 0;
        m_positionSlider->setValue(0);
    }
    m_sound->GetBuffer()->SetCurrentPosition(OffsetOfPosition(p));
    if (SUCCEEDED(m_sound->Play())) {
        paused = false;
        SetTransportState(true);
    }
}

// The slider goes to 0 before the time is updated, because that update reads the slider.
void CDlgAudioEditor::OnStop()
{
    if (m_sound) {
        m_sound->Stop();
        m_sound->Rewind();
        m_positionSlider->setValue(0);
        UpdateTimeDisplay(true);
    }
    SetTransportState(false);
}

// Copies or converts the chosen file into a fresh temporary file and makes that the working sound.
// The chooseFile hook, when set, stands in for the file dialog; an empty answer leaves the current
// sound in place.
void CDlgAudioEditor::OnOpen()
{
    m_positionSlider->setValue(0);
    // The working copy of the last file opened lies in the temporary folder: each Open starts in
    // the picture's folder.
    const std::u16string chosen =
        chooseFile ? chooseFile(false, imageFolder)
                   : QFileDialog::getOpenFileName(this, Text(IDS_OPEN_TITLE), QString::fromStdU16String(imageFolder),
                                                  SoundFilter())
                         .toStdU16String();
    if (!chosen.empty()) {
        // A private copy is edited, never the user's file nor a same-named file of the folder.
        const std::u16string copy = orquil::audio::MakeAnnotationTempPath();
        WaveFormat header;
        // The same rule as in Initialise: a 4-bit format other than PCM goes through the
        // converter, while others are copied byte for byte and left for LoadWorkingSound to accept
        // or refuse.
        const bool compressed = ProbeWaveHeader(chosen, header) == 0 &&
                                header.formatTag != orquil::sound::kWaveFormatPcm && header.bitsPerSample == 4;
        std::error_code error;
        bool copied = !copy.empty();
        if (copied && compressed)
            copied = ConvertAdpcmFile(chosen, copy) == 0;
        else if (copied)
            copied = fs::copy_file(Native(chosen), Native(copy), fs::copy_options::overwrite_existing, error);
        if (copied) {
            // The earlier working copy is deleted only once the new one exists, so a failed Open
            // keeps the sound being edited.
            if (!workingPath.empty() && workingPath != copy)
                fs::remove(Native(workingPath), error);
            workingPath = copy;
            if (LoadWorkingSound()) {
                SelectSoundFormat();
                // The capture buffer already exists with the former format, so it has to be
                // rebuilt to match the newly selected row.
                OnFormatChange();
            }
        } else {
            if (!copy.empty())
                fs::remove(Native(copy), error);
            SetStatus(IDS_LOAD_FAILED);
        }
    }
    modified = true;
}

// Writes m_sound, or the part selected by start, end and cutRange, to a file; a null path asks the
// user for one. Returns 0 on success, -2 if the user cancels, -3 without a sound, -1 if the file
// cannot be opened or the sound not locked, and otherwise the failing HRESULT. Callers pass 0, 0
// and false when no range is meant.
int CDlgAudioEditor::SaveSound(const std::u16string* path, std::int64_t start, std::int64_t end, bool cutRange)
{
    std::u16string target = path ? *path : std::u16string();
    if (!path) {
        target = chooseFile ? chooseFile(true, g_saveFolder)
                            : QFileDialog::getSaveFileName(this, Text(IDS_SAVE_TITLE),
                                                           QString::fromStdU16String(g_saveFolder), SoundFilter())
                                  .toStdU16String();
        if (target.empty())
            return -2;
        // The folder is remembered as soon as a name is chosen, even if writing then fails.
        g_saveFolder = FolderOf(target);
        // "x.WAV" already names a sound file.
        if (target.size() < 4 ||
            !orquil::text::EqualsNoCase(std::u16string_view(target).substr(target.size() - 4), u".wav"))
            target += u".wav";
    }
    if (!m_sound)
        return -3;
    m_sound->Stop();
    const WaveFormat* format = m_sound->GetBufferFormat();
    CRiffWaveFile writer;
    // The target may be workingPath, the file m_sound was loaded from, and it is opened for
    // writing before the bytes are fetched. This relies on m_sound holding its data in memory.
    if (!format || FAILED(writer.OpenForWriting(target, *format))) {
        SetStatus(IDS_LOAD_FAILED);
        return -1;
    }
    std::uint8_t* bytes = m_sound->Lock();
    if (!bytes)
        return -1;
    const std::uint32_t size = m_sound->GetByteSize();
    const orquil::audio::ByteRange range = orquil::audio::NormaliseRange(start, end, size, format->blockAlign);
    const std::vector<std::uint8_t> kept = orquil::audio::CutBytes(bytes, size, range, cutRange);
    std::uint32_t written = 0;
    // An empty selection skips Write and leaves a sound file without data.
    HRESULT status = kept.empty() ? S_OK : writer.Write(static_cast<std::uint32_t>(kept.size()), kept.data(), &written);
    // Close runs even after a failed Write, and its own failure counts too; the Write error is the
    // one returned if both fail.
    const HRESULT closed = writer.Close();
    if (FAILED(status) || FAILED(closed)) {
        SetStatus(IDS_WRITE_FAILED);
        return FAILED(status) ? status : closed;
    }
    ShowFileName(target);
    m_record->setEnabled(true);
    return 0;
}

// Reloads the working copy, not the file just written, so later edits do not touch the user's
// saved file.
void CDlgAudioEditor::OnSaveAs()
{
    if (SaveSound(nullptr, 0, 0, false) == 0 && !recording) {
        modified = true;
        LoadWorkingSound();
        m_positionSlider->setValue(0);
    }
}

// After an edit the new sound is in the file while m_sound still holds the old one; loading brings
// them together again.
void CDlgAudioEditor::ReloadAfterEdit()
{
    modified = true;
    LoadWorkingSound();
    m_positionSlider->setValue(0);
}

// Keeps the part between the range sliders and drops the rest. With step 1764, sliders at 10 and
// 20 select bytes 17640 to 35280, which is 17640 bytes.
void CDlgAudioEditor::OnTrim()
{
    if (!m_sound)
        return;
    std::int64_t d = RangeEnabled() ? OffsetOfPosition(m_rangeStartSlider->value()) : 0;
    std::int64_t f = RangeEnabled() ? OffsetOfPosition(m_rangeEndSlider->value()) : 0;
    // Avoids a second message: an empty range has already been reported when the length test below
    // fails.
    bool told = false;
    if (RangeEnabled() && d == f) {
        Ask(IDS_TRIM_EMPTY, MB_OK);
        d = f = 0;
        told = true;
    }
    // What Trim keeps must be long enough, not what it removes.
    if (orquil::audio::TrimKeptBytes(m_sound->GetByteSize(), d, f) >= orquil::audio::kMinimumKeptBytes) {
        if (SaveSound(&workingPath, d, f, false) == 0 && !recording) {
            ReloadAfterEdit();
            // The kept part is now the whole sound, so the range opens to its full width.
            m_rangeStartSlider->setValue(0);
            m_rangeEndSlider->setValue(kSliderMax);
        }
    } else if (!told) {
        Ask(IDS_TRIM_TOO_SHORT, MB_OK);
    }
}

// Removes the part between the range sliders and joins what is left. With step 1764, sliders at 10
// and 20 ask for 17640 bytes to go out of 88200. The length test applies to what remains.
void CDlgAudioEditor::OnDeleteRange()
{
    if (!m_sound)
        return;
    std::int64_t d = RangeEnabled() ? OffsetOfPosition(m_rangeStartSlider->value()) : 0;
    std::int64_t f = RangeEnabled() ? OffsetOfPosition(m_rangeEndSlider->value()) : 0;
    bool cut = RangeEnabled() && d != f;
    if (RangeEnabled() && d == f) {
        Ask(IDS_DELETE_EMPTY, MB_OK);
        cut = false;
        d = f = 0;
    }
    // Sliders at both ends mean the whole sound; it is refused by turning the cut off and clearing
    // the offsets.
    if (m_rangeStartSlider->value() <= 0 && m_rangeEndSlider->value() >= kSliderMax) {
        Ask(IDS_DELETE_ALL, MB_OK);
        cut = false;
        d = f = 0;
    }
    if (orquil::audio::DeleteKeptBytes(m_sound->GetByteSize(), d, f, cut) >= orquil::audio::kMinimumKeptBytes) {
        if (SaveSound(&workingPath, d, f, cut) == 0 && !recording) {
            ReloadAfterEdit();
            // Both sliders now meet where the range ended, so pressing Delete again runs into the
            // empty-range check instead of removing more.
            m_rangeStartSlider->setValue(m_rangeEndSlider->value());
        }
    } else {
        Ask(IDS_DELETE_TOO_SHORT, MB_OK);
    }
}

// Decides whether a recording may be combined with the loaded sound; true lets OnRecord go on.
// Without a sound there is nothing to match.
bool CDlgAudioEditor::CheckCaptureFormat()
{
    if (!m_sound)
        return true;
    // The comparison uses the format of the existing capture buffer, because that is what the
    // recording will contain.
    const orquil::sound::ICaptureBuffer* capture = m_capture.GetBuffer();
    if (m_sound->GetByteSize() == 0 || !capture)
        return false;
    const WaveFormat* sound = m_sound->GetBufferFormat();
    const WaveFormat& recorded = capture->GetFormat();
    if (!sound)
        return false;
    if (sound->bitsPerSample == 24 || sound->bitsPerSample == 32 || recorded.bitsPerSample == 24 ||
        recorded.bitsPerSample == 32) {
        Ask(IDS_DEEP_SAMPLES, MB_OK);
        return false;
    }
    // Sample sizes must agree, since the bytes are later joined or mixed without conversion.
    if (sound->bitsPerSample == 16 && recorded.bitsPerSample == 8) {
        Ask(IDS_WANT_16, MB_OK);
        return false;
    }
    if (sound->bitsPerSample == 8 && recorded.bitsPerSample == 16) {
        Ask(IDS_WANT_8, MB_OK);
        return false;
    }
    if (sound->samplesPerSec != recorded.samplesPerSec || sound->channels != recorded.channels) {
        const std::u16string question = Format2(IDS_FORMAT_DIFFERS, sound->samplesPerSec, ChannelsWord(sound->channels),
                                                recorded.samplesPerSec, ChannelsWord(recorded.channels)) +
                                        Format2(IDS_SWITCH_FORMAT, sound->samplesPerSec, ChannelsWord(sound->channels));
        const std::u16string caption = Text16(IDS_EDITOR_TITLE);
        // Yes switches the capture format to the sound's and still returns false, so the user has
        // to press Record again. No records in the differing format anyway.
        if (MessageBoxW(nullptr, question.c_str(), caption.c_str(), MB_YESNO) == IDYES) {
            m_formatList->setFocus();
            SelectSoundFormat();
            OnFormatChange();
            return false;
        }
    }
    return true;
}

// Starts or ends a recording. The button's click calls it, and so does OnNotify, with false, when
// capturing fails.
void CDlgAudioEditor::OnRecord(bool start)
{
    recording = start;
    m_saveAs->setEnabled(true);
    if (start) {
        // A new recording replaces the sound, so its format need not match. On refusal the button
        // is released by code, which sends no click.
        if (!m_new->isChecked() && !CheckCaptureFormat()) {
            recording = false;
            m_record->setChecked(false);
            return;
        }
        m_record->setEnabled(false);
        // A private new name, never a predictable one in the shared temporary folder.
        if (workingPath.empty())
            workingPath = orquil::audio::MakeAnnotationTempPath();
        // Opening this file for writing replaces the earlier sound on disk. From here to
        // StopRecording m_sound holds its remaining working copy, so m_sound must not be reloaded
        // or dropped in between.
        m_captureFile = std::make_unique<CRiffWaveFile>();
        const orquil::sound::ICaptureBuffer* capture = m_capture.GetBuffer();
        if (!capture || FAILED(m_captureFile->OpenForWriting(workingPath, capture->GetFormat()))) {
            m_captureFile.reset();
            SetStatus(IDS_WRITE_FAILED);
            Ask(IDS_CAPTURE_FILE_FAILED, MB_OK);
            FinishDialog(QDialog::Rejected);
            return;
        }
        ShowFileName(workingPath);
        // The header above was written with the existing buffer's format, while the new buffer
        // takes m_captureFormat. The two must already agree, which is why a format change is
        // followed by CreateCaptureBuffer.
        if (FAILED(CreateCaptureBuffer()) || FAILED(m_capture.Start())) {
            Ask(IDS_CAPTURE_FAILED, MB_OK | MB_ICONERROR);
            recording = false;
            m_captureFile->Discard();
            m_captureFile.reset();
            FinishDialog(kCaptureFailedResult);
            return;
        }
        for (QWidget* w : {static_cast<QWidget*>(m_deviceList), static_cast<QWidget*>(m_formatList),
                           static_cast<QWidget*>(m_open), static_cast<QWidget*>(m_play)})
            w->setEnabled(false);
        // Children without a cursor of their own show it too.
        setCursor(RecordingCursor());
        m_record->setEnabled(true);
        return;
    }
    StopRecording(true);
}

// Ends the capture and closes its file. With combine it then merges the recording with m_sound
// according to the chosen mode and loads the result; without it, as for Cancel, it stops after
// closing.
void CDlgAudioEditor::StopRecording(bool combine)
{
    recording = false;
    unsetCursor();
    for (QWidget* w : {static_cast<QWidget*>(m_deviceList), static_cast<QWidget*>(m_formatList),
                       static_cast<QWidget*>(m_open), static_cast<QWidget*>(m_play)})
        w->setEnabled(true);
    HRESULT status = S_OK;
    if (m_capture.GetBuffer()) {
        // Stop comes first and Drain second, so that the data captured since the last notice still
        // reaches the file.
        m_capture.Stop();
        m_capture.Drain(m_captureFile.get());
    }
    if (m_captureFile) {
        // The file must be complete before the methods below open it again as the recording.
        status = m_captureFile->Close();
        m_captureFile.reset();
    }
    if (FAILED(status))
        Ask(IDS_CAPTURE_FAILED, MB_OK | MB_ICONERROR);
    if (!combine)
        return;
    // Stays -1 unless Insert was chosen, and so also tells the end of this method whether to move
    // the range slider.
    int insertOffset = -1;
    if (m_sound) {
        if (m_append->isChecked()) {
            if (AppendRecording(workingPath) != 0)
                Ask(IDS_APPEND_FAILED, MB_OK);
        } else if (m_insert->isChecked()) {
            insertOffset = RangeEnabled() ? static_cast<int>(OffsetOfPosition(m_rangeStartSlider->value())) : 0;
            if (InsertRecording(workingPath, insertOffset) != 0)
                Ask(IDS_INSERT_FAILED, MB_OK);
        } else if (m_mix->isChecked()) {
            MixRecording(workingPath, false);
        } else if (m_overwrite->isChecked()) {
            MixRecording(workingPath, true);
        }
    }
    m_activity->setValue(0);
    m_positionSlider->setValue(0);
    modified = true;
    // workingPath now holds the combined sound, or the plain recording when New or no mode was
    // chosen.
    LoadWorkingSound();
    if (insertOffset >= 0) {
        // The same byte lies at a lower position in a longer sound. An insertion at 44100,
        // position 25 of 88200 bytes, moves to 44100 / 3528 = 12 once the sound has grown to
        // 176400.
        const std::uint32_t step = Step();
        m_rangeStartSlider->setValue(step == 0 ? 0 : static_cast<int>(insertOffset / step));
    }
    m_positionSlider->setEnabled(true);
    m_record->setEnabled(true);
}

// Does for a byte vector what SaveSound does for m_sound, which InsertRecording has already let go
// by then. The target is workingPath, and the caller loads it afterwards.
int CDlgAudioEditor::WriteCombined(const std::vector<std::uint8_t>& bytes, const WaveFormat& format)
{
    CRiffWaveFile writer;
    if (FAILED(writer.OpenForWriting(workingPath, format))) {
        SetStatus(IDS_LOAD_FAILED);
        return -1;
    }
    std::uint32_t written = 0;
    const HRESULT status =
        bytes.empty() ? S_OK : writer.Write(static_cast<std::uint32_t>(bytes.size()), bytes.data(), &written);
    const HRESULT closed = writer.Close();
    if (FAILED(status) || FAILED(closed))
        return FAILED(status) ? status : closed;
    ShowFileName(workingPath);
    m_record->setEnabled(true);
    return 0;
}

// A negative offset is InsertRecording's sign for the end of the sound.
int CDlgAudioEditor::AppendRecording(const std::u16string& path)
{
    return InsertRecording(path, -1);
}

// Joins the recording at path into m_sound and writes the result to workingPath. Returns 0, -1 if
// a sound is missing, unreadable or the offset is too large, -2 if the current sound is empty, -3
// without a path, -4 if the recording is empty or lacks a format, -7 if sample sizes clash, or an
// error from writing.
int CDlgAudioEditor::InsertRecording(const std::u16string& path, std::int64_t offset)
{
    const bool append = offset < 0;
    if (!m_sound)
        return -1;
    if (m_sound->GetByteSize() == 0)
        return -2;
    if (path.empty())
        return -3;
    std::unique_ptr<CSound> second;
    if (FAILED(CreateSoundFromFile(m_system, second, path)))
        return -1;
    if (!second->GetBuffer() || second->GetByteSize() == 0)
        return -4;
    const WaveFormat* oldFormat = m_sound->GetBufferFormat();
    const WaveFormat* newFormat = second->GetBufferFormat();
    if (!oldFormat || !newFormat)
        return -4;
    // WAV stores 8-bit samples unsigned and 16-bit ones signed, so their bytes cannot share one
    // data block.
    if ((oldFormat->bitsPerSample == 8) != (newFormat->bitsPerSample == 8))
        return -7;
    // An offset equal to the length is refused too; for 88200 bytes the largest accepted is 88199.
    // Adding at the end goes through the negative offset.
    if (!append && offset >= m_sound->GetByteSize()) {
        Ask(IDS_INSERT_PAST_END, MB_OK);
        return -1;
    }
    // Copied by value, because the pointer belongs to m_sound, which is released before the format
    // is used for writing.
    const WaveFormat format = *oldFormat;
    const std::vector<std::uint8_t> old = SoundBytes(*m_sound);
    const std::vector<std::uint8_t> recorded = SoundBytes(*second);
    const std::vector<std::uint8_t> result = orquil::audio::InsertBytes(
        old, recorded, append ? static_cast<std::int64_t>(old.size()) : offset, format.blockAlign);
    // Both sounds are let go before workingPath is written, as the recording was loaded from that
    // file. m_sound remains null until StopRecording loads the result.
    second.reset();
    m_sound.reset();
    return WriteCombined(result, format);
}

// Mixes the recording into m_sound's own buffer, or overwrites part of it, and saves that buffer
// to workingPath. The sound keeps its length: a recording that is too long is cut off at the end
// of the range or of the sound.
int CDlgAudioEditor::MixRecording(const std::u16string& path, bool overwrite)
{
    if (!m_sound)
        return -1;
    const std::uint32_t size = m_sound->GetByteSize();
    if (size == 0)
        return -2;
    if (path.empty())
        return -3;
    std::unique_ptr<CSound> second;
    if (FAILED(CreateSoundFromFile(m_system, second, path)))
        return -1;
    if (!second->GetBuffer() || second->GetByteSize() == 0)
        return -4;
    const WaveFormat* oldFormat = m_sound->GetBufferFormat();
    const WaveFormat* newFormat = second->GetBufferFormat();
    if (!oldFormat || !newFormat)
        return -4;
    std::uint32_t s = 0, e = size;
    // The range limits where the recording goes. Sliders set the wrong way round are swapped here,
    // so that e - s cannot wrap below zero.
    if (RangeEnabled()) {
        s = OffsetOfPosition(m_rangeStartSlider->value());
        e = std::min(OffsetOfPosition(m_rangeEndSlider->value()), size);
        if (s > e)
            std::swap(s, e);
    }
    s = orquil::audio::AlignToFrame(s, oldFormat->blockAlign);
    // A short recording shortens the region: with s = 17640, e = 35280 and 8000 recorded bytes, e
    // becomes 25640 and the rest of the sound stays as it was.
    if (second->GetByteSize() < e - s)
        e = s + second->GetByteSize();
    if (e - s < 2)
        return -4;
    std::uint8_t* region = m_sound->Lock();
    const std::uint8_t* recorded = second->Lock();
    if (!region || !recorded)
        return -4;
    // With different sample sizes nothing is mixed and the sound stays unchanged.
    if (oldFormat->bitsPerSample == newFormat->bitsPerSample)
        orquil::audio::MixInto(region + s, recorded, e - s, oldFormat->bitsPerSample, overwrite);
    second.reset();
    // Needed even if nothing was mixed: workingPath holds the bare recording at this point, and
    // saving puts the full sound back before StopRecording loads it.
    const int saved = SaveSound(&workingPath, 0, 0, false);
    return saved;
}

// Takes the selected row into m_captureFormat and rebuilds the capture buffer at once, so the two
// stay in step for OnRecord. An empty list is left alone.
void CDlgAudioEditor::OnFormatChange()
{
    if (m_formatList->currentIndex() < 0)
        return;
    m_captureFormat = orquil::sound::FormatFromIndex(m_formatList->currentData().toInt());
    CreateCaptureBuffer();
}

// Switches the recording device by closing the audio and building it up again, then restores the
// sound and the play position. Failure to start again closes the dialog.
void CDlgAudioEditor::OnDeviceChange()
{
    const int index = m_deviceList->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_devices.size()))
        return;
    // The system's default device comes without an identifier: the all-zero one stands for it, so
    // that choosing it again after another device records from it and not from the other.
    const orquil::sound::CaptureDeviceInfo& chosen = m_devices[static_cast<std::size_t>(index)];
    m_captureDevice = chosen.hasId ? chosen.id : orquil::sound::CaptureDeviceId{};
    ReleaseAudio();
    if (!InitAudio()) {
        Ask(IDS_SOUND_START_FAILED, MB_OK | MB_ICONERROR);
        FinishDialog(QDialog::Rejected);
        return;
    }
    // ReleaseAudio has dropped m_sound, so it comes back from the working file. The slider has
    // kept its place, and the play cursor is set from it below.
    if (!workingPath.empty())
        LoadWorkingSound();
    if (m_sound && m_sound->GetBuffer())
        m_sound->GetBuffer()->SetCurrentPosition(OffsetOfPosition(m_positionSlider->value()));
    UpdateTimeDisplay(true);
    // The formats found for the former device need not hold for this one. The list has to be
    // refilled before m_captureFormat is read from it and the buffer created.
    ProbeCaptureFormats();
    if (m_formatList->count() > 0)
        m_captureFormat = orquil::sound::FormatFromIndex(m_formatList->currentData().toInt());
    CreateCaptureBuffer();
}

// The common way out of the dialog: it releases the audio before done ends the event loop, and the
// flag makes a second call harmless.
void CDlgAudioEditor::FinishDialog(int result)
{
    if (m_finished)
        return;
    m_finished = true;
    ReleaseAudio();
    done(result);
}

// Offers to save changes, stores the sound and closes. Leaving early keeps the dialog open, which
// happens on Cancel or when the sound could not be written.
void CDlgAudioEditor::OnOK()
{
    // A running recording is ended and combined first, so that it is part of what gets saved.
    if (recording) {
        m_record->setChecked(false);
        StopRecording(true);
    }
    if (modified) {
        const int answer = Ask(IDS_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES && m_sound) {
            // Without a picture there is no place for a side-car, so the user picks a file;
            // cancelling that choice returns to the dialog.
            if (imageName.empty()) {
                if (SaveSound(nullptr, 0, 0, false) != 0)
                    return;
            } else {
                // The sound goes into the side-car first and into the picture second, so a failed
                // embedding still leaves an annotation beside the picture.
                const std::u16string sidecar = SidecarPath();
                // A side-car that cannot be written keeps the dialog and the recording.
                if (SaveSound(&sidecar, 0, 0, false) != 0) {
                    SetStatus(IDS_WRITE_FAILED);
                    Ask(IDS_WRITE_FAILED, MB_OK | MB_ICONERROR);
                    return;
                }
                const std::u16string image = imageFolder + u"/" + imageName;
                // The canEmbed and embed hooks replace the library calls when they are set.
                const bool embeddable = canEmbed ? canEmbed(image) : CanWriteFileContentMetadata(image.c_str()) != 0;
                if (embeddable) {
                    // Rewriting a large picture takes a while: the user sees it happen.
                    ProgressDialog progress;
                    const bool withProgress = progress.Create(nullptr, this, 0, 0, FALSE, FALSE, FALSE) != FALSE;
                    if (withProgress) {
                        progress.SetTitleFromResource(IDS_EMBED_TITLE);
                        progress.SetMessageFromResource(IDS_EMBED_TEXT);
                    }
                    // If the progress window could not be created, the picture is rewritten
                    // without a callback.
                    const PlugInProgressCallback step = withProgress ? &ProgressDialog::StepCallback : nullptr;
                    void* stepContext = withProgress ? &progress : nullptr;
                    const int code =
                        embed ? embed(image, sidecar, step, stepContext)
                              : WriteFileContentMetadata(image.c_str(), 0, sidecar.c_str(), step, stepContext);
                    if (withProgress)
                        progress.Destroy();
                    std::error_code error;
                    // Once embedded, the side-car would be a duplicate and is removed; after a
                    // failure it stays and the user is warned.
                    if (code == 0)
                        fs::remove(Native(sidecar), error);
                    else
                        Ask(IDS_EMBED_FAILED, MB_OK | MB_ICONWARNING);
                }
            }
        }
    }
    if (!workingPath.empty()) {
        std::error_code error;
        // The sound is released before its working file is deleted. This happens whether or not
        // the user chose to save.
        m_sound.reset();
        fs::remove(Native(workingPath), error);
    }
    FinishDialog(QDialog::Accepted);
}

// Stops a running recording without combining it and closes without asking about unsaved changes.
void CDlgAudioEditor::OnCancel()
{
    if (recording)
        StopRecording(false);
    FinishDialog(QDialog::Rejected);
}

// Runs the editor for one entry. A found annotation is extracted to tempPath and becomes the
// working file; otherwise the dialog starts without a sound. A null entry leaves the picture name
// empty, so OK then asks for a file name. True means the dialog was closed with OK, not that
// something was saved.
bool EditAudioAnnotation(const DirEntryRefCountPtr& entry, const std::u16string& tempPath, QWidget* parent)
{
    CDlgAudioEditor dialog(parent);
    if (!entry.IsNull()) {
        if (!tempPath.empty() && orquil::audio::HasAudioAnnotation(entry) &&
            orquil::audio::ExtractAudioAnnotation(entry, tempPath))
            dialog.workingPath = tempPath;
        CDirEntry& item = entry.GetEntry();
        const std::u16string path = item.GetPath();
        dialog.imageName = NameOf(path);
        dialog.imageFolder = FolderOf(path);
    }
    const bool ok = dialog.exec() == QDialog::Accepted;
    std::error_code error;
    // Open, recording or a conversion may have moved workingPath away from tempPath, so both are
    // deleted. A file that is already gone is no error here, and the error_code form does not
    // throw.
    if (!dialog.workingPath.empty())
        fs::remove(Native(dialog.workingPath), error);
    if (!tempPath.empty())
        fs::remove(Native(tempPath), error);
    return ok;
}
