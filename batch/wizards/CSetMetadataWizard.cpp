/*
 * Builds and runs the wizard that writes metadata fields into a list of files: a main page to edit
 * the values, a page that does the writing and a page for the outcome. Data goes through the
 * CBatchSetMetadata object, which the pages share by reference. SaveControls copies the controls
 * of the main page into its items, LoadControls copies them back, and the preview is computed from
 * the items, not from the controls. RunSetMetadataWizard gives the object its files and settings
 * before the sheet is built, because the main page's constructor already reads items and template
 * names, and saves once the sheet is gone.
 */
#include "batch/wizards/CSetMetadataWizard.h"

#include "batch/wizards/BatchToolPages.h"
#include "core/RegistrySettings.h"
#include "filemodel/CDirEntry.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataCatalog.h"
#include "filemodel/MetadataTemplate.h"
#include "metadata/MetadataField.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace orquil::ui;

namespace {

constexpr int kCategoryTypingPauseMs = 500;

constexpr int kHelpContext = 900;

constexpr int kMainPage = 4622;
constexpr int kProgressPage = 4623;
constexpr int kFinishPage = 4618;

constexpr unsigned IDS_CAPTION = 4207;
constexpr unsigned IDS_COPIED_FROM = 4219;
constexpr unsigned IDS_MAIN_TITLE = 4233;
constexpr unsigned IDS_MAIN_SUBTITLE = 4234;
constexpr unsigned IDS_PROGRESS_TITLE = 4226;
constexpr unsigned IDS_PROGRESS_SUBTITLE = 4227;
constexpr unsigned IDS_FINISH_TITLE = 4213;
constexpr unsigned IDS_FINISH_SUBTITLE = 4214;
constexpr unsigned IDS_TAB_ADVANCED = 4206;
constexpr unsigned IDS_TAB_CATALOGUE = 4208;
constexpr unsigned IDS_TAB_EXIF = 4211;
constexpr unsigned IDS_TAB_IPTC = 4218;
constexpr unsigned IDS_COLUMN_FILE = 4212;
constexpr unsigned IDS_COLUMN_VALUE = 4232;
constexpr unsigned IDS_RESET = 4229;
constexpr unsigned IDS_DELETE_QUESTION = 4209;
constexpr unsigned IDS_RESET_QUESTION = 4231;
constexpr unsigned IDS_TEMPLATE_EXISTS = 4221;
constexpr unsigned IDS_TEMPLATE_NO_NAME = 4222;
constexpr unsigned IDS_DONE = 4215;
constexpr unsigned IDS_STOPPED = 4216;
constexpr unsigned IDS_WRITING = 4225;
constexpr unsigned IDS_START = 4275;
constexpr unsigned IDS_KEEP = 4224;
constexpr unsigned IDS_CLEAR = 4048;
constexpr unsigned IDS_ONLY_EMPTY = 46830;
constexpr unsigned IDS_START_NUMBER = 46831;
constexpr unsigned IDS_SAVE_AS_DEFAULT = 46832;
constexpr unsigned IDS_TEMPLATE = 46833;
constexpr unsigned IDS_NEW_TEMPLATE = 46834;
constexpr unsigned IDS_DELETE_TEMPLATE = 46835;
constexpr unsigned IDS_PREVIEW_OF = 46836;
constexpr unsigned IDS_MENU_RECENT = 46837;
constexpr unsigned IDS_MENU_STORED = 46838;
constexpr unsigned IDS_MENU_EDIT_STORED = 46839;
constexpr unsigned IDS_IPTC_MAIN = 46841;
constexpr unsigned IDS_IPTC_KEYWORDS = 46842;
constexpr unsigned IDS_IPTC_CREDIT = 46843;
constexpr unsigned IDS_IPTC_OTHER = 46844;
constexpr unsigned IDS_TEMPLATE_NAME = 46845;
constexpr unsigned IDS_SET_DATE = 46846;
constexpr unsigned IDS_STORED_EDITOR = 46847;
constexpr unsigned IDS_ADD = 46848;
constexpr unsigned IDS_REMOVE = 46849;
constexpr unsigned IDS_MENU_VALUES = 46850;
constexpr unsigned IDS_MENU_INSERT_FIELD = 46856;
constexpr unsigned IDS_MENU_TYPED_VALUE = 46857;
constexpr unsigned IDS_AUTO_CLOSE = 46702;

// These numbers do two jobs: BuildTab picks the items whose Tab() matches one of them, and the
// number of the tab shown last is stored as LastTab. Changing one loses both the items of that tab
// and the remembered position.
constexpr int kTabCatalogue = 4616;
constexpr int kTabExif = 4617;
constexpr int kTabIptcMain = 4619;
constexpr int kTabIptcKeywords = 4634;
constexpr int kTabIptcCredit = 4635;
constexpr int kTabIptcOther = 4620;
constexpr int kTabAdvanced = 4615;

QString Text(unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

/// Fields no value may be copied from or inserted: derived, internal or not a value of the file.
bool IsOfferedField(int tag)
{
    // Both ends of the range are excluded, so 33 and 39 are refused while 32 and 40 are offered.
    return tag != 16 && tag != 25 && tag != 29 && tag != 30 && !(tag >= 33 && tag <= 39) && tag != 97 && tag != 98;
}

/// The fields a lookup item cannot take a value from.
bool IsExcludedLookupSource(int tag)
{
    // The single tags are searched one after the other and need no order; the run at the end is
    // tested as a range. So 187 is excluded by the range, while 185 is in neither and passes.
    static const int excluded[] = {40,  41,  42,  43,  44,  45,  57,  60,  67,  72,  74,  93,  94,  95,  104,
                                   108, 113, 116, 117, 118, 121, 122, 123, 125, 126, 127, 128, 129, 130, 132,
                                   141, 143, 145, 149, 150, 152, 154, 156, 159, 161, 163, 165, 172, 183, 184};
    return std::find(std::begin(excluded), std::end(excluded), tag) != std::end(excluded) || (tag >= 186 && tag <= 195);
}

/// A sub-menu per field group ("group : sub-group") with its fields that pass the filter; each
/// entry calls chosen with its field.
void AddFieldMenus(QMenu& menu, CMetadataHandler& handler, const std::function<bool(int tag, int type)>& accept,
                   const std::function<void(int tag)>& chosen)
{
    const auto& groups = handler.GetFieldGroups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& group = groups[g];
        // A group without a name would give an untitled menu, so it is passed over; its fields are
        // then not listed under it.
        if (group.name.empty() || group.tags.empty())
            continue;
        // The title grows from the group towards its root, each ancestor being put in front: group
        // "B" with parent "A" becomes "A : B". An index outside the list, such as -1, ends the
        // climb, so the parent links must not form a circle.
        QString title = QString::fromStdU16String(group.name);
        for (int parent = group.parent; parent >= 0 && parent < static_cast<int>(groups.size());
             parent = groups[static_cast<std::size_t>(parent)].parent)
            title = QString::fromStdU16String(groups[static_cast<std::size_t>(parent)].name) + QStringLiteral(" : ") + title;
        QMenu* sub = nullptr;
        for (const METADATA_TAG tag : group.tags) {
            // The test for a known field comes before accept, so the filter is not asked about a
            // field the handler does not have.
            if (!IsOfferedField(tag) || handler.GetField(tag) == nullptr || !accept(tag, handler.GetFieldType(tag)))
                continue;
            std::u16string name;
            handler.GetFieldName(tag, name);
            // The sub-menu is made at the first accepted field. A group whose fields are all
            // refused thus leaves no empty entry, and callers can use isEmpty() to see that
            // nothing was offered.
            if (sub == nullptr)
                sub = menu.addMenu(title);
            // The callback is copied into the action, because a menu may be used long after this
            // call has returned, as with MakeFieldMenu.
            sub->addAction(QString::fromStdU16String(name), [chosen, tag] { chosen(tag); });
        }
    }
}

/// What a numeric field lets the user type: the single "*" (keep the value) or digits and points.
/// Text inserted from the menus is not filtered.
class NumericKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key before the line edit sees it; false lets it through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit == nullptr || event->type() != QEvent::KeyPress)
            return false;
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Keys that give no single printable character, such as the arrows or Backspace, must pass
        // or the text could not be edited.
        if (typed.size() != 1 || !typed.front().isPrint())
            return false;
        const QChar c = typed.front();
        const QString text = edit->text();
        // True when the key will end up alone in the field, either because it is empty or because
        // the whole text is selected and will be replaced.
        const bool coversAll = text.isEmpty() || edit->selectedText().size() == text.size();
        // A star is let in only where it stands alone: typed into "12" it is swallowed, typed over
        // a fully selected "12" it replaces it.
        if (c == QLatin1Char('*'))
            return !coversAll;
        if (!c.isDigit())
            return c != QLatin1Char('.');
        // A digit may not join a lone star: with "*" in the field, 5 is swallowed unless the star
        // is selected, in which case 5 takes its place.
        return text == QLatin1String("*") && !coversAll;
    }
};

