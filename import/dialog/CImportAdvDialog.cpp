/*
 * Edits the date and RAW+JPEG options of a live import session, and loads and stores the same
 * fields under a settings key. A click on a radio button writes its mode into the session
 * immediately, while the subfolder name and the fixed date stay in their widgets until accept()
 * has checked the name and copies them. The constructor keeps copies of the modes and the name,
 * which reject() writes back. The registry functions work without the dialog, and the reading one
 * passes over values it cannot use.
 */
#include "import/dialog/CImportAdvDialog.h"

#include "core/LocaleFormat.h"
#include "core/RegistrySettings.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "properties/editors/DateClipboard.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

namespace orquil::importdialog {

namespace advdetail {
namespace {

constexpr UINT IDS_ADV_CAPTION = 2;
constexpr UINT IDS_DEFAULT_COMPANION = 21661;
constexpr UINT IDS_COMPANION_BAD = 21662;
constexpr UINT IDS_DATE_GROUP = 21733;
constexpr UINT IDS_DATE_TAKEN = 21734;
constexpr UINT IDS_DATE_FILE = 21735;
constexpr UINT IDS_DATE_FIXED = 21736;
constexpr UINT IDS_PAIR_GROUP = 21737;
constexpr UINT IDS_PAIR_TOGETHER = 21738;
constexpr UINT IDS_PAIR_JPEG = 21739;
constexpr UINT IDS_PAIR_RAW = 21740;
constexpr UINT IDS_PAIR_FOLDER = 21741;
constexpr UINT IDS_ADV_TITLE = 21742;

constexpr char16_t kDateModeValue[] = u"ImportAdvExifDate";
constexpr char16_t kFixedDateValue[] = u"ImportAdvSysTime";
constexpr char16_t kPairModeValue[] = u"ImportAdvRawJpg";
constexpr char16_t kCompanionValue[] = u"ImportAdvSubFolder";

QString AdvText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// The fields are taken as they stand, with no time zone conversion; wDayOfWeek is ignored because
// the date implies it.
QDateTime FromSystemTime(const SYSTEMTIME& time)
{
    return QDateTime(QDate(time.wYear, time.wMonth, time.wDay),
                     QTime(time.wHour, time.wMinute, time.wSecond, time.wMilliseconds));
}

SYSTEMTIME ToSystemTime(const QDateTime& time)
{
    SYSTEMTIME out;
    out.wYear = static_cast<WORD>(time.date().year());
    out.wMonth = static_cast<WORD>(time.date().month());
    // Qt numbers the days from Monday 1 to Sunday 7, SYSTEMTIME from Sunday 0 to Saturday 6;
    // modulo 7 leaves 1 to 6 alone and turns 7 into 0.
    out.wDayOfWeek = static_cast<WORD>(time.date().dayOfWeek() % 7);
    out.wDay = static_cast<WORD>(time.date().day());
    out.wHour = static_cast<WORD>(time.time().hour());
    out.wMinute = static_cast<WORD>(time.time().minute());
    out.wSecond = static_cast<WORD>(time.time().second());
    out.wMilliseconds = static_cast<WORD>(time.time().msec());
    return out;
}

/// A stored date that names a real day and time (a damaged one is not taken).
bool IsPlausible(const SYSTEMTIME& time)
{
    // The years are the range SYSTEMTIME is defined for. The fields are unsigned and need upper
    // bounds only; QDate::isValid() refuses days a month lacks, such as 30 February.
    return time.wYear >= 1601 && time.wYear <= 30827 && QDate::isValid(time.wYear, time.wMonth, time.wDay) &&
           time.wHour < 24 && time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

/// The characters a companion subfolder may not hold.
bool IsCompanionNameBad(const QString& name)
{
    static const QString forbidden = QStringLiteral("\\/\"*<>?|:'");
    // Empty counts as bad, so accept() refuses a blank field in the modes that need a folder. Both
    // slashes are in the set, so the name is one folder level: Raw passes, Raw/2024 does not.
    if (name.isEmpty())
        return true;
    for (const QChar character : name)
        if (forbidden.contains(character))
            return true;
    return false;
}

} // namespace
} // namespace advdetail
using namespace advdetail;

// The session is held by reference and must outlive the dialog. fixedDate needs no saved copy,
// because accept() is the one place here that writes it.
CImportAdvDialog::CImportAdvDialog(CImportSession& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_savedSubfolder(session.companionSubfolder),
      m_savedDateMode(session.dateMode), m_savedPairMode(session.rawJpegMode)
{
    setObjectName(QStringLiteral("ImportAdvancedOptions"));
    setWindowTitle(AdvText(IDS_ADV_TITLE));
    auto* layout = new QVBoxLayout(this);

    auto* dates = new QGroupBox(AdvText(IDS_DATE_GROUP), this);
    auto* dateLayout = new QVBoxLayout(dates);
    // The button ids equal the mode numbers 0 to 2, so idClicked delivers the value to store
    // without a lookup. The pair buttons work the same way.
    auto* dateGroup = new QButtonGroup(this);
    const UINT dateTexts[] = {IDS_DATE_TAKEN, IDS_DATE_FILE, IDS_DATE_FIXED};
    for (int mode = 0; mode < 3; ++mode) {
        m_date[mode] = new QRadioButton(AdvText(dateTexts[mode]), dates);
        dateGroup->addButton(m_date[mode], mode);
        dateLayout->addWidget(m_date[mode]);
    }
    m_picker = new QDateTimeEdit(dates);
    m_picker->setCalendarPopup(true);
    // The user's short date and time patterns, as every other date field of the program shows them.
    m_picker->setDisplayFormat(orquil::editors::PictureToDisplayFormat(GetLocaleDateTimePattern(true, true)));
    // An implausible stored date leaves the picker at its built-in starting value.
    if (IsPlausible(session.fixedDate))
        m_picker->setDateTime(FromSystemTime(session.fixedDate));
    dateLayout->addWidget(m_picker);
    layout->addWidget(dates);

    auto* pairs = new QGroupBox(AdvText(IDS_PAIR_GROUP), this);
    auto* pairLayout = new QVBoxLayout(pairs);
    auto* pairGroup = new QButtonGroup(this);
    const UINT pairTexts[] = {IDS_PAIR_TOGETHER, IDS_PAIR_JPEG, IDS_PAIR_RAW};
    for (int mode = 0; mode < 3; ++mode) {
        m_pair[mode] = new QRadioButton(AdvText(pairTexts[mode]), pairs);
        pairGroup->addButton(m_pair[mode], mode);
        pairLayout->addWidget(m_pair[mode]);
    }
    auto* folderLine = new QHBoxLayout();
    m_subfolderLabel = new QLabel(AdvText(IDS_PAIR_FOLDER), pairs);
    m_subfolder = new QLineEdit(pairs);
    folderLine->addWidget(m_subfolderLabel);
    folderLine->addWidget(m_subfolder, 1);
    pairLayout->addLayout(folderLine);
    layout->addWidget(pairs);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CImportAdvDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CImportAdvDialog::reject);

    // The modes index arrays of three buttons, so a value outside 0 to 2 falls back to 0.
    // rawJpegMode is unsigned and needs the upper test only.
    const int dateMode = session.dateMode >= 0 && session.dateMode <= 2 ? session.dateMode : 0;
    const int pairMode = session.rawJpegMode <= 2 ? static_cast<int>(session.rawJpegMode) : 0;
    m_date[dateMode]->setChecked(true);
    m_pair[pairMode]->setChecked(true);
    m_picker->setEnabled(dateMode == 2);
    const bool named = pairMode == 1 || pairMode == 2;
    m_subfolder->setEnabled(named);
    m_subfolderLabel->setEnabled(named);
    QString shown = QString::fromStdU16String(m_savedSubfolder);
    // A disabled field shows the default name instead of nothing. In modes 1 and 2 an empty name
    // is shown as it is, and accept() then insists on one.
    if (!named && shown.isEmpty())
        shown = AdvText(IDS_DEFAULT_COMPANION);
    m_subfolder->setText(shown);
    // idClicked reports clicks and not setChecked(), so selecting the initial buttons does not
    // write to the session.
    connect(dateGroup, &QButtonGroup::idClicked, this, [this](int mode) { OnDateMode(mode); });
    connect(pairGroup, &QButtonGroup::idClicked, this, [this](int mode) { OnPairMode(mode); });
}

void CImportAdvDialog::OnDateMode(int mode)
{
    m_picker->setEnabled(mode == 2);
    m_session.dateMode = mode;
}

void CImportAdvDialog::OnPairMode(int mode)
{
    // The field's enabled state tells whether the previous mode used a folder. Leaving such a mode
    // with an empty field puts the default name in; moving between modes 1 and 2 changes just the
    // session value.
    if (mode == 0) {
        if (m_subfolder->isEnabled()) {
            if (m_subfolder->text().isEmpty())
                m_subfolder->setText(AdvText(IDS_DEFAULT_COMPANION));
            m_subfolder->setEnabled(false);
            m_subfolderLabel->setEnabled(false);
        }
    } else if (!m_subfolder->isEnabled()) {
        m_subfolder->setEnabled(true);
        m_subfolderLabel->setEnabled(true);
    }
    m_session.rawJpegMode = static_cast<std::uint32_t>(mode);
}

void CImportAdvDialog::accept()
{
    QString text = m_subfolder->text();
    // The trimmed text goes back into the field before the check: " Raw " becomes "Raw" and
    // passes, while a field of spaces becomes empty and is refused with the dialog left open.
    if (m_session.rawJpegMode == 1 || m_session.rawJpegMode == 2) {
        text = text.trimmed();
        m_subfolder->setText(text);
        if (IsCompanionNameBad(text)) {
            const std::u16string message = orquil::lang::LoadString(IDS_COMPANION_BAD);
            const std::u16string caption = orquil::lang::LoadString(IDS_ADV_CAPTION);
            MessageBoxW(reinterpret_cast<HWND>(this), message.c_str(), caption.c_str(), MB_OK);
            return;
        }
    }
    m_session.companionSubfolder = text.toStdU16String();
    if (m_session.dateMode == 2)
        m_session.fixedDate = ToSystemTime(m_picker->dateTime());
    QDialog::accept();
}

void CImportAdvDialog::reject()
{
    m_session.dateMode = m_savedDateMode;
    m_session.rawJpegMode = m_savedPairMode;
    m_session.companionSubfolder = m_savedSubfolder;
    QDialog::reject();
}

void ReadAdvancedImportOptions(HKEY root, const std::u16string& keyPath, CImportSession& session)
{
    CRegistrySettings settings;
    settings.Open(root, keyPath.c_str());
    // The returned pair owns the buffer; a missing value gives null and size 0.
    auto read = [&settings](const char16_t* name) {
        DWORD size = 0;
        std::unique_ptr<BYTE[]> data(settings.ReadAlloc(name, &size));
        if (data == nullptr)
            size = 0;
        return std::make_pair(std::move(data), size);
    };
    // The value is compared as a signed number before the cast, so a stored -1 is dropped and does
    // not become a huge unsigned mode. Fewer than 4 bytes are ignored.
    auto readMode = [&read](const char16_t* name, auto& target, std::int64_t limit) {
        const auto [data, size] = read(name);
        if (data == nullptr || size < 4)
            return;
        std::int32_t value = 0;
        std::memcpy(&value, data.get(), 4);
        // A mode the import does not know is damage: the session keeps its own.
        if (value >= 0 && value <= limit)
            target = static_cast<std::remove_reference_t<decltype(target)>>(value);
    };
    readMode(kDateModeValue, session.dateMode, 2);
    // The date depends on the mode just read, so the order of the two reads matters.
    if (session.dateMode == 2) {
        const auto [data, size] = read(kFixedDateValue);
        if (data != nullptr && size >= sizeof(SYSTEMTIME)) {
            SYSTEMTIME time;
            std::memcpy(&time, data.get(), sizeof(SYSTEMTIME));
            if (IsPlausible(time))
                session.fixedDate = time;
        }
    }
    readMode(kPairModeValue, session.rawJpegMode, 2);
    const auto [data, size] = read(kCompanionValue);
    if (data != nullptr) {
        // The text is bounded by the value's size and cut at the first null, so a missing
        // terminator does no harm. An odd last byte is dropped: 9 bytes give 4 characters.
        std::u16string text(size / 2, u'\0');
        std::memcpy(text.data(), data.get(), text.size() * 2);
        const std::size_t end = text.find(u'\0');
        if (end != std::u16string::npos)
            text.resize(end);
        session.companionSubfolder = text;
    }
}

void WriteAdvancedImportOptions(HKEY root, const std::u16string& keyPath, const CImportSession& session)
{
    CRegistrySettings settings;
    settings.Open(root, keyPath.c_str());
    settings.WriteInt(kDateModeValue, session.dateMode);
    // Written in mode 2 alone, so a date stored earlier survives imports made in the other modes.
    if (session.dateMode == 2)
        settings.WriteBinary(kFixedDateValue, &session.fixedDate, sizeof(SYSTEMTIME));
    settings.WriteInt(kPairModeValue, static_cast<std::int32_t>(session.rawJpegMode));
    const std::u16string& text = session.companionSubfolder;
    // The length is in bytes and includes the terminator: 3 characters are written as 8 bytes.
    settings.WriteValue(kCompanionValue, text.c_str(), static_cast<DWORD>(2 * (text.size() + 1)), REG_EXPAND_SZ);
}

} // namespace orquil::importdialog
