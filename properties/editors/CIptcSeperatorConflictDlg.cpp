/*
 * Checks a multi-valued field for values that hold "," or ";" and, by a remembered answer or a
 * dialog, either replaces those characters or tells the caller not to edit.
 * ResolveIptcSeparatorConflict is the entry: it fills values and flags through
 * FindSeparatorConflicts, reads the properties options, then replaces at once or runs the dialog,
 * whose OnOK calls the same replace functions. values and flags are parallel vectors handed by
 * reference along that path. The options are locked only for short reads and writes, not across a
 * replacement or a message.
 */
#include "properties/editors/CIptcSeperatorConflictDlg.h"

#include "browser/IBrowser.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "options/GeneralOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/ControlText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

using orquil::ui::CDataExchange;

namespace {

constexpr UINT IDS_CONFLICT_APP_CAPTION = 1034;
constexpr UINT IDS_REPLACE_CHAR_TOO_LONG = 71;
constexpr UINT IDS_REPLACE_CHAR_MISSING = 72;
constexpr UINT IDS_REPLACE_CHAR_IS_SEPARATOR = 73;

bool IsSeparator(char16_t c) { return c == u',' || c == u';'; }

void ShowConflictMessage(UINT id)
{
    const std::u16string text = orquil::lang::LoadString(id);
    const std::u16string caption = orquil::lang::LoadString(IDS_CONFLICT_APP_CAPTION);
    MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()), MB_OK);
}

CDataManager* DataOf(IBrowser* owner) { return owner ? owner->GetDataManager() : nullptr; }

// Runs f on the locked properties options; nothing without an owner.
template <class F> void WithPropertiesOptions(IBrowser* owner, F&& f)
{
    if (!owner || !owner->GetOptions())
        return;
    LockedSharedRef<CPropertiesOptions> options = owner->GetOptions()->GetPropertiesOptions();
    auto guard = options.GetGuard();
    // When the options cannot be locked f does not run, so callers give their locals defaults
    // first.
    if (CPropertiesOptions* properties = guard.Lock())
        f(*properties);
}

} // namespace

// Both outputs are cleared before the first early return, so a null entry leaves them empty. flags
// gets one number per value in the same order: "Paris" and "Rome, Italy" give 0 and 1, and the
// result is true.
bool FindSeparatorConflicts(const DirEntryRefCountPtr& entry, METADATA_TAG tag, MetadataStringList& values,
                            std::vector<int>& flags)
{
    values.clear();
    flags.clear();
    if (entry.IsNull())
        return false;
    MetadataValue value;
    if (!entry->GetMetadata(tag, value, 0, true) || !value.GetStringList(values))
        return false;
    bool found = false;
    flags.reserve(values.size());
    for (const MetadataLookupItem& item : values) {
        const bool conflict = std::any_of(item.value.begin(), item.value.end(), IsSeparator);
        flags.push_back(conflict ? 1 : 0);
        found = found || conflict;
    }
    return found;
}

