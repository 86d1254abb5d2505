/*
 * Runs the display options page: gamma, animation, acceleration, image rotation, date and time
 * formats with a live sample, and the RAW choice. LoadPage gathers values from the option groups,
 * the global group and the registry into m_loaded and m_edited; ApplyPage writes differences back
 * to the same places. Check boxes and the status bar date go through DoDataExchange, while gamma,
 * the format texts and the radio buttons are read straight from their controls. AddUpdateFlags
 * then turns what ApplyPage recorded into update bits.
 */
#include "shell/options/COptionsNewDisplayDlg.h"

#include "shell/options/OptionsPageHelpers.h"
#include "shell/options/OptionsPageServices.h"
#include "core/CFeatureTable.h"
#include "core/LocaleFormat.h"
#include "imaging/OpenCLContext.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/GeneralOptions.h"
#include "options/GlobalOptions.h"
#include "options/ModeOptions.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/edits/CUpDownCtrl.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>
#include <array>
#include <charconv>

namespace orquil::options {

namespace {

// The spin counts in hundredths, so these bounds stand for 0.10 and 3.00. Validate, ApplyPage and
// DisplayGammaPosition spell the same limits as 0.1 and 3.0, and all must change together.
constexpr int kGammaLow = 10; // hundredths
constexpr int kGammaHigh = 300;

// The last entry is empty on purpose: choosing it leaves the date out, and GetSampleText then
// shows the time alone.
constexpr std::array<const char16_t*, 28> kDisplayDateFormats = {
    u"yyyy/MM/dd", u"M/d/yyyy", u"MM/dd/yyyy", u"d-MMM-yyyy", u"MMMM d, yyyy", u"yy/MM/dd", u"MM/dd/yy",
    u"d/M/yyyy",   u"d/M/yy",   u"dd/MM/yyyy", u"dd/MM/yy",   u"MMMM d, yy",   u"yyyy/MM",  u"M/yyyy",
    u"M/yy",       u"MM/yyyy",  u"MMM-yyyy",   u"MMM-yy",     u"MMMM-yyyy",    u"MMMM-yy",  u"MMMM yyyy",
    u"M/d",        u"M/d/yy",   u"MM/yy",      u"yy/MM",      u"d-MMM",        u"d-MMM-yy", u"",
};
constexpr std::array<const char16_t*, 5> kDisplayTimeFormatsAmPm = {u"HH:mm:ss", u"h:mm:ss tt", u"HH:mm", u"h:mm tt",
                                                                    u"mm:ss"};
constexpr std::array<const char16_t*, 3> kDisplayTimeFormats24 = {u"HH:mm:ss", u"HH:mm", u"mm:ss"};

// The edit-update check of the format boxes: a text with a letter or digit outside the
// picture's set is refused, so the box keeps the last accepted text.
class DisplayPictureValidator : public QValidator {
public:
    DisplayPictureValidator(bool dateBox, QObject* parent) : QValidator(parent), m_dateBox(dateBox) {}
    State validate(QString& input, int&) const override
    {
        return IsDateTimePictureAllowed(input, m_dateBox) ? Acceptable : Invalid;
    }

private:
    bool m_dateBox;
};

QString DisplayQ(std::u16string_view text)
{
    // The length is passed because a string view need not end in a null character.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

int DisplayGammaPosition(double gamma)
{
    // Hundredths, truncated; the small nudge keeps 1.15 (114.999... in binary) from showing as
    // 1.14, which OK would then store as a change nobody made.
    const double clamped = std::clamp(gamma, 0.1, 3.0);
    return std::clamp(static_cast<int>(clamped * 100.0 + 1e-7), kGammaLow, kGammaHigh);
}

} // namespace

// Turns typed text into a number, or nothing if it is empty or holds a character other than
// digits, points and the separator. With "," as separator, "1,25" becomes "1.25" and yields 1.25;
// "1.25" is accepted too. A minus sign or a space is refused.
std::optional<double> ParseGammaText(const QString& text, const std::u16string& decimalSeparator)
{
    std::u16string wide = text.toStdU16String();
    if (!decimalSeparator.empty() && decimalSeparator != u".") {
        // The separator may be longer than one character but is replaced by a single point, so
        // searching on from at + 1 resumes right behind that point.
        for (std::size_t at = wide.find(decimalSeparator); at != std::u16string::npos;
             at = wide.find(decimalSeparator, at + 1))
            wide.replace(at, decimalSeparator.size(), u".");
    }
    std::string narrow;
    for (const char16_t c : wide) {
        if ((c < u'0' || c > u'9') && c != u'.')
            return std::nullopt;
        // Only ASCII digits and points get this far, so narrowing to char loses nothing.
        narrow.push_back(static_cast<char>(c));
    }
    double value = 0;
    // from_chars expects a point whatever the locale, which is why the separator was replaced
    // above.
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    if (error != std::errc() || end == narrow.data())
        return std::nullopt;
    return value;
}

QString FormatGammaHundredths(int position, const std::u16string& decimalSeparator)
{
    // The remainder is padded to two digits: 105 gives 1, the separator and 05, where an unpadded
    // 5 would read as 1.5.
    return QStringLiteral("%1%2%3")
        .arg(position / 100)
        .arg(DisplayQ(decimalSeparator))
        .arg(position % 100, 2, 10, QLatin1Char('0'));
}

bool IsDateTimePictureAllowed(const QString& text, bool dateBox)
{
    // Case matters, since M and m are different picture letters: "MM" passes in the date box and
    // "mm" does not. Characters that are neither letters nor digits pass, as does an empty text.
    // Quoting does not exempt letters, so "d 'de' MMMM" is refused for its e.
    const QString allowed = dateBox ? QStringLiteral("yMdg") : QStringLiteral("hHmst");
    for (const QChar c : text) {
        if (c.isLetterOrNumber() && !allowed.contains(c))
            return false;
    }
    return true;
}

COptionsNewDisplayDlg::COptionsNewDisplayDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_DISPLAY, nullptr, options, IDS_OPTIONS_DISPLAY),
      m_decimalSeparator(orquil::locale::UserLocale()->decimalSeparator.substr(0, 4))
{
    // An empty separator would make FormatGammaHundredths print 2.20 as "220". The separator is
    // fixed here for the life of the page, so text is parsed with the one it was written with.
    if (m_decimalSeparator.empty())
        m_decimalSeparator = u".";
}

COptionsNewDisplayDlg::~COptionsNewDisplayDlg() = default;

void COptionsNewDisplayDlg::CreateSpin()
{
    // Makes a second call harmless. If the edit box or the placeholder widget is missing, m_spin
    // stays null, and the methods that use it test for that.
    if (m_spin)
        return;
    QWidget* edit = GetDlgItem(IDC_DISPLAY_GAMMA);
    QWidget* slot = edit ? edit->parentWidget()->findChild<QWidget*>(QStringLiteral("gammaSpinSlot")) : nullptr;
    if (!slot)
        return;
    m_spin = new CUpDownCtrl(slot, IDC_DISPLAY_GAMMA_SPIN, UDS_ARROWKEYS);
    auto* layout = new QHBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spin);
    m_spin->setMinimumSize(16, 20);
}

void COptionsNewDisplayDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    orquil::ui::DDX_Check(dx, IDC_DISPLAY_USE_GAMMA, m_edited.useGamma);
    orquil::ui::DDX_Check(dx, IDC_DISPLAY_NO_ANIMATION, m_edited.noAnimation);
    orquil::ui::DDX_Check(dx, IDC_DISPLAY_ACCELERATION, m_edited.acceleration);
    orquil::ui::DDX_Check(dx, IDC_DISPLAY_STRETCH_WALLPAPER, m_edited.stretchWallpaper);
    orquil::ui::DDX_Check(dx, IDC_DISPLAY_EXIF_ROTATE, m_edited.exifRotate);
    orquil::ui::DDX_CBIndex(dx, IDC_DISPLAY_STATUS_DATE, m_edited.statusDateType);
}

void COptionsNewDisplayDlg::LoadPage()
{
    // Starts from the defaults in Values, which stand for whatever cannot be read below.
    Values values;
    if (m_options) {
        {
            auto display = m_options->GetDisplayOptions().GetGuard().Lock();
            values.useGamma = display->UseGamma != 0;
            // Stored as "use", shown as "no": a stored 0 ticks the box. ApplyPage negates both
            // sides again before writing.
            values.noAnimation = display->UseImageAnimation == 0;
            values.gamma = display->GammaVal;
            values.rawPreview = display->UseRAWEmbeddedPreview != 0;
        }
        values.stretchWallpaper = m_options->GetGenericOptions().GetGuard().Lock()->StretchWallpaper != 0;
        auto browser = m_options->GetBrowserOptions().GetGuard().Lock();
        values.customFormats = browser->OutputCustomFormatSelected != 0;
        values.dateFormat = DisplayQ(browser->OutputCustomDateFormat);
        values.timeFormat = DisplayQ(browser->OutputCustomTimeFormat);
        values.statusDateType = static_cast<int>(browser->StatusbarDateType);
    }
    {
        LockedSharedRef<CGlobalOptions> global = GetOptionsGlobalOptions();
        auto guard = global.GetGuard();
        if (CGlobalOptions* group = guard.Lock())
            values.acceleration = group->EnableOpenCL != 0;
    }
    HKEY key = nullptr;
    // Creates the key if it does not exist yet, so a first run succeeds here and simply finds no
    // value to query.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kStdDecoderSettingsKey, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        DWORD value = 1;
        DWORD type = 0;
        DWORD size = sizeof(value);
        // The value counts only if it is a DWORD of full size; otherwise exifRotate keeps its
        // default.
        if (RegQueryValueExW(key, u"ExifRotate", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof(value))
            values.exifRotate = value != 0;
        RegCloseKey(key);
    }
    // Both copies start equal, so a later difference means an edit. The controls set by hand below
    // are the ones DoDataExchange does not cover.
    m_loaded = m_edited = values;

    ShowGamma(values.gamma);
    EnableGamma(values.useGamma != 0);
    if (values.useGamma) {
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_DISPLAY_GAMMA)))
            edit->selectAll();
    }
    SetPageButtonChecked(*this, IDC_DISPLAY_SYSTEM_FORMATS, values.customFormats == 0);
    SetPageButtonChecked(*this, IDC_DISPLAY_CUSTOM_FORMATS, values.customFormats != 0);
    EnableFormats(values.customFormats != 0);
    if (IsFeatureEnabled(3)) {
        SetPageButtonChecked(*this, IDC_DISPLAY_RAW_PREVIEW, values.rawPreview != 0);
        SetPageButtonChecked(*this, IDC_DISPLAY_RAW_DECODE, values.rawPreview == 0);
    }
}

