/*
 * Builds a dialog around a stack of pages and decides which one shows, asking the pages for
 * consent on the way. Tab clicks, wizard moves and DoModal all meet in SetActivePage, which alone
 * changes the active index. The built-in buttons go through PressButton, so code can drive the
 * sheet as a click does; Back and Next pass on to Go, which also keeps the history. Add the pages
 * before calling DoModal, since it returns at once without them.
 */
#include "ui/CPropertySheet.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>

namespace orquil::ui {

CPropertyPage::CPropertyPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void CPropertyPage::SetContent(std::unique_ptr<QDialog> content)
{
    if (!content)
        return;
    m_content = content.release();
    // Qt::Widget turns the dialog from a window into an embedded child, and the page, as its
    // parent, now deletes it. Changing the parent hides a widget, so show() must follow.
    m_content->setParent(this, Qt::Widget);
    layout()->addWidget(m_content);
    m_content->show();
}

void CPropertyPage::SetHeader(const QString& title, const QString& subtitle)
{
    m_headerTitle = title;
    m_headerSubtitle = subtitle;
}

CPropertySheet* CPropertyPage::Sheet() const
{
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* sheet = dynamic_cast<CPropertySheet*>(up))
            return sheet;
    }
    return nullptr;
}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* owner, Style style) : QDialog(owner), m_style(style)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    // Widgets of the other style stay null: the tab bar in a wizard; the header, watermark, Back,
    // Next and Finish in a sheet. Other methods must test for that before using them.
    if (!m_style.wizard) {
        m_tabs = new QTabBar(this);
        m_tabs->setExpanding(false);
        layout->addWidget(m_tabs);
        // Mouse and keyboard alike: a page that refuses to be left keeps its tab.
        connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
            // The bar has already moved when this signal arrives, so a refusal has to put it back
            // on the active page.
            if (index != m_active && !SetActivePage(index)) {
                const QSignalBlocker block(m_tabs);
                m_tabs->setCurrentIndex(m_active);
            }
        });
    }
    if (m_style.wizard) {
        // Interior pages carry a header band with their title and subtitle.
        m_header = new QWidget(this);
        m_header->setObjectName(QStringLiteral("wizardHeader"));
        m_header->setAutoFillBackground(true);
        m_header->setBackgroundRole(QPalette::Base);
        auto* headerLayout = new QVBoxLayout(m_header);
        m_headerTitle = new QLabel(m_header);
        QFont bold = m_headerTitle->font();
        bold.setBold(true);
        m_headerTitle->setFont(bold);
        m_headerSubtitle = new QLabel(m_header);
        m_headerSubtitle->setWordWrap(true);
        m_headerSubtitle->setIndent(16);
        headerLayout->addWidget(m_headerTitle);
        headerLayout->addWidget(m_headerSubtitle);
        layout->addWidget(m_header);
        m_headerRule = new QFrame(this);
        m_headerRule->setFrameShape(QFrame::HLine);
        layout->addWidget(m_headerRule);
    }
    auto* body = new QHBoxLayout;
    if (m_style.wizard) {
        m_watermark = new QLabel(this);
        m_watermark->setObjectName(QStringLiteral("wizardWatermark"));
        m_watermark->hide();
        body->addWidget(m_watermark);
    }
    m_stack = new QStackedWidget(this);
    body->addWidget(m_stack, 1);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    m_buttonRow = buttons;
    buttons->addStretch(1);
    const auto addButton = [&](const QString& text, auto handler) {
        auto* button = new QPushButton(text, this);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        buttons->addWidget(button);
        return button;
    };
    if (m_style.wizard) {
        m_back = addButton(tr("< &Back"), [this] { PressButton(PSBTN_BACK); });
        m_next = addButton(tr("&Next >"), [this] { PressButton(PSBTN_NEXT); });
        m_finish = addButton(tr("&Finish"), [this] { PressButton(PSBTN_FINISH); });
        m_next->setDefault(true);
    } else {
        m_ok = addButton(tr("OK"), [this] { PressButton(PSBTN_OK); });
        m_ok->setDefault(true);
    }
    m_cancel = addButton(tr("Cancel"), [this] { PressButton(PSBTN_CANCEL); });
    if (m_style.hasHelp)
        m_help = addButton(tr("&Help"), [this] { PressButton(PSBTN_HELP); });
    layout->addLayout(buttons);
}

