/*
 * Runs the label-preset editor on three copies of the labels: the store's, m_labels and the text
 * in the edits. ReadEdits must fill m_labels before a check or save, and PushEdits shows it after
 * a load. m_shown names the preset the edits belong to, which lets a new combo choice be held back
 * until the old preset's changes are dealt with. Combo changes made by the code run under
 * m_changingSelection so that they do not count as the user's choice. Names for new presets pass
 * through CheckLabelPresetName.
 */
#include "browser/categories/assign/CColorLabelsEditPresetDlg.h"

#include "platform/base/CString.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr UINT kInvalidLabelsText = 389;
constexpr UINT kOverwritePresetText = 12278;
constexpr UINT kDeletePresetText = 12279;
constexpr int kMaxLabelLength = 1000;

struct PresetPrompts {
    CColorLabelsEditPresetDlg::UnsavedPrompt unsaved;
    CColorLabelsEditPresetDlg::NamePrompt name;
};

// One set of prompts serves all dialogs of the process; an empty function means the built-in
// dialog is shown.
PresetPrompts& Prompts()
{
    static PresetPrompts prompts;
    return prompts;
}

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

std::u16string Trimmed(const QString& text)
{
    return text.trimmed().toStdU16String();
}

HWND HandleOf(QWidget* widget)
{
    return widget ? orquil::widgets::HandleFromWidget(widget) : nullptr;
}

int Ask(QWidget* parent, const std::u16string& text, UINT type)
{
    return MessageBoxW(HandleOf(parent), text.c_str(), nullptr, type);
}

// The choice counts only when one of the added buttons accepts the dialog. Cancel, Escape and
// closing the window reject it and answer Cancel.
UnsavedPresetChoice RunUnsavedDialog(QWidget* parent, bool offerDiscard)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QDialog::tr("Label Presets"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QDialog::tr("The label names were changed. Do you want to keep the changes?"), &dialog));
    auto* row = new QHBoxLayout;
    UnsavedPresetChoice choice = UnsavedPresetChoice::Cancel;
    // The value is copied into the click handler because the parameter is gone by the time of the
    // click; choice and dialog outlive exec and are taken by reference.
    const auto add = [&](const QString& text, UnsavedPresetChoice value) {
        auto* button = new QPushButton(text, &dialog);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &choice, value] {
            choice = value;
            dialog.accept();
        });
        row->addWidget(button);
    };
    add(QDialog::tr("&Save"), UnsavedPresetChoice::Save);
    add(QDialog::tr("Save &As..."), UnsavedPresetChoice::SaveAs);
    if (offerDiscard)
        add(QDialog::tr("&Discard"), UnsavedPresetChoice::Discard);
    auto* cancel = new QPushButton(QDialog::tr("Cancel"), &dialog);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    row->addWidget(cancel);
    layout->addLayout(row);
    return dialog.exec() == QDialog::Accepted ? choice : UnsavedPresetChoice::Cancel;
}

// Ok closes the dialog only with a name that passed the check. After a refusal, including a No to
// the overwrite question, the text is selected again for another try.
std::u16string RunNameDialog(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QDialog::tr("Save Label Preset"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QDialog::tr("Preset name:"), &dialog));
    auto* edit = new QLineEdit(&dialog);
    edit->setMaxLength(255);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    std::u16string accepted;
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const std::u16string name = Trimmed(edit->text());
        edit->setText(Q(name));
        accepted = CheckLabelPresetName(&dialog, name);
        if (!accepted.empty()) {
            dialog.accept();
            return;
        }
        edit->selectAll();
        edit->setFocus();
    });
    return dialog.exec() == QDialog::Accepted ? accepted : std::u16string();
}

} // namespace