void COptionsNewDisplayDlg::ShowGamma(double gamma)
{
    const int position = DisplayGammaPosition(gamma);
    if (m_spin) {
        // The range is set first so that the position is applied against 10 to 300.
        m_spin->SetRange32(kGammaLow, kGammaHigh);
        m_spin->SetPos32(position);
        // A single entry starting at 0 seconds keeps the step at one hundredth however long the
        // arrow is held.
        m_spin->SetAccel({{0, 1}});
    }
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_DISPLAY_GAMMA))) {
        // Setting the text raises a change notice, which OnCommand would otherwise parse and send
        // back to the spin.
        m_spinGuard = true;
        edit->setText(FormatGammaHundredths(position, m_decimalSeparator));
        m_spinGuard = false;
    }
}

void COptionsNewDisplayDlg::EnableGamma(bool on)
{
    if (QWidget* edit = GetDlgItem(IDC_DISPLAY_GAMMA))
        edit->setEnabled(on);
    if (m_spin)
        m_spin->setEnabled(on);
}

void COptionsNewDisplayDlg::EnableFormats(bool on)
{
    for (const int id : {IDC_DISPLAY_DATE_FORMAT, IDC_DISPLAY_TIME_FORMAT}) {
        if (QWidget* box = GetDlgItem(id))
            box->setEnabled(on);
    }
}

