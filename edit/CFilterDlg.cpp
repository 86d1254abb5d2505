/*
 * Hosts the open filter sheet's settings window and surrounds it with the command buttons, mask
 * buttons and Save menu that act on the edit session. ShowSheet takes the sheet from the session,
 * turns its capability bits into layout flags and builds the page window; ClearSheet takes it down
 * again. What is visible follows from m_developLayout and m_flags through UpdateButtonVisibility,
 * so a change of state goes there and not to single buttons. Clicks and keys are forwarded to the
 * session, and its commands are skipped while none is attached. Timers set here report back to the
 * session by id.
 */
#include "edit/CFilterDlg.h"

#include "core/RegistrySettings.h"
#include "edit/CEditMgr.h"
#include "edit/CEditModePage.h"
#include "edit/EditPanelStrings.h"
#include "edit/IHostAppCB.h"
#include "imaging/CDIB.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "ui/bars/MenuResource.h"
#include "ui/dialogs/HelpPages.h"

#include <QApplication>
#include <QGridLayout>
#include <QIcon>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr const char16_t* kExposureWarningKey = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Exposure warning state";
constexpr const char16_t* kExposureWarningValue = u"ExposureWarningState";

// The filter pages' help contexts are pages of the help folder named by the number.
void OpenHelpContext(int context)
{
    orquil::dialogs::ShowHelpTopic(nullptr, QString::number(context).toStdU16String() + u".html");
}

} // namespace

