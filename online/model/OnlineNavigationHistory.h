#pragma once
// The online frame's history of visited online folders for Back, Forward, Up and Home. It has no
// lock: the frame records on the user-interface thread (the folder notification is posted there).

#include "online/model/COnlineModel.h"

#include <vector>

struct OnlineHistoryEntry {
    /// 0 an online folder, -1 nothing.
    std::int32_t Kind = -1;
    OnlineNodePtr Node;
};

class OnlineNavigationHistory {
public:
    explicit OnlineNavigationHistory(COnlineModel& model) : m_model(model) {}

    /// Takes the model's current folder; a folder other than the current entry cuts the forward list.
    void Record();
    /// The same for the folder a notice named, when the notice is handled after the model moved on.
    void Record(const OnlineNodePtr& folder);
    bool CanGoBack() const { return m_back.size() >= 2; }
    bool CanGoForward() const { return !m_forward.empty(); }
    /// Skip folders that left the tree.
    void GoBack();
    void GoForward();
    bool CanGoUp() const;
    void GoUp();
    void GoHome();

    const std::vector<OnlineHistoryEntry>& BackList() const { return m_back; }
    const std::vector<OnlineHistoryEntry>& ForwardList() const { return m_forward; }

private:
    static bool IsAlive(const OnlineHistoryEntry& entry);
    /// True when it stopped (moved or an entry of another kind).
    bool Arrive(const OnlineHistoryEntry& entry);

    std::vector<OnlineHistoryEntry> m_forward;
    std::vector<OnlineHistoryEntry> m_back;
    OnlineHistoryEntry m_current;
    COnlineModel& m_model;
};