BOOL COptionsNewDisplayDlg::OnInitDialog()
{
    // Must precede any ShowGamma call, which skips a null m_spin and would leave the control
    // without range or position.
    CreateSpin();
    COptionsDlgTemplate::OnInitDialog();
    for (const int id : {IDC_DISPLAY_DATE_FORMAT, IDC_DISPLAY_TIME_FORMAT}) {
        if (auto* box = qobject_cast<QComboBox*>(GetDlgItem(id))) {
            // Has to come first: a combo box that is not editable has no line edit, so the
            // lineEdit call below would return null.
            box->setEditable(true);
            // Pressing Enter on a typed picture must not add it to the list.
            box->setInsertPolicy(QComboBox::NoInsert);
            box->setCompleter(nullptr); // a typed picture stays as typed
            box->lineEdit()->setMaxLength(32);
            // The box is the validator's parent and deletes it.
            box->setValidator(new DisplayPictureValidator(id == IDC_DISPLAY_DATE_FORMAT, box));
        }
    }
    if (parentWidget())
        FillFormatLists();
    // Runs after the lists are filled, because filling them changes the current text and a match
    // needs the entries in place.
    SelectFormats();
    // Taken once, so the sample shows the same moment while the user tries out formats.
    GetLocalTime(&m_sampleTime);
    BuildSample();
    // LoadPage, ApplyPage and ResetPage test the same feature before touching the RAW buttons, so
    // the hidden ones neither show nor supply a value.
    if (!IsFeatureEnabled(3)) {
        for (const int id : {IDC_DISPLAY_RAW_PREVIEW, IDC_DISPLAY_RAW_DECODE, IDC_DISPLAY_RAW_GROUP}) {
            if (QWidget* control = GetDlgItem(id))
                control->hide();
        }
    }
    if (QWidget* acceleration = GetDlgItem(IDC_DISPLAY_ACCELERATION)) {
        if (!IsFeatureEnabled(86)) {
            acceleration->hide();
        } else if (const OpenCLContextRef context = OpenCLContext::Acquire(); context && !context->IsAvailable()) {
            acceleration->setEnabled(false);
        }
    }
    return TRUE;
}

void COptionsNewDisplayDlg::FillFormatLists()
{
    if (auto* dates = qobject_cast<QComboBox*>(GetDlgItem(IDC_DISPLAY_DATE_FORMAT))) {
        dates->clear();
        for (const char16_t* format : kDisplayDateFormats)
            dates->addItem(DisplayQ(format));
    }
    if (auto* times = qobject_cast<QComboBox*>(GetDlgItem(IDC_DISPLAY_TIME_FORMAT))) {
        times->clear();
        const auto locale = orquil::locale::UserLocale();
        // Probes the locale: if the picture "tt" formats to nothing, there is no AM/PM marker, and
        // the list without "tt" entries is offered.
        const bool amPm = !orquil::locale::FormatTimePicture(*locale, u"tt", m_sampleTime).empty();
        if (amPm) {
            for (const char16_t* format : kDisplayTimeFormatsAmPm)
                times->addItem(DisplayQ(format));
        } else {
            for (const char16_t* format : kDisplayTimeFormats24)
                times->addItem(DisplayQ(format));
        }
    }
}

void COptionsNewDisplayDlg::SelectFormats()
{
    const std::pair<int, const QString*> boxes[] = {{IDC_DISPLAY_DATE_FORMAT, &m_edited.dateFormat},
                                                    {IDC_DISPLAY_TIME_FORMAT, &m_edited.timeFormat}};
    for (const auto& [id, format] : boxes) {
        if (auto* box = qobject_cast<QComboBox*>(GetDlgItem(id))) {
            // Keeps the box from reporting these changes as a user's choice. format points into
            // m_edited, the very text the OnCommand handler overwrites.
            const QSignalBlocker quiet(box);
            // The match respects case, so a stored "hh:mm" does not select the "HH:mm" entry.
            const int index = box->findText(*format, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0)
                box->setCurrentIndex(index);
            // Shows a picture the list does not contain. It follows setCurrentIndex, which
            // replaces the edit text.
            box->setEditText(*format);
        }
    }
}

void COptionsNewDisplayDlg::RefreshFormatsFromControls()
{
    if (auto* box = qobject_cast<QComboBox*>(GetDlgItem(IDC_DISPLAY_DATE_FORMAT)))
        m_edited.dateFormat = box->currentText();
    if (auto* box = qobject_cast<QComboBox*>(GetDlgItem(IDC_DISPLAY_TIME_FORMAT)))
        m_edited.timeFormat = box->currentText();
}

