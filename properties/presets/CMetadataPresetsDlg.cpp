/*
 * Runs a modal editor for stored metadata presets: a top row picks, saves, deletes and chooses the
 * default, and a scrolled form holds one control per preset field. Values travel as a
 * CMetadataPreset, which TakeValues builds from the controls and ShowValues writes back to them,
 * so saving, comparing, importing and exporting share one path. The dialog knows the shown preset
 * by its name in m_currentName, which is empty while no preset is chosen. Switching presets,
 * importing and accepting first compare the form with the store and ask the user about
 * differences.
 */
#include "properties/presets/CMetadataPresetsDlg.h"

#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "platform/base/Text.h"
#include "platform/base/TextFormat.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "filemodel/MetadataTemplate.h"
#include "properties/editors/CDBDateTimeCtrl.h"
#include "properties/editors/CSinglePropertyPickerDialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdarg>
#include <filesystem>
#include <system_error>

namespace {

// Serves both as the list's first entry and as the value selected names are compared with, so the
// name prompt refuses it as a preset name.
constexpr UINT IDS_NO_PRESET = 22211;
constexpr UINT IDS_DEFAULT_TIP = 22299;
constexpr UINT IDS_CONFIRM_DELETE = 12276;
constexpr UINT IDS_REPLACE_PRESET = 12273;
constexpr UINT IDS_NAME_REFUSED = 22250;
constexpr UINT IDS_EXPORT_FAILED = 22803;
constexpr UINT IDS_IMPORT_FAILED = 22804;
constexpr UINT IDS_IMPORT_UNSAVED = 22805;
// The last two entries of both list fields, keep before empty; StoredListValue and ShowListValue
// find them by that position.
constexpr UINT IDS_KEEP_ENTRY = 349;
constexpr UINT IDS_EMPTY_ENTRY = 110;
constexpr UINT IDS_TITLE = 22808;
constexpr UINT IDS_SAVE = 12271;
constexpr UINT IDS_SAVE_AS = 12272;
constexpr UINT IDS_DONT_SAVE = 22297;
constexpr UINT IDS_NAME_LABEL = 12275;
constexpr UINT IDS_SAVE_QUESTION = 12270;
constexpr UINT IDS_UNSAVED_QUESTION = 22195;
constexpr UINT IDS_SAVE_BUTTON = 22296;
constexpr UINT IDS_DELETE_BUTTON = 22210;
constexpr UINT IDS_IMPORT_BUTTON = 22807;
constexpr UINT IDS_EXPORT_BUTTON = 22802;
constexpr UINT IDS_INSERT_PROPERTY = 22282;
constexpr UINT IDS_INSERT_SEQUENCE = 12277;

constexpr char16_t kPositionKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
constexpr char16_t kPositionValue[] = u"MetadataPresetsDlgPosSize";
// Lengths at 96 dots per inch, put through Scaled before use.
constexpr int kDialogWidth = 549;
constexpr int kMinimumHeight = 491;

// What the form adds to kMetadataPresetFields. Both tables are read with the same index, so a
// field that moves in one must move in the other.
struct FieldRow {
    int controlId;
    int textLimit; // 0 for lists and dates
    int insertId;  // 0 without an insert button
};

// Control ids, text limits and insert buttons of the 38 rows, in the preset's order.
constexpr std::array<FieldRow, kMetadataPresetFieldCount> kRows = {{
    {22073, 0, 0},        {22075, 0, 0},        {22212, 255, 4385},   {10909, 255, 4386},   {10912, 3072, 4387},
    {10908, 3072, 4388},  {10910, 3072, 4389},  {10914, 3072, 4390},  {10911, 3072, 4391},  {10913, 3072, 4392},
    {10907, 3072, 4393},  {10915, 3072, 4394},  {10919, 3072, 4379},  {10917, 3072, 4380},  {10918, 3072, 4381},
    {10916, 255, 4382},   {10920, 255, 4384},   {22197, 0, 0},        {10925, 3072, 4397},  {10922, 255, 4398},
    {10923, 3072, 4399},  {10927, 3072, 4400},  {10924, 3072, 4401},  {10926, 3072, 4402},  {10921, 3, 0},
    {10928, 3072, 4383},  {10930, 3072, 4403},  {10931, 3072, 4404},  {10929, 3072, 4405},  {10932, 3072, 4406},
    {10933, 3072, 4395},  {10934, 3072, 4396},  {10935, 1024, 4407},  {22198, 0, 0},        {10936, 1024, 4408},
    {10939, 1024, 4409},  {10940, 1024, 4410},  {10941, 1024, 4411},
}};

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// The arguments must fit the placeholders of the loaded text, which nothing checks at compile
// time. Strings go in as c_str() pointers, because a string object can't portably pass through the
// ellipsis.
std::u16string Formatted(UINT id, ...)
{
    std::u16string text;
    va_list args;
    va_start(args, id);
    orquil::text::FormatV(text, orquil::lang::LoadString(id).c_str(), args);
    va_end(args);
    return text;
}

// Blocks until the user answers and returns the button's id. An owner that isn't a CWindowBase
// gives a message box without an owner window.
int Ask(QWidget* owner, const std::u16string& text, UINT type)
{
    const std::u16string caption = orquil::lang::LoadString(IDS_TITLE);
    auto* window = dynamic_cast<CWindowBase*>(owner);
    const HWND hwnd = window ? window->GetSafeHwnd() : nullptr;
    return MessageBoxW(hwnd, text.c_str(), caption.c_str(), type);
}

std::u16string Trimmed(const QString& text)
{
    return text.trimmed().toStdU16String();
}

// The function-local static is built on first use and shared by all dialogs of the process. It
// stays empty until SetPromptRunner fills it.
CMetadataPresetsMainDlg::PromptRunner& PromptRunnerSlot()
{
    static CMetadataPresetsMainDlg::PromptRunner runner;
    return runner;
}

// Held like the prompt runner; while it is empty, import and export open Qt's file dialog.
CMetadataPresetsMainDlg::FileChooser& FileChooserSlot()
{
    static CMetadataPresetsMainDlg::FileChooser chooser;
    return chooser;
}

// A runner that was set takes the place of exec(), and its result is read as the dialog's result
// code.
int RunPrompt(QDialog& dialog)
{
    if (PromptRunnerSlot())
        return PromptRunnerSlot()(dialog);
    return dialog.exec();
}

/// Scales a length at 96 dots per inch to the screen's.
int Scaled(int length, bool vertical)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? (vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX()) : 96.0;
    // Adding 0.5 before the cast rounds to the nearest unit for lengths from zero up: 549 at 120
    // dpi is 686.25 and gives 686.
    return static_cast<int>(length * dpi / 96.0 + 0.5);
}