// Works in three stages: give each flagged value a lookup item with the new text, write the whole
// list once, then delete old items no longer used. values is changed in place before the write.
// With "_" the value "Rome, Italy" becomes "Rome_ Italy"; unflagged values stay as they are.
bool ReplaceSeparatorsInField(const DirEntryRefCountPtr& entry, IBrowser* owner, char16_t replacement,
                              METADATA_TAG tag, MetadataStringList& values, const std::vector<int>& flags,
                              CMultiValueOwner* unusedCheck)
{
    CDataManager* data = DataOf(owner);
    CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr;
    if (entry.IsNull() || !handler)
        return false;
    CMultiValueOwner plain(tag);
    // The caller's owner serves only its own field. In a run over both fields the other one gets
    // the plain owner, made for that tag.
    CMultiValueOwner& list = unusedCheck && unusedCheck->GetTag() == tag ? *unusedCheck : plain;
    list.ReloadLookupList(data);
    std::vector<std::int64_t> oldIds;
    bool changed = false;
    bool missed = false;
    for (std::size_t i = 0; i < values.size() && i < flags.size(); ++i) {
        if (!flags[i])
            continue;
        std::u16string text = values[i].value;
        std::replace_if(text.begin(), text.end(), IsSeparator, replacement);
        const MetadataStringList& known = list.GetValues();
        auto found = std::find_if(known.begin(), known.end(),
                                  [&](const MetadataLookupItem& item) { return item.value == text; });
        // A copy, because reloading the list below may replace the items that found points into.
        MetadataLookupItem record;
        if (found != known.end()) {
            record = *found;
        } else if (!handler->AddLookupListItem(tag, text, &record)) {
            missed = true; // the value stays as it was rather than losing it
            continue;
        } else {
            // Reloaded so that a later value with the same new text can find this item: "a,b" and
            // "a;b" both become "a_b", and the second then needs no new one.
            list.ReloadLookupList(data);
        }
        // Values read back from the file carry their text only: the item is the list's.
        std::int64_t oldId = values[i].itemId;
        if (oldId == 0) {
            const MetadataStringList& current = list.GetValues();
            auto old = std::find_if(current.begin(), current.end(),
                                    [&](const MetadataLookupItem& item) { return item.value == values[i].value; });
            if (old != current.end())
                oldId = old->itemId;
        }
        if (oldId != 0)
            oldIds.push_back(oldId);
        changed = true;
        // The old value is overwritten only here, as the search for its id above still compares
        // its text.
        values[i] = record;
    }
    // Nothing to write: true when no value was flagged, false when no lookup item could be added.
    if (!changed)
        return !missed;
    const MetadataField* field = handler->GetField(tag);
    const bool written = field && entry->SetMetadata(tag, MetadataValue(field, MetadataStringList(values)), 0, false);
    if (written && IsEmbeddedMetadataField(tag)) {
        MetadataValue scratch;
        entry->GetMetadata(10, scratch, 5, true);
        entry->FlagRecordChanged();
        entry->SaveRecord(false, false);
    }
    // The old values go from the list only once the file holds the new ones: after a failed write
    // the file still has them.
    for (std::int64_t id : oldIds) {
        if (written && list.IsLookupValueUnused(data, id))
            handler->DeleteLookupListItem(id);
    }
    // One value that kept its separator makes the result false even when the others were written.
    return written && !missed;
}

// values and flags belong to tag; the other field is read afresh into vectors of its own and is
// left alone when it holds no separators.
bool ReplaceSeparatorsInBothFields(const DirEntryRefCountPtr& entry, IBrowser* owner, char16_t replacement,
                                   METADATA_TAG tag, MetadataStringList& values, const std::vector<int>& flags,
                                   CMultiValueOwner* unusedCheck)
{
    bool written = ReplaceSeparatorsInField(entry, owner, replacement, tag, values, flags, unusedCheck);
    const METADATA_TAG other = OtherIptcListField(tag);
    MetadataStringList otherValues;
    std::vector<int> otherFlags;
    if (FindSeparatorConflicts(entry, other, otherValues, otherFlags)) {
        // The call stands left of && so that the second field is tried even when the first failed;
        // the result is true only if both succeeded.
        written = ReplaceSeparatorsInField(entry, owner, replacement, other, otherValues, otherFlags, unusedCheck) &&
                  written;
    }
    return written;
}