QString COptionsNewDisplayDlg::GetSampleText() const
{
    QString formatted;
    // Looks at the button, not at m_edited.customFormats, which does not follow clicks.
    if (PageButtonChecked(*this, IDC_DISPLAY_CUSTOM_FORMATS)) {
        const auto locale = orquil::locale::UserLocale();
        const std::u16string date =
            m_edited.dateFormat.isEmpty()
                ? std::u16string()
                : orquil::locale::FormatDatePicture(*locale, m_edited.dateFormat.toStdU16String(), m_sampleTime);
        const std::u16string time =
            m_edited.timeFormat.isEmpty()
                ? std::u16string()
                : orquil::locale::FormatTimePicture(*locale, m_edited.timeFormat.toStdU16String(), m_sampleTime);
        formatted = DisplayQ(date);
        // The space goes in only between two non-empty parts. For 5 March 2024, 14:07, the
        // pictures "yyyy/MM/dd" and "HH:mm" give "2024/03/05 14:07"; with an empty date picture
        // the result is "14:07" without a leading space.
        if (!date.empty() && !time.empty())
            formatted += QLatin1Char(' ');
        formatted += DisplayQ(time);
    } else {
        formatted = DisplayQ(FormatDateTimeLocal(m_sampleTime, true, true));
    }
    return DisplayQ(orquil::lang::LoadString(IDS_DISPLAY_SAMPLE_LABEL)) + QStringLiteral(": ") + formatted;
}

void COptionsNewDisplayDlg::BuildSample()
{
    if (QWidget* sample = GetDlgItem(IDC_DISPLAY_SAMPLE))
        sample->setProperty("text", GetSampleText());
}

bool COptionsNewDisplayDlg::OnCommand(int id, int code)
{
    using namespace orquil::ui::notices;
    switch (id) {
    case IDC_DISPLAY_USE_GAMMA: EnableGamma(PageButtonChecked(*this, IDC_DISPLAY_USE_GAMMA)); return true;
    case IDC_DISPLAY_GAMMA:
        // Typing moves the spin to match, while text the page itself wrote is skipped through
        // m_spinGuard. Text that does not parse leaves the spin where it was.
        if (code == EN_CHANGE && !m_spinGuard && m_spin) {
            if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_DISPLAY_GAMMA))) {
                if (const auto value = ParseGammaText(edit->text(), m_decimalSeparator))
                    m_spin->SetPos32(static_cast<int>(*value * 100.0 + 1e-7));
            }
        }
        return true;
    case IDC_DISPLAY_SYSTEM_FORMATS:
    case IDC_DISPLAY_CUSTOM_FORMATS:
        EnableFormats(id == IDC_DISPLAY_CUSTOM_FORMATS);
        BuildSample();
        return true;
    case IDC_DISPLAY_DATE_FORMAT:
    case IDC_DISPLAY_TIME_FORMAT:
        // A pick from the list updates that box's format alone; any other notice, such as typing,
        // rereads both boxes.
        if (code == CBN_SELCHANGE) {
            auto* box = qobject_cast<QComboBox*>(GetDlgItem(id));
            const QString entry = box ? box->currentText() : QString();
            (id == IDC_DISPLAY_DATE_FORMAT ? m_edited.dateFormat : m_edited.timeFormat) = entry;
        } else {
            RefreshFormatsFromControls();
        }
        BuildSample();
        return true;
    default: break;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

bool COptionsNewDisplayDlg::OnNotify(int id, int code, void* data)
{
    if (id == IDC_DISPLAY_GAMMA_SPIN && code == orquil::ui::notices::UDN_DELTAPOS && data) {
        const auto* step = static_cast<const NMUPDOWN*>(data);
        // The notice arrives before the spin moves: iPos is the present position and iDelta the
        // proposed step. At 300 with a step of 1 the sum 301 is cut back to 300, and the box stays
        // at 3.00.
        const int position = std::clamp(step->iPos + step->iDelta, kGammaLow, kGammaHigh);
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_DISPLAY_GAMMA))) {
            // The text set here must not move the spin a second time.
            m_spinGuard = true;
            edit->setText(FormatGammaHundredths(position, m_decimalSeparator));
            m_spinGuard = false;
            edit->selectAll();
        }
        return false;
    }
    return COptionsDlgTemplate::OnNotify(id, code, data);
}

