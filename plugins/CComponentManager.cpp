#include "plugins/CComponentManager.h"

#include "core/FileSystem.h"
#include "plugins/CExternalComponentInfo.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t kComponentsFolderFirst[] = u"ZEL Systems";
constexpr char16_t kComponentsFolderSecond[] = u"Components";

// Component libraries are code loaded at every start from a shared folder: only a folder and files
// of the administrator's or the user's own, which no one else may change, are taken.
bool IsTrustedCodeLocation(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_uid == 0 || info.st_uid == ::geteuid()) &&
           (info.st_mode & S_IWOTH) == 0;
}

} // namespace

std::u16string ComponentGuidText(const GUID& guid)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string text;
    text.reserve(36);
    const auto put = [&](std::uint64_t value, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            text.push_back(kDigits[(value >> shift) & 0xF]);
    };
    put(guid.Data1, 8);
    text.push_back(u'-');
    put(guid.Data2, 4);
    text.push_back(u'-');
    put(guid.Data3, 4);
    text.push_back(u'-');
    put(guid.Data4[0], 2);
    put(guid.Data4[1], 2);
    text.push_back(u'-');
    for (int i = 2; i < 8; ++i)
        put(guid.Data4[i], 2);
    return text;
}

CComponentManager::CComponentManager() = default;

CComponentManager::~CComponentManager() = default;

void CComponentManager::Init()
{
    std::u16string folder;
    if (!GetCommonAppDataFolder(nullptr, kComponentsFolderFirst, kComponentsFolderSecond, folder, true))
        return;
    // Without a machine data folder the answer is the program's own folder, whose libraries are
    // not components.
    const std::u16string suffix = std::u16string(u"/") + kComponentsFolderSecond;
    if (folder.size() < suffix.size() || folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) != 0)
        return;
    InitFromFolder(folder);
}

void CComponentManager::InitFromFolder(const std::u16string& folder)
{
    const std::filesystem::path place(orquil::text::Utf16ToUtf8(folder));
    if (!IsTrustedCodeLocation(place))
        return;
    std::error_code error;
    std::vector<std::filesystem::path> libraries;
    for (std::filesystem::directory_iterator it(place, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".so" && it->is_regular_file(error) && IsTrustedCodeLocation(it->path()))
            libraries.push_back(it->path());
    }
    // Name order, so which of two libraries serves a shared GUID does not depend on the file system.
    std::sort(libraries.begin(), libraries.end());

    for (const std::filesystem::path& library : libraries) {
        auto info = std::make_unique<CExternalComponentInfo>(orquil::text::Utf8ToUtf16(library.string()));
        RegisterComponent(info.get());
        m_componentLibraries.push_back(std::move(info));
    }
}

void CComponentManager::Shutdown()
{
    m_componentRegistry.clear();
    m_interfaceOwners.clear();
    m_componentLibraries.clear();
}

void CComponentManager::RegisterComponent(IComponentInfo* info)
{
    if (!info)
        return;
    ComponentGuidTable guids;
    guids.SetOwnsItems(true);
    info->GetAllInterfaceGUIDs(&guids);
    for (const GUID* guid : guids)
        m_componentRegistry[ComponentGuidText(*guid)] = info;
}

IComponentInfo* CComponentManager::FindComponent(const GUID& guid) const
{
    const auto found = m_componentRegistry.find(ComponentGuidText(guid));
    return found != m_componentRegistry.end() ? found->second : nullptr;
}

void CComponentManager::RegisterConsumer(IComponentConsumer* consumer)
{
    if (consumer)
        m_consumers[consumer] = ComponentConsumerMapData{};
}

void CComponentManager::UnregisterConsumer(IComponentConsumer* consumer)
{
    // Service objects belong to whoever published them; only the entries go.
    m_consumers.erase(consumer);
    std::erase_if(m_interfaceOwners, [consumer](const auto& owner) { return owner.second == consumer; });
}

void* CComponentManager::GetInterface(IComponentConsumer* consumer, const GUID* guid)
{
    if (!guid)
        return nullptr;
    const GUID wanted = *guid;
    IComponentInfo* info = FindComponent(wanted);
    void* interface = info ? info->QueryInterface(&wanted) : nullptr;
    if (interface)
        m_interfaceOwners[interface] = consumer;
    return interface;
}

void CComponentManager::ReleaseInterface(void* interface)
{
    if (!interface)
        return;
    // The interface is the component's own class; the host knows only its slot order.
    using GetInterfaceGUIDSlot = void (*)(void* self, GUID* guid);
    GUID guid;
    void* const* slots = *static_cast<void* const* const*>(interface);
    reinterpret_cast<GetInterfaceGUIDSlot>(slots[1])(interface, &guid);
    if (IComponentInfo* info = FindComponent(guid))
        info->FreeInterface(interface);
    m_interfaceOwners.erase(interface);
}

CComponentManager::ComponentConsumerMapData* CComponentManager::DataOf(IComponentConsumer* consumer)
{
    const auto found = m_consumers.find(consumer);
    return found != m_consumers.end() ? &found->second : nullptr;
}

IComponentConsumer* CComponentManager::ConsumerOf(void* interface) const
{
    const auto found = m_interfaceOwners.find(interface);
    return found != m_interfaceOwners.end() ? found->second : nullptr;
}