CFilterDlg::CFilterDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FilterDlg"));
    setProperty("controlId", IDD);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 8, 5, 5);
    auto* top = new QHBoxLayout();
    m_title = new QLabel(this);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    m_title->setFont(font);
    top->addWidget(m_title, 1);
    struct ButtonSetup {
        int id;
        int text;
        int tip;
    };
    const ButtonSetup buttons[] = {{IDC_EXPOSURE_WARNING, kExposureWarningText, kExposureWarningTip},
                          {IDC_RESET, kResetText, kResetTip},
                          {IDC_HELP, kHelpText, kHelpTip},
                          {IDC_UNDO, kUndoPrefixText, 0},
                          {IDC_REDO, kRedoPrefixText, 0},
                          {IDC_APPLY, kApplyText, kApplyTip},
                          {IDC_DONE, kDoneText, kToolDoneTip},
                          {IDC_CANCEL, kCancelText, kToolCancelTip}};
    for (const ButtonSetup& setup : buttons) {
        auto* button = new QPushButton(EditPanelText(setup.text), this);
        button->setProperty("controlId", setup.id);
        // A tip of 0 means none for now: Undo and Redo get theirs from RefreshUndoButtons, which
        // composes it from the step's name.
        if (setup.tip)
            button->setToolTip(EditPanelText(setup.tip));
        m_buttons[setup.id] = button;
    }
    m_buttons[IDC_EXPOSURE_WARNING]->setCheckable(true);
    top->addWidget(m_buttons[IDC_EXPOSURE_WARNING]);
    top->addWidget(m_buttons[IDC_RESET]);
    top->addWidget(m_buttons[IDC_HELP]);
    layout->addLayout(top);
    // The selective-edit buttons, and under them the checked one's controls.
    auto* selective = new QHBoxLayout();
    // In this table the text field carries an icon number, not a string id: 27635 loads
    // icons/27635.ico.
    const ButtonSetup masks[] = {{IDC_BRUSH, 27635, kBrushMaskTip},
                                 {IDC_LINEAR_GRADIENT, 27683, kLinearMaskTip},
                                 {IDC_RADIAL_GRADIENT, 27714, kRadialMaskTip}};
    for (const ButtonSetup& setup : masks) {
        auto* button = new QPushButton(this);
        button->setProperty("controlId", setup.id);
        button->setCheckable(true);
        button->setIcon(QIcon(orquil::lang::BundleFilePath(QStringLiteral("icons/%1.ico").arg(setup.text))));
        button->setIconSize(QSize(32, 32));
        button->setToolTip(EditPanelText(setup.tip));
        m_buttons[setup.id] = button;
        selective->addWidget(button);
    }
    selective->addStretch(1);
    layout->addLayout(selective);
    m_selectiveArea = new QWidget(this);
    m_selectiveArea->setObjectName(QStringLiteral("SelectiveControls"));
    auto* selectiveLayout = new QVBoxLayout(m_selectiveArea);
    selectiveLayout->setContentsMargins(0, 0, 0, 0);
    m_selectiveArea->hide();
    layout->addWidget(m_selectiveArea);
    // clicked is not emitted by setChecked, so code can change a mask button without entering
    // OnSelectiveEditButton. The kinds 2, 3 and 4 stand for brush, linear and radial gradient
    // throughout.
    connect(m_buttons[IDC_BRUSH], &QPushButton::clicked, this, [this] { OnSelectiveEditButton(2); });
    connect(m_buttons[IDC_LINEAR_GRADIENT], &QPushButton::clicked, this, [this] { OnSelectiveEditButton(3); });
    connect(m_buttons[IDC_RADIAL_GRADIENT], &QPushButton::clicked, this, [this] { OnSelectiveEditButton(4); });
    m_pageArea = new QVBoxLayout();
    layout->addLayout(m_pageArea, 1);
    auto* undoRow = new QHBoxLayout();
    undoRow->addWidget(m_buttons[IDC_UNDO], 1);
    undoRow->addWidget(m_buttons[IDC_REDO], 1);
    layout->addLayout(undoRow);
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(m_buttons[IDC_APPLY], 1);
    bottom->addWidget(m_buttons[IDC_DONE], 1);
    bottom->addWidget(m_buttons[IDC_CANCEL], 1);
    layout->addLayout(bottom);
    // The develop layout's row: Save menu at the left, Previous image, Done and Next image in the
    // middle, Cancel at the right.
    const ButtonSetup developRow[] = {{IDC_SAVEMENU, kSaveMenuText, kSaveMenuTip},
                                      {IDC_DEVELOP_DONE, kDoneText, kDoneTip},
                                      {IDC_DEVELOP_CANCEL, kCancelText, kCancelTip},
                                      {IDC_NEXT, 0, kNextImageTip},
                                      {IDC_PREVIOUS, 0, kPreviousImageTip}};
    for (const ButtonSetup& setup : developRow) {
        auto* button = new QPushButton(setup.text ? EditPanelText(setup.text) : QString(), this);
        button->setProperty("controlId", setup.id);
        button->setToolTip(EditPanelText(setup.tip));
        m_buttons[setup.id] = button;
    }
    m_buttons[IDC_NEXT]->setText(QStringLiteral(">"));
    m_buttons[IDC_PREVIOUS]->setText(QStringLiteral("<"));
    m_buttons[IDC_NEXT]->setFixedWidth(28);
    m_buttons[IDC_PREVIOUS]->setFixedWidth(28);
    auto* developBottom = new QHBoxLayout();
    developBottom->addWidget(m_buttons[IDC_SAVEMENU]);
    developBottom->addStretch(1);
    developBottom->addWidget(m_buttons[IDC_PREVIOUS]);
    developBottom->addWidget(m_buttons[IDC_DEVELOP_DONE]);
    developBottom->addWidget(m_buttons[IDC_NEXT]);
    developBottom->addStretch(1);
    developBottom->addWidget(m_buttons[IDC_DEVELOP_CANCEL]);
    layout->addLayout(developBottom);
    connect(m_buttons[IDC_SAVEMENU], &QPushButton::clicked, this, [this] { ShowSaveMenu(); });
    connect(m_buttons[IDC_DEVELOP_DONE], &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->RequestApply(0);
    });
    connect(m_buttons[IDC_DEVELOP_CANCEL], &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_buttons[IDC_NEXT], &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->PostAction(0);
    });
    connect(m_buttons[IDC_PREVIOUS], &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->PostAction(1);
    });

    connect(m_buttons[IDC_DONE], &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->RequestApply(0);
    });
    connect(m_buttons[IDC_APPLY], &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->Apply(1, 0);
        RefreshUndoButtons();
    });
    connect(m_buttons[IDC_CANCEL], &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_buttons[IDC_UNDO], &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->UndoStep(0);
        RefreshUndoButtons();
    });
    connect(m_buttons[IDC_REDO], &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->UndoStep(1);
        RefreshUndoButtons();
    });
    connect(m_buttons[IDC_RESET], &QPushButton::clicked, this, [this] {
        if (!m_session || !m_session->GetSheet())
            return;
        m_session->GetSheet()->ResetActivePage();
        m_session->RequestPreview(1, 1, 1, 0);
    });
    connect(m_buttons[IDC_HELP], &QPushButton::clicked, this, [this] {
        IFilterBase* sheet = m_session ? m_session->GetSheet() : nullptr;
        // The mask tool being used has its own page.
        static constexpr int kMaskHelp[] = {0, 0, 1019, 102200, 102202};
        const int kind = sheet ? GetSelectiveEditKind() : 0;
        // The table is indexed by kind, and its first two entries are filler because kinds start
        // at 2. With the linear gradient checked, kind 3 opens 102200.html; with no mask checked
        // the sheet's own context is used.
        OpenHelpContext(kind ? kMaskHelp[kind] : sheet ? sheet->GetHelpContext() : 0);
    });
    connect(m_buttons[IDC_EXPOSURE_WARNING], &QPushButton::clicked, this, [this](bool on) {
        // Stored even with no sheet open, because ShowSheet reads the value back and hands it to
        // the next sheet.
        WriteExposureWarningState(on ? 1 : 0);
        if (m_session && m_session->GetSheet()) {
            m_session->GetSheet()->SetExposureWarning(on ? 1 : 0);
            m_session->RequestPreview(1, 1, 1, 0);
        }
    });
    // Has to come last: it dereferences the buttons of both rows through m_buttons, where an id
    // not yet filled in would give a null pointer, and it may hide m_selectiveArea through
    // ClearSelectiveEdit.
    UpdateButtonVisibility();
}

