/*
 * Builds and runs the modal dialogs that create, rename and pick categories and keywords, and
 * reads image list files. The naming dialogs share one path: OK reaches the base's accept, which
 * trims the text, lets the derived class refuse it in Check, then has Commit change the tree; the
 * dialog closes only when both succeed. In the create dialogs a null parent stands for the top
 * level. Derived constructors set the text first and call Finish last, because Finish makes the OK
 * button and starts watching the field. The chooser instead follows the selection of an embedded
 * tree and hands back the category picked.
 */
#include "browser/categories/CategoryDialogs.h"

#include "browser/categories/CBaseCategoryTreeCtrl.h"
#include "browser/categories/CategoryTreeIcons.h"
#include "core/MessageBoxes.h"
#include "core/TextCodecs.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/edits/CSmallIconComboBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>

namespace {

// The Invalid and Duplicate numbers name the texts that Inform shows when a Check refuses a name.
constexpr UINT kCategoryInvalidText = 1369;
constexpr UINT kCategoryDuplicateText = 1246;
constexpr UINT kKeywordInvalidText = 1372;
constexpr UINT kKeywordDuplicateText = 118;
constexpr UINT kKeywordDefaultName = 22615;
// Stands in when no parent's root supplies an icon or the icon number is 0. It lies within the
// 17213 to 17236 that FillIconCombo offers, so SelectIcon can look it up there.
constexpr DWORD kDefaultCategoryIcon = 17216;
constexpr UINT kProgramTitleText = 57344;

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Holds the one runner that SetCategoryDialogRunner writes and RunCategoryDialog reads. Being a
// static inside the function, it is constructed on first use and so does not depend on the order
// in which globals are set up.
CategoryDialogRunner& RunnerSlot()
{
    static CategoryDialogRunner runner;
    return runner;
}

// Both ends of the range are included: 17236 - 17213 + 1 = 24 entries. A drawn picture is added
// together with its number, which is what the combo is later searched by.
void FillIconCombo(CSmallIconComboBox* combo)
{
    // The bundle's icon where it has one, else the picture the category tree draws for the number.
    for (DWORD id = kFirstCategoryIconId; id <= kLastCategoryIconId; ++id)
        if (combo->AddIcon(static_cast<UINT>(id)) < 0)
            combo->AddImage(CategoryTreeIconImage(id), static_cast<int>(id));
}

// A number the combo lacks clears the selection, so that an earlier choice does not stay on show
// as if it belonged to this category.
void SelectIcon(CSmallIconComboBox* combo, DWORD icon)
{
    if (combo->SelectById(static_cast<int>(icon)) < 0)
        combo->setCurrentIndex(-1);
}

// Both Commit methods that call this take 0 as no icon: creating falls back to the default,
// editing leaves the root's icon as it is.
DWORD SelectedIcon(const CSmallIconComboBox* combo)
{
    return static_cast<DWORD>(combo->GetSelectedId());
}

} // namespace

// QString::trimmed also drops tabs, line breaks and other Unicode spaces, and keeps white space
// inside the name. Finish uses the same function for enabling OK, so the button and accept agree
// on what counts as empty.
std::u16string TrimCategoryName(const std::u16string& name)
{
    return QString::fromStdU16String(name).trimmed().toStdU16String();
}

// The rule is applied to a trimmed copy, so blanks at the ends do not count towards the 125, which
// is measured in UTF-16 units. The last test looks at the final dot: ".a" fails because that dot
// is at index 0, ".a.b" passes with it at index 2, and "a" passes because there is none.
bool IsValidCategoryName(const std::u16string& raw)
{
    const std::u16string name = TrimCategoryName(raw);
    if (name.empty() || name.size() > static_cast<std::size_t>(kMaxCategoryNameLength))
        return false;
    if (name.find_first_of(u"\\/:*?\"<>|") != std::u16string::npos)
        return false;
    // ".." needs naming here: its final dot is at index 1, so the test below would let it through.
    if (name == u"." || name == u"..")
        return false;
    // A leading dot hides nothing when a later dot follows it.
    return name.rfind(u'.') != 0;
}

std::u16string DefaultNameFromResource(int resourceId)
{
    if (resourceId < 0)
        return {};
    std::u16string text = orquil::lang::LoadString(static_cast<UINT>(resourceId));
    std::u16string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A single mark before another character is dropped and a doubled one becomes one literal
        // mark: "&New..." ends as "New", "A && B" as "A & B".
        if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] != u'&')
            continue;
        if (text[i] == u'&')
            ++i;
        plain.push_back(text[i]);
    }
    while (!plain.empty() && (plain.back() == u'.' || plain.back() == u'\x2026'))
        plain.pop_back();
    return TrimCategoryName(plain);
}

