/*
 * Runs a small preset bar, a list with save and delete buttons, for one filter page, and keeps its
 * presets as registry values under a key per page. The entries in memory and the rows of the combo
 * box run in parallel, so a row index is also an entry index; AddEntry, RemoveAt and ClearEntries
 * change both together. Selecting from code is silent, and OnSelectionChanged is the step that
 * hands the entry's text to the page. LoadPresets sets the key that SavePresets later writes to;
 * saving or deleting in the bar changes only memory until then.
 */
#include "edit/pages/CPresetControlsDialog.h"

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageStrings.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/CreditsDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QInputDialog>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

constexpr int kLastUsedNameId = 26666;
constexpr int kDeleteQuestionId = 26600;
constexpr int kDeleteCaptionId = 26601;
constexpr int kReplaceQuestionId = 26604;
constexpr int kReplaceCaptionId = 26605;
constexpr int kEmptyNameId = 26606;
constexpr int kEmptyNameCaptionId = 26664;
constexpr int kSaveTipId = 26865;
constexpr int kDeleteTipId = 26864;
constexpr int kNamePromptId = 26863;
constexpr std::size_t kMaxNameLength = 499;

constexpr char16_t kPresetsRoot[] = u"Software\\ZEL Systems\\Varnox\\Presets\\";

QString ToQ(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// An empty argument picks the plain string, otherwise the text is formatted with it. Returns the
// button pressed, which callers compare with IDYES.
int Ask(int textId, int captionId, UINT type, const std::u16string& argument = {})
{
    const std::u16string text =
        argument.empty() ? orquil::pages::PageString(textId) : orquil::pages::FormatPageString(textId, argument);
    const std::u16string caption = orquil::pages::PageString(captionId);
    return MessageBoxW(nullptr, text.c_str(), caption.c_str(), type);
}

} // namespace

namespace orquil::pages {

std::u16string PresetKeyPath(const std::u16string& key)
{
    return kPresetsRoot + key;
}

// The reserved name is a page string and is compared exactly, so changing that string turns
// entries stored under the old text into ordinary presets.
std::u16string LastUsedPresetName()
{
    return PageString(kLastUsedNameId);
}

// Returns false only when the key can't be opened; a key without values gives true and an empty
// list. Values come in the registry's enumeration order, and an error during enumeration ends the
// loop but keeps what was read so far.
bool ReadStoredPresets(const std::u16string& key, std::vector<PresetEntry>& out)
{
    out.clear();
    HKEY handle = nullptr;
    const std::u16string path = PresetKeyPath(key);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    for (DWORD index = 0;; ++index) {
        char16_t name[16384];
        DWORD nameSize = 16384;
        DWORD type = 0;
        DWORD dataSize = 0;
        // The first call passes no data buffer and only asks for the size, so that the string can
        // be allocated before the second call fills it.
        LONG rc = RegEnumValueW(handle, index, name, &nameSize, nullptr, &type, nullptr, &dataSize);
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
            break;
        std::string data(dataSize, '\0');
        DWORD got = dataSize;
        // The first call replaced the buffer size with the length of the name, so it must be set
        // back or the second call would see too small a buffer.
        nameSize = 16384;
        rc = RegEnumValueW(handle, index, name, &nameSize, nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &got);
        if (rc != ERROR_SUCCESS)
            break;
        data.resize(got);
        // The text ends at its NUL, or at the end of the data when the NUL is missing.
        if (const std::size_t nul = data.find('\0'); nul != std::string::npos)
            data.resize(nul);
        PresetEntry entry;
        entry.text = orquil::text::Utf8ToUtf16(data);
        // After the call nameSize counts the characters without the NUL. Longer names are cut to
        // 499 characters.
        entry.name.assign(name, std::min<std::size_t>(nameSize, kMaxNameLength));
        out.push_back(std::move(entry));
    }
    RegCloseKey(handle);
    return true;
}

// Creates the key if it does not exist yet, then passes the whole list to ReplaceKeyValues in one
// call. Returns false if either step fails.
bool WriteStoredPresets(const std::u16string& key, const std::vector<PresetEntry>& entries)
{
    HKEY handle = nullptr;
    const std::u16string path = PresetKeyPath(key);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &handle, nullptr) != ERROR_SUCCESS)
        return false;
    std::vector<orquil::registry::ValueToWrite> values;
    for (const PresetEntry& entry : entries) {
        orquil::registry::ValueToWrite value;
        value.name = entry.name;
        value.type = REG_BINARY;
        value.data = orquil::text::Utf16ToUtf8(entry.text);
        // The stored data includes its terminator, which ReadStoredPresets cuts off again: the
        // text "abc" is written as 4 bytes.
        value.data.push_back('\0');
        values.push_back(std::move(value));
    }
    const LONG rc = orquil::registry::ReplaceKeyValues(handle, values);
    RegCloseKey(handle);
    return rc == ERROR_SUCCESS;
}

} // namespace orquil::pages

