/*
 * Edits named sets of nine paths that are stored under a key, with one base dialog driven by a
 * Traits record for both kinds of set. LoadSet brings a stored set into the nine fields and
 * remembers its name in m_loadedName; IsSetModified later compares the fields with the stored
 * value, so no separate changed flag is kept. Switching sets, saving and OK each run ValidatePaths
 * before they write, and the two prompts decide under which name SaveSet writes. The combo box is
 * only a copy of the stored names, so FillSetList must follow a save under a new name if the
 * dialog stays open.
 */
#include "properties/CCategoriesSetDlg.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "properties/CPropsItemSets.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace orquil::props;

namespace {

constexpr UINT IDS_CATEGORY_SETS_CAPTION = 22540;
constexpr UINT IDS_KEYWORD_SETS_CAPTION = 22543;
constexpr UINT IDS_UNSAVED_CAPTION = 22541;
constexpr UINT IDS_UNSAVED_QUESTION = 22542;
constexpr UINT IDS_SET_LABEL = 22544;
constexpr UINT IDS_PATHS_HINT = 22545;
constexpr UINT IDS_SAVE = 22552;
constexpr UINT IDS_SAVE_AS = 22553;
constexpr UINT IDS_DONT_SAVE = 22554;
constexpr UINT IDS_NAME_CAPTION = 22555;
constexpr UINT IDS_NAME_LABEL = 22556;
constexpr UINT IDS_CANCEL = 31005;
// Counted in UTF-16 code units after trimming: a level of 125 passes, one of 126 is refused.
constexpr std::size_t kMaxLevelLength = 125;

QString SetsDlgText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// Puts the name in by plain replacement of the first "%s", so a '%' inside the name is not read as
// a format. A text without the marker comes back unchanged.
std::u16string SetsDlgFormatName(UINT textId, const std::u16string& name)
{
    std::u16string text = orquil::lang::LoadString(textId);
    if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos)
        text.replace(at, 2, name);
    return text;
}

// An empty result has two meanings, and read tells them apart: false when the value could not be
// read, true when it was read but holds no paths.
std::vector<std::u16string> SetsDlgStoredPaths(const char16_t* key, const std::u16string& name, bool& read)
{
    std::vector<std::uint8_t> bytes;
    read = ReadSetValue(key, name, bytes);
    return read ? DecodeSetPaths(bytes.data(), bytes.size()) : std::vector<std::u16string>{};
}

} // namespace

// The values are positional and must follow the field order of Traits: key, caption, the texts for
// a refused character, a too long level, an existing name and a deletion, then the combo, save,
// delete and edit ids. Many neighbours share a type, so a swapped pair would still compile.
const CItemSetsDlg::Traits CCategoriesSetDlg::kTraits{kPropsCategorySetsKey,
                                                      IDS_CATEGORY_SETS_CAPTION,
                                                      1369,
                                                      54,
                                                      12281,
                                                      12283,
                                                      22537,
                                                      22538,
                                                      22539,
                                                      {22528, 22529, 22530, 22531, 22532, 22533, 22534, 22535, 22536},
                                                      true};

// The edit ids are listed in the order of m_edits, row by row, while their numbers run down the
// columns: fields 1, 4 and 7 carry 22638, 22639 and 22640. Sorting the list would give the ids to
// the wrong fields.
const CItemSetsDlg::Traits CKeywordsSetDlg::kTraits{kPropsKeywordSetsKey,
                                                    IDS_KEYWORD_SETS_CAPTION,
                                                    1372,
                                                    108,
                                                    12282,
                                                    12284,
                                                    22635,
                                                    22636,
                                                    22637,
                                                    {22638, 22641, 22644, 22639, 22642, 22645, 22640, 22643, 22646},
                                                    false};