std::vector<std::u16string> ReadImageListPaths(const std::u16string& file)
{
    // The system's path limit stands where lists made elsewhere allowed 260 characters.
    constexpr std::size_t kPathCapacity = 4096;
    std::vector<std::u16string> paths;
    // Binary mode leaves line ends untranslated, which is why a carriage return is removed by hand
    // below. A file that cannot be opened fails the loop's first test, and the result is empty.
    std::ifstream stream(std::filesystem::path(QString::fromStdU16String(file).toStdString()), std::ios::binary);
    std::string line;
    while (stream && std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The line's bytes are read in the system's local encoding, whereas the list's own file
        // name was passed on as UTF-8.
        const std::u16string text =
            QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size())).toStdU16String();
        std::u16string path;
        if (ParseListLineToken(text, path, kPathCapacity) < 0)
            break;
        paths.push_back(std::move(path));
    }
    return paths;
}

// Setting an empty function brings back the plain exec() of RunCategoryDialog.
void SetCategoryDialogRunner(CategoryDialogRunner runner)
{
    RunnerSlot() = std::move(runner);
}

int RunCategoryDialog(QDialog& dialog)
{
    if (RunnerSlot())
        return RunnerSlot()(dialog);
    return dialog.exec();
}

// ---- the name field ----

CCategoryNameDlg::CCategoryNameDlg(QWidget* parent, const QString& title) : QDialog(parent)
{
    setWindowTitle(title);
    m_name = new QLineEdit(this);
    // QLineEdit applies this limit to text set by code as well as to typing, so a name put in by
    // SetText is also cut at 125.
    m_name->setMaxLength(kMaxCategoryNameLength);
    m_name->setObjectName(QStringLiteral("name"));
}

