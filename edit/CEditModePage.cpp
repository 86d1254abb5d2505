/*
 * Fills the panel shown in edit mode: a grouped list of tools, Undo and Redo, a save menu, Done,
 * Cancel and the arrows to the neighbouring images. The page does no editing itself; a click goes
 * to the attached CEditMgr, as a direct call or as a posted action that runs later from a timer.
 * Tool groups come from a menu resource, while EditModeToolTable turns a chosen command into the
 * tool key, page and browser flag that OpenTool needs. Counts, names and image neighbours are read
 * from the session's host on each refresh, so the owner attaches the session first and refreshes
 * after changes made elsewhere.
 */
#include "edit/CEditModePage.h"

#include "core/CFeatureTable.h"
#include "edit/CEditMgr.h"
#include "edit/EditModeToolTable.h"
#include "edit/EditPanelStrings.h"
#include "edit/EditRegistry.h"
#include "edit/IHostAppCB.h"
#include "edit/operations/Recipes.h"
#include "platform/lang/LanguageBundle.h"
#include "core/ui/WindowControlFunctions.h"
#include "ui/bars/MenuResource.h"
#include "ui/frame/CTasksPane.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Tools a feature of the installation may switch off: feature, command.
constexpr std::pair<int, int> kFeatureTools[] = {{66, 27243}, {67, 27297}, {68, 27298}, {72, 27288},
                                                 {73, 27378}, {74, 27545}, {76, 27689}, {77, 27563}};

// The recipe items of the Save menu and their questions.
constexpr UINT kSaveRecipeText = 29344;
constexpr UINT kApplyRecipeText = 29345;
constexpr UINT kRecipeNamePrompt = 29346;
constexpr UINT kRecipeChoicePrompt = 29347;

// The text of the language bundle wins; the built-in English one is used only when the id yields
// an empty string. The fallback is read as Latin-1, so it must not hold UTF-8 text.
QString BundleText(UINT id, const char* fallback)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? QString::fromLatin1(fallback) : QString::fromStdU16String(text);
}

// A command without a row in kFeatureTools depends on no feature and is never off. For example,
// 27243 is paired with feature 66 and is off exactly when IsFeatureEnabled(66) is false.
bool IsToolFeatureOff(int command)
{
    for (const auto& [feature, tool] : kFeatureTools) {
        if (tool == command)
            return !IsFeatureEnabled(feature);
    }
    return false;
}

// The controlId property is what GetButton searches by, so each button needs its own id. The
// parent owns the button.
QPushButton* MakeButton(QWidget* parent, int controlId, const QString& text, const QString& tip)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("controlId", controlId);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

} // namespace

// A button takes a single ampersand as the mark of a shortcut letter, so those in an operation
// name are doubled: "Blur & Glow" becomes "Blur && Glow" and is drawn with one. The prefix is
// returned unchanged, which leaves a shortcut mark of its own working.
QString UndoCaptionText(const std::u16string& name, const QString& prefix)
{
    if (name.empty())
        return prefix;
    QString caption = QString::fromStdU16String(name);
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

CEditModePage::CEditModePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EditModePage"));
    setProperty("controlId", IDD);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    m_tasks = new CTasksPane(this);
    m_tasks->onTaskClicked = [this](UINT command) { OnToolCommand(static_cast<int>(command)); };
    layout->addWidget(m_tasks, 1);

    auto* undoRow = new QHBoxLayout();
    m_undo = MakeButton(this, IDC_UNDO, EditPanelText(kUndoPrefixText), {});
    m_redo = MakeButton(this, IDC_REDO, EditPanelText(kRedoPrefixText), {});
    undoRow->addWidget(m_undo, 1);
    undoRow->addWidget(m_redo, 1);
    layout->addLayout(undoRow);

    auto* bottom = new QHBoxLayout();
    m_saveMenu = MakeButton(this, IDC_SAVEMENU, EditPanelText(kSaveMenuText), EditPanelText(kSaveMenuTip));
    m_previous = MakeButton(this, IDC_PREVIOUS, QStringLiteral("<"), EditPanelText(kPreviousImageTip));
    m_done = MakeButton(this, IDC_DONE, EditPanelText(kDoneText), EditPanelText(kDoneTip));
    m_next = MakeButton(this, IDC_NEXT, QStringLiteral(">"), EditPanelText(kNextImageTip));
    m_cancel = MakeButton(this, IDC_CANCEL, EditPanelText(kCancelText), EditPanelText(kCancelTip));
    m_previous->setFixedWidth(28);
    m_next->setFixedWidth(28);
    bottom->addWidget(m_saveMenu);
    bottom->addStretch(1);
    bottom->addWidget(m_previous);
    bottom->addWidget(m_done);
    bottom->addWidget(m_next);
    bottom->addStretch(1);
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);

    // UndoStep takes 0 for undo and 1 for redo. Either click changes both sides, since an undone
    // step can become redoable, so both buttons are refreshed afterwards.
    connect(m_undo, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->UndoStep(0);
        RefreshUndoRedo();
    });
    connect(m_redo, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->UndoStep(1);
        RefreshUndoRedo();
    });
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->CloseEditMode(0);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->CloseEditMode(1);
    });
    // Moving to another image is posted (0 next, 1 previous) instead of run here, so this click
    // handler has returned before the picture is replaced.
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->PostAction(0);
    });
    connect(m_previous, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->PostAction(1);
    });
    connect(m_saveMenu, &QPushButton::clicked, this, [this] { ShowSaveMenu(); });
    // Both calls work on widgets made above: the first fills m_tasks, the second shows or hides
    // m_undo and m_redo. They have to stay behind the creation of those widgets.
    BuildToolGroups();
    RefreshUndoRedo();
}