// Starts the operation as soon as the page is shown and picks the way on from its result: stay
// here with Finish, close, return to the first page or go on to the finish page.
class ProgressPage : public CBatchToolPage {
public:
    explicit ProgressPage(CBatchSetMetadata& tool) : m_tool(tool)
    {
        QVBoxLayout* layout = BatchPageLayout(this, IDS_PROGRESS_TITLE, IDS_PROGRESS_SUBTITLE);
        m_status = new QLabel;
        m_status->setObjectName(QStringLiteral("status"));
        m_bar = new QProgressBar;
        layout->addWidget(m_status);
        layout->addWidget(m_bar);
        layout->addStretch();
    }

    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(PSWIZB_DISABLEDFINISH);
        // The run blocks until it is over, so it is posted to the event loop and starts after the
        // page change has returned. Tying the timer to this page drops the call if the page is
        // destroyed first.
        QTimer::singleShot(0, this, [this] { Run(); });
        return true;
    }
    // Refuses to go back, so a run cannot be left behind by turning to the page before.
    int OnWizardBack() override { return kWizardStay; }
    /// Cancel during the run stops it before the next file; the finish page then says so.
    bool OnQueryCancel() override
    {
        auto* sheet = static_cast<CSetMetadataWizardSheet*>(Sheet());
        if (sheet == nullptr || !sheet->running)
            return true;
        // The flag is only noted here. This code is reached from processEvents inside the running
        // operation, so the callback in Run has to pass the wish on; false keeps the sheet open
        // until then.
        sheet->cancelled = true;
        return false;
    }

private:
    void Run()
    {
        auto* sheet = static_cast<CSetMetadataWizardSheet*>(Sheet());
        // The bar counts finished steps up to the number of entries. With no entries the range is
        // 0 to 0, which Qt draws as a busy bar.
        m_bar->setRange(0, m_tool.GetEntryCount());
        m_bar->setValue(0);
        // The button belongs to the sheet and not to the main page, so it would stay clickable
        // during the run and could reset the items while they are being written.
        if (sheet->resetButton != nullptr)
            sheet->resetButton->hide();
        // Both flags are set before Process starts: OnQueryCancel depends on running, and a cancel
        // left over from an earlier run would stop this one at its first callback.
        sheet->running = true;
        sheet->cancelled = false;
        // A step of 0 announces the text to show, another step moves the bar on by one. The return
        // value tells the operation whether to go on.
        const int result = m_tool.Process([this, sheet](const std::u16string& text, int step) {
            if (step != 0)
                m_bar->setValue(m_bar->value() + 1);
            else
                m_status->setText(Text(IDS_WRITING) + QLatin1Char(' ') + QString::fromStdU16String(text));
            // Process holds the thread of the user interface, so events are handled here to
            // repaint the page and let a click on Cancel arrive. It has to come before the test
            // below, which then sees that click at once.
            QApplication::processEvents();
            if (sheet->cancelled) {
                sheet->cancelled = false;
                return false;
            }
            return true;
        });
        // From here on Cancel is an ordinary request to close again, so this must be cleared
        // before the result leads to another page or to a page that waits for the user.
        sheet->running = false;
        switch (result) {
        case CBatchSetMetadata::RESULT_DONE:
            // The sheet is closed without waiting for Finish, so nothing on the page is updated
            // after this.
            if (m_tool.autoClose) {
                sheet->EndRun(true);
                return;
            }
            m_status->setText(Text(IDS_DONE));
            sheet->SetWizardButtons(PSWIZB_FINISH);
            // The files are written by now, so Finish is the one way left to leave the page.
            sheet->CancelButton()->setEnabled(false);
            return;
        // Back to the first page, where the values can be changed and the run started again; Reset
        // was hidden for the run and has to be brought back for it.
        case CBatchSetMetadata::RESULT_REFUSED:
            if (sheet->resetButton != nullptr)
                sheet->resetButton->show();
            sheet->SetActivePage(0);
            return;
        case CBatchSetMetadata::RESULT_STOPPED:
            // The notice goes ahead of the errors gathered so far, and the case then continues as
            // any other unsuccessful result does.
            m_tool.InsertErrorFirst(orquil::lang::LoadString(IDS_STOPPED));
            [[fallthrough]];
        default:
            // The page has shown a disabled Finish until now, so Next is switched on before it is
            // pressed from code.
            sheet->SetWizardButtons(PSWIZB_NEXT);
            sheet->PressButton(PSBTN_NEXT);
            return;
        }
    }

    CBatchSetMetadata& m_tool;
    QLabel* m_status;
    QProgressBar* m_bar;
};

} // namespace

