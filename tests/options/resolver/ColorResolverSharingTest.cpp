// The image-profile resolver reading the colour group through the data manager's holder while a
// page writes the group, the group is handed over again and a snapshot set comes and goes.
#include "imageio/CImageProfileResolver.h"
#include "options/COptions.h"
#include "options/ColorMgtOptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr char16_t kResolverSharingKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

/// Stands in for the data manager: every hand-over reaches the resolver, as
/// CDataManager::SetColorManagementOptions does under its lock.
struct ResolverSharingDataSide {
    std::mutex lock;
    CImageProfileResolver* resolver = nullptr;
};
ResolverSharingDataSide g_resolverSide;

void ResolverSharingSink(LockedSharedRef<IColorManagementOptions> options)
{
    std::lock_guard lock(g_resolverSide.lock);
    if (g_resolverSide.resolver) {
        g_resolverSide.resolver->SetColorOptions(std::move(options));
        g_resolverSide.resolver->UpdateSignature();
    }
}

} // namespace

TEST(ColorResolverSharing, ResolvesWhilePagesWriteAndSnapshotsComeAndGo)
{
    CImageProfileResolver resolver{LockedSharedRef<IColorManagementOptions>()};
    {
        std::lock_guard lock(g_resolverSide.lock);
        g_resolverSide.resolver = &resolver;
    }
    CColorMgtOptions::SetDataManagerSink(&ResolverSharingSink);
    {
        COptions frame(kResolverSharingKey);
        LockedSharedRef<CColorMgtOptions> page = frame.GetColorMgtOptions();
        const std::u16string first = u"/profiles/first-profile-with-a-long-enough-name.icc";
        const std::u16string second = u"/profiles/second-profile-with-a-long-enough-name.icc";
        const std::u16string defaults = std::u16string(CColorMgtOptions::DefaultProfilePath());
        page.GetGuard().Lock()->SetInputProfile(CString(first));

        std::atomic<bool> stop{false};
        std::atomic<bool> unexpected{false};
        std::vector<std::thread> workers;
        for (int i = 0; i < 2; ++i) {
            workers.emplace_back([&] {
                while (!stop.load()) {
                    const std::u16string path = resolver.GetProfilePath(nullptr);
                    if (path != first && path != second && path != defaults && !path.empty())
                        unexpected.store(true);
                }
            });
        }
        for (int round = 0; round < 300; ++round) {
            {
                auto guard = page.GetGuard();
                guard.Lock()->SetInputProfile(CString(round % 2 ? first : second));
            }
            if (round % 10 == 0)
                ApplyColorManagementOptions(page);
            if (round % 50 == 25) {
                // A snapshot set registers its own group and unregisters it when it goes.
                COptions snapshot(kResolverSharingKey);
                snapshot.GetColorMgtOptions().GetGuard().Lock()->SetInputProfile(CString(first));
            }
        }
        stop.store(true);
        for (std::thread& worker : workers)
            worker.join();
        EXPECT_FALSE(unexpected.load());
    }
    CColorMgtOptions::SetDataManagerSink(nullptr);
    std::lock_guard lock(g_resolverSide.lock);
    g_resolverSide.resolver = nullptr;
}
