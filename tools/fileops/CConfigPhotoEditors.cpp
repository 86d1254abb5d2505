#include "tools/fileops/CConfigPhotoEditors.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr UINT IDS_EDITORS_NAME_COLUMN = 1263;
constexpr UINT IDS_EDITORS_ALREADY_LISTED = 1264;
constexpr UINT IDS_EDITORS_MULTIPLE_COLUMN = 1374;
constexpr UINT IDS_EDITORS_BROWSE_TITLE = 1098;
constexpr UINT IDS_EDITORS_TITLE = 3079;
constexpr UINT IDS_EDITORS_NAME_LABEL = 3080;
constexpr UINT IDS_EDITORS_PROGRAM_LABEL = 3081;
constexpr UINT IDS_EDITORS_CAPTION = 1034;
constexpr char16_t kEditorsHelpTopic[] = u"40";

CConfigPhotoEditors::PropertiesRunner& PropertiesSlot()
{
    static CConfigPhotoEditors::PropertiesRunner runner;
    return runner;
}

QString EditorText(UINT id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

std::u16string FileTitleOf(const std::u16string& path)
{
    const QFileInfo info(QString::fromStdU16String(path));
    return info.completeBaseName().toStdU16String();
}

/// The editor-properties dialog: name, program and a browse button.
bool RunPropertiesDialog(QWidget* owner, CBrowser::ExternalEditor& editor)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(EditorText(IDS_EDITORS_TITLE));
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(QString::fromStdU16String(editor.name), &dialog);
    name->setObjectName(QStringLiteral("control3805"));
    name->setMaxLength(259);
    auto* path = new QLineEdit(QString::fromStdU16String(editor.programPath), &dialog);
    path->setObjectName(QStringLiteral("control3866"));
    path->setMaxLength(259);
    auto* browse = new QPushButton(QStringLiteral("..."), &dialog);
    browse->setObjectName(QStringLiteral("control3865"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path, 1);
    pathRow->addWidget(browse);
    form->addRow(EditorText(IDS_EDITORS_NAME_LABEL), name);
    form->addRow(EditorText(IDS_EDITORS_PROGRAM_LABEL), pathRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const auto choose = [&]() {
        const QString chosen = QFileDialog::getOpenFileName(&dialog, EditorText(IDS_EDITORS_BROWSE_TITLE), path->text());
        if (chosen.isEmpty())
            return false;
        path->setText(chosen);
        name->setText(QFileInfo(chosen).completeBaseName());
        name->setFocus();
        name->selectAll();
        return true;
    };
    QObject::connect(browse, &QPushButton::clicked, &dialog, choose);
    if (editor.programPath.empty() && !choose())
        return false;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    editor.name = name->text().toStdU16String();
    editor.programPath = path->text().toStdU16String();
    editor.versionCode = 0;
    return true;
}

} // namespace

// ---- The rules ----

void PhotoEditorListEdit::SetDefault(int index) { m_default = index >= 0 && index < Count() ? index : -1; }

bool PhotoEditorListEdit::AddUnique(Editor editor)
{
    for (const Editor& listed : m_editors)
        if (orquil::text::EqualsNoCase(listed.programPath, editor.programPath))
            return false;
    m_editors.push_back(std::move(editor));
    if (m_editors.size() == 1)
        m_default = 0;
    return true;
}

bool PhotoEditorListEdit::Remove(int index)
{
    if (index < 0 || index >= Count() || m_editors[static_cast<std::size_t>(index)].builtIn)
        return false;
    m_editors.erase(m_editors.begin() + index);
    if (m_default == index) {
        // The programs found on the system are the ones that cannot go: the default falls back on one.
        m_default = -1;
        for (int i = Count() - 1; i >= 0; --i)
            if (m_editors[static_cast<std::size_t>(i)].builtIn) {
                m_default = i;
                break;
            }
    } else if (m_default > index) {
        --m_default;
    }
    return true;
}

bool PhotoEditorListEdit::MoveUp(int index)
{
    // The row past the last one has nothing to swap with.
    if (index <= 0 || index >= Count())
        return false;
    std::swap(m_editors[static_cast<std::size_t>(index)], m_editors[static_cast<std::size_t>(index - 1)]);
    if (m_default == index)
        m_default = index - 1;
    else if (m_default == index - 1)
        m_default = index;
    return true;
}

void PhotoEditorListEdit::ToggleMultipleFiles(int index)
{
    if (index >= 0 && index < Count())
        m_editors[static_cast<std::size_t>(index)].multipleFiles = !m_editors[static_cast<std::size_t>(index)].multipleFiles;
}

void PhotoEditorListEdit::Replace(int index, Editor editor)
{
    if (index >= 0 && index < Count() && !m_editors[static_cast<std::size_t>(index)].builtIn)
        m_editors[static_cast<std::size_t>(index)] = std::move(editor);
}

void PhotoEditorListEdit::MakeNamesUnique()
{
    for (std::size_t i = 0; i < m_editors.size(); ++i) {
        Editor& editor = m_editors[i];
        if (editor.name.empty())
            editor.name = FileTitleOf(editor.programPath);
        if (editor.name.empty())
            editor.name = u"Editor";
        const auto taken = [&](const std::u16string& name) {
            for (std::size_t k = 0; k < i; ++k)
                if (orquil::text::EqualsNoCase(m_editors[k].name, name))
                    return true;
            return false;
        };
        if (!taken(editor.name))
            continue;
        const std::u16string base = editor.name;
        for (int n = 2; n < 100000; ++n) {
            std::u16string candidate = base + u" (" + orquil::text::Utf8ToUtf16(std::to_string(n)) + u")";
            if (!taken(candidate)) {
                editor.name = std::move(candidate);
                break;
            }
        }
    }
}

// ---- The dialog ----

void CConfigPhotoEditors::SetPropertiesRunner(PropertiesRunner runner) { PropertiesSlot() = std::move(runner); }

CConfigPhotoEditors::CConfigPhotoEditors(QWidget* owner, std::vector<CBrowser::ExternalEditor> editors,
                                         int defaultIndex)
    : QDialog(owner), m_list(std::move(editors), defaultIndex)
{
    setWindowTitle(EditorText(IDS_EDITORS_TITLE));
    auto* layout = new QHBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("control%1").arg(kIdList));
    m_tree->setRootIsDecorated(false);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({EditorText(IDS_EDITORS_NAME_COLUMN), EditorText(IDS_EDITORS_MULTIPLE_COLUMN)});
    m_tree->header()->setStretchLastSection(true);
    layout->addWidget(m_tree, 1);
    auto* column = new QVBoxLayout;
    const auto button = [this, column](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("control%1").arg(id));
        column->addWidget(b);
        return b;
    };
    QPushButton* add = button(kIdAdd, QDialog::tr("&Add..."));
    m_edit = button(kIdEdit, QDialog::tr("&Edit..."));
    m_remove = button(kIdRemove, QDialog::tr("&Remove"));
    m_setDefault = button(kIdSetDefault, QDialog::tr("Set as &Default"));
    m_up = button(kIdMoveUp, QDialog::tr("Move &Up"));
    m_down = button(kIdMoveDown, QDialog::tr("Move Do&wn"));
    column->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         Qt::Vertical, this);
    buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("control%1").arg(kIdHelp));
    column->addWidget(buttons);
    layout->addLayout(column);
    resize(480, 300);

    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_setDefault, &QPushButton::clicked, this, [this] { OnSetDefault(); });
    connect(m_up, &QPushButton::clicked, this, [this] { OnMove(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMove(false); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CConfigPhotoEditors::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(this), kEditorsHelpTopic); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int col) {
        const int row = m_tree->indexOfTopLevelItem(item);
        if (col == 1 && row >= 0 &&
            (item->checkState(1) == Qt::Checked) != m_list.Editors()[static_cast<std::size_t>(row)].multipleFiles)
            m_list.ToggleMultipleFiles(row);
    });
    Refill(0);
}