// Undoes Scaled apart from rounding: 686 at 120 dpi is 548.8 and gives 549 again.
int Unscaled(int length, bool vertical)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? (vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX()) : 96.0;
    return static_cast<int>(length * 96.0 / dpi + 0.5);
}

} // namespace

// ---- The form ----

CMetadataPresetsFieldsDlg::CMetadataPresetsFieldsDlg(CDataManager* data, QWidget* parent)
    : QWidget(parent), m_data(data)
{
    setProperty("controlId", 22195);
    auto* layout = new QFormLayout(this);
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    for (int i = 0; i < kMetadataPresetFieldCount; ++i) {
        const MetadataPresetFieldInfo& info = kMetadataPresetFields[static_cast<std::size_t>(i)];
        const FieldRow& row = kRows[static_cast<std::size_t>(i)];
        std::u16string name;
        if (handler)
            handler->GetFieldName(info.tag, name);
        // Without a name from the handler the row is labelled with the XML name less its first
        // nine characters. The object name below cuts the same nine, so no xmlName may be shorter.
        if (name.empty())
            name = orquil::text::Utf8ToUtf16(std::string(info.xmlName).substr(9));
        // The control holds the value and goes into m_controls; the field is what the form row
        // shows. They differ only where an insert button shares the row with the edit.
        QWidget* control = nullptr;
        QWidget* field = nullptr;
        if (info.kind == MetadataPresetKind::List) {
            auto* combo = new QComboBox(this);
            FillList(i, combo);
            control = field = combo;
        } else if (info.kind == MetadataPresetKind::Date) {
            auto* date = new CDBDateTimeCtrl(this, row.controlId);
            control = field = date;
        } else {
            auto* edit = new QLineEdit(this);
            // Limits typed text and also what OnInsertMenu puts in.
            edit->setMaxLength(row.textLimit);
            control = edit;
            field = edit;
            if (row.insertId != 0) {
                field = new QWidget(this);
                auto* line = new QHBoxLayout(field);
                line->setContentsMargins(0, 0, 0, 0);
                line->addWidget(edit, 1);
                auto* insert = new QToolButton(field);
                insert->setProperty("controlId", row.insertId);
                insert->setText(QStringLiteral("\u2026"));
                insert->setPopupMode(QToolButton::InstantPopup);
                auto* menu = new QMenu(insert);
                // The row number is captured by value, because the loop variable is gone when the
                // user opens the menu.
                menu->addAction(Text(IDS_INSERT_PROPERTY), this, [this, i] { OnInsertMenu(i, kInsertProperty); });
                menu->addAction(Text(IDS_INSERT_SEQUENCE), this, [this, i] { OnInsertMenu(i, kInsertSequence); });
                insert->setMenu(menu);
                line->addWidget(insert);
            }
        }
        control->setProperty("controlId", row.controlId);
        control->setObjectName(QString::fromLatin1(info.xmlName + 9));
        // TakeValues and ShowValues cast these pointers without a check, by the field's kind, so
        // the widget made above must match that kind.
        m_controls[static_cast<std::size_t>(i)] = control;
        layout->addRow(QString::fromStdU16String(name), field);
    }
    // Has to come after the loop, since ShowValues writes to all the controls.
    ResetFields();
}