std::u16string CheckLabelPresetName(QWidget* parent, std::u16string name)
{
    // Trimmed here as well, because scripted names arrive without having gone through the dialog.
    name = Trimmed(Q(name));
    if (name.empty())
        return {};
    // A preset is a key of the store; a separator would make it a path.
    if (name.find(u'\\') != std::u16string::npos)
        return {};
    // The default name asks even when it is not in the store yet, because the first test alone is
    // enough.
    if (orquil::text::EqualsNoCase(name, DefaultLabelPresetName()) || LabelPresetExists(name)) {
        if (Ask(parent, orquil::lang::LoadString(kOverwritePresetText), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return {};
    }
    return name;
}

void CColorLabelsEditPresetDlg::SetPrompts(UnsavedPrompt unsaved, NamePrompt name)
{
    Prompts() = PresetPrompts{std::move(unsaved), std::move(name)};
}

CColorLabelsEditPresetDlg::CColorLabelsEditPresetDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CColorLabelsEditPresetDlg"));
    setWindowTitle(tr("Colour Label Presets"));
    // Room for label names longer than the defaults.
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_combo = new QComboBox(this);
    m_combo->setProperty("controlId", static_cast<int>(kPresetComboId));
    m_save = new QPushButton(tr("Save..."), this);
    m_save->setProperty("controlId", static_cast<int>(kSaveButtonId));
    m_delete = new QPushButton(tr("Delete"), this);
    m_delete->setProperty("controlId", static_cast<int>(kDeleteButtonId));
    top->addWidget(m_combo, 1);
    top->addWidget(m_save);
    top->addWidget(m_delete);
    layout->addLayout(top);
    auto* form = new QFormLayout;
    // Indexed by the edit's number, so there must be a colour for each of the five edits.
    static const QColor kColours[5] = {QColor(0xE0, 0x30, 0x30), QColor(0xF0, 0xD0, 0x20), QColor(0x40, 0xB0, 0x40),
                                       QColor(0x30, 0x60, 0xE0), QColor(0x90, 0x40, 0xC0)};
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setMaxLength(kMaxLabelLength);
        m_edits[i]->setProperty("controlId", static_cast<int>(kFirstLabelEditId + i));
        auto* swatch = new QLabel(this);
        swatch->setFixedSize(16, 16);
        swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #555;").arg(kColours[i].name()));
        form->addRow(swatch, m_edits[i]);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CColorLabelsEditPresetDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CColorLabelsEditPresetDlg::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { OnSavePreset(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDeletePreset(); });
    // Fires for changes made by code as well as by the user, and the flag tells them apart.
    // Without it, SelectName inside OnPresetSelChange would start that method again.
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_changingSelection)
            OnPresetSelChange();
    });

    // The list must be filled first: LoadPreset selects in it and, with no current preset, takes
    // index 0 for the default.
    FillPresetList();
    LoadPreset({});
}

bool CColorLabelsEditPresetDlg::IsDefaultName(const std::u16string& name) const
{
    return orquil::text::EqualsNoCase(name, DefaultLabelPresetName());
}

std::u16string CColorLabelsEditPresetDlg::SelectedName() const
{
    return m_combo->currentText().toStdU16String();
}

// MatchFixedString ignores case, so a name in other capitals still finds its item. An unknown name
// gives -1, which leaves nothing selected.
void CColorLabelsEditPresetDlg::SelectName(const std::u16string& name)
{
    m_changingSelection = true;
    int index = m_combo->findText(Q(name), Qt::MatchFixedString);
    m_combo->setCurrentIndex(index);
    m_changingSelection = false;
}

// Labels are trimmed here, so one made of blanks becomes empty and fails ValidateLabels.
void CColorLabelsEditPresetDlg::ReadEdits()
{
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        m_labels[i] = Trimmed(m_edits[i]->text());
}

void CColorLabelsEditPresetDlg::PushEdits()
{
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setText(Q(m_labels[i]));
}

// The store may or may not list the default preset; it goes to index 0 either way. Callers set the
// selection afterwards.
void CColorLabelsEditPresetDlg::FillPresetList()
{
    m_changingSelection = true;
    m_combo->clear();
    const std::u16string defaultName = DefaultLabelPresetName();
    bool defaultListed = false;
    for (const std::u16string& name : EnumLabelPresetNames()) {
        if (orquil::text::EqualsNoCase(name, defaultName)) {
            m_combo->insertItem(0, Q(name));
            defaultListed = true;
        } else {
            m_combo->addItem(Q(name));
        }
    }
    if (!defaultListed)
        m_combo->insertItem(0, Q(defaultName));
    m_changingSelection = false;
}

// An empty name asks the store for the current preset. The labels, the combo, m_shown, the Delete
// button and the edits are brought to the same preset together, as later checks compare them.
void CColorLabelsEditPresetDlg::LoadPreset(const std::u16string& requested)
{
    std::u16string name = requested.empty() ? ReadCurrentLabelPreset() : requested;
    if (!name.empty()) {
        ReadLabelPreset(name, m_labels);
        SelectName(name);
        m_shown = name;
        m_delete->setEnabled(!IsDefaultName(name));
        PushEdits();
        return;
    }
    // No preset chosen yet: the default one is made and becomes current.
    m_labels = DefaultLabelNames();
    m_changingSelection = true;
    m_combo->setCurrentIndex(0);
    m_changingSelection = false;
    m_shown = DefaultLabelPresetName();
    m_delete->setEnabled(false);
    // Has to come before SavePreset, which reads the labels back from the edits.
    PushEdits();
    SavePreset(m_shown);
}

void CColorLabelsEditPresetDlg::SavePreset(const std::u16string& name)
{
    ReadEdits();
    SaveLabelPreset(name, m_labels);
}

// Two labels that differ only in case clash: Red and red are refused. File labels are turned back
// into numbers by name, which needs distinct names.
bool CColorLabelsEditPresetDlg::ValidateLabels()
{
    ReadEdits();
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        if (m_labels[i].empty())
            return false;
        for (std::size_t j = i + 1; j < m_labels.size(); ++j)
            if (orquil::text::EqualsNoCase(m_labels[i], m_labels[j]))
                return false;
    }
    return true;
}