BOOL COptionsNewDisplayDlg::Validate()
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_DISPLAY_GAMMA));
    if (!edit)
        return TRUE;
    const std::optional<double> value = ParseGammaText(edit->text(), m_decimalSeparator);
    // Text that does not parse and numbers out of range, such as 0.05 or 3.5, get the same
    // message. The box is then focused and selected for retyping.
    if (value && *value >= 0.1 && *value <= 3.0)
        return TRUE;
    const std::u16string message = orquil::lang::LoadString(IDS_DISPLAY_GAMMA_INVALID);
    const std::u16string caption = orquil::lang::LoadString(2);
    MessageBoxW(orquil::widgets::HandleFromWidget(this), message.c_str(), caption.c_str(), MB_OK);
    edit->setFocus();
    edit->selectAll();
    return FALSE;
}

void COptionsNewDisplayDlg::ApplyPage()
{
    // Both flags describe this apply only, so what an earlier one recorded is not reported again
    // by AddUpdateFlags.
    m_exifWritten = false;
    m_rawChanged = false;
    // Handled before the m_options test, as the registry value does not depend on the option
    // groups, and before the decoder reload, so that the new value is already in place by then.
    if (m_edited.exifRotate != m_loaded.exifRotate) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kStdDecoderSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
            const DWORD value = m_edited.exifRotate ? 1 : 0;
            // The change is recorded only once the value is really stored; a failed write reports
            // nothing.
            if (RegSetValueExW(key, u"ExifRotate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                               sizeof(value)) == ERROR_SUCCESS) {
                m_changed = 1;
                m_exifWritten = true;
            }
            RegCloseKey(key);
        }
    }
    // Every apply: a decoder may have been changed by other means than this page too.
    ReloadDecoderOptions();
    if (!m_options)
        return;
    const auto writeDword = [this](DWORD& stored, int edited, int loaded) {
        if (edited != loaded) {
            stored = static_cast<DWORD>(edited);
            m_changed = 1;
        }
    };
    writeDword(m_options->GetDisplayOptions().GetGuard().Lock()->UseGamma, m_edited.useGamma, m_loaded.useGamma);
    if (m_edited.acceleration != m_loaded.acceleration) {
        LockedSharedRef<CGlobalOptions> global = GetOptionsGlobalOptions();
        auto guard = global.GetGuard();
        if (CGlobalOptions* group = guard.Lock())
            writeDword(group->EnableOpenCL, m_edited.acceleration, m_loaded.acceleration);
    }
    writeDword(m_options->GetGenericOptions().GetGuard().Lock()->StretchWallpaper, m_edited.stretchWallpaper,
               m_loaded.stretchWallpaper);
    writeDword(m_options->GetDisplayOptions().GetGuard().Lock()->UseImageAnimation, !m_edited.noAnimation,
               !m_loaded.noAnimation);

    // The text in the box is what counts, not m_edited.gamma, and it is stored even when gamma is
    // switched off. An untouched 2.2 is shown as 2.20, parses to the same number and writes
    // nothing.
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_DISPLAY_GAMMA))) {
        if (const auto value = ParseGammaText(edit->text(), m_decimalSeparator)) {
            const double gamma = std::clamp(*value, 0.1, 3.0);
            if (gamma != m_loaded.gamma) {
                m_options->GetDisplayOptions().GetGuard().Lock()->GammaVal = gamma;
                m_changed = 1;
            }
        }
    }

    // Picks up whatever the boxes hold at this moment before comparing with the loaded formats.
    RefreshFormatsFromControls();
    const int custom = PageButtonChecked(*this, IDC_DISPLAY_CUSTOM_FORMATS) ? 1 : 0;
    {
        auto browser = m_options->GetBrowserOptions().GetGuard().Lock();
        const bool dateDiffers = m_edited.dateFormat != m_loaded.dateFormat;
        const bool timeDiffers = m_edited.timeFormat != m_loaded.timeFormat;
        if (dateDiffers)
            browser->OutputCustomDateFormat = m_edited.dateFormat.toStdU16String();
        if (timeDiffers)
            browser->OutputCustomTimeFormat = m_edited.timeFormat.toStdU16String();
        // Switching between system and custom formats is a change in itself. If the choice stays,
        // edited pictures count only while custom formats are in use.
        if (custom != m_loaded.customFormats) {
            browser->OutputCustomFormatSelected = custom;
            m_changed = 1;
        } else if (custom && (dateDiffers || timeDiffers)) {
            m_changed = 1;
        }
        // With system formats selected, edited formats are kept for later but change nothing shown.
        // A stored type the list does not offer shows no entry and stays as it is.
        if (m_edited.statusDateType >= 0)
            writeDword(browser->StatusbarDateType, m_edited.statusDateType, m_loaded.statusDateType);
    }

    if (IsFeatureEnabled(3)) {
        // If neither button is checked, the loaded value stands and nothing is written.
        const int raw = PageButtonChecked(*this, IDC_DISPLAY_RAW_PREVIEW)  ? 1
                        : PageButtonChecked(*this, IDC_DISPLAY_RAW_DECODE) ? 0
                                                                           : m_loaded.rawPreview;
        if (raw != m_loaded.rawPreview) {
            m_options->GetDisplayOptions().GetGuard().Lock()->UseRAWEmbeddedPreview = static_cast<DWORD>(raw);
            m_changed = 1;
            m_rawChanged = true;
        }
    }
}

