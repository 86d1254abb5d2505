// A component library for the component manager's tests. COMPONENT_GUIDS lists the first bytes
// of the GUIDs it offers; COMPONENT_NO_EXPORTS builds one that exports nothing.

#include "core/Table.h"

#include "platform/base/WinTypes.h"
#include "tests/plugins/components/TestComponentGuids.h"

#define COMPONENT_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef COMPONENT_NO_EXPORTS

namespace {

constexpr int kGuidSeeds[] = {COMPONENT_GUIDS};

// Callers get the object as a plain void pointer, so one that calls it through its own declaration
// depends on the virtual methods keeping their order here.
class TestInterface {
public:
    explicit TestInterface(const GUID& guid) : m_guid(guid) {}
    virtual void ComponentOperation() {}
    virtual void GetInterfaceGUID(GUID* guid) { *guid = m_guid; }
    virtual int GetLibraryTag() { return COMPONENT_TAG; }
    virtual ~TestInterface() = default;

private:
    GUID m_guid;
};

int g_freed = 0;

} // namespace

COMPONENT_EXPORT void* QueryComponentInterface(const GUID* guid)
{
    for (int seed : kGuidSeeds) {
        // The whole GUID has to match, not just the seed: seed 5 gives Data1 0x11110005 and Data4
        // bytes 5 to 12.
        if (TestComponentGuid(seed) == *guid)
            return new TestInterface(*guid);
    }
    return nullptr;
}

COMPONENT_EXPORT void FreeComponentInterface(void* interface)
{
    // A null pointer is counted too, though the delete then does nothing.
    ++g_freed;
    delete static_cast<TestInterface*>(interface);
}

COMPONENT_EXPORT int TestComponentFreedCount()
{
    return g_freed;
}

COMPONENT_EXPORT void GetAllComponentInterfaceGUIDs(Table<GUID, GUID*>* table)
{
    // Each entry is a GUID of its own on the heap, so none points at a temporary of the loop.
    for (int seed : kGuidSeeds)
        table->Add(new GUID(TestComponentGuid(seed)));
}

#else

COMPONENT_EXPORT int TestComponentNothing()
{
    return 0;
}

#endif
