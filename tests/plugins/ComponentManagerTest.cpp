// The component manager over test component libraries: the GUID cache in the registry, lazy
// loading, which library serves a GUID, consumers with their services and listeners, and the
// host adapter.

#include "plugins/CComponentManager.h"
#include "plugins/CExternalComponentInfo.h"

#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "tests/plugins/components/TestComponentGuids.h"
#include "tests/support/TestSupport.h"

#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace orquil::test;
namespace fs = std::filesystem;

namespace {

// Cache values are named by a library's full path in UTF-16, so the helpers below and the manager
// have to be given the same text for a path to meet at the same value.
std::u16string PathText(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// Returns the bytes stored under the library's full path, or an empty vector when nothing is read,
// so a test can compare with an expected vector without a separate check for a missing value.
std::vector<BYTE> CacheValue(const fs::path& library)
{
    CRegistrySettings cache;
    cache.OpenWithFallbacks(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,
                            u"Software\\ZEL Systems\\Components\\V1\\InfoCache");
    DWORD size = 0;
    BYTE* bytes = cache.ReadAlloc(PathText(library).c_str(), &size);
    // A null result makes the range [null, null), which gives an empty vector whatever size says.
    // The bytes are copied because the array is this function's to free with delete[].
    std::vector<BYTE> value(bytes, bytes + (bytes ? size : 0));
    delete[] bytes;
    return value;
}

// Puts bytes of the test's choice in place of a library's cached value. ASSERT_EQ needs a function
// returning void; when it fails it ends only this helper, not the test that called it.
void WriteCacheValue(const fs::path& library, const std::vector<BYTE>& value)
{
    CRegistrySettings cache;
    // The same roots, in the same order, and the same key as in CacheValue, so what one helper
    // writes the other reads.
    cache.OpenWithFallbacks(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,
                            u"Software\\ZEL Systems\\Components\\V1\\InfoCache");
    ASSERT_EQ(cache.WriteBinary(PathText(library).c_str(), value.data(), static_cast<DWORD>(value.size())), 0);
}

// Encodes the file's present time with an empty GUID table, which leaves only the 8-byte stamp
// that opens a cache value. The time is read at the call, so a test that touches the file has to
// call this afterwards.
std::vector<BYTE> FileTimeBytes(const fs::path& library)
{
    FILETIME time{};
    std::uint64_t size = 0;
    GetFileTimeAndSize(PathText(library), &time, &size);
    ComponentGuidTable none;
    return EncodeComponentInfoCache(time, none);
}

// Reads a counter of a loaded test library.
int FreedCount(const fs::path& library)
{
    // RTLD_NOLOAD gives a handle only when the library is already in the process, so asking for
    // the counter cannot itself load it. The handle still adds a reference, which the dlclose
    // below gives back.
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return -1;
    auto count = reinterpret_cast<int (*)()>(dlsym(module, "TestComponentFreedCount"));
    // Minus one stands for a library that is not loaded or has no counter, which keeps it apart
    // from a loaded library that freed nothing (0).
    const int value = count ? count() : -1;
    dlclose(module);
    return value;
}

struct Consumer : IComponentConsumer {};

// Writes its name into a vector that several listeners can share, so the vector shows the order of
// calls across all of them. The calls pointer must be set before the first notification, as it is
// used without a check.
struct Listener : IComponentListener {
    void OnNotify(const GUID* guid, std::intptr_t argument) override
    {
        calls->push_back(name);
        // Copied by value, so the test can compare it after Notify has returned.
        lastGuid = *guid;
        lastArgument = argument;
    }
    std::vector<int>* calls = nullptr;
    int name = 0;
    GUID lastGuid{};
    std::intptr_t lastArgument = 0;
};

// Answers for one GUID only, compared by its first field with GUID 7, and gives null for others.
// The answer is a plain address that tests compare and never follow.
struct Service : IComponentService {
    void* QueryService(const GUID* guid) override
    {
        return guid->Data1 == TestComponentGuid(7).Data1 ? answer : nullptr;
    }
    void* answer = nullptr;
};

} // namespace

// Gives each test its own copies of three libraries, so that it can change file times and
// permissions freely. comp_alpha offers GUIDs 1 and 2, comp_beta offers 2 and 3, and comp_bare
// offers none; the counts expected below rest on this.
class ComponentManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Folder());
        // Without an overwrite option copy_file fails on an existing target, so the folder must
        // not hold these names yet.
        for (const char* name : {"comp_alpha.so", "comp_beta.so", "comp_bare.so"})
            fs::copy_file(fs::path(COMPONENT_TEST_DIR) / name, Folder() / name);
    }

    fs::path Folder() const { return m_folder.path() / "Components"; }
    fs::path Library(const char* name) const { return Folder() / name; }

    ScopedTempDir m_folder;
};