// ---- The stored texts of a field ----

CStoredTextEditorDialog::CStoredTextEditorDialog(CBatchSetMetadata::CStringItem& item, QWidget* owner)
    : QDialog(owner), m_item(item)
{
    setWindowTitle(Text(IDS_STORED_EDITOR));
    auto* layout = new QVBoxLayout(this);
    m_edit = new QLineEdit;
    m_list = new QListWidget;
    m_add = new QPushButton(Text(IDS_ADD));
    m_remove = new QPushButton(Text(IDS_REMOVE));
    auto* row = new QHBoxLayout;
    row->addWidget(m_edit);
    row->addWidget(m_add);
    layout->addLayout(row);
    layout->addWidget(m_list);
    layout->addWidget(m_remove);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    // Add and Remove change the item at once, so there is nothing to discard. The Close button
    // reports rejected, which is turned into accept to end the dialog normally.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    for (const std::u16string& text : item.GetTexts())
        m_list->addItem(QString::fromStdU16String(text));
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { Update(); });
    connect(m_add, &QPushButton::clicked, this, [this] { Add(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { Remove(); });
    Update();
}

void CStoredTextEditorDialog::Add()
{
    // The state of the button stands for the conditions checked in Update, so a call that does not
    // come from a click obeys them too.
    if (!m_add->isEnabled())
        return;
    // The item may refuse the text. A row is added only when it was stored, which keeps list and
    // item equal; the input is cleared in both cases.
    if (m_item.AddText(m_edit->text().toStdU16String())) {
        m_list->addItem(m_edit->text());
        m_list->setCurrentRow(m_list->count() - 1);
    }
    m_edit->clear();
    m_edit->setFocus();
    Update();
}

void CStoredTextEditorDialog::Remove()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // A copy is needed, since the loop below deletes the row this text comes from.
    const QString text = m_list->item(row)->text();
    m_item.RemoveText(text.toStdU16String());
    // Every stored copy of the text goes: so do all its rows, or the list would show texts no
    // longer stored.
    int selected = row;
    // Going backwards keeps the rows still to be visited in place. With a, b, a, c and row 2
    // selected, rows 2 and 0 go and selected drops from 2 to 1, which is c, the row that followed
    // the removed one.
    for (int i = m_list->count() - 1; i >= 0; --i)
        if (m_list->item(i)->text() == text) {
            // takeItem hands the row over to the caller, so it has to be deleted here.
            delete m_list->takeItem(i);
            if (i < row)
                --selected;
        }
    // Removing the last row leaves selected past the end, so it is limited to the new last row. An
    // empty list gives -1, which means no current row.
    m_list->setCurrentRow(std::min(std::max(selected, 0), m_list->count() - 1));
    Update();
}

void CStoredTextEditorDialog::Update()
{
    // The rows are counted in place of the stored texts; this holds as long as Add and Remove
    // change both together.
    m_add->setEnabled(m_list->count() < CBatchSetMetadata::CStringItem::kMaxStored && !m_edit->text().isEmpty());
    m_remove->setEnabled(m_list->count() > 0);
}

// ---- The sheet ----

CSetMetadataWizardSheet::CSetMetadataWizardSheet(CBatchSetMetadata& operation, QWidget* owner)
    : CBatchToolSheet(Text(IDS_CAPTION), owner, kHelpContext), tool(operation)
{
}

bool CSetMetadataWizardSheet::Confirm(unsigned textId)
{
    // A callback, when set, answers in place of the message box, so the wizard can be driven
    // without a user.
    if (confirm)
        return confirm(textId);
    // Anything but Yes counts as a refusal, including closing the box.
    return QMessageBox::warning(this, Text(IDS_CAPTION), Text(textId), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// The name goes in as the proposed text and comes out as the typed one. It stays unchanged on
// cancel, and a caller that asks again shows what was typed before.
bool CSetMetadataWizardSheet::AskTemplateName(QString& name)
{
    if (askTemplateName)
        return askTemplateName(name);
    bool ok = false;
    const QString typed =
        QInputDialog::getText(this, Text(IDS_CAPTION), Text(IDS_TEMPLATE_NAME), QLineEdit::Normal, name, &ok);
    if (ok)
        name = typed;
    return ok;
}

// ---- The preview of one field ----

CSetMetadataPreviewModel::CSetMetadataPreviewModel(CBatchSetMetadata& tool, QObject* parent)
    : QAbstractTableModel(parent), m_tool(tool)
{
}

// Returns true when the number of rows changed and the model was reset, which tells the page to
// fit the file column again.
bool CSetMetadataPreviewModel::Show(CBatchSetMetadata::CItem* item)
{
    m_item = item;
    const int rows = m_tool.GetEntryCount();
    // A reset makes the view drop its selection and scroll position, so it is kept for a changed
    // number of files and not done for each edited value.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return true;
    }
    // The view asks again for the rows it shows, and only for those.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, 1), index(m_rows - 1, 1));
    return false;
}

int CSetMetadataPreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CSetMetadataPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CSetMetadataPreviewModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows)
        return {};
    // A null item passed to GetPreviewText asks for the text of the first column, so a missing
    // item must be answered here or the value column would repeat it.
    if (index.column() == 1 && m_item == nullptr)
        return QString();
    // The text is computed at each request and not kept, so it follows the current values without
    // any cache to clear.
    return QString::fromStdU16String(m_tool.GetPreviewText(index.row(), index.column() == 0 ? nullptr : m_item));
}

QVariant CSetMetadataPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return Text(section == 0 ? IDS_COLUMN_FILE : IDS_COLUMN_VALUE);
}

// ---- The main page ----

/// One item and its control.
struct CSetMetadataMainPage::Binding {
    // Which pointers are set depends on the class of the item: dateOn and date for a date, combo
    // for a choice, edit for the rest. The others stay null, and later code tells the kinds apart
    // by that.
    CBatchSetMetadata::CItem* item = nullptr;
    QLineEdit* edit = nullptr;
    QComboBox* combo = nullptr;
    QCheckBox* dateOn = nullptr;
    QDateTimeEdit* date = nullptr;
    // The widget placed in the form. Where a value can be copied from another field this is the
    // outer row, which also holds the label and the menu button.
    QWidget* control = nullptr;
    /// The field a numeric, date or lookup item copies its value from, shown in place of the value.
    QLabel* copiedFrom = nullptr;
};

