// The manage-presets dialog and the one-transaction rewrite of a preset scope.

#include "develop/page/CDevelopManagePresetsDlg.h"

#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/registry/Registry.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Lists the presets stored as sub-keys of a registry key, gathers renames and deletions in memory,
// and writes them together when the user confirms. The constructor makes one edit record per
// preset and puts the record's index in the list item, so renaming or deleting in the list changes
// m_edits and leaves the registry alone. OK reaches accept, which calls Commit: the final names
// are checked first, then ApplyDevelopPresetEdits reads the key again, matches presets to edits by
// their old names and passes the resulting set to one replacing call.
std::u16string Folded(const std::u16string& text)
{
    return QString::fromStdU16String(text).toCaseFolded().toStdU16String();
}

// A key that cannot be opened gives an empty list, so a scope that does not exist yet looks the
// same as one without presets.
std::vector<std::u16string> PresetNames(const std::u16string& keyPath)
{
    std::vector<std::u16string> names;
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, keyPath.c_str()) != ERROR_SUCCESS)
        return names;
    StringTable table;
    table.SetOwnsItems(true);
    key.EnumSubKeyNames(table);
    for (int i = 0; i < table.GetCount(); ++i)
        names.emplace_back(table.GetAt(i));
    return names;
}

/// The preset's settings text with its terminator, as the registry keeps it; false when unreadable.
bool ReadPresetValue(const std::u16string& keyPath, const std::u16string& name, std::string& bytes)
{
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, (keyPath + u"\\" + name).c_str()) != ERROR_SUCCESS)
        return false;
    // The first read passes no buffer and asks for type and size; the second fills a buffer of
    // that size. A value that is not REG_SZ counts as unreadable.
    DWORD type = 0;
    DWORD size = 0;
    if (key.ReadTyped(u"", &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    bytes.assign(size, '\0');
    if (key.ReadTyped(u"", &type, bytes.data(), &size) != ERROR_SUCCESS)
        return false;
    bytes.resize(size);
    return true;
}

QString ProblemText(PresetNameProblem problem)
{
    switch (problem) {
    case PresetNameProblem::Empty: return QStringLiteral("A preset needs a name.");
    case PresetNameProblem::Backslash: return QStringLiteral("A preset name cannot contain \"\\\".");
    case PresetNameProblem::TooLong: return QStringLiteral("A preset name can have at most 255 characters.");
    case PresetNameProblem::Duplicate: return QStringLiteral("Two presets cannot have the same name.");
    case PresetNameProblem::None: break;
    }
    return {};
}

} // namespace

// The checks run in order and the first failure is returned. The list of others must not contain
// the name itself, or it would be reported as its own duplicate. Length counts UTF-16 units: 255
// pass, 256 are too long. A backslash is refused because it separates key levels in a registry
// path.
PresetNameProblem CheckPresetName(const std::u16string& name, const std::vector<std::u16string>& others)
{
    if (name.empty())
        return PresetNameProblem::Empty;
    if (name.find(u'\\') != std::u16string::npos)
        return PresetNameProblem::Backslash;
    if (name.size() > kMaxPresetNameLength)
        return PresetNameProblem::TooLong;
    const std::u16string folded = Folded(name);
    for (const std::u16string& other : others)
        if (Folded(other) == folded)
            return PresetNameProblem::Duplicate;
    return PresetNameProblem::None;
}

namespace {

/// The names the edits leave, one per kept preset.
std::vector<std::u16string> FinalNames(const std::vector<DevelopPresetEdit>& edits)
{
    // Deleted presets drop out here, which frees their names: deleting "A" and renaming "B" to "A"
    // leaves just "A", with no duplicate.
    std::vector<std::u16string> names;
    for (const DevelopPresetEdit& edit : edits)
        if (!edit.deleted)
            names.push_back(edit.renamed ? edit.newName : edit.oldName);
    return names;
}

PresetNameProblem FirstProblem(const std::vector<DevelopPresetEdit>& edits)
{
    const std::vector<std::u16string> names = FinalNames(edits);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Each name is compared with those before it, so a pair is tested once and no name meets
        // itself. With "Warm", "Cool", "warm" the third name finds the first and returns
        // Duplicate.
        std::vector<std::u16string> others(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i));
        if (const PresetNameProblem problem = CheckPresetName(names[i], others); problem != PresetNameProblem::None)
            return problem;
    }
    return PresetNameProblem::None;
}

} // namespace

