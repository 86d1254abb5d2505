/*
 * Relays notices from the hubs it observes to one target hub. Update lets a notice through only
 * with one of four codes, as a CrossModeUpdate and not yet marked as relayed, then sends on a
 * marked copy. The mark stops two filters that watch each other's hubs from passing a notice back
 * and forth.
 */
#include "shell/services/CrossModeNotificationFilter.h"

#include "browser/UpdateTypes.h"

#include <algorithm>
#include <memory>

CrossModeNotificationFilter::~CrossModeNotificationFilter()
{
    // The hubs are plain pointers, so each must still exist here unless it was unsubscribed
    // before.
    for (Observable* observable : m_subscriptions)
        observable->RemoveObserver(this);
}

void CrossModeNotificationFilter::Subscribe(Observable* observable)
{
    if (!observable || IsSubscribedTo(observable))
        return;
    m_subscriptions.push_back(observable);
    observable->AddObserver(this);
}

void CrossModeNotificationFilter::Unsubscribe(Observable* observable)
{
    const auto found = std::find(m_subscriptions.begin(), m_subscriptions.end(), observable);
    if (!observable || found == m_subscriptions.end())
        return;
    m_subscriptions.erase(found);
    observable->RemoveObserver(this);
}

bool CrossModeNotificationFilter::IsSubscribedTo(const Observable* observable) const
{
    return std::find(m_subscriptions.begin(), m_subscriptions.end(), observable) != m_subscriptions.end();
}

bool CrossModeNotificationFilter::Update(Observable*, void* hint)
{
    if (!m_target || !hint)
        return false;
    const auto* update = static_cast<const UpdateType*>(hint);
    switch (update->GetCode()) {
    case OptionsUpdatedUT::kCode:
    case FileListSyncUT::kCode:
    case CalendarDescriptionSyncUT::kCode:
    case FolderTreeExpansionSyncUT::kCode: break;
    default: return false;
    }
    const auto* crossMode = dynamic_cast<const CrossModeUpdate*>(update);
    if (!crossMode || crossMode->IsRelayed())
        return false;
    // The received notice is const, so the mark goes on a copy, which lives only until this call
    // returns.
    std::unique_ptr<CrossModeUpdate> clone(crossMode->Clone());
    if (!clone)
        return false;
    clone->SetRelayed(true);
    return m_target->NotifyObservers(clone.get()) != 0;
}
