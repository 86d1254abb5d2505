// The cross-mode filter: the four cross-mode codes pass to the target hub once, marked as
// relayed; anything else, a relayed notice, or a copy that cannot be made goes no further.
#include "shell/services/CrossModeNotificationFilter.h"
#include "browser/UpdateTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Relayed : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        const auto* update = static_cast<const CrossModeUpdate*>(static_cast<const UpdateType*>(hint));
        codes.push_back(update->GetCode());
        marked.push_back(update->IsRelayed());
        return true;
    }
    std::vector<int> codes;
    std::vector<bool> marked;
};

/// A cross-mode notice whose copy fails, as when memory runs out.
class UncopyableSync : public CrossModeUpdate {
public:
    UncopyableSync() : CrossModeUpdate(UpdateCode::FileListSync) {}
    CrossModeUpdate* Clone() const override { return nullptr; }
};

TEST(CrossModeFilter, RelaysTheCrossModeCodesOnceAndNothingElse)
{
    Observable source;
    Observable target;
    Relayed received;
    target.AddObserver(&received);
    CrossModeNotificationFilter filter(&target);
    filter.Subscribe(&source);

    OptionsUpdatedUT options(0x20);
    FileListSyncUT sync(nullptr, 2);
    CalendarDescriptionSyncUT description;
    FolderTreeExpansionSyncUT expansion;
    FileListSyncUT alreadyRelayed;
    alreadyRelayed.SetRelayed(true);
    UpdateType plain(UpdateCode::Reactivated);
    UncopyableSync uncopyable;
    for (UpdateType* update :
         std::vector<UpdateType*>{&options, &sync, &description, &expansion, &alreadyRelayed, &plain, &uncopyable})
        source.NotifyObservers(update);

    EXPECT_EQ(received.codes, (std::vector<int>{37, 69, 70, 71}));
    EXPECT_EQ(received.marked, (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(options.IsRelayed());
    target.RemoveObserver(&received);
}

} // namespace