CPresetControlsDialog::CPresetControlsDialog()
{
    setObjectName(QStringLiteral("PresetControls"));
    // Cancelling gives nullopt, while accepting a blank field gives an empty string. OnSave tells
    // them apart: it leaves quietly on the first and shows a warning on the second.
    m_askName = [this]() -> std::optional<std::u16string> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QString(), ToQ(orquil::pages::PageString(kNamePromptId)),
                                                   QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return text.left(500).toStdU16String();
    };
    m_showCredits = [this] {
        AboutBoxParams params;
        params.parentWindow = this;
        RunCreditsDialog(this, params);
    };
}

CPresetControlsDialog::~CPresetControlsDialog() = default;

// Builds the controls once; a second call returns at once. Before it has run m_list is null, which
// is why the other methods test it and can already work on the entries alone.
void CPresetControlsDialog::CreateBar()
{
    if (m_list)
        return;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(3);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("PresetList"));
    m_list->setProperty("controlId", kListId);
    m_list->setMinimumWidth(140);
    m_save = new QToolButton(this);
    m_save->setObjectName(QStringLiteral("PresetSave"));
    m_save->setProperty("controlId", kSaveId);
    m_save->setText(QStringLiteral("+"));
    m_save->setToolTip(ToQ(orquil::pages::PageString(kSaveTipId)));
    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("PresetDelete"));
    m_delete->setProperty("controlId", kDeleteId);
    m_delete->setText(QStringLiteral("\u2212"));
    m_delete->setToolTip(ToQ(orquil::pages::PageString(kDeleteTipId)));
    // Nothing is selected yet, so there is nothing to delete.
    m_delete->setEnabled(false);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_save);
    layout->addWidget(m_delete);
    m_save->installEventFilter(this);
    m_delete->installEventFilter(this);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so code that
    // selects a row and wants it applied must call OnSelectionChanged itself.
    connect(m_list, &QComboBox::activated, this, [this] { OnSelectionChanged(); });
    connect(m_save, &QToolButton::clicked, this, [this] { OnSave(); });
    connect(m_delete, &QToolButton::clicked, this, [this] { OnDelete(); });
    resize(226, 26);
}

int CPresetControlsDialog::GetSelection() const
{
    return m_list ? m_list->currentIndex() : -1;
}

// An index outside the list clears the selection: with 3 rows, 2 selects the last one and 3
// becomes -1. Neither the page nor the Delete button is updated here.
void CPresetControlsDialog::SetSelection(int index)
{
    if (!m_list)
        return;
    const QSignalBlocker quiet(m_list);
    m_list->setCurrentIndex(index >= 0 && index < m_list->count() ? index : -1);
}

bool CPresetControlsDialog::IsListEnabled() const
{
    return m_list && m_list->isEnabled();
}

bool CPresetControlsDialog::IsDeleteEnabled() const
{
    return m_delete && m_delete->isEnabled();
}

void CPresetControlsDialog::EnableListAndDelete(bool on)
{
    if (m_list)
        m_list->setEnabled(on);
    if (m_delete)
        m_delete->setEnabled(on);
}

void CPresetControlsDialog::AddEntry(std::unique_ptr<PresetEntry> entry)
{
    if (m_list) {
        const QSignalBlocker quiet(m_list);
        // The row is added before the entry is moved into m_entries, because the move leaves the
        // pointer empty. Both go to the end, which keeps the indexes equal.
        m_list->addItem(ToQ(entry->name));
    }
    m_entries.push_back(std::move(entry));
}

