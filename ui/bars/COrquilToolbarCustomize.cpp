/*
 * Builds a dialog with three tab pages from the live tool bars and the frame's actions. An edit
 * takes effect at once on the bar or action it belongs to, so there is nothing to apply or cancel
 * when the sheet closes. The constructor switches the process-wide customising state on, and the
 * destructor switches it off and then calls the installed hook. Page order matters, because Help
 * sends the index of the current tab to the frame.
 */
#include "ui/bars/COrquilToolbarCustomize.h"

#include "core/ui/WindowControlFunctions.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/bars/BarDrawing.h"
#include "ui/bars/COrquilToolBar.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr UINT kCaptionString = 46040;
constexpr UINT kToolBarsPageString = 46041;
constexpr UINT kCommandsPageString = 46042;
constexpr UINT kKeyboardPageString = 46043;
constexpr UINT kCloseString = 46044;
constexpr UINT kHelpString = 46045;

// A function-local static is built on first use, so a hook can be installed early in start-up
// whatever the order of static initialisation.
COrquilToolbarCustomize::ClosedHook& Hook()
{
    static COrquilToolbarCustomize::ClosedHook hook;
    return hook;
}

/// The bars that belong to the frame (all of them without a frame).
std::vector<COrquilToolBar*> FrameToolBars(const QWidget* frame)
{
    std::vector<COrquilToolBar*> bars;
    for (COrquilToolBar* bar : COrquilToolBar::GetToolBars()) {
        if (!frame || bar->window() == frame)
            bars.push_back(bar);
    }
    return bars;
}

} // namespace

COrquilToolbarCustomize::COrquilToolbarCustomize(QWidget* frame, int frameKind, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_frameKind(frameKind)
{
    setWindowTitle(orquil::ui::bars::BundleText(kCaptionString));
    // Closing deletes the sheet and so runs the destructor that reports to the hook. The sheet
    // must therefore be created with new, and a caller's pointer to it ends with the close.
    setAttribute(Qt::WA_DeleteOnClose);
    COrquilToolBar::SetCustomizing(true);

    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages);
    AddToolBarsPage();
    AddCommandsPage();
    AddKeyboardPage();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(orquil::ui::bars::BundleText(kCloseString), QDialogButtonBox::RejectRole);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // The frame knows its help pages.
    QPushButton* help = buttons->addButton(orquil::ui::bars::BundleText(kHelpString), QDialogButtonBox::HelpRole);
    // A null frame, or one that is not a CWindowBase, fails the cast and nothing is sent. With no
    // current tab the index is -1, which is sent as 0.
    connect(help, &QPushButton::clicked, this, [this] {
        if (auto* window = dynamic_cast<CWindowBase*>(m_frame))
            SendMessageW(window->GetSafeHwnd(), HelpMessage(), static_cast<WPARAM>(std::max(m_pages->currentIndex(), 0)), 0);
    });
    layout->addWidget(buttons);
}

COrquilToolbarCustomize::~COrquilToolbarCustomize()
{
    // The state is reset before the hook runs, so the hook already works outside customising.
    COrquilToolBar::SetCustomizing(false);
    if (Hook())
        Hook()(m_frame, m_frameKind);
}

UINT COrquilToolbarCustomize::HelpMessage()
{
    static const UINT message = RegisterWindowMessageW(u"BCGTOOLBAR_CUSTOMIZEHELP");
    return message;
}

void COrquilToolbarCustomize::SetClosedHook(ClosedHook hook)
{
    Hook() = std::move(hook);
}

void COrquilToolbarCustomize::AddToolBarsPage()
{
    auto* list = new QListWidget(m_pages);
    for (COrquilToolBar* bar : FrameToolBars(m_frame)) {
        auto* item = new QListWidgetItem(bar->windowTitle(), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // isHidden tells whether the bar itself was hidden, so a bar in a frame that is not on
        // screen yet still gets its check mark.
        item->setCheckState(bar->isHidden() ? Qt::Unchecked : Qt::Checked);
        item->setData(Qt::UserRole, QVariant::fromValue<void*>(bar));
    }
    // Connected after the list is filled, so setting the first check marks does not change any
    // bar.
    connect(list, &QListWidget::itemChanged, this, [](QListWidgetItem* item) {
        auto* bar = static_cast<COrquilToolBar*>(item->data(Qt::UserRole).value<void*>());
        // A bar can be destroyed while the sheet is open. The stored pointer is looked up in the
        // live list before it is used, and a stale one is ignored.
        const auto& live = COrquilToolBar::GetToolBars();
        if (std::find(live.begin(), live.end(), bar) != live.end())
            bar->setVisible(item->checkState() == Qt::Checked);
    });
    m_pages->addTab(list, orquil::ui::bars::BundleText(kToolBarsPageString));
}

void COrquilToolbarCustomize::AddCommandsPage()
{
    auto* list = new QListWidget(m_pages);
    for (COrquilToolBar* bar : FrameToolBars(m_frame)) {
        // A command that sits on two bars is listed twice, once for each button.
        for (QAction* action : bar->actions()) {
            const QVariant command = action->property(kCommandIdProperty);
            if (action->isSeparator() || !command.isValid())
                continue;
            auto* item = new QListWidgetItem(action->icon(), action->text(), list);
            item->setData(Qt::UserRole, command);
        }
    }
    m_pages->addTab(list, orquil::ui::bars::BundleText(kCommandsPageString));
}

void COrquilToolbarCustomize::AddKeyboardPage()
{
    auto* table = new QTableWidget(0, 2, m_pages);
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    if (m_frame) {
        for (QAction* action : m_frame->findChildren<QAction*>()) {
            const QVariant command = action->property(kCommandIdProperty);
            if (action->isSeparator() || action->menu() || !command.isValid() || action->text().isEmpty())
                continue;
            const int row = table->rowCount();
            table->insertRow(row);
            table->setItem(row, 0, new QTableWidgetItem(action->text()));
            auto* editor = new QKeySequenceEdit(action->shortcut(), table);
            // The action is the connection's context object, so the connection ends with the
            // action and a later edit cannot reach a deleted one.
            connect(editor, &QKeySequenceEdit::keySequenceChanged, action,
                    [action](const QKeySequence& keys) { action->setShortcut(keys); });
            table->setCellWidget(row, 1, editor);
        }
    }
    m_pages->addTab(table, orquil::ui::bars::BundleText(kKeyboardPageString));
}