// Fills the combo and the matching vector in m_lists in the same order, because ShowListValue uses
// a position in the vector as a combo index. The vector isn't cleared first, so a second call for
// the same field would double its values.
void CMetadataPresetsFieldsDlg::FillList(int field, QComboBox* combo)
{
    std::vector<std::u16string>& values = field == kPresetIptcUrgency ? m_lists.urgency : m_lists.category;
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    CCatalogAccess* catalog = m_data ? m_data->GetCatalogGateway() : nullptr;
    // Zero means no list id is known; the catalogue is then not asked and the combo gets only its
    // two fixed entries.
    std::int64_t listId = 0;
    if (handler)
        handler->GetFieldDBID(kMetadataPresetFields[static_cast<std::size_t>(field)].tag, listId);
    std::vector<MetadataLookupItem> items;
    if (catalog && listId != 0 && catalog->GetLookupListItemList(listId, items))
        for (const MetadataLookupItem& item : items)
            values.push_back(item.value);
    for (const std::u16string& value : values)
        combo->addItem(QString::fromStdU16String(value));
    // Both always follow the values, also without a readable list: the stored forms need them.
    combo->addItem(Text(IDS_KEEP_ENTRY));
    combo->addItem(Text(IDS_EMPTY_ENTRY));
}

// Gives null outside the field range. The callers that loop over the fields stay inside it and use
// the result unchecked.
QWidget* CMetadataPresetsFieldsDlg::FieldControl(int field) const
{
    return field >= 0 && field < kMetadataPresetFieldCount ? m_controls[static_cast<std::size_t>(field)] : nullptr;
}

// Turns the selection into its stored form. With three values the combo has five entries: index 4
// gives the empty text, index 3 or no selection gives "*", and 0 to 2 give the entry's own text.
std::u16string CMetadataPresetsFieldsDlg::StoredListValue(int field) const
{
    auto* combo = static_cast<QComboBox*>(FieldControl(field));
    const int index = combo->currentIndex();
    if (index == combo->count() - 1)
        return u"";
    if (index < 0 || index == combo->count() - 2)
        return u"*";
    return combo->itemText(index).toStdU16String();
}

// The reverse of StoredListValue. A stored value that isn't in the list shows the keep entry, so
// the next TakeValues yields "*" in its place.
void CMetadataPresetsFieldsDlg::ShowListValue(int field, const std::u16string& stored)
{
    auto* combo = static_cast<QComboBox*>(FieldControl(field));
    int index = combo->count() - 2;
    if (stored.empty()) {
        index = combo->count() - 1;
    } else if (stored != u"*") {
        const std::vector<std::u16string>& values = m_lists.For(field);
        // The loop runs on after a match, so among values that differ only in case the last one is
        // selected.
        for (std::size_t i = 0; i < values.size(); ++i)
            if (orquil::text::EqualsNoCase(values[i], stored))
                index = static_cast<int>(i);
    }
    combo->setCurrentIndex(index);
}

// Reads the form without changing it. Texts lose their outer white space here, so blanks alone
// count as empty.
CMetadataPreset CMetadataPresetsFieldsDlg::TakeValues() const
{
    CMetadataPreset preset = CMetadataPreset::Reset(CMetadataPreset::Now());
    for (int i = 0; i < kMetadataPresetFieldCount; ++i) {
        switch (kMetadataPresetFields[static_cast<std::size_t>(i)].kind) {
        case MetadataPresetKind::List:
            preset.SetText(i, StoredListValue(i));
            break;
        case MetadataPresetKind::Text:
            preset.SetText(i, Trimmed(static_cast<QLineEdit*>(FieldControl(i))->text()));
            break;
        case MetadataPresetKind::Date: {
            auto* picker = static_cast<CDateTimeCtrlBase*>(FieldControl(i));
            SYSTEMTIME time{};
            // Starts as a disabled date with the value ShowValues last remembered, and that stands
            // unless the picker holds a time that converts. One member serves kPresetDateCreated,
            // the other any other date field.
            MetadataPresetDate date{0, i == kPresetDateCreated ? m_dateCreated : m_catalogueDate};
            FILETIME value{};
            if (picker->GetSystemTime(time) == GDT_VALID && SystemTimeToFileTime(&time, &value))
                date = {1, value};
            preset.SetDate(i, date);
            break;
        }
        }
    }
    return preset;
}