// Refreshes m_labels from the edits as a side effect. A preset that cannot be read from the store
// counts as modified, so its labels are not dropped without a question.
bool CColorLabelsEditPresetDlg::IsPresetModified(const std::u16string& name)
{
    ReadEdits();
    LabelNames stored;
    if (!ReadLabelPreset(name, stored))
        return true;
    return stored != m_labels;
}

void CColorLabelsEditPresetDlg::RefuseLabels()
{
    Ask(this, orquil::lang::LoadString(kInvalidLabelsText), MB_OK | MB_ICONEXCLAMATION);
}

UnsavedPresetChoice CColorLabelsEditPresetDlg::AskUnsaved(bool offerDiscard)
{
    return Prompts().unsaved ? Prompts().unsaved(this, offerDiscard) : RunUnsavedDialog(this, offerDiscard);
}

// A scripted answer is checked here; RunNameDialog checks its own, and a second check would repeat
// the overwrite question.
std::u16string CColorLabelsEditPresetDlg::AskName()
{
    if (Prompts().name)
        return CheckLabelPresetName(this, Prompts().name(this));
    return RunNameDialog(this);
}

// The edits still hold the previous preset when the combo has already moved on. Going from A to B
// with changed edits first sets the combo back to A; Cancel, refused labels or an empty name leave
// it there, and otherwise B is loaded at the end.
void CColorLabelsEditPresetDlg::OnPresetSelChange()
{
    // Read before SelectName moves the combo back.
    const std::u16string next = SelectedName();
    const std::u16string previous = m_shown;
    // After a deletion the shown name is no longer listed, so no question is asked and the next
    // preset simply loads.
    if (m_combo->findText(Q(previous), Qt::MatchFixedString) >= 0 && !previous.empty()) {
        // The old preset stays shown while the question is open.
        SelectName(previous);
        if (IsPresetModified(previous)) {
            switch (AskUnsaved(true)) {
            case UnsavedPresetChoice::Cancel:
                return;
            case UnsavedPresetChoice::Save:
                if (!ValidateLabels()) {
                    RefuseLabels();
                    return;
                }
                SavePreset(previous);
                break;
            case UnsavedPresetChoice::SaveAs: {
                if (!ValidateLabels()) {
                    RefuseLabels();
                    return;
                }
                const std::u16string name = AskName();
                if (name.empty())
                    return;
                SavePreset(name);
                // Clears the combo; LoadPreset below selects the wanted preset again.
                FillPresetList();
                break;
            }
            case UnsavedPresetChoice::Discard:
                break;
            }
        }
    }
    m_delete->setEnabled(!IsDefaultName(next));
    LoadPreset(next);
}

// Labels are validated before the question, so both save answers write a valid set.
void CColorLabelsEditPresetDlg::OnSavePreset()
{
    if (!ValidateLabels()) {
        RefuseLabels();
        return;
    }
    switch (AskUnsaved(false)) {
    case UnsavedPresetChoice::Save:
        SavePreset(SelectedName());
        m_shown = SelectedName();
        break;
    case UnsavedPresetChoice::SaveAs: {
        const std::u16string name = AskName();
        if (name.empty())
            return;
        SavePreset(name);
        m_shown = name;
        // The list is rebuilt to take in the new name, which is then selected by name as its index
        // is not known here.
        FillPresetList();
        SelectName(name);
        m_delete->setEnabled(!IsDefaultName(name));
        break;
    }
    default:
        break;
    }
}

void CColorLabelsEditPresetDlg::OnDeletePreset()
{
    const std::u16string name = SelectedName();
    const int position = m_combo->currentIndex();
    if (name.empty() || IsDefaultName(name))
        return;
    CString text;
    if (!text.Format(orquil::lang::LoadString(kDeletePresetText).c_str(), name))
        text = name.c_str();
    if (Ask(this, text.GetString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteLabelPreset(name);
    m_changingSelection = true;
    m_combo->removeItem(position);
    // Selects the neighbour above: deleting index 3 selects 2. The default preset cannot be
    // deleted, so an item is left to select.
    m_combo->setCurrentIndex(position - 1 < 0 ? 0 : position - 1);
    m_changingSelection = false;
    OnPresetSelChange();
}

// The dialog stays open after refused labels, a cancelled question or an empty name, since only
// the last line closes it.
void CColorLabelsEditPresetDlg::accept()
{
    if (!ValidateLabels()) {
        RefuseLabels();
        return;
    }
    const std::u16string name = SelectedName();
    if (IsPresetModified(name)) {
        switch (AskUnsaved(true)) {
        case UnsavedPresetChoice::Cancel:
            return;
        case UnsavedPresetChoice::Save:
            SavePreset(name);
            break;
        case UnsavedPresetChoice::SaveAs: {
            const std::u16string other = AskName();
            if (other.empty())
                return;
            SavePreset(other);
            break;
        }
        case UnsavedPresetChoice::Discard:
            break;
        }
    } else {
        // An unchanged preset is saved too, because saving is what makes it the current one.
        SavePreset(name);
    }
    QDialog::accept();
}