int CConfigPhotoEditors::FocusedRow() const
{
    QTreeWidgetItem* item = m_tree->currentItem();
    return item ? m_tree->indexOfTopLevelItem(item) : -1;
}

void CConfigPhotoEditors::SelectRow(int row)
{
    if (row >= 0 && row < m_tree->topLevelItemCount())
        m_tree->setCurrentItem(m_tree->topLevelItem(row));
    UpdateButtons();
}

void CConfigPhotoEditors::Refill(int select)
{
    const QSignalBlocker quiet(m_tree);
    m_tree->clear();
    QFileIconProvider icons;
    for (int i = 0; i < m_list.Count(); ++i) {
        const CBrowser::ExternalEditor& editor = m_list.Editors()[static_cast<std::size_t>(i)];
        auto* item = new QTreeWidgetItem(m_tree);
        item->setText(0, QString::fromStdU16String(editor.name));
        item->setIcon(0, icons.icon(QFileInfo(QString::fromStdU16String(editor.programPath))));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(1, editor.multipleFiles ? Qt::Checked : Qt::Unchecked);
        // The default editor's row is bold.
        QFont font = item->font(0);
        font.setBold(i == m_list.GetDefault());
        item->setFont(0, font);
    }
    SelectRow(std::min(select, m_list.Count() - 1));
}