// A field without a conflict returns true before any option is read. Otherwise dontAsk chooses
// between the dialog and the remembered answer: 1 stops the edit, 0 replaces, and any other number
// lets the edit go on with nothing replaced.
bool ResolveIptcSeparatorConflict(METADATA_TAG tag, const DirEntryRefCountPtr& entry, IBrowser* owner,
                                  QWidget* parent, bool& refresh, CMultiValueOwner* unusedCheck,
                                  IptcConflictDialogRunner run)
{
    refresh = false;
    MetadataStringList values;
    std::vector<int> flags;
    if (!FindSeparatorConflicts(entry, tag, values, flags))
        return true;
    // Without an owner or options these defaults hold, and the zero in dontAsk means the dialog is
    // shown.
    DWORD dontAsk = 0;
    DWORD answer = 0;
    DWORD applyToAll = 1;
    char16_t replacement = u'_';
    WithPropertiesOptions(owner, [&](CPropertiesOptions& options) {
        dontAsk = options.GetDontAskAgain(tag);
        answer = options.GetConflictAction(tag);
        applyToAll = options.IptcConflictApplyToAll;
        replacement = options.GetReplaceChar(tag);
    });
    if (dontAsk == 0) {
        // The dialog keeps references to values and flags, which live here until it is done. What
        // run or DoModal returns is not used: the answer is read from the dialog.
        CIptcSeperatorConflictDlg dialog(tag, entry, values, flags, owner, parent, unusedCheck);
        if (run)
            run(dialog);
        else
            dialog.DoModal();
        refresh = dialog.GetRefresh();
        return dialog.GetResult();
    }
    if (answer == 1)
        return false;
    if (answer != 0)
        return true;
    const bool written = applyToAll == 1
                             ? ReplaceSeparatorsInBothFields(entry, owner, replacement, tag, values, flags, unusedCheck)
                             : ReplaceSeparatorsInField(entry, owner, replacement, tag, values, flags, unusedCheck);
    if (!written) {
        // The file still holds the separators: editing now would split its values.
        CMultiValueOwner(tag).ReportWriteFailure(DataOf(owner));
        return false;
    }
    // Set whenever both fields were covered, even if the other one held no separators.
    refresh = applyToAll == 1;
    return true;
}

// m_values and m_flags are references, so the caller's vectors must outlive the dialog; OnOK hands
// them to the replace functions, which change the values in place.
CIptcSeperatorConflictDlg::CIptcSeperatorConflictDlg(METADATA_TAG tag, DirEntryRefCountPtr entry,
                                                     MetadataStringList& values, std::vector<int>& flags,
                                                     IBrowser* owner, QWidget* parent, CMultiValueOwner* unusedCheck)
    : CDialog(IDD_IPTC_SEPARATOR_CONFLICT, parent), m_tag(tag), m_entry(std::move(entry)), m_values(values),
      m_flags(flags), m_owner(owner), m_unusedCheck(unusedCheck)
{
}

void CIptcSeperatorConflictDlg::DoDataExchange(CDataExchange*) {}

BOOL CIptcSeperatorConflictDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CDataManager* data = DataOf(m_owner);
    if (auto* name = qobject_cast<QLabel*>(GetDlgItem(IDC_CONFLICT_FIELD_NAME))) {
        std::u16string fieldName;
        if (data && data->GetMetadataHandler())
            data->GetMetadataHandler()->GetFieldName(m_tag, fieldName);
        name->setText(QString::fromStdU16String(fieldName));
    }
    if (auto* file = qobject_cast<QLabel*>(GetDlgItem(IDC_CONFLICT_FILE_NAME))) {
        const std::u16string text = m_entry.IsNull() ? std::u16string() : m_entry->GetName();
        file->setToolTip(QString::fromStdU16String(text));
        // A long name keeps its start; the label never widens the dialog.
        file->setMinimumWidth(1);
        SetTextEndEllipsis(file, text);
    }
    DWORD answer = 0;
    DWORD applyToAll = 1;
    char16_t replacement = u'_';
    WithPropertiesOptions(m_owner, [&](CPropertiesOptions& options) {
        answer = options.GetConflictAction(m_tag);
        applyToAll = options.IptcConflictApplyToAll;
        replacement = options.GetReplaceChar(m_tag);
    });
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_CONFLICT_REPLACE_CHAR)))
        edit->setText(QString(QChar(replacement)));
    // Only a stored 1 selects Leave; every other number starts on Replace, with the character box
    // enabled to match.
    const int checked = answer == 1 ? IDC_CONFLICT_LEAVE : IDC_CONFLICT_REPLACE;
    if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(checked)))
        radio->setChecked(true);
    EnableReplaceChar(answer != 1);
    if (auto* both = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_CONFLICT_APPLY_TO_BOTH)))
        both->setChecked(applyToAll == 1);
    if (auto* dontAsk = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_CONFLICT_DONT_ASK)))
        dontAsk->setChecked(false);
    return TRUE;
}