CPropertySheet::~CPropertySheet() = default;

QPushButton* CPropertySheet::AddLeadingButton(const QString& text)
{
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    // The count doubles as the insert position: the first button goes to 0, the second to 1, and
    // the stretch stays behind them.
    m_buttonRow->insertWidget(m_leadingButtons++, button);
    return button;
}

void CPropertySheet::AddPage(CPropertyPage* page, const QString& title, int pageId)
{
    if (!page)
        return;
    // A page has the same index in both vectors, the stack and the tab bar, so they must grow
    // together. Id 0 cannot be a jump target, since Go reads it as kWizardDefaultPage.
    m_pages.push_back(page);
    m_pageIds.push_back(pageId);
    m_stack->addWidget(page);
    if (m_tabs) {
        // The first tab becomes current by itself; pages are activated by the sheet only.
        const QSignalBlocker block(m_tabs);
        m_tabs->addTab(title);
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

bool CPropertySheet::SetActivePage(int index)
{
    CPropertyPage* page = GetPage(index);
    if (!page)
        return false;
    if (CPropertyPage* current = GetActivePage(); current && current != page && !current->OnKillActive())
        return false;
    m_stack->setCurrentWidget(page);
    const int previous = m_active;
    // Set before OnSetActive so that the page already finds itself active through the sheet; a
    // refusal brings back the old index and page.
    m_active = index;
    if (!page->OnSetActive()) {
        m_active = previous;
        if (GetActivePage())
            m_stack->setCurrentWidget(GetActivePage());
        return false;
    }
    if (m_tabs) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    UpdateHeader();
    return true;
}

void CPropertySheet::UpdateHeader()
{
    if (!m_header)
        return;
    const CPropertyPage* page = GetActivePage();
    const bool exterior = page && page->IsExterior();
    m_header->setVisible(!exterior);
    m_headerRule->setVisible(!exterior);
    if (page) {
        m_headerTitle->setText(page->HeaderTitle());
        m_headerSubtitle->setText(page->HeaderSubtitle());
    }
    m_watermark->setVisible(exterior && !m_watermark->pixmap().isNull());
}

void CPropertySheet::SetWatermark(const QPixmap& picture)
{
    if (!m_watermark)
        return;
    m_watermark->setPixmap(picture);
    UpdateHeader();
}

void CPropertySheet::SetFinishText(const QString& text)
{
    if (!m_style.wizard)
        return;
    // Nothing clears this flag: from here on SetWizardButtons is ignored, so a page cannot bring
    // Back or Next back.
    m_finishOnly = true;
    m_finish->setText(text);
    m_wizardButtons = PSWIZB_FINISH;
    UpdateWizardButtons();
}

int CPropertySheet::IndexOfId(int pageId) const
{
    for (std::size_t i = 0; i < m_pageIds.size(); ++i) {
        if (m_pageIds[i] == pageId)
            return static_cast<int>(i);
    }
    return -1;
}

void CPropertySheet::Go(int answer, bool forward)
{
    if (answer == kWizardStay)
        return;
    if (!forward) {
        // An unknown id gives -1 and is then treated like the default: the last visited page, or
        // without history the one before in order. On the first page that is -1 again, which
        // SetActivePage refuses.
        int target = answer == kWizardDefaultPage ? -1 : IndexOfId(answer);
        if (target < 0 && !m_history.empty())
            target = m_history.back();
        if (target < 0)
            target = m_active - 1;
        if (SetActivePage(target)) {
            // Unwinds to the target and drops it too, as it is now active. With history 0, 2, 3
            // and a jump back to 2, first 3 goes, then 2, leaving 0; a target not in the history
            // empties it.
            while (!m_history.empty() && m_history.back() != target)
                m_history.pop_back();
            if (!m_history.empty())
                m_history.pop_back();
        }
        return;
    }
    // Past the last page, or for an unknown id, SetActivePage refuses and the history stays as it
    // was.
    const int target = answer == kWizardDefaultPage ? m_active + 1 : IndexOfId(answer);
    const int from = m_active;
    if (SetActivePage(target))
        m_history.push_back(from);
}

void CPropertySheet::SetWizardButtons(unsigned flags)
{
    if (m_finishOnly)
        return;
    m_wizardButtons = flags;
    UpdateWizardButtons();
}

void CPropertySheet::UpdateWizardButtons()
{
    if (!m_style.wizard)
        return;
    if (m_finishOnly) {
        m_back->hide();
        m_next->hide();
        m_finish->show();
        m_finish->setEnabled(true);
        m_cancel->setEnabled(false);
        return;
    }
    m_back->setEnabled(m_wizardButtons & PSWIZB_BACK);
    m_next->setEnabled(m_wizardButtons & PSWIZB_NEXT);
    const bool finish = (m_wizardButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    m_finish->setVisible(finish);
    // Next gives way to Finish unless both are asked for: BACK with FINISH (0x5) hides Next, NEXT
    // with FINISH (0x6) shows both, and BACK alone leaves Next visible but disabled.
    m_next->setVisible(!finish || (m_wizardButtons & PSWIZB_NEXT));
    m_finish->setEnabled(m_wizardButtons & PSWIZB_FINISH);
}

bool CPropertySheet::Apply()
{
    // Every page may veto; the active one is asked first, as it may hold unsaved input.
    if (CPropertyPage* page = GetActivePage(); page && !page->OnKillActive())
        return false;
    // Pages never shown are asked as well. A refusal stops the loop after earlier pages have
    // applied, and the next OK asks them again, so OnApply must bear repeating.
    for (CPropertyPage* page : m_pages) {
        if (!page->OnApply())
            return false;
    }
    return true;
}

void CPropertySheet::Cancel()
{
    if (CPropertyPage* page = GetActivePage(); page && !page->OnQueryCancel())
        return;
    for (CPropertyPage* page : m_pages)
        page->OnReset();
    // Calling reject() here would lead straight back into Cancel.
    QDialog::done(0);
}

void CPropertySheet::reject()
{
    Cancel();
}

bool CPropertySheet::PressButton(int button)
{
    CPropertyPage* page = GetActivePage();
    switch (button) {
    case PSBTN_BACK:
        // The flags are tested, not the widgets, so calls from code obey the same limits as
        // clicks. True means the page was asked, even if it chose to stay.
        if (!m_style.wizard || !page || !(m_wizardButtons & PSWIZB_BACK))
            return false;
        Go(page->OnWizardBack(), false);
        return true;
    case PSBTN_NEXT:
        if (!m_style.wizard || !page || !(m_wizardButtons & PSWIZB_NEXT))
            return false;
        Go(page->OnWizardNext(), true);
        return true;
    case PSBTN_FINISH:
        // Finish asks the active page alone and does not run Apply, so a wizard's pages get no
        // OnApply.
        if (!m_style.wizard || !page || !(m_wizardButtons & PSWIZB_FINISH) || !page->OnWizardFinish())
            return false;
        done(1);
        return true;
    case PSBTN_OK:
        if (m_style.wizard || !Apply())
            return false;
        done(1);
        return true;
    case PSBTN_CANCEL: Cancel(); return true;
    case PSBTN_HELP:
        if (!page || !m_style.hasHelp)
            return false;
        page->OnHelp();
        return true;
    default: return false;
    }
}

int CPropertySheet::DoModal()
{
    if (m_pages.empty())
        return -1;
    const int start = m_startPage >= 0 && m_startPage < GetPageCount() ? m_startPage : 0;
    if (!SetActivePage(start))
        SetActivePage(0);
    // If no page has called SetWizardButtons, the buttons are still as built, with Finish showing;
    // this applies the initial NEXT flag.
    UpdateWizardButtons();
    return exec();
}

} // namespace orquil::ui