bool ApplyDevelopPresetEdits(const std::u16string& keyPath, const std::vector<DevelopPresetEdit>& edits)
{
    if (FirstProblem(edits) != PresetNameProblem::None)
        return false;
    std::vector<orquil::registry::SubKeyToWrite> keep;
    // The presets come from the registry rather than from the edits, so one without an edit record
    // is carried over under its own name.
    for (const std::u16string& name : PresetNames(keyPath)) {
        const auto edit = std::find_if(edits.begin(), edits.end(),
                                       [&](const DevelopPresetEdit& e) { return e.oldName == name; });
        // Deleting means leaving the preset out of the list that replaces the sub-keys.
        if (edit != edits.end() && edit->deleted)
            continue;
        std::string bytes;
        const bool readable = ReadPresetValue(keyPath, name, bytes);
        // An unreadable preset keeps its name: moving it would lose what it holds.
        const std::u16string target =
            readable && edit != edits.end() && edit->renamed ? edit->newName : name;
        orquil::registry::SubKeyToWrite subKey{target, {}};
        // The text goes back into the unnamed value ReadPresetValue took it from, terminator
        // included.
        if (readable)
            subKey.values.push_back({u"", REG_SZ, bytes});
        keep.push_back(std::move(subKey));
    }
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, keyPath.c_str());
    if (!key.GetWriteKey())
        return false;
    return orquil::registry::ReplaceSubKeys(key.GetWriteKey(), keep) == ERROR_SUCCESS;
}

CDevelopManagePresetsDlg::CDevelopManagePresetsDlg(std::u16string keyPath, QWidget* parent)
    : QDialog(parent), m_keyPath(std::move(keyPath))
{
    setWindowTitle(QStringLiteral("Manage Presets"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_list = new QListWidget(this);
    row->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    m_rename = new QPushButton(QStringLiteral("&Rename"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    side->addWidget(m_rename);
    side->addWidget(m_delete);
    side->addStretch(1);
    row->addLayout(side);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // accept is virtual, so this connection runs the override below, which commits before it
    // closes the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (const std::u16string& name : PresetNames(m_keyPath)) {
        m_edits.push_back({name, {}, false, false});
        auto* item = new QListWidgetItem(QString::fromStdU16String(name), m_list);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // The index is kept in the item because rows move up after a deletion while m_edits never
        // shrinks. Once row 0 is deleted, the item now in row 0 still carries index 1.
        item->setData(Qt::UserRole, static_cast<int>(m_edits.size() - 1));
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    QObject::connect(m_delete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    QObject::connect(m_rename, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = m_list->currentItem())
            m_list->editItem(item);
    });
    // Connected after the list is filled, since setting flags and data on the items would
    // otherwise run this handler.
    QObject::connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int index = item->data(Qt::UserRole).toInt();
        if (index >= 0 && index < static_cast<int>(m_edits.size())) {
            // Label editing keeps at most 100 characters.
            DevelopPresetEdit& edit = m_edits[static_cast<std::size_t>(index)];
            edit.newName = item->text().left(100).toStdU16String();
            // Typing the old name again cancels the rename. The comparison is exact, so a change
            // of letter case alone counts as one.
            edit.renamed = edit.newName != edit.oldName;
        }
    });
    SyncButtons();
}

void CDevelopManagePresetsDlg::SyncButtons()
{
    const bool any = m_list->count() > 0;
    m_delete->setEnabled(any);
    m_rename->setEnabled(any);
}

void CDevelopManagePresetsDlg::DeleteSelected()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, so it is deleted here once its index has been
    // read.
    QListWidgetItem* item = m_list->takeItem(row);
    const int index = item->data(Qt::UserRole).toInt();
    if (index >= 0 && index < static_cast<int>(m_edits.size()))
        m_edits[static_cast<std::size_t>(index)].deleted = true;
    delete item;
    // The selection stays at the same row or moves to the new last one: deleting row 2 of 3
    // selects row 1.
    if (m_list->count() > 0)
        m_list->setCurrentRow(std::min(row, m_list->count() - 1));
    SyncButtons();
}

void CDevelopManagePresetsDlg::RenameSelected(const std::u16string& name)
{
    if (QListWidgetItem* item = m_list->currentItem())
        item->setText(QString::fromStdU16String(name)); // the change handler records it
}

bool CDevelopManagePresetsDlg::Commit()
{
    m_problem.clear();
    // The names are checked here to get a specific message. ApplyDevelopPresetEdits repeats the
    // check, so when it fails after this one the write is what went wrong.
    if (const PresetNameProblem problem = FirstProblem(m_edits); problem != PresetNameProblem::None) {
        m_problem = ProblemText(problem);
        return false;
    }
    if (!ApplyDevelopPresetEdits(m_keyPath, m_edits)) {
        m_problem = QStringLiteral("The presets could not be changed. They are as they were.");
        return false;
    }
    return true;
}

void CDevelopManagePresetsDlg::accept()
{
    if (Commit()) {
        QDialog::accept();
        return;
    }
    // The dialog stays open with its edits kept, so the user can correct a name and press OK
    // again.
    QMessageBox::warning(this, windowTitle(), m_problem);
}