void CComponentManager::SetServiceByInterface(void* interface, const GUID* guid, IComponentService* object)
{
    if (IComponentConsumer* consumer = ConsumerOf(interface))
        SetService(consumer, guid, object);
}

void CComponentManager::SetService(IComponentConsumer* consumer, const GUID* guid, IComponentService* object)
{
    ComponentConsumerMapData* data = DataOf(consumer);
    if (!data || !guid)
        return;
    data->services[ComponentGuidText(*guid)] = object;
}

void CComponentManager::RemoveServiceByInterface(void* interface, const GUID* guid, void* ignored)
{
    if (IComponentConsumer* consumer = ConsumerOf(interface))
        RemoveService(consumer, guid, ignored);
}

void CComponentManager::RemoveService(IComponentConsumer* consumer, const GUID* guid, void*)
{
    ComponentConsumerMapData* data = DataOf(consumer);
    if (data && guid)
        data->services.erase(ComponentGuidText(*guid));
}

void* CComponentManager::QueryServiceByInterface(void* interface, const GUID* guid)
{
    IComponentConsumer* consumer = ConsumerOf(interface);
    return consumer ? QueryService(consumer, guid) : nullptr;
}

void* CComponentManager::QueryService(IComponentConsumer* consumer, const GUID* guid)
{
    ComponentConsumerMapData* data = DataOf(consumer);
    if (!data || !guid)
        return nullptr;
    GUID copy = *guid;
    const auto found = data->services.find(ComponentGuidText(copy));
    if (found == data->services.end() || !found->second)
        return nullptr;
    return found->second->QueryService(&copy);
}

void CComponentManager::AddListenerByInterface(void* interface, const GUID* guid, IComponentListener* listener)
{
    if (IComponentConsumer* consumer = ConsumerOf(interface))
        AddListener(consumer, guid, listener);
}

void CComponentManager::AddListener(IComponentConsumer* consumer, const GUID* guid, IComponentListener* listener)
{
    ComponentConsumerMapData* data = DataOf(consumer);
    if (data && guid)
        data->listeners[ComponentGuidText(*guid)].push_front(listener);
}

void CComponentManager::RemoveListenerByInterface(void* interface, const GUID* guid, IComponentListener* listener)
{
    if (IComponentConsumer* consumer = ConsumerOf(interface))
        RemoveListener(consumer, guid, listener);
}

void CComponentManager::RemoveListener(IComponentConsumer* consumer, const GUID* guid, IComponentListener* listener)
{
    ComponentConsumerMapData* data = DataOf(consumer);
    if (!data || !guid)
        return;
    const auto list = data->listeners.find(ComponentGuidText(*guid));
    if (list == data->listeners.end())
        return;
    auto& entries = list->second;
    for (auto before = entries.before_begin(), it = entries.begin(); it != entries.end(); before = it++) {
        if (*it == listener) {
            entries.erase_after(before);
            break;
        }
    }
    if (entries.empty())
        data->listeners.erase(list);
}

int CComponentManager::NotifyByInterface(void* interface, const GUID* guid, std::intptr_t argument)
{
    IComponentConsumer* consumer = ConsumerOf(interface);
    return consumer ? Notify(consumer, guid, argument) : 0;
}

int CComponentManager::Notify(IComponentConsumer* consumer, const GUID* guid, std::intptr_t argument)
{
    ComponentConsumerMapData* data = DataOf(consumer);
    if (!data || !guid)
        return 0;
    const GUID copy = *guid;
    const auto list = data->listeners.find(ComponentGuidText(copy));
    if (list == data->listeners.end())
        return 0;
    // A listener may add or remove listeners, or unregister the consumer, while it is called:
    // walk a snapshot, never the list itself.
    const std::vector<IComponentListener*> listeners(list->second.begin(), list->second.end());
    for (IComponentListener* listener : listeners) {
        GUID passed = copy;
        if (listener)
            listener->OnNotify(&passed, argument);
    }
    return 0;
}

IDataManager* CComponentManager::GetDataManager()
{
    return m_hostAdapter ? m_hostAdapter->GetDataManager() : nullptr;
}

IImage* CComponentManager::CreateImage(const char16_t* path)
{
    return m_hostAdapter ? m_hostAdapter->CreateImage(path) : nullptr;
}

ImageView* CComponentManager::CreateImageView(HWND parent, std::intptr_t argument)
{
    return m_hostAdapter ? m_hostAdapter->CreateImageView(parent, argument) : nullptr;
}

IPlugInView* CComponentManager::CreatePlugInView(std::intptr_t ignored, HWND parent)
{
    return m_hostAdapter ? m_hostAdapter->CreatePlugInView(ignored, parent) : nullptr;
}

IHistogramView* CComponentManager::CreateHistogramView(std::intptr_t ignored, HWND parent)
{
    return m_hostAdapter ? m_hostAdapter->CreateHistogramView(ignored, parent) : nullptr;
}

IThumbnailView* CComponentManager::CreateThumbnailView(std::intptr_t ignored, HWND parent)
{
    return m_hostAdapter ? m_hostAdapter->CreateThumbnailView(ignored, parent) : nullptr;
}