CItemSetsDlg::CItemSetsDlg(QWidget* parent, const Traits& traits) : QDialog(parent), m_traits(traits)
{
    setWindowTitle(SetsDlgText(traits.caption));
    auto* rows = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(SetsDlgText(IDS_SET_LABEL), this));
    m_sets = new QComboBox(this);
    m_sets->setProperty("controlId", traits.comboId);
    m_sets->setMinimumWidth(220);
    top->addWidget(m_sets, 1);
    m_save = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QString(), this);
    m_save->setProperty("controlId", traits.saveId);
    m_save->setToolTip(SetsDlgText(IDS_SAVE));
    // Buttons in a QDialog are auto-default unless told otherwise; without this, Enter in a path
    // field could press Save or Delete instead of OK.
    m_save->setAutoDefault(false);
    top->addWidget(m_save);
    m_delete = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QString(), this);
    m_delete->setProperty("controlId", traits.deleteId);
    m_delete->setAutoDefault(false);
    top->addWidget(m_delete);
    rows->addLayout(top);
    auto* hint = new QLabel(SetsDlgText(IDS_PATHS_HINT), this);
    hint->setWordWrap(true);
    rows->addWidget(hint);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 9; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setProperty("controlId", traits.editIds[static_cast<std::size_t>(i)]);
        edit->setMinimumWidth(160);
        m_edits[static_cast<std::size_t>(i)] = edit;
        // Three label and field pairs per row: i = 4 puts label "5" at row 1, column 2 and its
        // field at column 3.
        grid->addWidget(new QLabel(QString::number(i + 1), this), i / 3, (i % 3) * 2);
        grid->addWidget(edit, i / 3, (i % 3) * 2 + 1);
    }
    rows->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    rows->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CItemSetsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // activated is sent for the user's choices only, so the setCurrentIndex calls in this class do
    // not re-enter OnSetChanged.
    connect(m_sets, qOverload<int>(&QComboBox::activated), this, [this](int) { OnSetChanged(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    // The list must be filled first, because LoadSet selects the set's name in it. The empty name
    // asks for the stored current set.
    FillSetList();
    LoadSet({});
}

ItemSetPaths CItemSetsDlg::GetPaths() const
{
    ItemSetPaths paths;
    for (std::size_t i = 0; i < paths.size(); ++i)
        paths[i] = m_edits[i]->text().toStdU16String();
    return paths;
}

void CItemSetsDlg::SetPaths(const ItemSetPaths& paths)
{
    for (std::size_t i = 0; i < paths.size(); ++i)
        m_edits[i]->setText(QString::fromStdU16String(paths[i]));
}

// Returns at the first complaint, in field order. Each path is split at '|' and its levels are
// measured after trimming. For "a||b" the levels are "a", an empty run that is skipped, and "b".
UINT CItemSetsDlg::CheckPaths(const ItemSetPaths& paths, const Traits& traits)
{
    for (const std::u16string& path : paths) {
        // This test covers the whole path, including what follows a blank level. '|' is not in the
        // list because it separates levels.
        if (path.find_first_of(u"\\/:*?\"<>") != std::u16string::npos)
            return traits.refusedCharacterText;
        std::size_t start = 0;
        while (start < path.size()) {
            // Without a further separator find returns npos, and min turns that into the path's
            // end. start then becomes size + 1, which ends the loop.
            const std::size_t end = std::min(path.find(u'|', start), path.size());
            const std::size_t length = end - start;
            const std::u16string level = TrimBlanks(std::u16string_view(path).substr(start, length));
            start = end + 1;
            // A run of separators counts as one; a blank level ends a category path's check.
            if (length == 0)
                continue;
            // Leaves only the inner loop, so the next path is still checked. In "a| |b" a category
            // check stops before "b", while a keyword check goes on to it.
            if (level.empty() && traits.stopAtBlankLevel)
                break;
            if (level.size() > kMaxLevelLength)
                return traits.levelTooLongText;
        }
    }
    return 0;
}

// With an empty name the text is shown as loaded, without any replacement of "%s". The return
// value is the button's id, such as IDYES.
int CItemSetsDlg::Ask(UINT textId, const std::u16string& name, UINT type)
{
    const std::u16string text = name.empty() ? orquil::lang::LoadString(textId) : SetsDlgFormatName(textId, name);
    return MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), nullptr, type);
}