void CPresetControlsDialog::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_entries.erase(m_entries.begin() + index);
    if (m_list) {
        const QSignalBlocker quiet(m_list);
        m_list->removeItem(index);
    }
}

void CPresetControlsDialog::ClearEntries()
{
    m_entries.clear();
    if (m_list) {
        const QSignalBlocker quiet(m_list);
        m_list->clear();
    }
}

// Switching off also drops the entries from memory, and switching on again does not bring them
// back; they have to be loaded or filled anew.
void CPresetControlsDialog::EnablePresets(bool on)
{
    if (!on)
        ClearEntries();
    EnableListAndDelete(on);
}

void CPresetControlsDialog::FillEntryFromPage(PresetEntry& entry)
{
    if (m_page)
        m_page->FillPresetEntry(entry, 0);
}

void CPresetControlsDialog::ApplyEntryToPage(const PresetEntry& entry)
{
    if (m_page)
        m_page->SetXMLParameterString(entry, 0);
}

BOOL CPresetControlsDialog::LoadPresets(const std::u16string& key)
{
    ClearEntries();
    // The key is kept even when reading fails, so a page with no stored presets yet can still
    // save, and WriteStoredPresets then creates the key.
    m_key = key;
    std::vector<PresetEntry> stored;
    if (!orquil::pages::ReadStoredPresets(key, stored))
        return FALSE;
    for (PresetEntry& entry : stored)
        AddEntry(std::make_unique<PresetEntry>(std::move(entry)));
    if (m_entries.empty()) {
        ClearEntries();
        EnableListAndDelete(false);
    } else {
        EnableListAndDelete(true);
    }
    // A combo box makes the first row added to an empty list current by itself. Clearing that
    // keeps the bar from showing a preset that was never applied to the page.
    SetSelection(-1);
    return TRUE;
}

BOOL CPresetControlsDialog::SavePresets()
{
    if (!m_key)
        return FALSE;
    std::vector<PresetEntry> entries;
    entries.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        entries.push_back(*entry);
    return orquil::pages::WriteStoredPresets(*m_key, entries) ? TRUE : FALSE;
}

// The page receives this object as the list to fill and may add nothing, as a page whose
// StoreParameters just returns FALSE does. Existing entries are not cleared first. Row 0 is then
// selected silently, so its values are not sent to the page.
BOOL CPresetControlsDialog::FillFactoryPresets()
{
    if (m_page)
        m_page->StoreParameters(*this);
    if (!m_entries.empty()) {
        SetSelection(0);
    } else {
        ClearEntries();
        EnableListAndDelete(false);
    }
    return TRUE;
}

void CPresetControlsDialog::AddDefaultConfig(const std::u16string& name, int byteCount, const std::u16string& text)
{
    EnableListAndDelete(true);
    auto entry = std::make_unique<PresetEntry>();
    entry->name = name;
    // The byte count covers UTF-16 units of two bytes plus the terminator: 12 bytes give 12 / 2 -
    // 1 = 5 characters. Counts below 2 give an empty text, and the minimum below keeps the length
    // within the string.
    const std::size_t characters = byteCount >= 2 ? static_cast<std::size_t>(byteCount / 2 - 1) : 0;
    entry->text = text.substr(0, std::min(characters, text.size()));
    AddEntry(std::move(entry));
}

// Captures the page's present settings under the reserved name and puts that entry last. With A,
// last used, B the old entry goes and the order becomes A, B, last used, with index 2 selected.
// The page already holds these values, so nothing is applied.
void CPresetControlsDialog::StoreLastUsed()
{
    const std::u16string lastName = orquil::pages::LastUsedPresetName();
    auto entry = std::make_unique<PresetEntry>();
    entry->name = lastName;
    FillEntryFromPage(*entry);
    if (!m_entries.empty()) {
        EnableListAndDelete(true);
    } else {
        ClearEntries();
        EnableListAndDelete(false);
    }
    // Only the entry of exactly that name goes: a user preset that merely begins with it stays.
    for (int i = 0; i < GetCount(); ++i) {
        if (m_entries[static_cast<std::size_t>(i)]->name == lastName) {
            RemoveAt(i);
            break;
        }
    }
    AddEntry(std::move(entry));
    SetSelection(GetCount() - 1);
}