CFilterDlg::~CFilterDlg() = default;

void CFilterDlg::AttachManager(CEditMgr* session)
{
    m_session = session;
    RefreshUndoButtons();
}

QPushButton* CFilterDlg::GetButton(int controlId) const
{
    auto it = m_buttons.find(controlId);
    return it == m_buttons.end() ? nullptr : it->second;
}

int CFilterDlg::ReadExposureWarningState()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kExposureWarningKey);
    DWORD type = 0;
    std::int32_t value = 0;
    DWORD size = sizeof value;
    // A failed read, another type or another size all count as off. The order of the tests
    // matters, since type and size mean something only after a successful read.
    if (settings.ReadTyped(kExposureWarningValue, &type, &value, &size) != ERROR_SUCCESS || type != REG_DWORD ||
        size != sizeof value)
        return 0;
    return value;
}

void CFilterDlg::WriteExposureWarningState(int on)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kExposureWarningKey);
    settings.WriteInt(kExposureWarningValue, on);
}

// Starts from an empty dialog, so with no session or no sheet it is simply left empty. Flags 1 and
// 3 are not set here and keep their earlier values.
void CFilterDlg::ShowSheet()
{
    ClearSheet();
    IFilterBase* sheet = m_session ? m_session->GetSheet() : nullptr;
    if (!sheet)
        return;
    const SheetCaps& caps = m_session->GetCaps();
    const std::u16string key = sheet->GetKey();
    // Set before the flags, since each SetLayoutFlag call works out the visibility again from
    // m_developLayout.
    m_developLayout = m_session->DevelopSheetOpen();
    // The bits tested in caps.a switch a button off, the one in caps.b switches one on. With
    // caps.a at 0x800, flag 2 becomes 0 and Cancel is hidden, while flag 6 stays 1 and Reset can
    // show.
    SetLayoutFlag(2, (caps.a & 0x800) ? 0 : 1);
    // IsValid must be tested before the image is dereferenced. The exposure warning needs all
    // three: the capability bit, a valid image, and one that is not greyscale.
    SetLayoutFlag(4, (caps.b & 0x1000) && m_session->GetImage().IsValid() && !m_session->GetImage()->IsGreyscale() ? 1
                                                                                                                   : 0);
    SetLayoutFlag(6, (caps.a & 0x10000) ? 0 : 1);
    SetLayoutFlag(7, key != u"SELECTIONS" && key != u"EFFECTS" ? 1 : 0);
    SetLayoutFlag(5, m_session->IsMaskableImage() ? 1 : 0);
    m_title->setText(QString::fromStdU16String(sheet->GetPageTitle()));
    m_page = sheet->CreatePageWindow(this);
    // A sheet may supply no window. A label then takes its place, so m_page is set either way and
    // ClearSheet removes both alike.
    if (!m_page) {
        auto* label = new QLabel(EditPanelText(kNoSettingsText), this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        m_page = label;
    }
    m_pageArea->addWidget(m_page, 1);
    m_page->show();
    const int warning = ReadExposureWarningState();
    // setChecked emits no clicked, so restoring the stored state neither writes it back nor
    // requests a preview; the sheet is told directly instead.
    m_buttons[IDC_EXPOSURE_WARNING]->setChecked(warning != 0);
    sheet->SetExposureWarning(warning);
    RefreshUndoButtons();
}

// May be called with nothing shown. The dialog deletes the page window itself, so what
// CreatePageWindow returns must be left to it; m_page is nulled so that a second call does not
// delete again. The layout flags are kept.
void CFilterDlg::ClearSheet()
{
    m_developLayout = false;
    UpdateButtonVisibility();
    ClearSelectiveEdit();
    if (m_page) {
        m_pageArea->removeWidget(m_page);
        delete m_page;
        m_page = nullptr;
    }
    m_title->clear();
}

void CFilterDlg::EnableApply(bool enable)
{
    m_buttons[IDC_APPLY]->setEnabled(enable);
}

// Without a host both buttons are disabled and their tips emptied. A step's name is asked for only
// when the matching count is above zero.
void CFilterDlg::RefreshUndoButtons()
{
    IHostAppCB* host = m_session ? m_session->GetHost() : nullptr;
    m_buttons[IDC_UNDO]->setEnabled(host && host->GetUndoCount(1) > 0);
    m_buttons[IDC_REDO]->setEnabled(host && host->GetRedoCount() > 0);
    const QString undoPrefix = EditPanelText(kUndoPrefixText);
    const QString redoPrefix = EditPanelText(kRedoPrefixText);
    m_buttons[IDC_UNDO]->setToolTip(host && host->GetUndoCount(1) > 0
                                        ? undoPrefix + QLatin1Char(' ') + QString::fromStdU16String(host->GetUndoName())
                                        : QString());
    m_buttons[IDC_REDO]->setToolTip(host && host->GetRedoCount() > 0
                                        ? redoPrefix + QLatin1Char(' ') + QString::fromStdU16String(host->GetRedoName())
                                        : QString());
}

// Flags 1 to 7 index m_flags directly, and other numbers are ignored. Any non-zero value is stored
// as 1, and each accepted call updates all the buttons, even if nothing changed.
void CFilterDlg::SetLayoutFlag(int flag, int value)
{
    if (flag < 1 || flag > 7)
        return;
    m_flags[flag] = value ? 1 : 0;
    UpdateButtonVisibility();
}

int CFilterDlg::GetLayoutFlag(int flag) const
{
    return flag >= 1 && flag <= 7 ? m_flags[flag] : 0;
}

// The two layouts exclude each other: the develop row needs m_developLayout, the tool buttons need
// it off and their own flag set. Help is the one tool button without a flag.
void CFilterDlg::UpdateButtonVisibility()
{
    for (int id : {IDC_SAVEMENU, IDC_DEVELOP_DONE, IDC_DEVELOP_CANCEL, IDC_NEXT, IDC_PREVIOUS})
        m_buttons[id]->setVisible(m_developLayout);
    const bool tool = !m_developLayout;
    m_buttons[IDC_DONE]->setVisible(tool && m_flags[1]);
    m_buttons[IDC_CANCEL]->setVisible(tool && m_flags[2]);
    m_buttons[IDC_APPLY]->setVisible(tool && m_flags[3]);
    m_buttons[IDC_EXPOSURE_WARNING]->setVisible(tool && m_flags[4]);
    m_buttons[IDC_RESET]->setVisible(tool && m_flags[6]);
    m_buttons[IDC_UNDO]->setVisible(tool && m_flags[7]);
    m_buttons[IDC_REDO]->setVisible(tool && m_flags[7]);
    m_buttons[IDC_HELP]->setVisible(tool);
    for (int id : {IDC_BRUSH, IDC_LINEAR_GRADIENT, IDC_RADIAL_GRADIENT})
        m_buttons[id]->setVisible(tool && m_flags[5]);
    // A hidden mask button must not stay checked, or GetSelectiveEditKind would go on reporting a
    // mask the user has no button to switch off.
    if (!m_flags[5])
        ClearSelectiveEdit();
}

namespace {

constexpr int kSelectiveKinds[] = {2, 3, 4};

// Anything but 2 or 3 comes out as the radial gradient, so callers have to pass one of
// kSelectiveKinds.
int SelectiveButtonId(int kind)
{
    return kind == 2 ? CFilterDlg::IDC_BRUSH : kind == 3 ? CFilterDlg::IDC_LINEAR_GRADIENT : CFilterDlg::IDC_RADIAL_GRADIENT;
}

} // namespace

// The checked buttons are the dialog's record of the active mask, and 0 means none.
// OnSelectiveEditButton leaves at most one checked, so the search order does not matter.
int CFilterDlg::GetSelectiveEditKind() const
{
    for (int kind : kSelectiveKinds)
        if (m_buttons.at(SelectiveButtonId(kind))->isChecked())
            return kind;
    return 0;
}

namespace {

/// The controls of a selective edit come in downwards over 200 ms, pushing the sheet below down
/// with them; a slide under way starts again from the top.
void SlideIn(QWidget* area)
{
    const QString name = QStringLiteral("SelectiveSlide");
    // The object name set below is how a running slide is found again, so two animations never
    // drive the same property. With none running this deletes null, which does nothing.
    delete area->findChild<QPropertyAnimation*>(name, Qt::FindDirectChildrenOnly);
    const int height = area->sizeHint().height();
    if (height <= 0)
        return;
    auto* slide = new QPropertyAnimation(area, "maximumHeight", area);
    slide->setObjectName(name);
    slide->setDuration(200);
    slide->setStartValue(0);
    slide->setEndValue(height);
    // The end value is the height hinted at the start. Lifting the limit afterwards lets the area
    // grow later: with a hint of 120 it would otherwise stay capped at 120.
    QObject::connect(slide, &QPropertyAnimation::finished, area,
                     [area] { area->setMaximumHeight(QWIDGETSIZE_MAX); });
    area->setMaximumHeight(0);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// The keyboard's way to a mask button. As setChecked emits no clicked, the handler is called by
// hand, after the state has flipped, which is the order a mouse click gives. Refused while flag 5
// keeps the masks off.
void CFilterDlg::ToggleSelectiveEdit(int kind)
{
    if ((kind < 2 || kind > 4) || !m_flags[5])
        return;
    QPushButton* button = m_buttons[SelectiveButtonId(kind)];
    button->setChecked(!button->isChecked());
    OnSelectiveEditButton(kind);
}

void CFilterDlg::OnSelectiveEditButton(int kind)
{
    // The button has already changed state when this runs, so its check mark tells whether the
    // mask was just switched on or off.
    const bool on = m_buttons[SelectiveButtonId(kind)]->isChecked();
    int from = 0;
    if (on) {
        // One at a time: the others go, and a gradient given up for the brush with Shift held
        // leaves its mask to be painted on.
        const bool shift = (QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
        for (int other : kSelectiveKinds) {
            QPushButton* button = m_buttons[SelectiveButtonId(other)];
            if (other == kind || !button->isChecked())
                continue;
            button->setChecked(false);
            // With the linear gradient checked, a Shift click on the brush makes the callback
            // receive (2, true, 3). Without Shift, or when a gradient is chosen, the last argument
            // stays 0.
            if (kind == 2 && shift)
                from = other;
        }
    }
    m_selectiveArea->setVisible(on);
    if (m_selectiveEdit)
        m_selectiveEdit(kind, on, from);
    // Comes after the callback, so that controls the callback puts into the area count towards the
    // height SlideIn measures.
    if (on)
        SlideIn(m_selectiveArea);
}

// Works silently: m_selectiveEdit is not called, because setChecked does not reach
// OnSelectiveEditButton. Code that needs the callback has to go through ToggleSelectiveEdit.
void CFilterDlg::ClearSelectiveEdit()
{
    for (int kind : kSelectiveKinds)
        m_buttons[SelectiveButtonId(kind)]->setChecked(false);
    m_selectiveArea->hide();
}

std::unique_ptr<QMenu> CFilterDlg::BuildSaveMenu()
{
    std::unique_ptr<QMenu> menu = CEditModePage::LoadSaveMenu(kDevelopSaveMenu, this);
    IHostAppCB* host = m_session ? m_session->GetHost() : nullptr;
    CEditModePage::SaveMenuRules rules;
    // Save writes over the file: not where no encoder writes its format, and not from the develop
    // sheet, which saves its development as a new file.
    rules.removeSave = (host && !host->CanSaveCurrentFormat()) || (m_session && m_session->DevelopSheetOpen());
    // Save stays available only with a host that reports at least one undo step; a missing host
    // counts like a count of 0. removeExport is left at its default, false.
    rules.graySave = !(host && host->GetUndoCount(0) > 0);
    rules.hasImage = m_session && m_session->HasWorkingImage();
    CEditModePage::ApplySaveMenuRules(menu.get(), rules);
    return menu;
}

void CFilterDlg::ShowSaveMenu()
{
    // The menu has to live until the command is read from the chosen action. exec blocks until the
    // menu closes and returns null when it is dismissed.
    const std::unique_ptr<QMenu> menu = BuildSaveMenu();
    QPushButton* button = m_buttons[IDC_SAVEMENU];
    const QAction* chosen = menu->exec(button->mapToGlobal(button->rect().bottomLeft()));
    if (chosen)
        OnSaveCommand(orquil::ui::GetActionCommand(chosen));
}

// Other commands, such as the edit-mode page's recipe ids, are ignored. Save As and Save Copy
// share one session call and differ in its arguments.
void CFilterDlg::OnSaveCommand(int command)
{
    if (!m_session)
        return;
    switch (command) {
    case CEditModePage::ID_SAVEAS: m_session->SaveAs(1, 0); break;
    case CEditModePage::ID_EXPORT: m_session->PostAction(3); break;
    case CEditModePage::ID_SAVE: m_session->Save(); break;
    case CEditModePage::ID_SAVECOPY: m_session->SaveAs(0, 1); break;
    default: break;
    }
}

void CFilterDlg::OnCancel()
{
    if (!m_session)
        return;
    // With a sheet open only the tool is closed; edit mode itself is left only when there is none.
    if (m_session->GetSheet())
        m_session->CloseTool(1);
    else
        m_session->LeaveEditMode();
}

bool CFilterDlg::event(QEvent* event)
{
    // Escape over an open tool is the panel's Cancel key: it must not fire the frame's accelerator.
    const auto* key = event->type() == QEvent::ShortcutOverride ? static_cast<QKeyEvent*>(event) : nullptr;
    // Accepting the override makes Qt deliver Escape as an ordinary key press, which keyPressEvent
    // turns into OnCancel. The keypad bit is masked out, but any other modifier leaves the key to
    // the shortcuts, and so does the develop layout.
    if (key && key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier) && !m_developLayout &&
        m_session && m_session->GetSheet()) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void CFilterDlg::keyPressEvent(QKeyEvent* event)
{
    IHostAppCB* host = m_session ? m_session->GetHost() : nullptr;
    // Ctrl+Shift+Z and Ctrl+Shift+Y are not taken as undo or redo and go on to QWidget.
    const bool ctrlOnly = (event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::ShiftModifier);
    if (m_session && ctrlOnly && (event->key() == Qt::Key_Z || event->key() == Qt::Key_Y)) {
        // Consumed even with nothing to take back.
        if (event->key() == Qt::Key_Z && host && host->GetUndoCount(1) > 0)
            m_session->UndoStep(0);
        if (event->key() == Qt::Key_Y && host && host->GetRedoCount() > 0)
            m_session->UndoStep(1);
        RefreshUndoButtons();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        OnCancel();
        return;
    }
    if ((event->key() == Qt::Key_B || event->key() == Qt::Key_G) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        // A held key would flip the mask on and off, so repeats are swallowed without acting. B
        // toggles the brush and G the linear gradient; the radial gradient has no key here.
        if (!event->isAutoRepeat())
            ToggleSelectiveEdit(event->key() == Qt::Key_B ? 2 : 3);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CFilterDlg::SetTimer(int id, int milliseconds)
{
    // A reference into the map: a new id starts as null and the timer made below is stored at
    // once. Setting the same id again restarts that timer with the new interval and adds no second
    // connection. It repeats until KillTimer.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] {
            // The session is looked up at each tick, so ticks are dropped while none is attached.
            if (m_session)
                m_session->OnTimer(id);
        });
    }
    timer->start(milliseconds);
}

void CFilterDlg::KillTimer(int id)
{
    auto it = m_timers.find(id);
    // The timer is stopped but kept, so a later SetTimer reuses it with its connection. An unknown
    // id is ignored.
    if (it != m_timers.end())
        it->second->stop();
}

bool CFilterDlg::IsTimerArmed(int id) const
{
    // An id never set and one that was stopped both give false, and asking adds no entry.
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}
