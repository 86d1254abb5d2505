/*
 * Edits named rename templates in one dialog and asks for new names in a smaller one. The editor
 * holds two maps: m_templates takes the edits as they are made, while m_stored stays as it was
 * given and decides what DeleteTemplate may remove and what accept must save under another name.
 * The combo box supplies the key of the selected record. LoadSelection copies that record into the
 * controls and StoreEdit copies the controls back; m_loading keeps the first from setting off the
 * second. Both refresh the sample when done.
 */
#include "import/dialog/CRenameTemplatesEditorDlg.h"

#include "filemodel/MetadataTemplate.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "properties/editors/CSinglePropertyPickerDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orquil::importdialog {

namespace {

constexpr UINT IDS_NOTE_CHANGED = 223;
constexpr UINT IDS_CANNOT_DELETE = 224;
constexpr UINT IDS_EDITOR_TITLE = 21496;
constexpr UINT IDS_TEMPLATE = 21499;
constexpr UINT IDS_INSERT_FIELDS = 21498;
constexpr UINT IDS_NEW = 21500;
constexpr UINT IDS_DELETE = 21501;
constexpr UINT IDS_DELETE_QUESTION = 21502;
constexpr UINT IDS_NAME_TITLE = 21503;
constexpr UINT IDS_NEW_TEMPLATE = 21505;
constexpr UINT IDS_NAME_TAKEN = 21506;
constexpr UINT IDS_NAME_EMPTY = 21507;
constexpr UINT IDS_DELETE_TEMPLATE = 21508;
constexpr UINT IDS_NAME_PROMPT = 21555;
constexpr UINT IDS_SAMPLE = 21468;
constexpr UINT IDS_SKIP_VIDEO = 21980;
constexpr UINT IDS_COMMAND_CAPTION = 2;
constexpr int kTemplateLength = 100;

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

int Ask(QWidget* owner, const std::u16string& text, UINT type)
{
    const std::u16string caption = orquil::lang::LoadString(IDS_COMMAND_CAPTION);
    return MessageBoxW(orquil::widgets::HandleFromWidget(owner), text.c_str(), caption.c_str(), type);
}

// Strips blanks at both ends only, so " My trip " becomes "My trip".
std::u16string Trimmed(const std::u16string& text)
{
    return QString::fromStdU16String(text).trimmed().toStdU16String();
}

// One runner shared by every name dialog; the function-local static is built on first use, so
// SetRunner may be called at any time.
std::function<int(CSettingNameDlg&)>& NameRunner()
{
    static std::function<int(CSettingNameDlg&)> runner;
    return runner;
}

} // namespace

// ---- The name dialog ----