// The task pane is a child widget, deleted by the QWidget base destructor after this body, so its
// groups can still be read here.
CEditModePage::~CEditModePage()
{
    SaveGroupExpandStates(*m_tasks, QString());
}

// Returns null for an id none of the buttons carries. The task pane has no entry here, as it is
// not a button.
QPushButton* CEditModePage::GetButton(int controlId) const
{
    for (QPushButton* button : {m_undo, m_redo, m_done, m_saveMenu, m_cancel, m_next, m_previous}) {
        if (button->property("controlId").toInt() == controlId)
            return button;
    }
    return nullptr;
}

// Popup 0 of the tool menu is walked two levels deep: its submenus become groups and their items
// become tasks. Old groups are removed first, so a repeated call does not double the list. The
// menu is only a source of texts and commands and is destroyed on return. Without it the list
// stays empty.
void CEditModePage::BuildToolGroups()
{
    m_tasks->RemoveAllGroups();
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(kToolMenu, this);
    QMenu* tools = menu ? orquil::ui::GetSubMenu(menu.get(), 0) : nullptr;
    if (!tools)
        return;
    for (QAction* groupAction : tools->actions()) {
        QMenu* group = groupAction->menu();
        if (!group)
            continue;
        const int index = m_tasks->AddGroup(groupAction->text().remove(QLatin1Char('&')));
        for (QAction* item : group->actions()) {
            const int command = orquil::ui::GetActionCommand(item);
            // Entries without a command, such as separators, cannot start a tool. Tools of a
            // disabled feature are left out altogether, whereas tools that merely do not suit the
            // pixel format stay listed and are greyed by RefreshToolStates.
            if (command == 0 || IsToolFeatureOff(command))
                continue;
            m_tasks->AddTask(index, item->text().remove(QLatin1Char('&')), static_cast<UINT>(command));
        }
    }
    // The groups open as the user left them.
    LoadGroupExpandStates(*m_tasks, QString());
    RefreshToolStates();
}

// The session is kept but not owned, so it must stay alive until another one, or null, is
// attached. With null the undo buttons hide and the click handlers do nothing.
void CEditModePage::AttachManager(CEditMgr* session)
{
    m_session = session;
    RefreshUndoRedo();
    UpdateNavigationButtons();
}

// Tool availability depends on the pixel format, so the whole list is evaluated again whenever the
// format is set.
void CEditModePage::SetPixelFormat(int format)
{
    m_pixelFormat = format;
    RefreshToolStates();
}

void CEditModePage::RefreshToolStates()
{
    for (int group = 0; group < m_tasks->GetGroupCount(); ++group) {
        for (int task = 0; task < m_tasks->GetTaskCount(group); ++task)
            m_tasks->EnableTask(group, task,
                                OnUpdateToolCommand(static_cast<int>(m_tasks->GetTaskCommand(group, task))));
    }
}

// Answers whether a task is enabled for the current pixel format. A row with command 0 ends the
// table, so rows behind it are never seen. A command without a row gives false, which greys a menu
// item that has no tool behind it.
bool CEditModePage::OnUpdateToolCommand(int commandId)
{
    bool enabled = false;
    for (const EditModeToolEntry& row : EditModeToolTable) {
        if (row.commandId == 0)
            break;
        if (row.commandId == commandId)
            enabled = IsEditToolAvailable(row.toolKey, m_pixelFormat) != 0;
    }
    return enabled;
}

void CEditModePage::OnToolCommand(int commandId)
{
    if (!m_session)
        return;
    for (const EditModeToolEntry& row : EditModeToolTable) {
        if (row.commandId == 0)
            break;
        // The row supplies the key in the exact letter case the session expects, together with the
        // page to open and whether closing the tool leads back to the effects browser.
        if (row.commandId == commandId)
            m_session->OpenTool(std::u16string(row.toolKey), row.pageId, row.fromBrowser, 0);
    }
}