void CConfigPhotoEditors::UpdateButtons()
{
    const int row = FocusedRow();
    const bool any = row >= 0;
    const bool builtIn = any && m_list.Editors()[static_cast<std::size_t>(row)].builtIn;
    m_edit->setEnabled(any && !builtIn);
    m_remove->setEnabled(any && !builtIn);
    m_setDefault->setEnabled(any);
    m_up->setEnabled(any && row > 0);
    m_down->setEnabled(any && row < m_list.Count() - 1);
}

void CConfigPhotoEditors::OnAdd()
{
    CBrowser::ExternalEditor editor;
    const bool ok = PropertiesSlot() ? PropertiesSlot()(this, editor) : RunPropertiesDialog(this, editor);
    if (!ok)
        return;
    if (!m_list.AddUnique(editor)) {
        const std::u16string text = orquil::lang::LoadString(IDS_EDITORS_ALREADY_LISTED);
        const std::u16string caption = orquil::lang::LoadString(IDS_EDITORS_CAPTION);
        MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), caption.c_str(), MB_OK);
        return;
    }
    Refill(m_list.Count() - 1);
}

void CConfigPhotoEditors::OnEdit()
{
    const int row = FocusedRow();
    if (row < 0 || m_list.Editors()[static_cast<std::size_t>(row)].builtIn)
        return;
    CBrowser::ExternalEditor editor = m_list.Editors()[static_cast<std::size_t>(row)];
    const bool ok = PropertiesSlot() ? PropertiesSlot()(this, editor) : RunPropertiesDialog(this, editor);
    if (!ok)
        return;
    m_list.Replace(row, std::move(editor));
    Refill(row);
}

void CConfigPhotoEditors::OnRemove()
{
    const int row = FocusedRow();
    if (m_list.Remove(row))
        Refill(std::max(0, row - 1));
}

void CConfigPhotoEditors::OnSetDefault()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    m_list.SetDefault(row);
    Refill(row);
}

void CConfigPhotoEditors::OnMove(bool up)
{
    const int row = FocusedRow();
    if (up ? m_list.MoveUp(row) : m_list.MoveDown(row))
        Refill(up ? row - 1 : row + 1);
}

void CConfigPhotoEditors::accept()
{
    m_list.MakeNamesUnique();
    QDialog::accept();
}

bool CConfigPhotoEditors::Run(QWidget* owner, std::vector<CBrowser::ExternalEditor>& editors, int& defaultIndex)
{
    CConfigPhotoEditors dialog(owner, editors, defaultIndex);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    editors = dialog.List().Editors();
    defaultIndex = dialog.List().GetDefault();
    return true;
}