// Builds the expected value by hand: 8 bytes of time, then 16 bytes for each GUID, so comp_alpha's
// value is 8 + 2 * 16 = 40 bytes long.
TEST_F(ComponentManagerTest, CacheValueIsTheFileTimeThenTheGuids)
{
    CComponentManager manager;
    manager.InitFromFolder(PathText(Folder()));
    EXPECT_EQ(manager.GetComponentLibraryCount(), 3);

    std::vector<BYTE> expected = FileTimeBytes(Library("comp_alpha.so"));
    // The first three GUID fields are stored low byte first: 0x11110001 becomes 01 00 11 11 and
    // 0x2222 becomes 22 22. The last eight bytes stand in their own order.
    const std::vector<BYTE> guids = {
        0x01, 0x00, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 1, 2, 3, 4, 5, 6, 7, 8, // GUID 1
        0x02, 0x00, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 2, 3, 4, 5, 6, 7, 8, 9, // GUID 2
    };
    expected.insert(expected.end(), guids.begin(), guids.end());
    EXPECT_EQ(CacheValue(Library("comp_alpha.so")), expected);
    // A library without exports offers nothing; its value holds only the time stamp.
    EXPECT_EQ(CacheValue(Library("comp_bare.so")), FileTimeBytes(Library("comp_bare.so")));
    EXPECT_EQ(ComponentGuidText(TestComponentGuid(1)), u"11110001-2222-3333-0102-030405060708");
    manager.Shutdown();
}

// The load counter is shared by the whole process, so the test works with the difference from its
// start: 3 after the first start, still 3 after the second, 4 once an interface is asked for, and
// 5 after one file changed.
TEST_F(ComponentManagerTest, NextStartLoadsNothingUntilAFileIsTouched)
{
    const std::uint64_t before = CExternalComponentInfo::LoadCount();
    {
        CComponentManager manager;
        manager.InitFromFolder(PathText(Folder()));
        EXPECT_EQ(CExternalComponentInfo::LoadCount() - before, 3u);
        manager.Shutdown();
    }
    {
        CComponentManager manager;
        manager.InitFromFolder(PathText(Folder()));
        // Nothing is added, not even for comp_bare: its value holds just a time stamp, and that is
        // enough to know that it offers nothing.
        EXPECT_EQ(CExternalComponentInfo::LoadCount() - before, 3u);
        EXPECT_NE(manager.FindComponent(TestComponentGuid(1)), nullptr); // from the cache
        // Asking for an interface loads the library then.
        Consumer consumer;
        const GUID first = TestComponentGuid(1);
        void* interface = manager.GetInterface(&consumer, &first);
        EXPECT_NE(interface, nullptr);
        EXPECT_EQ(CExternalComponentInfo::LoadCount() - before, 4u);
        manager.ReleaseInterface(interface);
        manager.Shutdown();
    }
    // Moving the time on from the file's own value guarantees that it differs from the cached
    // stamp, which adding to the current time would not show as plainly.
    fs::last_write_time(Library("comp_beta.so"),
                        fs::last_write_time(Library("comp_beta.so")) + std::chrono::seconds(5));
    {
        CComponentManager manager;
        manager.InitFromFolder(PathText(Folder()));
        // Only comp_beta is loaded again, since the stamps of the other two still match.
        EXPECT_EQ(CExternalComponentInfo::LoadCount() - before, 5u);
        const std::vector<BYTE> value = CacheValue(Library("comp_beta.so"));
        // This has to stop the test on a shorter value, because the next line takes an iterator 8
        // bytes in.
        ASSERT_EQ(value.size(), 8u + 32u);
        EXPECT_EQ(std::vector<BYTE>(value.begin(), value.begin() + 8), FileTimeBytes(Library("comp_beta.so")));
        manager.Shutdown();
    }
}