// Writes the whole preset to the form, replacing any edits without asking; callers must have
// settled those first.
void CMetadataPresetsFieldsDlg::ShowValues(const CMetadataPreset& preset)
{
    for (int i = 0; i < kMetadataPresetFieldCount; ++i) {
        switch (kMetadataPresetFields[static_cast<std::size_t>(i)].kind) {
        case MetadataPresetKind::List:
            ShowListValue(i, preset.Text(i));
            break;
        case MetadataPresetKind::Text:
            static_cast<QLineEdit*>(FieldControl(i))->setText(QString::fromStdU16String(preset.Text(i)));
            break;
        case MetadataPresetKind::Date: {
            auto* picker = static_cast<CDateTimeCtrlBase*>(FieldControl(i));
            SYSTEMTIME time{};
            // The value is remembered even when the date is disabled, because the picker gets no
            // time in that case and TakeValues must be able to return it.
            const MetadataPresetDate& date = preset.Date(i);
            (i == kPresetDateCreated ? m_dateCreated : m_catalogueDate) = date.value;
            // An enabled date that doesn't convert is shown as none, and TakeValues then reports
            // it as disabled.
            if (date.enabled != 0 && FileTimeToSystemTime(&date.value, &time))
                picker->SetSystemTime(GDT_VALID, &time);
            else
                picker->SetSystemTime(GDT_NONE, nullptr);
            break;
        }
        }
    }
}

void CMetadataPresetsFieldsDlg::ResetFields()
{
    ShowValues(CMetadataPreset::Reset(CMetadataPreset::Now()));
}

// The form is rewritten even when loading fails. It then shows the reset values, as far as Load
// left them alone, and not the preset shown before.
bool CMetadataPresetsFieldsDlg::LoadPreset(const std::u16string& name)
{
    CMetadataPreset preset = CMetadataPreset::Reset(CMetadataPreset::Now());
    const bool loaded = preset.Load(name, m_lists, CMetadataPreset::Now());
    ShowValues(preset);
    return loaded;
}

bool CMetadataPresetsFieldsDlg::SavePreset(const std::u16string& name)
{
    const CMetadataPreset preset = TakeValues();
    // Shows the normalised values before storing them, so the form matches what is saved: " Rome "
    // becomes "Rome" in its edit as well.
    ShowValues(preset);
    return preset.Save(name);
}

// Compares the form, not the last loaded values, with what is stored under the name. Callers pass
// an empty name when no preset is chosen and test the result only for nonzero.
int CMetadataPresetsFieldsDlg::IsModified(const std::u16string& name)
{
    return TakeValues().IsModified(name);
}

// Writes the form as it stands, so edits that were never saved to the preset are exported too.
BOOL CMetadataPresetsFieldsDlg::ExportPreset(const std::u16string& path)
{
    return TakeValues().Export(path) ? TRUE : FALSE;
}

BOOL CMetadataPresetsFieldsDlg::ImportPreset(const std::u16string& path)
{
    // Starts from the form's values, so a field Import doesn't set keeps what the user sees. On
    // failure the form isn't touched, and on success only the form changes, not the stored preset.
    CMetadataPreset preset = TakeValues();
    if (!preset.Import(path, m_lists, CMetadataPreset::Now()))
        return FALSE;
    ShowValues(preset);
    return TRUE;
}

void CMetadataPresetsFieldsDlg::OnInsertMenu(int field, int command)
{
    // Gives null for lists and dates, which have no text to insert into.
    auto* edit = qobject_cast<QLineEdit*>(FieldControl(field));
    if (!edit)
        return;
    if (command == kInsertSequence) {
        // Goes in at the cursor and replaces selected text; the edit's length limit still applies.
        edit->insert(QStringLiteral("<1>"));
        return;
    }
    if (command != kInsertProperty)
        return;
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    if (!handler)
        return;
    // The picker belongs to the presets dialog, so it opens over the whole dialog, not the form.
    CMultiplePropertyPickerDialog picker(handler, window(), 0, 0, false);
    if (picker.DoModal() != IDOK)
        return;
    const std::vector<int> tags(picker.GetTags().begin(), picker.GetTags().end());
    const std::u16string tokens = JoinMetadataDisplayPairs(*handler, picker.GetGroups(), tags);
    // An empty insert would still delete the selected text, so it is skipped.
    if (!tokens.empty())
        edit->insert(QString::fromStdU16String(tokens));
}

// ---- The prompts ----