void CPresetControlsDialog::SelectLastUsed()
{
    const std::u16string lastName = orquil::pages::LastUsedPresetName();
    for (int i = 0; i < GetCount(); ++i) {
        if (m_entries[static_cast<std::size_t>(i)]->name == lastName) {
            SetSelection(i);
            // SetSelection is silent, so this call is what passes the stored settings to the page.
            OnSelectionChanged();
        }
    }
}

// Returns the current row, or -1 after making sure that Delete is disabled when no row is
// selected.
int CPresetControlsDialog::EnsureSelectionState()
{
    const int selection = GetSelection();
    if (selection < 0) {
        SetSelection(-1);
        if (m_delete)
            m_delete->setEnabled(false);
    }
    return selection;
}

void CPresetControlsDialog::OnSelectionChanged()
{
    const int selection = GetSelection();
    const bool hasEntry = selection >= 0 && selection < GetCount();
    if (m_delete)
        m_delete->setEnabled(hasEntry);
    if (m_list)
        m_list->setToolTip(QString());
    if (!hasEntry)
        return;
    // Works on a copy, so the entry stays valid even if the list changes while the page applies
    // it.
    const PresetEntry entry = GetEntry(selection);
    if (m_list)
        m_list->setToolTip(ToQ(entry.name));
    // The last used entry can be selected and applied, but its Delete button stays off. This must
    // follow the general enabling above, which would otherwise turn it on again.
    if (entry.name == orquil::pages::LastUsedPresetName() && m_delete)
        m_delete->setEnabled(false);
    ApplyEntryToPage(entry);
}

// Lets Return and the keypad's Enter press the focused button, as a tool button reacts only to
// Space by itself. Returning true consumes the key, so it does not travel on to the parent window,
// even when Delete is disabled and nothing happens.
bool CPresetControlsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_save || watched == m_delete)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_save)
                OnSave();
            else if (m_delete->isEnabled())
                OnDelete();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CPresetControlsDialog::OnSave()
{
    const std::optional<std::u16string> asked = m_askName ? m_askName() : std::nullopt;
    if (!asked)
        return;
    const std::u16string name = *asked;
    // This name shows the credits and then carries on, so a preset of that name is saved as well.
    if (name == u"quillbimfor" && m_showCredits)
        m_showCredits();
    if (name.empty()) {
        Ask(kEmptyNameId, kEmptyNameCaptionId, MB_OK | MB_ICONWARNING);
        return;
    }
    for (int i = 0; i < GetCount(); ++i) {
        if (m_entries[static_cast<std::size_t>(i)]->name != name)
            continue;
        if (Ask(kReplaceQuestionId, kReplaceCaptionId, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        RemoveAt(i);
        // Removal moves the next entry into this place, so the index steps back: after removing
        // entry 2, i becomes 1 and the loop looks at 2 again. The question is asked once for each
        // match.
        --i;
    }
    auto entry = std::make_unique<PresetEntry>();
    entry->name = name;
    FillEntryFromPage(*entry);
    AddEntry(std::move(entry));
    // The new entry is at the end, also when it replaced an earlier one. It was filled from the
    // page, so selecting it needs no apply.
    SetSelection(GetCount() - 1);
    if (m_list)
        m_list->setToolTip(ToQ(name));
    if (!m_entries.empty()) {
        EnableListAndDelete(true);
    } else {
        ClearEntries();
        EnableListAndDelete(false);
    }
}

// After a confirmed deletion the first remaining preset is selected and applied, which changes the
// page's settings. When none remain, the list and Delete are disabled and the page is left as it
// is.
void CPresetControlsDialog::OnDelete()
{
    const int selection = GetSelection();
    if (selection < 0 || selection >= GetCount())
        return;
    if (Ask(kDeleteQuestionId, kDeleteCaptionId, MB_YESNO | MB_ICONQUESTION, GetEntry(selection).name) != IDYES)
        return;
    RemoveAt(selection);
    if (!m_entries.empty()) {
        SetSelection(0);
        OnSelectionChanged();
    } else {
        ClearEntries();
        EnableListAndDelete(false);
        if (m_list)
            m_list->setToolTip(QString());
    }
}
