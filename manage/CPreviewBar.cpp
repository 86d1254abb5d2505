/*
 * Builds a preview pane before the base class takes it as its body, then forwards notifications
 * and the size hint to it; each show event ends by calling the pane's TakeBrowserEntry, after the
 * base handling.
 */
#include "manage/CPreviewBar.h"

#include "browser/CPreviewPane.h"

#include <QShowEvent>

namespace {

CPreviewPane* MakePreviewPane(IBrowser* browser)
{
    auto* pane = new CPreviewPane(browser);
    pane->Create(nullptr);
    return pane;
}

} // namespace

CPreviewBar::CPreviewBar(IBrowser* browser)
    : CFramePaneBar(MakePreviewPane(browser)), m_pane(static_cast<CPreviewPane*>(GetBody()))
{
}

CPreviewBar::~CPreviewBar() = default;

bool CPreviewBar::Update(Observable* observable, void* hint)
{
    return m_pane->Update(observable, hint);
}

QSize CPreviewBar::sizeHint() const
{
    return m_pane->sizeHint();
}

void CPreviewBar::showEvent(QShowEvent* event)
{
    CFramePaneBar::showEvent(event);
    m_pane->TakeBrowserEntry();
}