// Collects both sides first and then treats them alike. A missing session or host counts as zero
// steps, and a side with zero steps is hidden with its texts set back to the plain prefix, so no
// old operation name lingers.
void CEditModePage::RefreshUndoRedo()
{
    IHostAppCB* host = m_session ? m_session->GetHost() : nullptr;
    struct Side {
        QPushButton* button;
        int count;
        std::u16string name;
        QString prefix;
    } sides[] = {
        {m_undo, host ? host->GetUndoCount(1) : 0, host ? host->GetUndoName() : std::u16string(),
         EditPanelText(kUndoPrefixText)},
        {m_redo, host ? host->GetRedoCount() : 0, host ? host->GetRedoName() : std::u16string(),
         EditPanelText(kRedoPrefixText)},
    };
    for (const Side& side : sides) {
        if (side.count == 0) {
            side.button->hide();
            side.button->setToolTip(side.prefix);
            side.button->setText(side.prefix);
            continue;
        }
        side.button->show();
        // With the prefix "Undo" and the name "Blur & Glow", the tip reads "Undo: Blur & Glow" and
        // the caption shows the name alone. A step without a name shows just the prefix in both
        // places.
        side.button->setToolTip(side.name.empty()
                                    ? side.prefix
                                    : side.prefix + QStringLiteral(": ") + QString::fromStdU16String(side.name));
        side.button->setText(UndoCaptionText(side.name, side.prefix));
    }
}

void CEditModePage::UpdateNavigationButtons()
{
    IHostAppCB* host = m_session ? m_session->GetHost() : nullptr;
    // An inactive-looking button stays clickable.
    m_next->setFlat(!(host && host->HasNextImage()));
    m_previous->setFlat(!(host && host->HasPreviousImage()));
}

// Falls back to a built-in menu with the same commands when the resource cannot be loaded, so
// callers always have a menu to fill.
std::unique_ptr<QMenu> CEditModePage::LoadSaveMenu(int menuId, QWidget* parent)
{
    std::unique_ptr<QMenu> menu = orquil::ui::LoadSubMenuResource(menuId, 0, parent);
    if (!menu) {
        const std::unique_ptr<QMenu> builtIn = orquil::ui::ParseMenuResource(
            "<menu><popup text=\"Save\"><item id=\"27398\" text=\"&amp;Save\"/>"
            "<item id=\"27224\" text=\"Save &amp;As...\"/><item id=\"27530\" text=\"Save a &amp;Copy...\"/>"
            "<item id=\"27226\" text=\"&amp;Export...\"/></popup></menu>",
            parent);
        QMenu* popup = orquil::ui::GetSubMenu(builtIn.get(), 0);
        // The popup has to leave builtIn, which is destroyed at the end of this block. Passing the
        // window flags keeps it a popup window; setParent without them would turn it into an
        // ordinary child widget.
        popup->setParent(parent, popup->windowFlags());
        menu.reset(popup);
    }
    return menu;
}

void CEditModePage::ApplySaveMenuRules(QMenu* menu, const SaveMenuRules& rules)
{
    // QWidget::actions returns a copy of the list, so removing an action inside the loop does not
    // disturb the iteration. Removal is decided before greying, and a removed item skips the
    // remaining rules.
    for (QAction* action : menu->actions()) {
        const int command = orquil::ui::GetActionCommand(action);
        if ((command == ID_SAVE && rules.removeSave) || (command == ID_EXPORT && rules.removeExport)) {
            menu->removeAction(action);
            continue;
        }
        if (command == ID_SAVE && rules.graySave)
            action->setEnabled(false);
        if (!rules.hasImage &&
            (command == ID_SAVE || command == ID_SAVEAS || command == ID_SAVECOPY || command == ID_EXPORT))
            action->setEnabled(false);
    }
}