CSetMetadataMainPage::CSetMetadataMainPage(CBatchSetMetadata& tool, std::u16string keyPath)
    : m_tool(tool), m_keyPath(std::move(keyPath))
{
    QVBoxLayout* layout = BatchPageLayout(this, IDS_MAIN_TITLE, IDS_MAIN_SUBTITLE);
    auto* templates = new QHBoxLayout;
    templates->addWidget(new QLabel(Text(IDS_TEMPLATE)));
    m_templates = new QComboBox;
    m_templates->setObjectName(QStringLiteral("templates"));
    m_templates->setMinimumContentsLength(16);
    templates->addWidget(m_templates, 1);
    auto* create = new QPushButton(Text(IDS_NEW_TEMPLATE));
    create->setObjectName(QStringLiteral("newTemplate"));
    m_delete = new QPushButton(Text(IDS_DELETE_TEMPLATE));
    m_delete->setObjectName(QStringLiteral("deleteTemplate"));
    templates->addWidget(create);
    templates->addWidget(m_delete);
    layout->addLayout(templates);

    m_tabs = new QTabWidget;
    layout->addWidget(m_tabs, 3);
    // The signals connected in here lead to SaveControls and on to m_fields and the preview model,
    // which do not exist yet. No control may change its value before those are created below.
    BuildTabs();

    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(new QLabel(Text(IDS_PREVIEW_OF)));
    m_fields = new QComboBox;
    m_fields->setObjectName(QStringLiteral("fields"));
    fieldRow->addWidget(m_fields, 1);
    layout->addLayout(fieldRow);
    // The list has the order of Items(), so its index is the index of the item. RefreshPreview and
    // the fieldIndex property rely on that.
    for (const auto& item : m_tool.Items())
        m_fields->addItem(QString::fromStdU16String(item->GetName()));
    m_preview = new QTreeView;
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setRootIsDecorated(false);
    // With equal heights the view need not measure all rows, so preview texts are computed for the
    // visible files and not for the whole list.
    m_preview->setUniformRowHeights(true);
    m_previewRows = new CSetMetadataPreviewModel(m_tool, m_preview);
    m_preview->setModel(m_previewRows);
    layout->addWidget(m_preview, 2);

    // Row 0 is empty and means no template; the names start at row 1. Searching and deleting
    // templates count on this.
    m_templates->addItem(QString());
    for (const std::u16string& name : m_tool.GetTemplateNames())
        m_templates->addItem(QString::fromStdU16String(name));
    m_delete->setEnabled(false);

    // Connected after the filling, because the first row added becomes the current one and would
    // already call SelectTemplate.
    connect(m_templates, &QComboBox::currentIndexChanged, this,
            [this] { SelectTemplate(m_templates->currentText()); });
    connect(create, &QPushButton::clicked, this, [this] {
        // A category typed within the last half second has not reached its item yet, so the
        // controls are read before the template is written from the items.
        SaveControls();
        auto* sheet = static_cast<CSetMetadataWizardSheet*>(Sheet());
        if (sheet == nullptr)
            return;
        // An empty name, or one the user would not replace, asks again with what was typed.
        QString name;
        while (sheet->AskTemplateName(name) && !SaveNewTemplate(name)) {
        }
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (static_cast<CSetMetadataWizardSheet*>(Sheet())->Confirm(IDS_DELETE_QUESTION))
            DeleteSelectedTemplate();
    });
    connect(m_fields, &QComboBox::currentIndexChanged, this, [this] { RefreshPreview(); });

    // The tab shown last time.
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, (m_keyPath + u"\\BatchSetMetadata").c_str());
    int last = key.ReadInt(u"LastTab", kTabCatalogue);
    const bool iptc = m_tool.IptcFieldsOffered();
    // The number may come from a session in which the IPTC tabs were offered. Without them it
    // would match no tab, so the catalogue tab is taken.
    if (!iptc && (last == kTabIptcMain || last == kTabIptcOther || last == kTabIptcKeywords || last == kTabIptcCredit))
        last = kTabCatalogue;
    // A tab matches when its stateIds contain the number. For 4634 that is first the outer IPTC
    // tab, which lists all four of its numbers, and then the keywords tab inside it.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->widget(i)->property("stateIds").toList().contains(last)) {
            m_tabs->setCurrentIndex(i);
            // The IPTC tab opens on the sub-tab shown last.
            if (auto* inner = qobject_cast<QTabWidget*>(m_tabs->widget(i)))
                for (int j = 0; j < inner->count(); ++j)
                    if (inner->widget(j)->property("stateIds").toList().contains(last))
                        inner->setCurrentIndex(j);
        }
}

// Stores the shown tab whichever way the wizard is left. The tab widget still exists here, since
// Qt deletes child widgets after this body has run.
CSetMetadataMainPage::~CSetMetadataMainPage()
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, (m_keyPath + u"\\BatchSetMetadata").c_str());
    QWidget* shown = m_tabs->currentWidget();
    // The inner tab is the one to store: the outer IPTC tab lists four numbers, and its first
    // would bring back the main sub-tab whatever was shown.
    if (auto* inner = qobject_cast<QTabWidget*>(shown); inner != nullptr && inner->currentWidget() != nullptr)
        shown = inner->currentWidget();
    const QVariantList ids = shown ? shown->property("stateIds").toList() : QVariantList();
    key.WriteInt(u"LastTab", ids.isEmpty() ? kTabCatalogue : ids.front().toInt());
}

