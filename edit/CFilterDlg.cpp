#include "edit/CFilterDlg.h"

#include "edit/CEditMgr.h"
#include "edit/EditPanelStrings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CFilterDlg::CFilterDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FilterDlg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_title = new QLabel(this);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    m_title->setFont(font);
    layout->addWidget(m_title);
    m_pageArea = new QVBoxLayout();
    layout->addLayout(m_pageArea, 1);
    auto* buttons = new QHBoxLayout();
    m_apply = new QPushButton(EditPanelText(kApplyText), this);
    m_apply->setProperty("controlId", kApplyButton);
    m_cancel = new QPushButton(EditPanelText(kCancelText), this);
    m_cancel->setProperty("controlId", kCancelButton);
    buttons->addStretch(1);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->RequestApply(0);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->CloseTool(1);
    });
}

CFilterDlg::~CFilterDlg() = default;

void CFilterDlg::ShowSheet()
{
    ClearSheet();
    IFilterBase* sheet = m_session ? m_session->GetSheet() : nullptr;
    if (!sheet)
        return;
    m_title->setText(QString::fromStdU16String(sheet->GetPageTitle()));
    m_page = sheet->CreatePageWindow(this);
    if (!m_page) {
        auto* label = new QLabel(EditPanelText(kNoSettingsText), this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        m_page = label;
    }
    m_pageArea->addWidget(m_page, 1);
    m_page->show();
}

void CFilterDlg::ClearSheet()
{
    if (m_page) {
        m_pageArea->removeWidget(m_page);
        delete m_page;
        m_page = nullptr;
    }
    m_title->clear();
}

void CFilterDlg::EnableApply(bool enable)
{
    m_apply->setEnabled(enable);
}

void CFilterDlg::SetTimer(int id, int milliseconds)
{
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] {
            if (m_session)
                m_session->OnTimer(id);
        });
    }
    timer->start(milliseconds);
}

void CFilterDlg::KillTimer(int id)
{
    auto it = m_timers.find(id);
    if (it != m_timers.end())
        it->second->stop();
}

bool CFilterDlg::IsTimerArmed(int id) const
{
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}