CMetadataPresetsPromptNameDlg::CMetadataPresetsPromptNameDlg(QWidget* parent) : QDialog(parent)
{
    setProperty("controlId", 12274);
    setWindowTitle(Text(IDS_TITLE));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Text(IDS_NAME_LABEL), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Name"));
    m_name->setProperty("controlId", 12275);
    layout->addWidget(m_name);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    connect(ok, &QPushButton::clicked, this, &CMetadataPresetsPromptNameDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

// Returns the text as it is in the edit; it is trimmed only once accept() has run.
std::u16string CMetadataPresetsPromptNameDlg::Name() const
{
    return m_name->text().toStdU16String();
}

void CMetadataPresetsPromptNameDlg::SetName(const std::u16string& name)
{
    m_name->setText(QString::fromStdU16String(name));
}

// Each failed check returns before QDialog::accept, so the prompt stays open with the typed name
// for another try.
void CMetadataPresetsPromptNameDlg::accept()
{
    const std::u16string name = Trimmed(m_name->text());
    // Written back so that Name() returns exactly the text that is checked below.
    m_name->setText(QString::fromStdU16String(name));
    if (name.empty()) {
        m_name->setFocus();
        return;
    }
    // A backslash would make the name a path of nested registry keys.
    if (orquil::text::EqualsNoCase(name, orquil::lang::LoadString(IDS_NO_PRESET)) ||
        !IsStorableMetadataPresetName(name)) {
        Ask(this, orquil::lang::LoadString(IDS_NAME_REFUSED), MB_OK | MB_ICONWARNING);
        m_name->selectAll();
        m_name->setFocus();
        return;
    }
    // A yes here is the only consent to overwriting: the dialog saves under the returned name
    // without asking again.
    if (MetadataPresetExists(name) &&
        Ask(this, orquil::lang::LoadString(IDS_REPLACE_PRESET), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QDialog::accept();
}

namespace {

// The flag must live as long as the dialog; the prompts below pass their own members.
QPushButton* ChoiceButton(QDialog* dialog, QHBoxLayout* layout, UINT text, int id, bool* flag)
{
    auto* button = new QPushButton(Text(text), dialog);
    button->setProperty("controlId", id);
    button->setObjectName(QStringLiteral("Choice%1").arg(id));
    // The flag is set before the dialog closes, so the caller can read it as soon as RunPrompt
    // returns Accepted.
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, flag] {
        *flag = true;
        dialog->accept();
    });
    layout->addWidget(button);
    return button;
}

// Closes with a rejected result and sets no flag, which callers take as leaving everything as it
// was.
void AddCancel(QDialog* dialog, QHBoxLayout* layout)
{
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(cancel);
}

} // namespace

// Shown only while a preset is selected, since the first choice saves under that preset's name.
CMetadataPresetsPromptSaveDlg::CMetadataPresetsPromptSaveDlg(QWidget* parent) : QDialog(parent)
{
    setProperty("controlId", 12270);
    setWindowTitle(Text(IDS_TITLE));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Text(IDS_SAVE_QUESTION), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ChoiceButton(this, buttons, IDS_SAVE, 12271, &save);
    ChoiceButton(this, buttons, IDS_SAVE_AS, 12272, &saveAs);
    AddCancel(this, buttons);
    layout->addLayout(buttons);
}

// The caller offers Save only when a preset name exists to save under. An accepted prompt with
// neither save nor saveAs set means the edits are dropped.
CMetadataPresetsPromptUnsavedDlg::CMetadataPresetsPromptUnsavedDlg(QWidget* parent, bool offerSave) : QDialog(parent)
{
    setProperty("controlId", 22266);
    setWindowTitle(Text(IDS_TITLE));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Text(IDS_UNSAVED_QUESTION), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Without Save the other three close up, centred as a row.
    ChoiceButton(this, buttons, IDS_SAVE, 12271, &save)->setVisible(offerSave);
    ChoiceButton(this, buttons, IDS_SAVE_AS, 12272, &saveAs);
    ChoiceButton(this, buttons, IDS_DONT_SAVE, 22297, &dontSave);
    AddCancel(this, buttons);
    buttons->addStretch();
    layout->addLayout(buttons);
}

// ---- The dialog ----

void CMetadataPresetsMainDlg::SetPromptRunner(PromptRunner runner)
{
    // Covers the name, save and unsaved prompts opened from now on, but not the message boxes of
    // Ask. An empty runner brings exec() back.
    PromptRunnerSlot() = std::move(runner);
}

// The chooser gets the dialog, false to open or true to save, and the presets folder. An empty
// path from it counts as cancelled.
void CMetadataPresetsMainDlg::SetFileChooser(FileChooser chooser)
{
    FileChooserSlot() = std::move(chooser);
}

CMetadataPresetsMainDlg::CMetadataPresetsMainDlg(CDataManager* data, QWidget* parent, std::u16string presetsFolder)
    : QDialog(parent), m_data(data), m_folder(std::move(presetsFolder))
{
    setProperty("controlId", 22196);
    setWindowTitle(Text(IDS_TITLE));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Scaled(20, false), Scaled(12, true), Scaled(12, false), Scaled(12, true));
    auto* top = new QHBoxLayout;
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("Presets"));
    m_list->setProperty("controlId", kPresetList);
    top->addWidget(m_list, 1);
    auto* save = new QPushButton(Text(IDS_SAVE_BUTTON), this);
    save->setProperty("controlId", kSave);
    save->setObjectName(QStringLiteral("Save"));
    m_delete = new QPushButton(Text(IDS_DELETE_BUTTON), this);
    m_delete->setProperty("controlId", kDelete);
    m_delete->setObjectName(QStringLiteral("Delete"));
    m_defaultButton = new QToolButton(this);
    m_defaultButton->setProperty("controlId", kDefaultMenu);
    m_defaultButton->setObjectName(QStringLiteral("DefaultPreset"));
    m_defaultButton->setText(QStringLiteral("\u2605"));
    m_defaultButton->setToolTip(Text(IDS_DEFAULT_TIP));
    top->addWidget(save);
    top->addWidget(m_delete);
    top->addWidget(m_defaultButton);
    layout->addLayout(top);

    // Needs no parent here, because setWidget below hands it to the scroll area, which then owns
    // it.
    m_fields = new CMetadataPresetsFieldsDlg(data, nullptr);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_fields);
    // Lets the form follow the area's width, which matters because the horizontal scroll bar is
    // off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_scroll, 1);

    auto* bottom = new QHBoxLayout;
    auto* import = new QPushButton(Text(IDS_IMPORT_BUTTON), this);
    import->setProperty("controlId", kImport);
    import->setObjectName(QStringLiteral("Import"));
    auto* exportButton = new QPushButton(Text(IDS_EXPORT_BUTTON), this);
    exportButton->setProperty("controlId", kExport);
    exportButton->setObjectName(QStringLiteral("Export"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Ok"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    bottom->addWidget(import);
    bottom->addWidget(exportButton);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    // The activated signal comes only from the user's choice, not from setCurrentIndex, so the
    // handlers can move the selection without running OnSelChange again.
    connect(m_list, &QComboBox::activated, this, [this](int index) { OnSelChange(index); });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_defaultButton, &QToolButton::clicked, this, [this] {
        // Built anew at each click to show the presets and default of that moment. The dialog is
        // its parent, so without deleteLater the old menus would pile up until the dialog goes.
        QMenu* menu = BuildDefaultMenu();
        menu->exec(m_defaultButton->mapToGlobal(QPoint(m_defaultButton->width(), 0)));
        menu->deleteLater();
    });
    connect(import, &QPushButton::clicked, this, [this] { OnImport(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(ok, &QPushButton::clicked, this, &CMetadataPresetsMainDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Minimum and maximum width are equal, so the user can change only the height. The dialog
    // opens 200 units above its minimum, 691 at 96 dpi.
    setMinimumSize(Scaled(kDialogWidth, false), Scaled(kMinimumHeight, true));
    setMaximumWidth(Scaled(kDialogWidth, false));
    resize(Scaled(kDialogWidth, false), Scaled(kMinimumHeight, true) + Scaled(200, true));
}

CMetadataPresetsMainDlg::~CMetadataPresetsMainDlg()
{
    DestroyHandle();
}

// The way to open the dialog: the constructor leaves the list empty, and OnInitDialog fills it
// before exec() starts the modal loop.
int CMetadataPresetsMainDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CMetadataPresetsMainDlg::OnInitDialog()
{
    // Created before any message box can open, since Ask takes its owner window from this handle,
    // and only if there is none yet.
    if (!GetSafeHwnd())
        CreateHandle({}, {}, this);
    RestorePosition();
    FillList();
    m_list->setCurrentIndex(0);
    m_fields->ResetFields();
    // The first entry stands for no preset, so there is nothing to delete yet.
    m_delete->setEnabled(false);
}

std::u16string CMetadataPresetsMainDlg::NoPresetText() const
{
    return orquil::lang::LoadString(IDS_NO_PRESET);
}

// Keeps the no-preset text at index 0, which OnDelete and the fallbacks to 0 rely on. Refilling
// loses the selection, so callers must set it again afterwards.
void CMetadataPresetsMainDlg::FillList()
{
    m_list->clear();
    m_list->addItem(QString::fromStdU16String(NoPresetText()));
    for (const std::u16string& name : ListMetadataPresets())
        m_list->addItem(QString::fromStdU16String(name));
}

// Ignores case and also finds the no-preset entry at 0; returns -1 when the name isn't listed.
int CMetadataPresetsMainDlg::FindEntry(const std::u16string& name) const
{
    for (int i = 0; i < m_list->count(); ++i)
        if (orquil::text::EqualsNoCase(m_list->itemText(i).toStdU16String(), name))
            return i;
    return -1;
}

// Meant for the time after an accepted dialog, as accept() sets m_closingName. Empty means that no
// preset was chosen.
std::u16string CMetadataPresetsMainDlg::GetCurrentPresetName() const
{
    return m_closingName == NoPresetText() ? std::u16string() : m_closingName;
}

// An empty result means cancelled, and callers then stop without saving.
std::u16string CMetadataPresetsMainDlg::AskName()
{
    CMetadataPresetsPromptNameDlg prompt(this);
    if (RunPrompt(prompt) != QDialog::Accepted)
        return {};
    // Trimmed again because a prompt runner can report Accepted without going through the prompt's
    // own accept().
    return Trimmed(QString::fromStdU16String(prompt.Name()));
}

// Leaves the old preset before showing the new one. Cancelling either prompt returns with the old
// name, selection and edits in place.
void CMetadataPresetsMainDlg::OnSelChange(int index)
{
    if (index < 0 || index >= m_list->count())
        return;
    // Kept as text, because saving under a new name below refills the list and can shift the
    // indexes.
    const std::u16string chosen = m_list->itemText(index).toStdU16String();
    // True when the shown preset is no longer listed, as after OnDelete. There is then nothing to
    // compare with or return to, so the question is skipped.
    bool gone = false;
    int old = 0;
    if (!m_currentName.empty()) {
        old = FindEntry(m_currentName);
        gone = old < 0;
    }
    if (!gone) {
        // The old preset stays shown while the user is asked.
        m_list->setCurrentIndex(old);
        if (m_fields->IsModified(m_currentName)) {
            CMetadataPresetsPromptUnsavedDlg prompt(this, !m_currentName.empty());
            if (RunPrompt(prompt) != QDialog::Accepted)
                return;
            if (prompt.save) {
                m_fields->SavePreset(m_currentName);
            } else if (prompt.saveAs) {
                const std::u16string name = AskName();
                if (name.empty())
                    return;
                m_fields->SavePreset(name);
                FillList();
            }
        }
        // Looked up by name: if the preset just saved is listed before the chosen one, a chosen
        // index of 2 has become 3.
        const int again = FindEntry(chosen);
        m_list->setCurrentIndex(again >= 0 ? again : 0);
    }
    if (chosen != NoPresetText()) {
        m_delete->setEnabled(true);
        m_fields->LoadPreset(chosen);
        m_currentName = chosen;
    } else {
        m_delete->setEnabled(false);
        m_fields->ResetFields();
        m_currentName.clear();
    }
}

// Saves under the selected name or a new one. Plain Save returns early, since neither the list nor
// the current name changes.
void CMetadataPresetsMainDlg::OnSave()
{
    const std::u16string selected = m_list->currentText().toStdU16String();
    std::u16string newName;
    if (selected != NoPresetText()) {
        CMetadataPresetsPromptSaveDlg prompt(this);
        if (RunPrompt(prompt) != QDialog::Accepted)
            return;
        if (prompt.save) {
            m_fields->SavePreset(selected);
            return;
        }
        newName = AskName();
    } else {
        newName = AskName();
    }
    if (newName.empty())
        return;
    // Saved before the refill, because FillList reads the names from the store.
    m_fields->SavePreset(newName);
    FillList();
    const int index = FindEntry(newName);
    m_list->setCurrentIndex(index >= 0 ? index : 0);
    // Taken from the list and not from the prompt, as the match ignores case and the listed
    // spelling may differ from the typed one.
    m_currentName = m_list->currentText().toStdU16String();
    m_delete->setEnabled(true);
}

void CMetadataPresetsMainDlg::OnDelete()
{
    const int index = m_list->currentIndex();
    const std::u16string name = m_list->currentText().toStdU16String();
    // Index 0 is the no-preset entry and -1 no selection; both stop here before the question is
    // asked.
    if (index <= 0 || Ask(this, Formatted(IDS_CONFIRM_DELETE, name.c_str()), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteMetadataPreset(name);
    // Must go before OnSelChange runs: the current name is then not found, so the user isn't asked
    // to save a preset just deleted.
    m_list->removeItem(index);
    const int before = index - 1;
    // Selects the entry above: deleting index 3 shows 2, and deleting 1 ends at the no-preset
    // entry. This sends no activated signal, so OnSelChange is called directly.
    m_list->setCurrentIndex(before);
    OnSelChange(before);
}

// The caller runs the menu and disposes of it; a chosen item reaches OnDefaultCommand as a command
// number.
QMenu* CMetadataPresetsMainDlg::BuildDefaultMenu()
{
    auto* menu = new QMenu(this);
    const std::u16string current = GetDefaultMetadataPreset();
    const std::vector<std::u16string> names = ListMetadataPresets();
    // Settled before any item is added, so a default that names no listed preset leaves the
    // no-preset item checked.
    bool found = false;
    for (const std::u16string& name : names)
        found = found || (!current.empty() && orquil::text::EqualsNoCase(name, current));
    QAction* none = menu->addAction(QString::fromStdU16String(NoPresetText()));
    none->setCheckable(true);
    none->setChecked(!found);
    connect(none, &QAction::triggered, this, [this] { OnDefaultCommand(kFirstDefaultCommand); });
    // At most 250 presets are offered; later ones get no item.
    for (std::size_t i = 0; i < names.size() && i < 250; ++i) {
        QAction* item = menu->addAction(QString::fromStdU16String(names[i]));
        item->setCheckable(true);
        item->setChecked(found && orquil::text::EqualsNoCase(names[i], current));
        // One above the preset's position, as kFirstDefaultCommand itself means no default. Preset
        // 0 gets the first command plus 1, and OnDefaultCommand subtracts both again.
        const int command = kFirstDefaultCommand + 1 + static_cast<int>(i);
        connect(item, &QAction::triggered, this, [this, command] { OnDefaultCommand(command); });
    }
    return menu;
}

void CMetadataPresetsMainDlg::OnDefaultCommand(int command)
{
    // The names are read again, so they must come in the order the menu was built with. A position
    // outside the list changes nothing.
    const std::vector<std::u16string> names = ListMetadataPresets();
    const int position = command - kFirstDefaultCommand - 1;
    if (command == kFirstDefaultCommand)
        SetDefaultMetadataPreset(u"");
    else if (position >= 0 && position < static_cast<int>(names.size()))
        SetDefaultMetadataPreset(names[static_cast<std::size_t>(position)]);
}

void CMetadataPresetsMainDlg::OnImport()
{
    std::error_code error;
    // Makes sure the folder exists before a chooser starts in it. The error_code overload doesn't
    // throw, and a failure doesn't stop the import.
    std::filesystem::create_directories(std::filesystem::path(m_folder), error);
    const std::u16string path = FileChooserSlot() ? FileChooserSlot()(this, false, m_folder)
                                                  : QFileDialog::getOpenFileName(this, QString(),
                                                                                 QString::fromStdU16String(m_folder),
                                                                                 QStringLiteral("XML file (*.xml)"))
                                                        .toStdU16String();
    if (path.empty())
        return;
    // Asked only once a file is chosen, so cancelling the chooser never leads to this question.
    if (m_fields->IsModified(m_currentName) &&
        Ask(this, orquil::lang::LoadString(IDS_IMPORT_UNSAVED), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    // The selection and m_currentName stay as they are, so the imported values count as unsaved
    // edits of the current preset until the user saves.
    if (!m_fields->ImportPreset(path))
        Ask(this, Formatted(IDS_IMPORT_FAILED, path.c_str()), MB_OK | MB_ICONWARNING);
}

void CMetadataPresetsMainDlg::OnExport()
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(m_folder), error);
    std::u16string path;
    if (FileChooserSlot()) {
        path = FileChooserSlot()(this, true, m_folder);
    } else {
        // Built as an object and not through Qt's static call so that a default suffix can be set:
        // "travel" is saved as "travel.xml".
        QFileDialog chooser(this, QString(), QString::fromStdU16String(m_folder), QStringLiteral("XML file (*.xml)"));
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        chooser.setDefaultSuffix(QStringLiteral("xml"));
        if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
            path = chooser.selectedFiles().front().toStdU16String();
    }
    if (path.empty())
        return;
    if (!m_fields->ExportPreset(path))
        Ask(this, Formatted(IDS_EXPORT_FAILED, path.c_str()), MB_OK | MB_ICONWARNING);
}

void CMetadataPresetsMainDlg::accept()
{
    // Remembered before any prompt, so GetCurrentPresetName has the selected name however the
    // edits are settled; Save As replaces it below.
    m_closingName = m_list->currentText().toStdU16String();
    const std::u16string compared = m_closingName == NoPresetText() ? std::u16string() : m_closingName;
    if (m_fields->IsModified(compared)) {
        CMetadataPresetsPromptUnsavedDlg prompt(this, !compared.empty());
        // Cancelling this prompt, or the name prompt below, keeps the dialog open with its edits.
        if (RunPrompt(prompt) != QDialog::Accepted)
            return;
        if (prompt.save) {
            m_fields->SavePreset(compared);
        } else if (prompt.saveAs) {
            const std::u16string name = AskName();
            if (name.empty())
                return;
            m_fields->SavePreset(name);
            m_closingName = name;
        }
    }
    // Runs only on this path; closing with Cancel leaves the stored position as it was.
    SavePosition();
    QDialog::accept();
}

void CMetadataPresetsMainDlg::SavePosition()
{
    const QRect frame = geometry();
    // Left, top, right and bottom, where the corner is stored as it is and only the extents go
    // back to 96 dpi. At 120 dpi, left 100 and width 686 store a right edge of 649.
    const std::int32_t rect[4] = {frame.left(), frame.top(), frame.left() + Unscaled(frame.width(), false),
                                  frame.top() + Unscaled(frame.height(), true)};
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kPositionKey, 0, nullptr, 0, 0x2001F, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, kPositionValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(rect), sizeof rect);
    RegCloseKey(key);
}

void CMetadataPresetsMainDlg::RestorePosition()
{
    HKEY key = nullptr;
    // Without the key, or with a value that can't be used, the size set in the constructor stays.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPositionKey, 0, 0x20019, &key) != ERROR_SUCCESS)
        return;
    std::int32_t rect[4] = {};
    DWORD size = sizeof rect;
    DWORD type = 0;
    // Only a value of exactly four numbers passes: a shorter one fails the size test, and a longer
    // one makes the query fail for lack of room.
    const bool read = RegQueryValueExW(key, kPositionValue, nullptr, &type, reinterpret_cast<BYTE*>(rect), &size) ==
                          ERROR_SUCCESS &&
                      size >= sizeof rect;
    RegCloseKey(key);
    if (!read)
        return;
    // The width comes from the constant, so the stored right edge isn't used. The height is scaled
    // to the present screen: top 50 and bottom 741 give 691, or 864 at 120 dpi.
    const QRect wanted(rect[0], rect[1], Scaled(kDialogWidth, false), Scaled(rect[3] - rect[1], true));
    // The virtual geometry spans all screens of the desktop, so a position on a second screen is
    // accepted too.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Only where the whole window is on a screen.
    if (screen && screen->virtualGeometry().contains(wanted) && wanted.height() > 0)
        setGeometry(wanted);
}