// Makes one scrolling form with the items of the given tabs and adds a Binding for each. An item
// whose tab is not built gets no control and keeps its value untouched by the page.
QWidget* CSetMetadataMainPage::BuildTab(const std::vector<int>& tabs)
{
    auto* content = new QWidget;
    auto* form = new QFormLayout(content);
    CMetadataHandler* handler = m_tool.Handler();
    // The items run from the last row to the first: the tab lists them in the table's order.
    for (auto it = m_tool.Items().rbegin(); it != m_tool.Items().rend(); ++it) {
        CBatchSetMetadata::CItem* item = it->get();
        if (std::find(tabs.begin(), tabs.end(), item->Tab()) == tabs.end())
            continue;
        auto binding = std::make_unique<Binding>();
        binding->item = item;
        std::u16string label;
        if (handler != nullptr)
            handler->GetFieldName(item->Tag(), label);
        // The item's own name stands in when there is no handler or it has no name for the field.
        if (label.empty())
            label = item->GetName();
        switch (item->GetClass()) {
        case CBatchSetMetadata::CItem::DATE: {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            binding->dateOn = new QCheckBox(Text(IDS_SET_DATE));
            binding->date = new QDateTimeEdit;
            binding->date->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            line->addWidget(binding->dateOn);
            line->addWidget(binding->date, 1);
            binding->control = row;
            connect(binding->dateOn, &QCheckBox::toggled, this, [this] { SaveControls(); });
            connect(binding->date, &QDateTimeEdit::dateTimeChanged, this, [this] { SaveControls(); });
            break;
        }
        case CBatchSetMetadata::CItem::COMBO: {
            auto* combo = new QComboBox;
            const auto& comboItem = static_cast<CBatchSetMetadata::CComboItem&>(*item);
            for (const std::u16string& text : comboItem.ChoiceTexts())
                combo->addItem(QString::fromStdU16String(text));
            // These two must come last and in this order, since SaveControls stores the bare
            // index. With three choices, 3 means keep and 4 means clear.
            combo->addItem(Text(IDS_KEEP));
            combo->addItem(Text(IDS_CLEAR));
            binding->combo = combo;
            binding->control = combo;
            connect(combo, &QComboBox::currentIndexChanged, this, [this] { SaveControls(); });
            break;
        }
        default: {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            binding->edit = new QLineEdit;
            line->addWidget(binding->edit, 1);
            // All classes other than DATE and COMBO are taken to derive from CStringItem, here as
            // well as in SaveControls and LoadControls. A new class that does not needs its own
            // case in each of them.
            auto& stringItem = static_cast<CBatchSetMetadata::CStringItem&>(*item);
            auto* button = new QToolButton;
            button->setText(QStringLiteral(">"));
            line->addWidget(button);
            QLineEdit* edit = binding->edit;
            connect(button, &QToolButton::clicked, this,
                    [this, &stringItem, edit, button] { ShowInsertMenu(stringItem, edit, button); });
            binding->control = row;
            // The filter is a child of the field it watches, so the two are deleted together.
            if (item->GetClass() == CBatchSetMetadata::CItem::NUMERIC)
                edit->installEventFilter(new NumericKeyFilter(edit));
            if (item->GetClass() == CBatchSetMetadata::CItem::CATEGORY) {
                // Category names are looked up as they change: the field reports once typing pauses
                // for half a second, not at every key.
                auto* pause = new QTimer(edit);
                // Each key starts the timer anew, so it fires once after the last one.
                pause->setSingleShot(true);
                pause->setTimerType(Qt::PreciseTimer);
                pause->setInterval(kCategoryTypingPauseMs);
                connect(pause, &QTimer::timeout, this, [this] { SaveControls(); });
                connect(edit, &QLineEdit::textEdited, pause, qOverload<>(&QTimer::start));
            } else {
                // textEdited is not sent by setText, so filling the field from code does not come
                // back as an edit; code that does want the value saved calls SaveControls itself.
                connect(edit, &QLineEdit::textEdited, this, [this] { SaveControls(); });
            }
            break;
        }
        }
        // These are the classes that have a sourceField, the same three that SourceOf handles. A
        // copiedFrom label that is not null marks them from here on.
        if (item->GetClass() == CBatchSetMetadata::CItem::DATE || item->GetClass() == CBatchSetMetadata::CItem::COMBO ||
            item->GetClass() == CBatchSetMetadata::CItem::NUMERIC) {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(binding->control, 1);
            binding->copiedFrom = new QLabel;
            binding->copiedFrom->setObjectName(QStringLiteral("copiedFrom"));
            line->addWidget(binding->copiedFrom);
            auto* button = new QToolButton;
            button->setText(QStringLiteral("<>"));
            button->setObjectName(QStringLiteral("fieldMenu"));
            line->addWidget(button);
            // The pointer stays valid while m_bindings grows, because the vector moves the owning
            // pointers and not the bindings themselves.
            Binding* raw = binding.get();
            connect(button, &QToolButton::clicked, this, [this, raw, button] { ShowFieldMenu(*raw, button); });
            binding->control = row;
        }
        // A field in focus becomes the previewed one.
        const int index = static_cast<int>(std::distance(it, m_tool.Items().rend()) - 1);
        // Focus goes to an inner widget, such as the line edit, and not to the row around it, so
        // each of them carries the index.
        for (QWidget* widget : binding->control->findChildren<QWidget*>())
            widget->setProperty("fieldIndex", index);
        binding->control->setProperty("fieldIndex", index);
        form->addRow(QString::fromStdU16String(label), binding->control);
        m_bindings.push_back(std::move(binding));
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    QVariantList ids;
    for (const int tab : tabs)
        ids.push_back(tab);
    // Set on the scroll area and not on its content, because that is the widget the tab control
    // returns.
    scroll->setProperty("stateIds", ids);
    return scroll;
}

void CSetMetadataMainPage::BuildTabs()
{
    m_tabs->addTab(BuildTab({kTabCatalogue}), Text(IDS_TAB_CATALOGUE));
    m_tabs->addTab(BuildTab({kTabExif}), Text(IDS_TAB_EXIF));
    if (m_tool.IptcFieldsOffered()) {
        auto* iptc = new QTabWidget;
        iptc->addTab(BuildTab({kTabIptcMain}), Text(IDS_IPTC_MAIN));
        iptc->addTab(BuildTab({kTabIptcKeywords}), Text(IDS_IPTC_KEYWORDS));
        iptc->addTab(BuildTab({kTabIptcCredit}), Text(IDS_IPTC_CREDIT));
        iptc->addTab(BuildTab({kTabIptcOther}), Text(IDS_IPTC_OTHER));
        // The outer tab carries the numbers of all its sub-tabs, so a search for any of them finds
        // it first.
        iptc->setProperty("stateIds", QVariantList{kTabIptcMain, kTabIptcKeywords, kTabIptcCredit, kTabIptcOther});
        m_tabs->addTab(iptc, Text(IDS_TAB_IPTC));
    }
    auto* advanced = new QWidget;
    auto* form = new QVBoxLayout(advanced);
    auto* onlyEmpty = new QCheckBox(Text(IDS_ONLY_EMPTY));
    // SaveControls and LoadControls find this and the three other options by object name and use
    // the result without a check, so a name must be changed in all places at once.
    onlyEmpty->setObjectName(QStringLiteral("onlyEmpty"));
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(new QLabel(Text(IDS_START_NUMBER)));
    auto* start = new QSpinBox;
    start->setObjectName(QStringLiteral("startNumber"));
    start->setRange(0, 999999999);
    startRow->addWidget(start);
    startRow->addStretch();
    auto* saveDefault = new QCheckBox(Text(IDS_SAVE_AS_DEFAULT));
    saveDefault->setObjectName(QStringLiteral("saveAsDefault"));
    auto* autoClose = new QCheckBox(Text(IDS_AUTO_CLOSE));
    autoClose->setObjectName(QStringLiteral("autoClose"));
    form->addWidget(onlyEmpty);
    form->addLayout(startRow);
    form->addWidget(saveDefault);
    form->addWidget(autoClose);
    form->addStretch();
    advanced->setProperty("stateIds", QVariantList{kTabAdvanced});
    m_tabs->addTab(advanced, Text(IDS_TAB_ADVANCED));
    for (QCheckBox* box : {onlyEmpty, saveDefault, autoClose})
        connect(box, &QCheckBox::toggled, this, [this] { SaveControls(); });
    connect(start, &QSpinBox::valueChanged, this, [this] { SaveControls(); });
    // The signal covers the whole application: the new widget is null when focus leaves it, and
    // may belong to another window. Selecting the field in m_fields then refreshes the preview
    // through its own signal.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == nullptr || !isAncestorOf(now))
            return;
        const QVariant index = now->property("fieldIndex");
        if (index.isValid() && index.toInt() != m_fields->currentIndex())
            m_fields->setCurrentIndex(index.toInt());
    });
}