void COptionsNewDisplayDlg::AddUpdateFlags(uint32_t* flags)
{
    *flags |= 0x501;
    // Relies on ApplyPage having run first, since it sets both flags. If only the rotation setting
    // was written, the page adds 0x1000501. Bits already in *flags are kept.
    if (m_exifWritten)
        *flags |= 0x1000000;
    if (m_rawChanged)
        *flags |= 0x400000;
    // Compares the two copies directly, so LoadPage must not run between ApplyPage and this call,
    // as it makes them equal.
    if (m_edited.acceleration != m_loaded.acceleration)
        *flags |= 0x40000000;
}

void COptionsNewDisplayDlg::ResetPage()
{
    m_edited.useGamma = 0;
    m_edited.acceleration = IsFeatureEnabled(86) ? 1 : 0;
    m_edited.stretchWallpaper = 1;
    m_edited.noAnimation = 0;
    m_edited.exifRotate = 1;
    m_edited.gamma = 1.0;
    // Puts 1.00 into the box, which matters because ApplyPage takes gamma from there.
    ShowGamma(1.0);
    EnableGamma(false);
    m_edited.customFormats = 1;
    // The buttons must be set before BuildSample, which asks them which kind of format to show.
    SetPageButtonChecked(*this, IDC_DISPLAY_SYSTEM_FORMATS, false);
    SetPageButtonChecked(*this, IDC_DISPLAY_CUSTOM_FORMATS, true);
    m_edited.dateFormat = QStringLiteral("yyyy/MM/dd");
    m_edited.timeFormat = QStringLiteral("HH:mm:ss");
    // Copies the two pictures just set into the boxes; ApplyPage reads the boxes back and would
    // otherwise restore the old text.
    SelectFormats();
    EnableFormats(true);
    BuildSample();
    m_edited.statusDateType = 0;
    m_edited.rawPreview = 1;
    if (IsFeatureEnabled(3)) {
        SetPageButtonChecked(*this, IDC_DISPLAY_RAW_PREVIEW, true);
        SetPageButtonChecked(*this, IDC_DISPLAY_RAW_DECODE, false);
    }
    // The two rotation warnings come back at once, even if the dialog is then cancelled.
    if (m_options) {
        auto generic = m_options->GetGenericOptions().GetGuard().Lock();
        generic->AutoRotateBrowserWarning = 1;
        generic->AutoRotateViewerWarning = 1;
    }
    // Comes last, when the m_edited fields covered by DoDataExchange have their reset values.
    UpdateData(FALSE);
}

} // namespace orquil::options