// Both comp_alpha and comp_beta offer GUID 2. The test finds out which one served it from the
// libraries' own counters of freed objects, after the interface has been released.
TEST_F(ComponentManagerTest, TheLaterLibraryServesASharedGuid)
{
    CComponentManager manager;
    manager.InitFromFolder(PathText(Folder()));
    Consumer consumer;
    manager.RegisterConsumer(&consumer);
    const GUID shared = TestComponentGuid(2);
    void* interface = manager.GetInterface(&consumer, &shared);
    ASSERT_NE(interface, nullptr);
    manager.ReleaseInterface(interface);
    EXPECT_EQ(FreedCount(Library("comp_beta.so")), 1);
    // Zero, not -1: comp_alpha is loaded as well, since this first scan had no cached value for
    // it, but it was not the one asked.
    EXPECT_EQ(FreedCount(Library("comp_alpha.so")), 0);
    const GUID unknown = TestComponentGuid(9);
    EXPECT_EQ(manager.GetInterface(&consumer, &unknown), nullptr);
    manager.Shutdown();
}

// Each case replaces comp_alpha's cached value and checks whether the library is loaded for its
// GUIDs or the value is used as it stands.
TEST_F(ComponentManagerTest, BadCacheValuesAndLibraries)
{
    const fs::path alpha = Library("comp_alpha.so");
    const std::vector<BYTE> time = FileTimeBytes(alpha);
    struct Case {
        const char* name;
        std::vector<BYTE> value;
        bool loads;
        int guids;
    };
    std::vector<BYTE> cutGuid = time;
    // One whole GUID and a single extra byte after the stamp, 8 + 16 + 1 = 25 bytes: the whole
    // GUID counts, the rest is ignored, and the library is not loaded.
    cutGuid.insert(cutGuid.end(), {0x05, 0x00, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 5, 6, 7, 8, 9, 10, 11, 12, 0xAA});
    std::vector<BYTE> stale = time;
    // One changed bit is enough, as the stamp must match the file's time exactly.
    stale[0] ^= 1;
    // The time-only case expects 0 GUIDs although the library has two, which proves that a value
    // with a matching stamp is used without looking into the file.
    const Case cases[] = {
        {"under 8 bytes", {1, 2, 3}, true, 2},
        {"stale time", stale, true, 2},
        {"time only", time, false, 0},
        {"a cut GUID", cutGuid, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew in each round, before the info object exists, because a case that loads
        // leaves a complete value behind.
        WriteCacheValue(alpha, c.value);
        CExternalComponentInfo info(PathText(alpha));
        ComponentGuidTable guids;
        guids.SetOwnsItems(true);
        info.GetAllInterfaceGUIDs(&guids);
        EXPECT_EQ(info.IsLoaded(), c.loads);
        EXPECT_EQ(guids.GetCount(), c.guids);
        if (c.loads) {
            EXPECT_EQ(CacheValue(alpha).size(), 8u + 32u); // rewritten whole
        }
    }

    // Not a library at all: nothing offered, no crash, not tried again until it changes.
    const fs::path broken = Library("comp_broken.so");
    WriteFile(broken, "not an ELF object");
    const std::uint64_t before = CExternalComponentInfo::LoadCount();
    for (int start = 0; start < 2; ++start) {
        CExternalComponentInfo info(PathText(broken));
        ComponentGuidTable guids;
        guids.SetOwnsItems(true);
        info.GetAllInterfaceGUIDs(&guids);
        EXPECT_EQ(guids.GetCount(), 0);
        const GUID first = TestComponentGuid(1);
        // In the first round the scan has already failed to load the file, so this query makes no
        // second attempt. In the second round the cached stamp answers the scan, and the query
        // makes the attempt.
        EXPECT_EQ(info.QueryInterface(&first), nullptr);
    }
    EXPECT_EQ(CacheValue(broken), FileTimeBytes(broken));
    EXPECT_EQ(CExternalComponentInfo::LoadCount() - before, 2u); // the scan once, the query of the second start once
}

// A listener may be added more than once and is then called once for each entry. New entries go to
// the front, so adding 1, 2, 1 gives the calls 1, 2, 1.
TEST_F(ComponentManagerTest, ListenersRunLastAddedFirst)
{
    CComponentManager manager;
    Consumer consumer;
    manager.RegisterConsumer(&consumer);
    std::vector<int> calls;
    Listener first, second;
    first.calls = second.calls = &calls;
    first.name = 1;
    second.name = 2;
    const GUID topic = TestComponentGuid(4);

    // Notify returns 0 here and also when listeners are reached below, so its result does not tell
    // whether anyone heard it.
    EXPECT_EQ(manager.Notify(&consumer, &topic, 5), 0); // nobody listens
    manager.AddListener(&consumer, &topic, &first);
    manager.AddListener(&consumer, &topic, &second);
    manager.AddListener(&consumer, &topic, &first);
    EXPECT_EQ(manager.Notify(&consumer, &topic, 42), 0);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(second.lastArgument, 42);
    EXPECT_EQ(second.lastGuid, topic);

    calls.clear();
    manager.RemoveListener(&consumer, &topic, &first); // the first entry holding it: the head
    manager.Notify(&consumer, &topic, 0);
    // That order reads the same both ways, so only this check shows which entry of the first
    // listener went: removing the older one would have left 1, 2.
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));

    calls.clear();
    manager.RemoveListener(&consumer, &topic, &first);
    manager.RemoveListener(&consumer, &topic, &second);
    manager.Notify(&consumer, &topic, 0);
    EXPECT_TRUE(calls.empty());
}