// Gives the line edit or the combo box itself, but the whole row for a date. The result is null
// for an item without a control, such as an IPTC item while those tabs are not offered.
QWidget* CSetMetadataMainPage::ControlOf(const CBatchSetMetadata::CItem* item) const
{
    for (const auto& binding : m_bindings)
        if (binding->item == item)
            return binding->edit ? static_cast<QWidget*>(binding->edit)
                   : binding->combo ? static_cast<QWidget*>(binding->combo)
                                    : binding->control;
    return nullptr;
}

// Gives access to the item's own member, so it can be read and set. The default case casts to the
// numeric class, so call this for dates, choices and numbers only; plain texts have no source.
int& CSetMetadataMainPage::SourceOf(CBatchSetMetadata::CItem& item)
{
    switch (item.GetClass()) {
    case CBatchSetMetadata::CItem::DATE: return static_cast<CBatchSetMetadata::CDateItem&>(item).sourceField;
    case CBatchSetMetadata::CItem::COMBO: return static_cast<CBatchSetMetadata::CComboItem&>(item).sourceField;
    default: return static_cast<CBatchSetMetadata::CNumericStringItem&>(item).sourceField;
    }
}

// A tag of 0 or more copies from that field, -1 returns to the typed value. The source is written
// here directly, as SaveControls does not touch it and is called for the refreshed preview.
void CSetMetadataMainPage::SetSource(Binding& binding, int tag)
{
    SourceOf(*binding.item) = tag;
    ShowSource(binding);
    SaveControls();
}

void CSetMetadataMainPage::ShowSource(Binding& binding)
{
    // This test must precede SourceOf, which may not be called for an item without a source.
    if (binding.copiedFrom == nullptr)
        return;
    const int source = SourceOf(*binding.item);
    std::u16string name;
    if (source >= 0 && m_tool.Handler() != nullptr)
        m_tool.Handler()->GetFieldName(source, name);
    binding.copiedFrom->setText(Text(IDS_COPIED_FROM) + QStringLiteral(" : ") + QString::fromStdU16String(name));
    binding.copiedFrom->setVisible(source >= 0);
    // Value and label take turns: one is hidden while the other is shown. The hidden control keeps
    // its content, so the typed value is back when the source is removed.
    QWidget* value = binding.edit ? static_cast<QWidget*>(binding.edit)
                     : binding.combo ? static_cast<QWidget*>(binding.combo)
                                     : static_cast<QWidget*>(binding.date);
    if (value != nullptr)
        value->setVisible(source < 0);
    if (binding.dateOn != nullptr)
        binding.dateOn->setVisible(source < 0);
}

void CSetMetadataMainPage::ShowFieldMenu(Binding& binding, QWidget* button)
{
    QMenu menu(this);
    FillFieldMenu(menu, binding);
    menu.exec(button->mapToGlobal(QPoint(0, button->height())));
}

// Fills the menu without showing it, so that ShowFieldMenu can open it and MakeFieldMenu can hand
// it out with the same entries.
void CSetMetadataMainPage::FillFieldMenu(QMenu& menu, Binding& binding)
{
    CBatchSetMetadata::CItem& item = *binding.item;
    const int own = item.Tag();
    const int current = SourceOf(item);
    QAction* typed = menu.addAction(Text(IDS_MENU_TYPED_VALUE), this, [this, &binding] { SetSource(binding, -1); });
    // There is nothing to go back to while the typed value is already in use.
    typed->setEnabled(current >= 0);
    CMetadataHandler* handler = m_tool.Handler();
    if (handler == nullptr)
        return;
    const CBatchSetMetadata::CItem::Class kind = item.GetClass();
    AddFieldMenus(
        menu, *handler,
        [own, current, kind](int tag, int type) {
            // Copying a field onto itself changes nothing, and the current source is already
            // chosen.
            if (tag == own || tag == current)
                return false;
            if (kind == CBatchSetMetadata::CItem::DATE)
                return type == kFieldTypeDateTime;
            if (kind == CBatchSetMetadata::CItem::NUMERIC)
                return type == kFieldTypeInteger;
            // A choice takes numbers and single-choice lists, less the excluded fields; dates and
            // numbers above accept exactly their own type.
            return (type == kFieldTypeInteger || type == kFieldTypeSingleLookupList) && !IsExcludedLookupSource(tag);
        },
        [this, &binding](int tag) { SetSource(binding, tag); });
}

// The menu belongs to the page, which deletes it at the latest. Null means that the item has no
// control here or cannot copy from a field.
QMenu* CSetMetadataMainPage::MakeFieldMenu(const CBatchSetMetadata::CItem* item)
{
    for (const auto& binding : m_bindings)
        if (binding->item == item && binding->copiedFrom != nullptr) {
            auto* menu = new QMenu(this);
            FillFieldMenu(*menu, *binding);
            return menu;
        }
    return nullptr;
}