void CIptcSeperatorConflictDlg::EnableReplaceChar(bool enable)
{
    if (QWidget* edit = GetDlgItem(IDC_CONFLICT_REPLACE_CHAR))
        edit->setEnabled(enable);
}

// A change between the two choices only switches the character box; nothing is stored before OnOK.
bool CIptcSeperatorConflictDlg::OnCommand(int id, int code)
{
    if (id == IDC_CONFLICT_REPLACE || id == IDC_CONFLICT_LEAVE) {
        EnableReplaceChar(id == IDC_CONFLICT_REPLACE);
        return true;
    }
    return CDialog::OnCommand(id, code);
}

// A character that fails a check returns before EndDialog: the dialog stays open, and neither the
// file nor the options are touched. Once the checks pass, the replacement runs first and the
// answer is stored after it, even when the write failed.
void CIptcSeperatorConflictDlg::OnOK()
{
    auto checkedOf = [this](int id) {
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
        return button && button->isChecked();
    };
    const bool both = checkedOf(IDC_CONFLICT_APPLY_TO_BOTH);
    DWORD answer = 0;
    if (checkedOf(IDC_CONFLICT_REPLACE)) {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_CONFLICT_REPLACE_CHAR));
        const std::u16string text = edit ? edit->text().toStdU16String() : std::u16string();
        // The size counts UTF-16 units, so a single symbol that needs a surrogate pair is refused
        // as too long as well.
        if (text.size() >= 2) {
            ShowConflictMessage(IDS_REPLACE_CHAR_TOO_LONG);
            return;
        }
        if (text.empty()) {
            ShowConflictMessage(IDS_REPLACE_CHAR_MISSING);
            return;
        }
        // A separator put in place of a separator would leave the conflict as it was.
        if (IsSeparator(text[0])) {
            ShowConflictMessage(IDS_REPLACE_CHAR_IS_SEPARATOR);
            return;
        }
        const bool written =
            both ? ReplaceSeparatorsInBothFields(m_entry, m_owner, text[0], m_tag, m_values, m_flags, m_unusedCheck)
                 : ReplaceSeparatorsInField(m_entry, m_owner, text[0], m_tag, m_values, m_flags, m_unusedCheck);
        if (written) {
            m_refresh = both;
        } else {
            // The file still holds the separators: editing now would split its values.
            CMultiValueOwner(m_tag).ReportWriteFailure(DataOf(m_owner));
            m_result = false;
        }
        WithPropertiesOptions(m_owner, [&](CPropertiesOptions& options) {
            options.SetReplaceChar(both ? CPropertiesOptions::kBothFields : m_tag, text[0]);
        });
    } else if (checkedOf(IDC_CONFLICT_LEAVE)) {
        m_result = false;
        answer = 1;
    }
    // answer is 0 for Replace and 1 for Leave, the numbers ResolveIptcSeparatorConflict tests.
    WithPropertiesOptions(m_owner, [&](CPropertiesOptions& options) {
        const DWORD dontAsk = checkedOf(IDC_CONFLICT_DONT_ASK) ? 1 : 0;
        options.SetConflictAction(both ? CPropertiesOptions::kBothFields : m_tag, answer);
        if (both) {
            // The action and the character take kBothFields in one call, while this flag is set
            // for each of the two tags.
            options.SetDontAskAgain(kIptcKeywordsTag, dontAsk);
            options.SetDontAskAgain(kIptcSupplementalCategoriesTag, dontAsk);
        } else {
            options.SetDontAskAgain(m_tag, dontAsk);
        }
        options.IptcConflictApplyToAll = both ? 1 : 0;
    });
    EndDialog(IDOK);
}