// The first call removes the consumer together with its listener entries, yet the second entry is
// still called. Notify's walk therefore must not depend on the list that the unregistering takes
// away.
TEST_F(ComponentManagerTest, AListenerMayUnregisterItsConsumerWhileNotified)
{
    CComponentManager manager;
    Consumer consumer;
    manager.RegisterConsumer(&consumer);
    struct Leaving : IComponentListener {
        void OnNotify(const GUID*, std::intptr_t) override
        {
            ++calls;
            // Runs twice within one Notify, so the second run unregisters a consumer that is
            // already gone and must do no harm.
            manager->UnregisterConsumer(consumer);
        }
        CComponentManager* manager = nullptr;
        Consumer* consumer = nullptr;
        int calls = 0;
    } leaving;
    leaving.manager = &manager;
    leaving.consumer = &consumer;
    const GUID topic = TestComponentGuid(4);
    manager.AddListener(&consumer, &topic, &leaving);
    manager.AddListener(&consumer, &topic, &leaving);
    manager.Notify(&consumer, &topic, 0);
    EXPECT_EQ(leaving.calls, 2);
    manager.Notify(&consumer, &topic, 0);
    EXPECT_EQ(leaving.calls, 2);
}

// An interface stands for the consumer it was obtained for: the calls ending in ByInterface work
// on that consumer's services and listeners, until the interface is released.
TEST_F(ComponentManagerTest, ServicesAndOperationsThroughAnInterface)
{
    CComponentManager manager;
    manager.InitFromFolder(PathText(Folder()));
    Consumer consumer;
    manager.RegisterConsumer(&consumer);
    const GUID name = TestComponentGuid(7);
    int target = 0;
    Service service;
    service.answer = &target;

    manager.SetService(&consumer, &name, &service);
    EXPECT_EQ(manager.QueryService(&consumer, &name), &target);
    const GUID other = TestComponentGuid(8);
    EXPECT_EQ(manager.QueryService(&consumer, &other), nullptr);

    const GUID offered = TestComponentGuid(3);
    void* interface = manager.GetInterface(&consumer, &offered);
    ASSERT_NE(interface, nullptr);
    EXPECT_EQ(manager.QueryServiceByInterface(interface, &name), &target);
    manager.RemoveServiceByInterface(interface, &name, nullptr);
    // The removal went through the interface, but the service is gone for the consumer itself too,
    // as there is only one entry behind both ways.
    EXPECT_EQ(manager.QueryService(&consumer, &name), nullptr);

    std::vector<int> calls;
    Listener listener;
    listener.calls = &calls;
    manager.AddListenerByInterface(interface, &name, &listener);
    manager.NotifyByInterface(interface, &name, 3);
    EXPECT_EQ(calls.size(), 1u);
    manager.ReleaseInterface(interface);
    // A released interface stands for nobody any more.
    manager.NotifyByInterface(interface, &name, 3);
    EXPECT_EQ(calls.size(), 1u);
    manager.Shutdown();
}