BOOL CItemSetsDlg::ValidatePaths()
{
    if (const UINT complaint = CheckPaths(GetPaths(), m_traits); complaint != 0) {
        Ask(complaint, {}, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

// Clearing drops the selection, and Qt selects the first item by itself when an empty combo box is
// filled. Callers therefore follow with LoadSet or SelectPrefix to select the intended set.
void CItemSetsDlg::FillSetList()
{
    m_sets->clear();
    for (const std::u16string& name : CItemSets(m_traits.key).EnumNames())
        m_sets->addItem(QString::fromStdU16String(name));
}

// Selects the first entry that begins with the name, without regard to case. When there is none,
// -1 clears the selection and disables Delete, which needs a selected set.
int CItemSetsDlg::SelectPrefix(const std::u16string& name)
{
    int found = -1;
    for (int i = 0; i < m_sets->count() && found < 0; ++i) {
        const std::u16string item = m_sets->itemText(i).toStdU16String();
        if (item.size() >= name.size() &&
            orquil::text::EqualsNoCase(std::u16string_view(item).substr(0, name.size()), name))
            found = i;
    }
    m_sets->setCurrentIndex(found);
    m_delete->setEnabled(found >= 0);
    return found;
}

int CItemSetsDlg::FindExact(const std::u16string& name) const
{
    for (int i = 0; i < m_sets->count(); ++i)
        if (orquil::text::EqualsNoCase(m_sets->itemText(i).toStdU16String(), name))
            return i;
    return -1;
}

// Enumerates the names under the key anew instead of reading the combo box, so the answer does not
// depend on when the list was last filled.
bool CItemSetsDlg::SetExists(const std::u16string& name) const
{
    for (const std::u16string& set : CItemSets(m_traits.key).EnumNames())
        if (orquil::text::EqualsNoCase(set, name))
            return true;
    return false;
}

// An empty argument means the current name; if that is empty too, nothing is selected. The fields
// are always overwritten, so unsaved edits must be dealt with before the call.
void CItemSetsDlg::LoadSet(const std::u16string& wanted)
{
    const std::u16string name = wanted.empty() ? CItemSets(m_traits.key).ReadCurrentName() : wanted;
    if (name.empty()) {
        m_sets->setCurrentIndex(-1);
        m_delete->setEnabled(false);
    } else {
        SelectPrefix(name);
    }
    m_loadedName = name;
    ItemSetPaths paths;
    bool read = false;
    const std::vector<std::u16string> stored = SetsDlgStoredPaths(m_traits.key, name, read);
    // Stored paths beyond the ninth are left out, and fields without a stored path become empty.
    for (std::size_t i = 0; i < paths.size() && i < stored.size(); ++i)
        paths[i] = stored[i];
    SetPaths(paths);
}

// Neither checks the paths nor updates the list or m_loadedName; the callers do what they need of
// that around it.
void CItemSetsDlg::SaveSet(const std::u16string& name)
{
    const ItemSetPaths paths = GetPaths();
    WriteSetValue(m_traits.key, name, std::vector<std::u16string>(paths.begin(), paths.end()));
}

// A set that cannot be read counts as unmodified, so no question is asked about it. The comparison
// is exact, including case and blanks. With two stored paths, fields 3 to 9 count as changed as
// soon as one of them is not empty.
BOOL CItemSetsDlg::IsSetModified(const std::u16string& name)
{
    bool read = false;
    const std::vector<std::u16string> stored = SetsDlgStoredPaths(m_traits.key, name, read);
    if (!read)
        return FALSE;
    const ItemSetPaths paths = GetPaths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i < stored.size() ? paths[i] != stored[i] : !paths[i].empty())
            return TRUE;
    }
    return FALSE;
}

bool CItemSetsDlg::RunNamePrompt(std::u16string& name)
{
    CItemSetPromptNameDlg prompt(this, *this, m_traits.existsText);
    if (prompt.exec() != QDialog::Accepted)
        return false;
    name = prompt.m_name;
    return true;
}

// Closing the prompt by Cancel or Escape gives Choice::Cancel, whatever choices were offered.
CItemSetsDlg::Choice CItemSetsDlg::RunUnsavedPrompt(bool offerDontSave, bool offerSave)
{
    CItemSetPromptUnsavedDlg prompt(this, offerDontSave, offerSave);
    if (prompt.exec() != QDialog::Accepted)
        return Choice::Cancel;
    return prompt.m_choice;
}

void CItemSetsDlg::OnSetChanged()
{
    if (m_sets->currentIndex() < 0) {
        LoadSet({});
        return;
    }
    // Taken before the selection moves back to the loaded set below; afterwards the combo box no
    // longer knows what the user picked.
    const std::u16string chosen = m_sets->currentText().toStdU16String();
    // -1 when no set is loaded or the loaded one has left the list, as after OnDelete. The
    // question about changes is then skipped and the chosen set loads at once.
    const int loaded = m_loadedName.empty() ? -1 : FindExact(m_loadedName);
    if (loaded >= 0) {
        // The loaded set stays shown while the user is asked.
        m_sets->setCurrentIndex(loaded);
        if (IsSetModified(m_loadedName)) {
            switch (RunUnsavedPrompt(true, true)) {
            // Returning here leaves the loaded set selected and the edits in the fields, as if no
            // other set had been picked.
            case Choice::Cancel: return;
            case Choice::Save:
                if (!ValidatePaths())
                    return;
                SaveSet(m_loadedName);
                break;
            case Choice::SaveAs: {
                if (!ValidatePaths())
                    return;
                std::u16string name;
                if (!RunNamePrompt(name))
                    return;
                SaveSet(name);
                FillSetList();
                break;
            }
            case Choice::DontSave: break;
            }
        }
    }
    LoadSet(chosen);
}

// The paths are checked before any prompt, so the user is not asked for a name that could not be
// used. Without a selected set the code goes straight to the name prompt.
void CItemSetsDlg::OnSave()
{
    if (!ValidatePaths())
        return;
    if (m_sets->currentIndex() >= 0) {
        const std::u16string selected = m_sets->currentText().toStdU16String();
        switch (RunUnsavedPrompt(false, true)) {
        case Choice::Save:
            SaveSet(selected);
            m_loadedName = selected;
            return;
        case Choice::SaveAs: break;
        default: return;
        }
    }
    std::u16string name;
    if (!RunNamePrompt(name))
        return;
    // The set must be stored before FillSetList, which reads the names back, and listed before
    // SelectPrefix can find it. The fields already hold its paths, so no reload is needed.
    SaveSet(name);
    m_loadedName = name;
    FillSetList();
    SelectPrefix(name);
}

void CItemSetsDlg::OnDelete()
{
    const int selected = m_sets->currentIndex();
    if (selected < 0)
        return;
    const std::u16string name = m_sets->currentText().toStdU16String();
    if (Ask(m_traits.deleteText, name, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteSetValue(m_traits.key, name);
    m_sets->removeItem(selected);
    // Moves to the entry before the deleted one: after deleting index 2 of three sets, index 1 is
    // selected; after deleting index 0, the new first entry. An emptied list has no selection.
    m_sets->setCurrentIndex(m_sets->count() == 0 ? -1 : std::max(0, selected - 1));
    // setCurrentIndex does not send activated, so the newly selected set has to be loaded by a
    // direct call.
    OnSetChanged();
}

void CItemSetsDlg::accept()
{
    if (!ValidatePaths())
        return;
    Choice choice = Choice::DontSave;
    if (m_sets->currentIndex() < 0) {
        const ItemSetPaths paths = GetPaths();
        // No set selected and nothing typed: the dialog closes with no chosen name.
        if (std::all_of(paths.begin(), paths.end(), [](const std::u16string& p) { return p.empty(); })) {
            QDialog::accept();
            return;
        }
        // Save is not offered because there is no selected name to save under.
        choice = RunUnsavedPrompt(true, false);
    } else {
        // Set before the question, so that Don't save still hands the selected set to the caller,
        // with its stored paths untouched.
        m_chosenName = m_sets->currentText().toStdU16String();
        if (!IsSetModified(m_chosenName)) {
            QDialog::accept();
            return;
        }
        choice = RunUnsavedPrompt(true, true);
    }
    switch (choice) {
    case Choice::Cancel: return;
    case Choice::Save:
        if (!m_chosenName.empty())
            SaveSet(m_chosenName);
        break;
    case Choice::SaveAs: {
        std::u16string name;
        if (!RunNamePrompt(name))
            return;
        SaveSet(name);
        m_chosenName = name;
        break;
    }
    case Choice::DontSave: break;
    }
    QDialog::accept();
}

CItemSetPromptNameDlg::CItemSetPromptNameDlg(QWidget* parent, const CItemSetsDlg& owner, UINT existsText)
    : QDialog(parent), m_owner(owner), m_existsText(existsText)
{
    setWindowTitle(SetsDlgText(IDS_NAME_CAPTION));
    auto* rows = new QVBoxLayout(this);
    rows->addWidget(new QLabel(SetsDlgText(IDS_NAME_LABEL), this));
    m_edit = new QLineEdit(this);
    m_edit->setProperty("controlId", 22551);
    rows->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    rows->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CItemSetPromptNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Expects a name already trimmed by the caller; one made of blanks alone would otherwise not count
// as Empty.
CItemSetPromptNameDlg::Verdict CItemSetPromptNameDlg::CheckName(const std::u16string& trimmed,
                                                                const CItemSetsDlg& owner)
{
    if (trimmed.empty())
        return Verdict::Empty;
    return owner.SetExists(trimmed) ? Verdict::Exists : Verdict::Accepted;
}

// The trimmed name is written back so that the user sees what will be stored. An empty name keeps
// the prompt open without a message. Yes to an existing name accepts it, and the dialog that asked
// then saves over that set.
void CItemSetPromptNameDlg::accept()
{
    m_name = TrimBlanks(m_edit->text().toStdU16String());
    m_edit->setText(QString::fromStdU16String(m_name));
    switch (CheckName(m_name, m_owner)) {
    case Verdict::Empty: m_edit->setFocus(); return;
    case Verdict::Exists: {
        const std::u16string text = orquil::lang::LoadString(m_existsText);
        if (MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) !=
            IDYES) {
            m_edit->selectAll();
            m_edit->setFocus();
            return;
        }
        break;
    }
    case Verdict::Accepted: break;
    }
    QDialog::accept();
}

CItemSetPromptUnsavedDlg::CItemSetPromptUnsavedDlg(QWidget* parent, bool offerDontSave, bool offerSave)
    : QDialog(parent)
{
    setWindowTitle(SetsDlgText(IDS_UNSAVED_CAPTION));
    auto* rows = new QVBoxLayout(this);
    rows->addWidget(new QLabel(SetsDlgText(IDS_UNSAVED_QUESTION), this));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The click handler runs after this constructor has returned, so it captures choice by value.
    // m_choice is set before accept ends exec, since RunUnsavedPrompt reads it right afterwards.
    const auto add = [this, row](UINT text, int id, CItemSetsDlg::Choice choice) {
        auto* button = new QPushButton(SetsDlgText(text), this);
        button->setProperty("controlId", id);
        connect(button, &QPushButton::clicked, this, [this, choice] {
            m_choice = choice;
            QDialog::accept();
        });
        row->addWidget(button);
    };
    // Hidden choices leave no gap: the visible buttons stay centred.
    if (offerSave)
        add(IDS_SAVE, 22552, CItemSetsDlg::Choice::Save);
    add(IDS_SAVE_AS, 22553, CItemSetsDlg::Choice::SaveAs);
    if (offerDontSave)
        add(IDS_DONT_SAVE, 22554, CItemSetsDlg::Choice::DontSave);
    auto* cancel = new QPushButton(SetsDlgText(IDS_CANCEL), this);
    cancel->setProperty("controlId", 2);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    row->addStretch(1);
    rows->addLayout(row);
}