// Built anew for each opening, so the entries follow the current undo steps, develop settings and
// recipes.
std::unique_ptr<QMenu> CEditModePage::BuildSaveMenu()
{
    std::unique_ptr<QMenu> menu = LoadSaveMenu(kSaveMenu, this);
    IHostAppCB* host = m_session ? m_session->GetHost() : nullptr;
    const bool holdsDevelop = m_session && m_session->HoldsDevelopSettings();
    const bool hasImage = m_session && m_session->HasWorkingImage();
    SaveMenuRules rules;
    // Save writes over the file, which needs its own format's encoder; held develop settings
    // with no named step left are saved as settings.
    rules.removeSave = host && !host->CanSaveCurrentFormat() && !(holdsDevelop && host->GetUndoName().empty());
    // Save is active when there is at least one step to undo or when develop settings are held.
    // With zero steps and no such settings it is greyed, as nothing has changed.
    rules.graySave = !(host && host->GetUndoCount(0) > 0) && !holdsDevelop;
    rules.removeExport = !IsFeatureEnabled(43);
    rules.hasImage = hasImage;
    ApplySaveMenuRules(menu.get(), rules);
    menu->addSeparator();
    QAction* saveRecipe = menu->addAction(BundleText(kSaveRecipeText, "Save as &Recipe..."));
    // The added items carry their command in this property, so that ShowSaveMenu can read it back
    // from the chosen action like that of a loaded item.
    saveRecipe->setProperty(kCommandIdProperty, ID_SAVERECIPE);
    saveRecipe->setEnabled(hasImage && host && !host->GetRecordedOperations().empty());
    QAction* applyRecipe = menu->addAction(BundleText(kApplyRecipeText, "Apply a Re&cipe..."));
    applyRecipe->setProperty(kCommandIdProperty, ID_APPLYRECIPE);
    applyRecipe->setEnabled(hasImage && !ListRecipes().empty());
    return menu;
}

// Runs the menu just below its button and waits for the choice; dismissing it gives null and does
// nothing. The chosen action belongs to the menu, which therefore has to live until the command
// has been read.
void CEditModePage::ShowSaveMenu()
{
    const std::unique_ptr<QMenu> menu = BuildSaveMenu();
    const QAction* chosen = menu->exec(m_saveMenu->mapToGlobal(m_saveMenu->rect().bottomLeft()));
    if (chosen)
        OnSaveCommand(orquil::ui::GetActionCommand(chosen));
}

// Save and Save a Copy run at once, while Save As (2) and Export (3) are posted to the session's
// timers. The recipe commands ask for a name first, through a replaceable function when one is set
// and a dialog otherwise.
void CEditModePage::OnSaveCommand(int command)
{
    if (!m_session)
        return;
    switch (command) {
    case ID_SAVE: m_session->Save(); break;
    case ID_SAVEAS: m_session->PostAction(2); break;
    case ID_EXPORT: m_session->PostAction(3); break;
    case ID_SAVECOPY: m_session->SaveAs(0, 1); break;
    case ID_SAVERECIPE: {
        std::u16string name;
        if (askRecipeName) {
            name = askRecipeName();
        } else {
            bool ok = false;
            name = QInputDialog::getText(this, QString(), BundleText(kRecipeNamePrompt, "Name of the recipe:"),
                                         QLineEdit::Normal, QString(), &ok)
                       .toStdU16String();
            if (!ok)
                name.clear();
        }
        std::u16string error;
        if (!name.empty() && !m_session->SaveRecipe(name, &error))
            Report(error);
        break;
    }
    case ID_APPLYRECIPE: {
        // The list is read again because the recipes may have changed since the menu item was
        // enabled.
        const std::vector<std::u16string> names = ListRecipes();
        if (names.empty())
            break;
        std::u16string name;
        if (chooseRecipe) {
            name = chooseRecipe(names);
        } else {
            QStringList items;
            for (const std::u16string& each : names)
                items << QString::fromStdU16String(each);
            bool ok = false;
            // The first recipe is preselected, and the false makes the box not editable, so the
            // answer is one of the listed names.
            name = QInputDialog::getItem(this, QString(), BundleText(kRecipeChoicePrompt, "Apply which recipe?"), items,
                                         0, false, &ok)
                       .toStdU16String();
            if (!ok)
                name.clear();
        }
        std::u16string error;
        // A reason is reported only when no step was applied.
        if (!name.empty() && m_session->ApplyRecipe(name, &error) == 0 && !error.empty())
            Report(error);
        // Each recipe step is an undoable step of its own, so a recipe of three steps can add
        // three to the undo count and change the name on the button.
        RefreshUndoRedo();
        break;
    }
    default: break;
    }
}

// A set reportRecipe replaces the message box, which would otherwise block until it is closed.
void CEditModePage::Report(const std::u16string& text)
{
    if (reportRecipe)
        reportRecipe(text);
    else
        QMessageBox::warning(this, QString(), QString::fromStdU16String(text));
}

// Without a session these keys go to the base class like any other, which leaves them to the
// parent widget. Key_Return is the main key and Key_Enter the one on the keypad.
void CEditModePage::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape are the page's Done and Cancel.
    if (m_session && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_session->CloseEditMode(0);
        return;
    }
    if (m_session && event->key() == Qt::Key_Escape) {
        m_session->CloseEditMode(1);
        return;
    }
    QWidget::keyPressEvent(event);
}