// Calls for a consumer that was never registered are dropped without an error, and they must not
// land with the consumer that is registered.
TEST_F(ComponentManagerTest, AnUnregisteredConsumerChangesNothing)
{
    CComponentManager manager;
    Consumer registered, stranger;
    manager.RegisterConsumer(&registered);
    const GUID name = TestComponentGuid(7);
    Service service;
    int target = 0;
    service.answer = &target;
    std::vector<int> calls;
    Listener listener;
    listener.calls = &calls;

    manager.SetService(&stranger, &name, &service);
    manager.AddListener(&stranger, &name, &listener);
    EXPECT_EQ(manager.QueryService(&stranger, &name), nullptr);
    EXPECT_EQ(manager.Notify(&stranger, &name, 1), 0);
    EXPECT_EQ(manager.QueryService(&registered, &name), nullptr);
    EXPECT_TRUE(calls.empty());

    manager.SetService(&registered, &name, &service);
    manager.AddListener(&registered, &name, &listener);
    // Takes the service and the listener along, as the three checks after it show.
    manager.UnregisterConsumer(&registered);
    EXPECT_EQ(manager.QueryService(&registered, &name), nullptr);
    EXPECT_EQ(manager.Notify(&registered, &name, 1), 0);
    EXPECT_TRUE(calls.empty());
    manager.RegisterConsumer(&registered); // registering again starts empty
    EXPECT_EQ(manager.QueryService(&registered, &name), nullptr);
}

TEST_F(ComponentManagerTest, HostObjectsComeFromTheAdapter)
{
    // Returns made-up addresses, a different one for each kind of object, so the test can tell
    // which method answered. They are compared and never followed.
    struct FakeAdapter : IComponentManagerHostAdapter {
        IDataManager* GetDataManager() override { return reinterpret_cast<IDataManager*>(this); }
        IThumbnailView* CreateThumbnailView(std::intptr_t, HWND parent) override
        {
            lastParent = parent;
            return reinterpret_cast<IThumbnailView*>(0x18);
        }
        IDirRefTable* ChooseItems(HWND) override { return nullptr; }
        IImage* CreateImage(const char16_t* path) override
        {
            lastPath = path;
            return reinterpret_cast<IImage*>(0x14);
        }
        IPlugInView* CreatePlugInView(std::intptr_t, HWND) override { return reinterpret_cast<IPlugInView*>(0x16); }
        IHistogramView* CreateHistogramView(std::intptr_t, HWND) override
        {
            return reinterpret_cast<IHistogramView*>(0x17);
        }
        ImageView* CreateImageView(HWND, std::intptr_t argument) override
        {
            // Handing the argument back as the pointer shows that the number reaches the adapter
            // unchanged and in the right place.
            return reinterpret_cast<ImageView*>(argument);
        }
        HWND lastParent = nullptr;
        std::u16string lastPath;
    } adapter;

    CComponentManager manager;
    EXPECT_EQ(manager.CreateImage(u"/photos/a.jpg"), nullptr); // no adapter yet
    manager.SetHostAdapter(&adapter);
    // From here on the calls go through the IComponentManager interface instead of the concrete
    // class.
    IComponentManager& component = manager;
    EXPECT_EQ(component.GetDataManager(), reinterpret_cast<IDataManager*>(&adapter));
    EXPECT_EQ(component.CreateImage(u"/photos/a.jpg"), reinterpret_cast<IImage*>(0x14));
    EXPECT_EQ(adapter.lastPath, u"/photos/a.jpg");
    EXPECT_EQ(component.CreateImageView(nullptr, 0x15), reinterpret_cast<ImageView*>(0x15));
    EXPECT_EQ(component.CreatePlugInView(0, nullptr), reinterpret_cast<IPlugInView*>(0x16));
    EXPECT_EQ(component.CreateHistogramView(0, nullptr), reinterpret_cast<IHistogramView*>(0x17));
    EXPECT_EQ(component.CreateThumbnailView(0, reinterpret_cast<HWND>(9)), reinterpret_cast<IThumbnailView*>(0x18));
    EXPECT_EQ(adapter.lastParent, reinterpret_cast<HWND>(9));
}

