/*
 * Lets the open develop pages see key events ahead of the focused window, and hands out two
 * process-wide values. One application event filter serves the whole list: DevelopKeyHook passes a
 * key to OfferKey, and a page that takes it ends the event there. The list owns the filter, while
 * the filter refers back to the list.
 */
#include "core/vocabulary/DevelopModeObjects.h"

#include "platform/window/WindowFunctions.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

// Sees every key press and release of the application first, as a thread keyboard hook would.
class DevelopKeyHook : public QObject {
public:
    explicit DevelopKeyHook(const DevelopPageList& pages) : m_pages(pages) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type test must come first, as only a key event may be cast to QKeyEvent.
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            m_pages.OfferKey(*static_cast<QKeyEvent*>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    const DevelopPageList& m_pages;
};

} // namespace

DevelopPageList::DevelopPageList() = default;

DevelopPageList::~DevelopPageList()
{
    RemoveKeyHook();
}

void DevelopPageList::Add(IDevelopKeyTarget* page)
{
    if (page && std::find(m_pages.begin(), m_pages.end(), page) == m_pages.end())
        m_pages.push_back(page);
}

void DevelopPageList::Remove(IDevelopKeyTarget* page)
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end())
        return;
    m_pages.erase(it);
    if (m_pages.empty())
        RemoveKeyHook();
}

void DevelopPageList::InstallKeyHook()
{
    // An empty list gets no hook, because removal is tied to the last page leaving. After that, a
    // new page must call this again.
    if (m_hook || m_pages.empty() || !QCoreApplication::instance())
        return;
    m_hook = std::make_unique<DevelopKeyHook>(*this);
    QCoreApplication::instance()->installEventFilter(m_hook.get());
}

bool DevelopPageList::IsKeyHookInstalled() const
{
    return m_hook != nullptr;
}

void DevelopPageList::RemoveKeyHook()
{
    // The static list can outlive the application object; then only the hook is left to release.
    if (m_hook && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(m_hook.get());
    m_hook.reset();
}

bool DevelopPageList::OfferKey(const QKeyEvent& key) const
{
    // A copy: a page may leave the list while it handles the key.
    const std::vector<IDevelopKeyTarget*> pages = m_pages;
    for (IDevelopKeyTarget* page : pages) {
        if (page->TakeDevelopKey(key))
            return true;
    }
    return false;
}

DevelopPageList& GetDevelopPageList()
{
    static DevelopPageList list;
    return list;
}

std::shared_ptr<int> GetDevelopPopupMenuFlag()
{
    // The static handle holds one count, so the flag keeps its value when callers drop theirs.
    static const std::shared_ptr<int> flag = std::make_shared<int>(0);
    return flag;
}

UINT GetZoomStaticUpdateMessage()
{
    static const UINT message = RegisterWindowMessageW(u"ZoomStaticUpdate");
    return message;
}