CSettingNameDlg::CSettingNameDlg(QWidget* parent, UINT captionId, UINT noteId, std::vector<std::u16string> taken,
                                 const std::u16string& name)
    : QDialog(parent), m_taken(std::move(taken))
{
    setWindowTitle(Text(captionId != 0 ? captionId : IDS_NAME_TITLE));
    auto* layout = new QVBoxLayout(this);
    if (noteId != 0) {
        auto* note = new QLabel(Text(noteId), this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addWidget(new QLabel(Text(IDS_NAME_PROMPT), this));
    m_name = new QLineEdit(QString::fromStdU16String(name), this);
    layout->addWidget(m_name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    const auto enableOk = [this] { m_ok->setEnabled(!GetName().empty()); };
    connect(m_name, &QLineEdit::textChanged, this, enableOk);
    // textChanged has not fired for the name passed to the constructor, so the button's first
    // state is set by hand.
    enableOk();
}

std::u16string CSettingNameDlg::GetName() const
{
    return Trimmed(m_name->text().toStdU16String());
}

// Does not rely on the disabled OK button, since accept can also be called directly. Returning
// without QDialog::accept keeps the dialog open with the typed name.
void CSettingNameDlg::accept()
{
    const std::u16string name = GetName();
    if (name.empty()) {
        Ask(this, orquil::lang::LoadString(IDS_NAME_EMPTY), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The comparison is exact, so "Trip" and "trip" count as two names.
    if (std::find(m_taken.begin(), m_taken.end(), name) != m_taken.end()) {
        Ask(this, orquil::lang::LoadString(IDS_NAME_TAKEN), MB_OK | MB_ICONINFORMATION);
        return;
    }
    QDialog::accept();
}

void CSettingNameDlg::SetRunner(std::function<int(CSettingNameDlg&)> runner)
{
    NameRunner() = std::move(runner);
}

int CSettingNameDlg::Run()
{
    return NameRunner() ? NameRunner()(*this) : exec();
}

// ---- The editor ----

CRenameTemplatesEditorDlg::CRenameTemplatesEditorDlg(const RenameTemplateMap& stored, CMetadataHandler* handler,
                                                     QWidget* parent)
    : QDialog(parent), m_stored(stored), m_templates(stored), m_handler(handler)
{
    setWindowTitle(Text(IDS_EDITOR_TITLE));
    auto* layout = new QGridLayout(this);
    m_names = new QComboBox(this);
    m_new = new QPushButton(Text(IDS_NEW), this);
    m_new->setToolTip(Text(IDS_NEW_TEMPLATE));
    m_delete = new QPushButton(Text(IDS_DELETE), this);
    m_delete->setToolTip(Text(IDS_DELETE_TEMPLATE));
    auto* nameLine = new QHBoxLayout;
    nameLine->addWidget(m_names, 1);
    nameLine->addWidget(m_new);
    nameLine->addWidget(m_delete);
    layout->addLayout(nameLine, 0, 0, 1, 2);
    layout->addWidget(new QLabel(Text(IDS_TEMPLATE), this), 1, 0);
    auto* textLine = new QHBoxLayout;
    m_text = new QLineEdit(this);
    m_text->setMaxLength(kTemplateLength);
    textLine->addWidget(m_text, 1);
    m_insert = new QPushButton(Text(IDS_INSERT_FIELDS), this);
    m_insert->setEnabled(handler != nullptr);
    textLine->addWidget(m_insert);
    layout->addLayout(textLine, 1, 1);
    m_skipVideo = new QCheckBox(Text(IDS_SKIP_VIDEO), this);
    layout->addWidget(m_skipVideo, 2, 1);
    m_sampleLabel = new QLabel(Text(IDS_SAMPLE), this);
    m_sample = new QLabel(this);
    m_sample->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_sampleLabel, 3, 0);
    layout->addWidget(m_sample, 3, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRenameTemplatesEditorDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 4, 0, 1, 2);
    layout->setColumnStretch(1, 1);

    connect(m_names, &QComboBox::currentIndexChanged, this, [this] { LoadSelection(); });
    connect(m_text, &QLineEdit::textChanged, this, [this] { StoreEdit(); });
    connect(m_text, &QLineEdit::editingFinished, this, [this] { StoreEdit(); });
    // clicked, unlike toggled, does not fire on setChecked, so loading a record never stores
    // through this box.
    connect(m_skipVideo, &QCheckBox::clicked, this, [this] { StoreEdit(); });
    connect(m_insert, &QPushButton::clicked, this, [this] { InsertFields(); });
    connect(m_new, &QPushButton::clicked, this, [this] { NewTemplate(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteTemplate(); });
    m_sampleLabel->hide();
    m_sample->hide();
    FillNames();
}

void CRenameTemplatesEditorDlg::SetSample(Sample sample)
{
    m_sampleFile = std::move(sample);
    // Read from the member, because the parameter has just been moved from.
    m_hasSample = static_cast<bool>(m_sampleFile.expand);
    m_sampleLabel->setVisible(m_hasSample);
    m_sample->setVisible(m_hasSample);
    RefreshSample();
}

// An unknown name falls back to the first entry, and an empty list to no selection. The explicit
// load is needed because setCurrentIndex sends no signal when the index stays the same.
void CRenameTemplatesEditorDlg::SetSelectedName(const std::u16string& name)
{
    const int index = m_names->findData(QString::fromStdU16String(name));
    m_names->setCurrentIndex(index >= 0 ? index : (m_names->count() > 0 ? 0 : -1));
    LoadSelection();
}

void CRenameTemplatesEditorDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_text->setFocus();
}

// An entry with an empty name gets no line in the list but stays in m_templates, so OK still hands
// it back.
void CRenameTemplatesEditorDlg::FillNames()
{
    m_loading = true;
    m_names->clear();
    for (const auto& [name, record] : m_templates)
        if (!name.empty())
            m_names->addItem(QString::fromStdU16String(name), QString::fromStdU16String(name));
    m_names->setCurrentIndex(m_names->count() > 0 ? 0 : -1);
    // Must be cleared before the call below, which returns at once while the flag is set.
    m_loading = false;
    LoadSelection();
}

// Gives a pointer into m_templates, so writing through it edits the working copy. Null when
// nothing is selected; the callers check for that.
TRenameTemplate* CRenameTemplatesEditorDlg::Selected()
{
    if (m_names->currentIndex() < 0)
        return nullptr;
    const auto found = m_templates.find(m_names->currentData().toString().toStdU16String());
    return found != m_templates.end() ? &found->second : nullptr;
}

void CRenameTemplatesEditorDlg::LoadSelection()
{
    if (m_loading)
        return;
    // setText fires textChanged while the tick box still shows the previous template. Without the
    // flag StoreEdit would write that old tick into the newly selected record.
    m_loading = true;
    const TRenameTemplate* record = Selected();
    m_text->setText(record ? QString::fromStdU16String(record->Template) : QString());
    m_skipVideo->setChecked(record ? record->SkipVideo != 0 : true);
    m_text->setEnabled(record != nullptr);
    m_skipVideo->setEnabled(record != nullptr);
    m_delete->setEnabled(record != nullptr);
    m_loading = false;
    RefreshSample();
}

void CRenameTemplatesEditorDlg::StoreEdit()
{
    if (m_loading)
        return;
    if (TRenameTemplate* record = Selected()) {
        record->Template = m_text->text().toStdU16String();
        record->SkipVideo = m_skipVideo->isChecked() ? 1 : 0;
    }
    RefreshSample();
}

// Only the part before the last dot is replaced: for "IMG_1.JPG" an expansion to "Trip" shows
// "Trip.JPG". A file without a dot has no extension, and its whole name is the base.
void CRenameTemplatesEditorDlg::RefreshSample()
{
    const TRenameTemplate* record = Selected();
    if (!m_hasSample || record == nullptr) {
        m_sample->clear();
        return;
    }
    const std::u16string& file = m_sampleFile.fileName;
    const std::size_t dot = file.find_last_of(u'.');
    const std::u16string extension = dot == std::u16string::npos ? std::u16string() : file.substr(dot);
    std::u16string name;
    // The file keeps its own name when the template skips sound and video files and this is one,
    // or when the expansion yields no name. The skip is tested first, so expand is not called for
    // such a file.
    if ((record->SkipVideo != 0 && m_sampleFile.media) || !m_sampleFile.expand(record->Template, name))
        name = file.substr(0, dot);
    m_sample->setText(QString::fromStdU16String(name + extension));
}

void CRenameTemplatesEditorDlg::InsertFields()
{
    if (m_handler == nullptr)
        return;
    CMultiplePropertyPickerDialog picker(m_handler, this, 0, 0, false);
    if (picker.DoModal() != IDOK)
        return;
    std::vector<int> tags(picker.GetTags().begin(), picker.GetTags().end());
    const std::u16string tokens = JoinMetadataDisplayPairs(*m_handler, picker.GetGroups(), tags);
    // Goes in at the cursor and replaces a selection; the edit's maximum length cuts off what does
    // not fit.
    m_text->insert(QString::fromStdU16String(tokens));
    StoreEdit();
}

std::vector<std::u16string> CRenameTemplatesEditorDlg::ComboNames() const
{
    std::vector<std::u16string> names;
    for (int index = 0; index < m_names->count(); ++index) {
        const std::u16string name = m_names->itemData(index).toString().toStdU16String();
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

void CRenameTemplatesEditorDlg::NewTemplate()
{
    CSettingNameDlg ask(this, IDS_NEW_TEMPLATE, 0, ComboNames(), {});
    if (ask.Run() != QDialog::Accepted)
        return;
    const std::u16string name = ask.GetName();
    TRenameTemplate record;
    record.Name = name;
    record.SkipVideo = 1;
    // The record must be in the map before the combo box gets its line: adding to an empty combo
    // box selects the new item at once, and LoadSelection then looks the record up.
    m_templates[name] = record;
    m_names->addItem(QString::fromStdU16String(name), QString::fromStdU16String(name));
    m_names->setCurrentIndex(m_names->count() - 1);
    // Repeats the load for the case where the index was already on the new item and no signal
    // came.
    LoadSelection();
}

void CRenameTemplatesEditorDlg::DeleteTemplate()
{
    const int index = m_names->currentIndex();
    if (index < 0)
        return;
    const std::u16string name = m_names->itemData(index).toString().toStdU16String();
    // A template saved with a text stays: imports may have named files after it.
    if (const auto stored = m_stored.find(name); stored != m_stored.end() && !stored->second.Template.empty()) {
        Ask(this, orquil::lang::LoadString(IDS_CANNOT_DELETE), MB_OK | MB_ICONWARNING);
        return;
    }
    std::u16string question = orquil::lang::LoadString(IDS_DELETE_QUESTION);
    if (const std::size_t at = question.find(u"%1"); at != std::u16string::npos)
        question.replace(at, 2, name);
    if (Ask(this, question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Removing a line moves the combo box's selection while the record is still in the map; the
    // flag holds back loading until both agree.
    m_loading = true;
    m_names->removeItem(index);
    // The next entry moves up into the selection. Deleting index 2 of three leaves two, so min(2,
    // 1) selects 1; deleting the last remaining entry gives -1, no selection.
    m_names->setCurrentIndex(std::min(index, m_names->count() - 1));
    m_loading = false;
    m_templates.erase(name);
    LoadSelection();
}

// Collects the result in a separate map and takes it over only when every name question was
// answered. Cancelling one returns to the open editor with the edits intact, and the next OK asks
// again from the first changed template.
void CRenameTemplatesEditorDlg::accept()
{
    StoreEdit();
    std::u16string result = m_names->currentIndex() >= 0 ? m_names->currentData().toString().toStdU16String()
                                                          : std::u16string();
    std::vector<std::u16string> names = ComboNames();
    RenameTemplateMap saved = m_templates;
    for (const auto& [name, stored] : m_stored) {
        const auto edited = m_templates.find(name);
        // Only the text is compared. A changed tick alone, or an emptied text, therefore stays
        // under the old name without a question.
        if (edited == m_templates.end() || edited->second.Template == stored.Template ||
            edited->second.Template.empty())
            continue;
        // A stored template keeps its text: the change becomes a template of its own.
        CSettingNameDlg ask(this, IDS_NEW_TEMPLATE, IDS_NOTE_CHANGED, names, name);
        if (ask.Run() != QDialog::Accepted)
            return;
        const std::u16string newName = ask.GetName();
        TRenameTemplate copy = edited->second;
        copy.Name = newName;
        saved[newName] = copy;
        // Puts back the old text and the old tick. If "A" held "x", was edited to "y" and is now
        // named "B", the result has "A" with "x" and "B" with "y".
        saved[name] = stored;
        // Keeps a later question in this loop from accepting the same name, which would overwrite
        // the copy just saved.
        names.push_back(newName);
        // The selection follows the edited text to its new name.
        if (result == name)
            result = newName;
    }
    m_templates = std::move(saved);
    m_selectedName = result;
    QDialog::accept();
}

} // namespace orquil::importdialog