// Libraries are code loaded at start: a folder or a library that anyone may change is not used.
TEST_F(ComponentManagerTest, LibrariesOthersMayChangeAreNotLoaded)
{
    // The number of libraries follows from the two flags: 3 with neither, 2 when comp_beta alone
    // is writable, and 0 when the folder is, whatever its files allow.
    const struct {
        const char* what;
        bool openFolder;
        bool openLibrary;
        int libraries;
    } cases[] = {
        {"kept to its owner", false, false, 3},
        {"one library writable by anyone", false, true, 2},
        {"a folder writable by anyone", true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto others = c.openFolder ? fs::perm_options::add : fs::perm_options::remove;
        // Both permissions are set or cleared in each round, so nothing is left from the round
        // before: the last case has comp_beta closed again, and its 0 comes from the folder alone.
        fs::permissions(Folder(), fs::perms::others_write, others);
        fs::permissions(Library("comp_beta.so"), fs::perms::others_write,
                        c.openLibrary ? fs::perm_options::add : fs::perm_options::remove);
        CComponentManager manager;
        manager.InitFromFolder(PathText(Folder()));
        EXPECT_EQ(manager.GetComponentLibraryCount(), c.libraries);
        // GUID 3 is offered by comp_beta only, so it is found just in the first case. That round
        // leaves cache values behind, so the later ones show that a cached library is refused too.
        EXPECT_EQ(manager.FindComponent(TestComponentGuid(3)) != nullptr, c.libraries == 3) << "comp_beta's own GUID";
        manager.Shutdown();
    }
    fs::permissions(Folder(), fs::perms::others_write, fs::perm_options::remove);
}

TEST_F(ComponentManagerTest, InitReadsTheSharedComponentsFolder)
{
    std::u16string folder;
    ASSERT_TRUE(GetCommonAppDataFolder(nullptr, u"ZEL Systems", u"Components", folder, true));
    const fs::path shared(orquil::text::Utf16ToUtf8(folder));
    fs::copy_file(Library("comp_alpha.so"), shared / "comp_alpha.so");
    // The same working library under another extension. The count of 1 below shows that the name
    // decides and that the file is not tried.
    fs::copy_file(Library("comp_alpha.so"), shared / "not-a-component.qxm");
    CComponentManager manager;
    manager.Init();
    EXPECT_EQ(manager.GetComponentLibraryCount(), 1);
    EXPECT_NE(manager.FindComponent(TestComponentGuid(1)), nullptr);
    manager.Shutdown();
    // After Shutdown the lookups answer as for an empty manager instead of failing.
    EXPECT_EQ(manager.FindComponent(TestComponentGuid(1)), nullptr);
    EXPECT_EQ(manager.GetComponentLibraryCount(), 0);
}