// To be called once, at the end of a derived constructor. Until then m_ok is null, and SetText may
// run before it only because textChanged is not yet connected to the code that uses m_ok.
void CCategoryNameDlg::Finish(QWidget* extra)
{
    auto* layout = new QVBoxLayout(this);
    if (extra)
        layout->addWidget(extra);
    auto* label = new QLabel(tr("&Name:"), this);
    label->setBuddy(m_name);
    layout->addWidget(label);
    layout->addWidget(m_name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    // Although it names QDialog::accept, the call is virtual and lands in
    // CCategoryNameDlg::accept, so Check and Commit run.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const auto enable = [this] { m_ok->setEnabled(!m_name->text().trimmed().isEmpty()); };
    connect(m_name, &QLineEdit::textChanged, this, enable);
    // Run once by hand, since the text set before the connection raised no signal here.
    enable();
    m_name->selectAll();
    m_name->setFocus();
}

std::u16string CCategoryNameDlg::Text() const
{
    return m_name->text().toStdU16String();
}

// The whole text is left selected, so the next keystroke replaces a proposed name.
void CCategoryNameDlg::SetText(const std::u16string& text)
{
    m_name->setText(Q(text));
    m_name->selectAll();
}

void CCategoryNameDlg::Inform(UINT textId)
{
    const std::u16string caption = orquil::lang::LoadString(kProgramTitleText);
    ResourceTextMessageBox(orquil::lang::GetResourceHandle(), orquil::widgets::HandleFromWidget(this), textId,
                           caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

// Check receives the trimmed name by reference, so an override may adjust what Commit is given. A
// refusal from either returns without closing, leaving the user free to correct the entry.
void CCategoryNameDlg::accept()
{
    std::u16string name = TrimCategoryName(Text());
    // Blanks alone never get this far: OK stays disabled for them.
    if (name.empty() || !Check(name))
        return;
    // Closing comes after the change to the tree, so an Accepted result means Commit succeeded.
    if (Commit(name))
        QDialog::accept();
}

// ---- keywords ----

CKeywordCreateDlg::CKeywordCreateDlg(QWidget* parent, CKeywordTree* tree, CTree::Node* parentNode)
    : CCategoryNameDlg(parent, tr("New Keyword")), m_tree(tree),
      m_parent(parentNode && tree && parentNode != tree->GetRoot() ? parentNode : nullptr)
{
    m_baseName = orquil::lang::LoadString(kKeywordDefaultName);
    auto* box = new QWidget(this);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    m_top = new QRadioButton(tr("&Top level"), box);
    m_under = new QRadioButton(tr("&Under:"), box);
    auto* parentName = new QLabel(box);
    rows->addWidget(m_top);
    rows->addWidget(m_under);
    rows->addWidget(parentName);
    // The initialiser list keeps m_parent only when there is a tree and the node is not its root,
    // so a set m_parent also guarantees m_tree here.
    if (m_parent) {
        parentName->setText(Q(m_tree->GetName(m_parent)));
        m_under->setChecked(true);
    } else {
        m_under->setEnabled(false);
        parentName->setEnabled(false);
        m_top->setChecked(true);
    }
    // The two radio buttons share a parent widget and exclude each other, so watching one covers
    // both. The connection comes after the first check, which is why the label's starting state is
    // set by hand above.
    connect(m_top, &QRadioButton::toggled, parentName, [parentName](bool on) { parentName->setEnabled(!on); });
    // MakeUniqueName rewrites its argument, so it works on a copy and m_baseName stays as the seed
    // for later proposals.
    std::u16string name = m_baseName;
    if (m_tree)
        m_tree->MakeUniqueName(m_parent, name);
    SetText(name);
    Finish(box);
}

// Check and Commit ask this afresh, so the siblings searched and the place of creation follow the
// radio button as it stands when OK is pressed.
CTree::Node* CKeywordCreateDlg::ChosenParent() const
{
    return m_top->isChecked() ? nullptr : m_parent;
}

bool CKeywordCreateDlg::Check(std::u16string& name)
{
    if (!IsValidKeywordName(name)) {
        Inform(kKeywordInvalidText);
        return false;
    }
    // The proposed name was made unique under m_parent only. If the user has since switched to the
    // top level, even the untouched proposal can clash, and a new one is made for the parent now
    // chosen.
    if (m_tree && m_tree->FindChild(ChosenParent(), name)) {
        std::u16string fresh = m_baseName;
        m_tree->MakeUniqueName(ChosenParent(), fresh);
        SetText(fresh);
        Inform(kKeywordDuplicateText);
        return false;
    }
    return true;
}

bool CKeywordCreateDlg::Commit(const std::u16string& name)
{
    if (!m_tree)
        return false;
    // Recorded before the attempt and kept even if it fails, so GetParentUsed has meaning only
    // along with a non-null GetNewNode.
    m_parentUsed = ChosenParent();
    m_newNode = m_tree->CreateKeyword(m_parentUsed, name);
    // A catalogue that refused leaves the dialog open with the name kept.
    return m_newNode != nullptr;
}

CKeywordEditDlg::CKeywordEditDlg(QWidget* parent, CKeywordTree* tree, CTree::Node* node)
    : CCategoryNameDlg(parent, tr("Rename Keyword")), m_tree(tree), m_node(node)
{
    m_oldName = tree && node ? tree->GetName(node) : std::u16string();
    SetText(m_oldName);
    Finish(nullptr);
}

bool CKeywordEditDlg::Check(std::u16string& name)
{
    if (!IsValidKeywordName(name)) {
        Inform(kKeywordInvalidText);
        return false;
    }
    // The node being renamed is itself among the children searched below, so its own name must
    // pass first. This also lets "music" become "Music".
    if (QString::compare(Q(name), Q(m_oldName), Qt::CaseInsensitive) == 0)
        return true;
    if (m_tree && m_tree->FindChild(m_node ? m_node->GetParent() : nullptr, name)) {
        Inform(kKeywordDuplicateText);
        SetText(m_oldName);
        return false;
    }
    return true;
}

bool CKeywordEditDlg::Commit(const std::u16string& name)
{
    if (!m_tree || !m_node)
        return false;
    // An unchanged name closes the dialog without touching the tree, while a change of case alone
    // still goes on to RenameNode.
    if (name == m_oldName)
        return true;
    return m_tree->RenameNode(m_node, name, true) != 0;
}

// ---- categories ----

CCategoryCreateDlg::CCategoryCreateDlg(QWidget* parent, CCategoryTree* tree, CTree::Node* parentNode,
                                       int defaultNameId)
    : CCategoryNameDlg(parent, tr("New Category")), m_tree(tree),
      m_parent(parentNode && tree && parentNode != tree->GetRoot() ? parentNode : nullptr)
{
    m_defaultName = DefaultNameFromResource(defaultNameId);
    auto* box = new QWidget(this);
    auto* rows = new QFormLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    m_top = new QRadioButton(tr("&Top-level category"), box);
    m_sub = new QRadioButton(tr("&Sub-category of:"), box);
    auto* parentName = new QLabel(box);
    parentName->setObjectName(QStringLiteral("parentName"));
    m_categories = new CCategoryTreeCombo(box);
    m_categories->setVisible(false);
    m_icons = new CSmallIconComboBox(box);
    FillIconCombo(m_icons);
    rows->addRow(m_top);
    rows->addRow(m_sub, parentName);
    rows->addRow(QString(), m_categories);
    rows->addRow(tr("&Icon:"), m_icons);
    DWORD icon = kDefaultCategoryIcon;
    // Under a parent the icon comes from that branch's root, and the default stays only if
    // GetRootIcon reports none.
    if (m_parent) {
        std::uint32_t rootIcon = 0;
        if (m_tree->GetRootIcon(m_parent, rootIcon))
            icon = rootIcon;
        parentName->setText(Q(m_tree->GetName(m_parent)));
        m_sub->setChecked(true);
    } else {
        m_sub->setEnabled(false);
        parentName->setEnabled(false);
        m_top->setChecked(true);
    }
    SelectIcon(m_icons, icon);
    connect(m_top, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
    // Follows the list only while it decides the parent; with the top level chosen, the user's own
    // icon choice is left alone.
    connect(m_categories, &QComboBox::currentIndexChanged, this, [this] {
        if (m_listMode && m_sub->isChecked())
            SelectIcon(m_icons, static_cast<DWORD>(m_categories->GetSelectedIcon()));
    });
    std::u16string name = m_defaultName;
    if (m_tree)
        m_tree->MakeUniqueName(m_parent, name);
    SetText(name);
    UpdateEnabling();
    Finish(box);
}

// To be called after construction, before the dialog runs. Once on, ChosenParent goes by the list
// and ignores the parent given to the constructor.
void CCategoryCreateDlg::SetListMode(bool listMode)
{
    m_listMode = listMode;
    m_categories->clear();
    if (listMode && m_tree) {
        std::vector<TreeComboItem> lines;
        m_tree->FillComboItems(m_tree->GetRoot(), 0, lines);
        m_categories->SetLines(lines);
        m_categories->setCurrentIndex(m_categories->count() > 0 ? 0 : -1);
        // With no category in the list there is nothing to be under, so only the top level can be
        // chosen.
        m_sub->setEnabled(m_categories->count() > 0);
    }
    m_categories->setVisible(listMode);
    UpdateEnabling();
}

void CCategoryCreateDlg::UpdateEnabling()
{
    const bool top = m_top->isChecked();
    // A sub-category shows its root's icon.
    m_icons->setEnabled(top);
    m_categories->setEnabled(m_listMode && !top);
}

// In list mode the selected line carries a category id, which is looked up in the tree on each
// call. Null means the top level.
CTree::Node* CCategoryCreateDlg::ChosenParent() const
{
    if (m_top->isChecked() || !m_tree)
        return nullptr;
    if (m_listMode) {
        if (m_categories->currentIndex() < 0)
            return nullptr;
        return m_tree->FindByID(m_tree->GetRoot(), m_categories->currentData().toLongLong(), true);
    }
    return m_parent;
}

bool CCategoryCreateDlg::Check(std::u16string& name)
{
    if (!IsValidCategoryName(name)) {
        Inform(kCategoryInvalidText);
        return false;
    }
    // On a clash the typed name is replaced by the default name made unique among the chosen
    // parent's children.
    if (m_tree && m_tree->FindChild(ChosenParent(), name)) {
        Inform(kCategoryDuplicateText);
        std::u16string fresh = m_defaultName;
        m_tree->MakeUniqueName(ChosenParent(), fresh);
        SetText(fresh);
        return false;
    }
    return true;
}

bool CCategoryCreateDlg::Commit(const std::u16string& name)
{
    if (!m_tree)
        return false;
    m_chosenParent = ChosenParent();
    DWORD icon = SelectedIcon(m_icons);
    // The root's icon wins over whatever the combo shows, so a sub-category is created with the
    // icon of its branch.
    if (m_chosenParent) {
        std::uint32_t rootIcon = 0;
        if (m_tree->GetRootIcon(m_chosenParent, rootIcon))
            icon = rootIcon;
    }
    m_result = m_tree->CreateCategory(m_chosenParent, name, icon ? icon : kDefaultCategoryIcon);
    return m_result != nullptr;
}

CCategoryEditDlg::CCategoryEditDlg(QWidget* parent, CCategoryTree* tree, CTree::Node* node)
    : CCategoryNameDlg(parent, tr("Edit Category")), m_tree(tree), m_node(node)
{
    // Stays false without a tree or node, which also keeps the icon list disabled.
    m_topLevel = tree && node && tree->IsTopLevel(node);
    m_oldName = tree && node ? tree->GetName(node) : std::u16string();
    auto* box = new QWidget(this);
    auto* rows = new QFormLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    m_icons = new CSmallIconComboBox(box);
    FillIconCombo(m_icons);
    rows->addRow(tr("&Icon:"), m_icons);
    std::uint32_t icon = 0;
    if (tree && node && tree->GetRootIcon(node, icon))
        SelectIcon(m_icons, icon);
    m_icons->setEnabled(m_topLevel);
    SetText(m_oldName);
    Finish(box);
}

bool CCategoryEditDlg::Check(std::u16string& name)
{
    if (!IsValidCategoryName(name)) {
        Inform(kCategoryInvalidText);
        return false;
    }
    // As with keywords, the category would otherwise be found as its own duplicate.
    if (QString::compare(Q(name), Q(m_oldName), Qt::CaseInsensitive) == 0)
        return true;
    if (m_tree && m_tree->FindChild(m_node ? m_node->GetParent() : nullptr, name)) {
        Inform(kCategoryDuplicateText);
        SetText(m_oldName);
        return false;
    }
    return true;
}

bool CCategoryEditDlg::Commit(const std::u16string& name)
{
    if (!m_tree || !m_node)
        return false;
    // The rename goes first: if it is refused, the icon has not been changed either and the dialog
    // stays open.
    if (name != m_oldName && !m_tree->RenameCategory(m_node, name))
        return false;
    // Only a top-level category has its icon written here; for others the combo merely displays
    // the root's.
    if (m_topLevel)
        if (const DWORD icon = SelectedIcon(m_icons))
            m_tree->SetRootIcon(m_node, icon, true);
    return true;
}

// ---- the chooser ----

namespace {

/// The chooser's tree: tells the dialog of every selection change.
class ChooserTree final : public CBaseCategoryTreeCtrl {
public:
    ChooserTree(IBrowser* frame, CCategoryTree* tree, CCategoryTreeChooserDlg* dialog)
        : CBaseCategoryTreeCtrl(frame, tree, nullptr, nullptr, kCatStyleCategories | kCatStyleIcons, dialog),
          m_dialog(dialog)
    {
    }
protected:
    BOOL OnNotify(NMHDR* header, LRESULT* result) override
    {
        // The base handles the notice first, so its own work on a selection change is done before
        // the dialog queries the tree.
        const BOOL taken = CBaseCategoryTreeCtrl::OnNotify(header, result);
        if (header->code == TVN_SELCHANGEDW)
            m_dialog->OnSelectionChanged();
        return taken;
    }

private:
    CCategoryTreeChooserDlg* m_dialog;
};

} // namespace

CCategoryTreeChooserDlg::CCategoryTreeChooserDlg(IBrowser* frame, CCategoryTree* tree, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Choose a Category"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("&Category:"), this));
    // The buttons are made before the tree because filling the tree may report a selection, and
    // OnSelectionChanged uses m_ok. They join the layout last, to sit below it.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (tree) {
        // Assigned before the tree is created and filled, so a notice sent during that work
        // already finds m_tree set.
        m_tree = new ChooserTree(frame, tree, this);
        // Without a tree that populates the dialog offers nothing to choose.
        if (m_tree->CreateCategoryTree(RECT{0, 0, 300, 360}, this, 1691) && m_tree->Populate()) {
            if (HTREEITEM head = m_tree->GetHeadRow(kCatStyleCategories))
                m_tree->ExpandBranch(head, TVE_EXPAND);
            layout->addWidget(m_tree, 1);
            m_tree->setFocus();
        }
    }
    layout->addWidget(buttons);
    resize(340, 460);
}

CCategoryTreeChooserDlg::~CCategoryTreeChooserDlg()
{
    // Deleted here, while the dialog is still whole, instead of by QWidget's destructor, when a
    // notice to m_dialog would reach an object already partly destroyed. It also frees a tree that
    // failed to populate and never joined the layout.
    delete m_tree;
    m_tree = nullptr;
}

void CCategoryTreeChooserDlg::OnSelectionChanged()
{
    // Header rows and rows of other kinds leave OK disabled, as does having no selection.
    HTREEITEM row = m_tree ? m_tree->GetSelectedItem() : nullptr;
    m_ok->setEnabled(row && !m_tree->IsHeaderItem(row) && m_tree->GetRowKind(row) == KindCategory);
}

void CCategoryTreeChooserDlg::accept()
{
    // Asked again here, since accept can be called without the button; with no current category
    // the dialog stays open and the result is null.
    m_result = m_tree ? m_tree->GetCurrentCategory() : nullptr;
    if (!m_result)
        return;
    QDialog::accept();
}