void CSetMetadataMainPage::ShowInsertMenu(CBatchSetMetadata::CStringItem& item, QWidget* editWidget, QWidget* button)
{
    auto* edit = static_cast<QLineEdit*>(editWidget);
    QMenu menu(this);
    auto insert = [this, edit](const std::u16string& text) {
        // The chosen text replaces the selection only.
        edit->insert(QString::fromStdU16String(text));
        // Saving at once also spares a category field the pause that applies to typing.
        SaveControls();
    };
    QMenu* recent = menu.addMenu(Text(IDS_MENU_RECENT));
    // The entry shows menuText but inserts text, which may differ.
    for (const CBatchSetMetadata::PopUpMenuItem& entry : item.Recent())
        recent->addAction(QString::fromStdU16String(entry.menuText), this, [insert, text = entry.text] { insert(text); });
    recent->setEnabled(!item.Recent().empty());
    QMenu* stored = menu.addMenu(Text(IDS_MENU_STORED));
    for (const CBatchSetMetadata::PopUpMenuItem& entry : item.Stored())
        stored->addAction(QString::fromStdU16String(entry.menuText), this, [insert, text = entry.text] { insert(text); });
    stored->setEnabled(!item.Stored().empty());
    if (CMetadataHandler* handler = m_tool.Handler()) {
        QMenu* fields = menu.addMenu(Text(IDS_MENU_INSERT_FIELD));
        AddFieldMenus(
            *fields, *handler, [](int, int) { return true; },
            [handler, insert](int tag) {
                // What goes into the field is a token made from the group and the tag, not the
                // present value of that field.
                insert(FormatMetadataToken(*handler, handler->GetTagSlot(tag).group, tag));
            });
        fields->setEnabled(!fields->isEmpty());
    }
    // The menus are built afresh at each opening, so texts changed in the editor appear the next
    // time.
    menu.addAction(Text(IDS_MENU_EDIT_STORED), this, [this, &item] {
        CStoredTextEditorDialog editor(item, this);
        editor.exec();
    });
    if (item.GetClass() == CBatchSetMetadata::CItem::MULTI_VALUE) {
        // The values the field's list already holds.
        QMenu* values = menu.addMenu(Text(IDS_MENU_VALUES));
        if (const MetadataField* field = item.Field(); field != nullptr && field->GetLookupItems() != nullptr)
            for (const MetadataLookupItem& value : *field->GetLookupItems())
                values->addAction(QString::fromStdU16String(value.value), this, [this, edit, text = value.value] {
                    // The value is added to those already there: "Sea" followed by a choice of
                    // "Sand" gives "Sea, Sand", while an empty field gets it without the comma.
                    edit->setText(edit->text().isEmpty() ? QString::fromStdU16String(text)
                                                         : edit->text() + QStringLiteral(", ") +
                                                               QString::fromStdU16String(text));
                    SaveControls();
                });
        values->setEnabled(!values->isEmpty());
    }
    menu.exec(button->mapToGlobal(QPoint(0, button->height())));
}

// Reads all controls at each change and not just the one that changed, so the items match the
// whole page afterwards.
void CSetMetadataMainPage::SaveControls()
{
    // While LoadControls sets one control after the other, their signals arrive here. Going on
    // would write the old content of controls not yet set over the values about to be loaded.
    if (m_loading)
        return;
    for (const auto& binding : m_bindings) {
        switch (binding->item->GetClass()) {
        case CBatchSetMetadata::CItem::DATE: {
            auto& date = static_cast<CBatchSetMetadata::CDateItem&>(*binding->item);
            date.enabled = binding->dateOn->isChecked() ? 1 : 0;
            // The date is stored even while switched off, so it is still there when the box is
            // checked again.
            date.value = FileTimeFromWallClock(binding->date->dateTime());
            binding->date->setEnabled(date.enabled != 0);
            break;
        }
        case CBatchSetMetadata::CItem::COMBO:
            static_cast<CBatchSetMetadata::CComboItem&>(*binding->item).selectedIndex = binding->combo->currentIndex();
            break;
        default:
            static_cast<CBatchSetMetadata::CStringItem&>(*binding->item).value = binding->edit->text().toStdU16String();
            break;
        }
    }
    m_tool.onlyEmpty = findChild<QCheckBox*>(QStringLiteral("onlyEmpty"))->isChecked() ? 1 : 0;
    m_tool.saveAsDefault = findChild<QCheckBox*>(QStringLiteral("saveAsDefault"))->isChecked() ? 1 : 0;
    m_tool.autoClose = findChild<QCheckBox*>(QStringLiteral("autoClose"))->isChecked() ? 1 : 0;
    m_tool.startNumber = findChild<QSpinBox*>(QStringLiteral("startNumber"))->value();
    RefreshPreview();
}

void CSetMetadataMainPage::LoadControls()
{
    m_loading = true;
    for (const auto& binding : m_bindings) {
        switch (binding->item->GetClass()) {
        case CBatchSetMetadata::CItem::DATE: {
            const auto& date = static_cast<CBatchSetMetadata::CDateItem&>(*binding->item);
            binding->dateOn->setChecked(date.enabled != 0);
            binding->date->setDateTime(WallClockFromFileTime(date.value));
            // Needed here as well, because SaveControls, which does this when the box is clicked,
            // returns early during loading.
            binding->date->setEnabled(date.enabled != 0);
            break;
        }
        case CBatchSetMetadata::CItem::COMBO:
            binding->combo->setCurrentIndex(static_cast<CBatchSetMetadata::CComboItem&>(*binding->item).selectedIndex);
            break;
        default:
            binding->edit->setText(
                QString::fromStdU16String(static_cast<CBatchSetMetadata::CStringItem&>(*binding->item).value));
            break;
        }
    }
    // The source belongs to the loaded state too, so each row is switched to either its value or
    // its label.
    for (const auto& binding : m_bindings)
        ShowSource(*binding);
    findChild<QCheckBox*>(QStringLiteral("onlyEmpty"))->setChecked(m_tool.onlyEmpty != 0);
    findChild<QCheckBox*>(QStringLiteral("saveAsDefault"))->setChecked(m_tool.saveAsDefault != 0);
    findChild<QCheckBox*>(QStringLiteral("autoClose"))->setChecked(m_tool.autoClose != 0);
    // The spin box limits the number to its range of 0 to 999999999. A limited value reaches the
    // operation at the next SaveControls, not here.
    findChild<QSpinBox*>(QStringLiteral("startNumber"))->setValue(m_tool.startNumber);
    m_loading = false;
    RefreshPreview();
}

void CSetMetadataMainPage::RefreshPreview()
{
    const int field = m_fields->currentIndex();
    // An index of -1, as in an empty list, gives a null item, and the value column is then blank.
    CBatchSetMetadata::CItem* item = field >= 0 && field < static_cast<int>(m_tool.Items().size())
                                         ? m_tool.Items()[static_cast<std::size_t>(field)].get()
                                         : nullptr;
    if (m_previewRows->Show(item))
        m_preview->resizeColumnToContents(0);
}

