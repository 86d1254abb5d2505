#pragma once
// Keeps the Manage frame and the online browser of one window family in step: the filter of
// each is subscribed to the other's notification hub and passes the cross-mode notices (codes
// 37, 69, 70, 71) on to its own frame's hub, once, marked as relayed.

#include "core/Observable.h"

#include <vector>

class CrossModeNotificationFilter : public Observer {
public:
    explicit CrossModeNotificationFilter(Observable* target) : m_target(target) {}
    virtual ~CrossModeNotificationFilter();
    CrossModeNotificationFilter(const CrossModeNotificationFilter&) = delete;
    CrossModeNotificationFilter& operator=(const CrossModeNotificationFilter&) = delete;

    /// Nothing for a null observable or one already subscribed to.
    void Subscribe(Observable* observable);
    /// Nothing for a null observable or one not subscribed to.
    void Unsubscribe(Observable* observable);
    bool IsSubscribedTo(const Observable* observable) const;

    /// The hint is an UpdateType. The target's notification result for a relayed notice, else false.
    bool Update(Observable* observable, void* hint) override;

private:
    Observable* m_target;
    std::vector<Observable*> m_subscriptions;
};