// Changes the items first and then loads the controls from them; the other way round the old
// controls would be saved again.
void CSetMetadataMainPage::Reset()
{
    if (!static_cast<CSetMetadataWizardSheet*>(Sheet())->Confirm(IDS_RESET_QUESTION))
        return;
    m_tool.ResetAll();
    LoadControls();
}

void CSetMetadataMainPage::SelectTemplate(const QString& name)
{
    // The empty row loads nothing: the values on the page stay as they are and there is no
    // template to delete.
    if (name.isEmpty()) {
        m_delete->setEnabled(false);
        return;
    }
    m_delete->setEnabled(true);
    // When loading fails, the controls are left alone.
    if (m_tool.LoadTemplate(name.toStdU16String()))
        LoadControls();
}

// Returns false when the name has to be asked for again, which keeps the loop behind the New
// button going.
bool CSetMetadataMainPage::SaveNewTemplate(const QString& name)
{
    auto* sheet = static_cast<CSetMetadataWizardSheet*>(Sheet());
    if (name.trimmed().isEmpty() || !CBatchSetMetadata::IsValidTemplateName(name.toStdU16String())) {
        // With a callback set there may be no user to close a message box, so the refusal is told
        // by the return value alone.
        if (sheet != nullptr && !sheet->confirm)
            QMessageBox::information(this, Text(IDS_CAPTION), Text(IDS_TEMPLATE_NO_NAME));
        return false;
    }
    // The first try does not replace anything. If it fails the user is asked, and only a Yes leads
    // to the second try, which may overwrite.
    if (!m_tool.SaveTemplate(name.toStdU16String(), false)) {
        if (sheet == nullptr || !sheet->Confirm(IDS_TEMPLATE_EXISTS) || !m_tool.SaveTemplate(name.toStdU16String(), true))
            return false;
    }
    // Selecting the row would otherwise call SelectTemplate and load what was just saved. As this
    // is silenced, the Delete button has to be enabled by hand below.
    const QSignalBlocker quiet(m_templates);
    int index = -1;
    // Starts behind the empty row and ignores case: saving "Trip" over "trip" selects the existing
    // row, which keeps its spelling, and adds no second one.
    for (int i = 1; i < m_templates->count(); ++i)
        if (m_templates->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0) {
        m_templates->addItem(name);
        index = m_templates->count() - 1;
    }
    m_templates->setCurrentIndex(index);
    m_delete->setEnabled(true);
    return true;
}

void CSetMetadataMainPage::DeleteSelectedTemplate()
{
    const int index = m_templates->currentIndex();
    if (index <= 0)
        return;
    // Must come before the row is removed, since currentText() then names another template.
    m_tool.DeleteTemplate(m_templates->currentText().toStdU16String());
    // Removing the current row makes Qt select another, and the signal would load a template that
    // is not yet the final choice.
    const QSignalBlocker quiet(m_templates);
    m_templates->removeItem(index);
    // The row before the deleted one is chosen, but not the empty one while names remain. With A,
    // B and C in rows 1 to 3, deleting B selects A, deleting A selects B in row 1, and deleting
    // the only name selects row 0.
    const int next = m_templates->count() > 1 ? std::max(1, index - 1) : 0;
    m_templates->setCurrentIndex(next);
    // Called by hand because the signal is blocked; it loads the newly selected template into the
    // controls.
    SelectTemplate(m_templates->currentText());
}

bool CSetMetadataMainPage::OnSetActive()
{
    // Also runs when a refused operation sends the wizard back here, so the page again shows what
    // the items hold.
    LoadControls();
    Sheet()->SetWizardButtons(PSWIZB_NEXT);
    // The next page starts writing as soon as it appears, so the button is labelled as the start.
    Sheet()->NextButton()->setText(Text(IDS_START));
    return true;
}

int CSetMetadataMainPage::OnWizardNext()
{
    // The last chance before the run to pick up a category whose typing pause has not yet ended.
    SaveControls();
    return kWizardDefaultPage;
}

// ---- Building and running ----

std::unique_ptr<CSetMetadataWizardSheet> MakeSetMetadataWizard(CBatchSetMetadata& tool, QWidget* owner,
                                                               const std::u16string& keyPath)
{
    auto sheet = std::make_unique<CSetMetadataWizardSheet>(tool, owner);
    auto* main = new CSetMetadataMainPage(tool, keyPath);
    sheet->mainPage = main;
    // The main page has to be added first, as the progress page returns to it by index 0.
    sheet->AddPage(main, Text(IDS_MAIN_TITLE), kMainPage);
    sheet->AddPage(new ProgressPage(tool), Text(IDS_PROGRESS_TITLE), kProgressPage);
    sheet->AddPage(new CBatchFinishPage(tool, IDS_FINISH_TITLE, IDS_FINISH_SUBTITLE, IDS_FINISH_SUBTITLE),
                   Text(IDS_FINISH_TITLE), kFinishPage);
    sheet->resetButton = new QPushButton(Text(IDS_RESET), sheet.get());
    sheet->resetButton->setObjectName(QStringLiteral("reset"));
    // Left in the row of the sheet's own buttons.
    for (QBoxLayout* row : sheet->findChildren<QBoxLayout*>())
        if (row->indexOf(sheet->NextButton()) >= 0) {
            row->insertWidget(0, sheet->resetButton);
            break;
        }
    QObject::connect(sheet->resetButton, &QPushButton::clicked, main, [main] { main->Reset(); });
    sheet->BackButton()->hide();
    sheet->resize(640, 620);
    return sheet;
}

bool RunSetMetadataWizard(CBatchSetMetadata& tool, QWidget* owner, const std::u16string& keyPath,
                          CDirRefTable* entries)
{
    // The order matters: the page built below reads the offered fields, values and templates in
    // its constructor and counts the files for the preview.
    tool.SetEntries(entries);
    tool.LoadSettings(keyPath);
    bool finished = false;
    {
        // The inner block destroys the sheet, and with it the main page that stores its last tab,
        // before the settings are saved.
        auto sheet = MakeSetMetadataWizard(tool, owner, keyPath);
        finished = sheet->DoModal() == 1;
    }
    // Finish with the default option checked calls SaveOnExit(false, true), Finish without it
    // (true, true), and leaving in any other way (true, false).
    if (finished)
        tool.SaveOnExit(tool.saveAsDefault == 0, true);
    else
        tool.SaveOnExit(true, false);
    return finished;
}
