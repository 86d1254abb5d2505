#pragma once
// The host's registry of component libraries: which library offers which interface GUID (cached
// in the registry until the library file changes), and for every consumer (a browser frame) its
// published services and its listener lists, keyed by GUID. Objects the host makes for components
// (images, views, the data manager) come from the host adapter that the application installs.
// Used on the user-interface thread only; there is no lock.

#include "core/Table.h"

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <forward_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CExternalComponentInfo;
class IDataManager;
class IDirRefTable;
class IHistogramView;
class IImage;
class IPlugInView;
class IThumbnailView;
class ImageView;

/// The host's growable table of GUIDs that a component library appends to; it owns its entries.
using ComponentGuidTable = Table<GUID, GUID*>;

/// What the component manager hands a consumer's operations; each consumer registers itself.
class IComponentConsumer {
protected:
    ~IComponentConsumer() = default;
};

/// A service object published for a consumer under a GUID.
class IComponentService {
public:
    /// Slot 0: the interface the service offers for the GUID, or null.
    virtual void* QueryService(const GUID* guid) = 0;

protected:
    ~IComponentService() = default;
};

/// A listener on a consumer's GUID.
class IComponentListener {
public:
    /// Slot 0: called with a copy of the GUID and the notifier's argument.
    virtual void OnNotify(const GUID* guid, std::intptr_t argument) = 0;

protected:
    ~IComponentListener() = default;
};

/// What the host relies on of an interface that a component library hands out.
class IComponentInterface {
public:
    /// Slot 0 is the component's own; the host never calls it.
    virtual void ComponentOperation() = 0;
    /// Slot 1: writes the interface's own GUID into the 16 bytes given.
    virtual void GetInterfaceGUID(GUID* guid) = 0;

protected:
    ~IComponentInterface() = default;
};

/// One source of component interfaces.
class IComponentInfo {
public:
    virtual void* QueryInterface(const GUID* guid) = 0;
    virtual void FreeInterface(void* interface) = 0;
    /// Appends a new copy of every interface GUID offered to the table.
    virtual void GetAllInterfaceGUIDs(ComponentGuidTable* table) = 0;

protected:
    ~IComponentInfo() = default;
};

/// The application's makers of host objects for components.
class IComponentManagerHostAdapter {
public:
    virtual IDataManager* GetDataManager() = 0;
    virtual IThumbnailView* CreateThumbnailView(std::intptr_t ignored, HWND parent) = 0;
    /// The item-selection dialog over the frame: a new table of the chosen items, null when cancelled.
    virtual IDirRefTable* ChooseItems(HWND frame) = 0;
    virtual IImage* CreateImage(const char16_t* path) = 0;
    virtual IPlugInView* CreatePlugInView(std::intptr_t ignored, HWND parent) = 0;
    virtual IHistogramView* CreateHistogramView(std::intptr_t ignored, HWND parent) = 0;
    virtual ImageView* CreateImageView(HWND parent, std::intptr_t argument) = 0;

protected:
    ~IComponentManagerHostAdapter() = default;
};

/// The component manager as components call it, by slot. A GUID argument is copied before use;
/// "ByInterface" slots stand for the consumer that received the interface. Every operation on a
/// consumer (or interface) unknown to the manager does nothing and answers null or 0.
class IComponentManager {
public:
    virtual void SetServiceByInterface(void* interface, const GUID* guid, IComponentService* object) = 0;
    virtual void SetService(IComponentConsumer* consumer, const GUID* guid, IComponentService* object) = 0;
    virtual void RemoveServiceByInterface(void* interface, const GUID* guid, void* ignored) = 0;
    virtual void RemoveService(IComponentConsumer* consumer, const GUID* guid, void* ignored) = 0;
    virtual void* QueryServiceByInterface(void* interface, const GUID* guid) = 0;
    virtual void* QueryService(IComponentConsumer* consumer, const GUID* guid) = 0;
    virtual void AddListenerByInterface(void* interface, const GUID* guid, IComponentListener* listener) = 0;
    virtual void AddListener(IComponentConsumer* consumer, const GUID* guid, IComponentListener* listener) = 0;
    virtual void RemoveListenerByInterface(void* interface, const GUID* guid, IComponentListener* listener) = 0;
    virtual void RemoveListener(IComponentConsumer* consumer, const GUID* guid, IComponentListener* listener) = 0;
    virtual int NotifyByInterface(void* interface, const GUID* guid, std::intptr_t argument) = 0;
    virtual int Notify(IComponentConsumer* consumer, const GUID* guid, std::intptr_t argument) = 0;
    virtual void RegisterComponent(IComponentInfo* info) = 0;
    virtual IDataManager* GetDataManager() = 0;
    virtual IImage* CreateImage(const char16_t* path) = 0;
    virtual ImageView* CreateImageView(HWND parent, std::intptr_t argument) = 0;
    virtual IPlugInView* CreatePlugInView(std::intptr_t ignored, HWND parent) = 0;
    virtual IHistogramView* CreateHistogramView(std::intptr_t ignored, HWND parent) = 0;
    virtual IThumbnailView* CreateThumbnailView(std::intptr_t ignored, HWND parent) = 0;

protected:
    ~IComponentManager() = default;
};

/// The text form of a GUID: 36 lower-case characters, as the registry of components keys them.
std::u16string ComponentGuidText(const GUID& guid);

class CComponentManager : public IComponentManager {
public:
    CComponentManager();
    ~CComponentManager();
    CComponentManager(const CComponentManager&) = delete;
    CComponentManager& operator=(const CComponentManager&) = delete;

    /// Finds the component libraries in the shared components folder and registers their GUIDs.
    void Init();
    /// As Init, over the libraries (*.so) of a given folder, in name order.
    void InitFromFolder(const std::u16string& folder);
    void SetHostAdapter(IComponentManagerHostAdapter* adapter) { m_hostAdapter = adapter; }
    /// Frees every library and empties the registry.
    void Shutdown();

    void RegisterConsumer(IComponentConsumer* consumer);
    void UnregisterConsumer(IComponentConsumer* consumer);
    /// The interface of the library registered for the GUID, recorded as the consumer's; null when none.
    void* GetInterface(IComponentConsumer* consumer, const GUID* guid);
    /// Gives an interface from GetInterface back to its library.
    void ReleaseInterface(void* interface);

    int GetComponentLibraryCount() const { return static_cast<int>(m_componentLibraries.size()); }
    /// The source registered for a GUID, or null.
    IComponentInfo* FindComponent(const GUID& guid) const;

    void SetServiceByInterface(void* interface, const GUID* guid, IComponentService* object) override;
    void SetService(IComponentConsumer* consumer, const GUID* guid, IComponentService* object) override;
    void RemoveServiceByInterface(void* interface, const GUID* guid, void* ignored) override;
    void RemoveService(IComponentConsumer* consumer, const GUID* guid, void* ignored) override;
    void* QueryServiceByInterface(void* interface, const GUID* guid) override;
    void* QueryService(IComponentConsumer* consumer, const GUID* guid) override;
    void AddListenerByInterface(void* interface, const GUID* guid, IComponentListener* listener) override;
    void AddListener(IComponentConsumer* consumer, const GUID* guid, IComponentListener* listener) override;
    void RemoveListenerByInterface(void* interface, const GUID* guid, IComponentListener* listener) override;
    void RemoveListener(IComponentConsumer* consumer, const GUID* guid, IComponentListener* listener) override;
    int NotifyByInterface(void* interface, const GUID* guid, std::intptr_t argument) override;
    int Notify(IComponentConsumer* consumer, const GUID* guid, std::intptr_t argument) override;
    void RegisterComponent(IComponentInfo* info) override;
    IDataManager* GetDataManager() override;
    IImage* CreateImage(const char16_t* path) override;
    ImageView* CreateImageView(HWND parent, std::intptr_t argument) override;
    IPlugInView* CreatePlugInView(std::intptr_t ignored, HWND parent) override;
    IHistogramView* CreateHistogramView(std::intptr_t ignored, HWND parent) override;
    IThumbnailView* CreateThumbnailView(std::intptr_t ignored, HWND parent) override;

private:
    struct ComponentConsumerMapData {
        std::map<std::u16string, IComponentService*> services;
        std::map<std::u16string, std::forward_list<IComponentListener*>> listeners;
    };

    ComponentConsumerMapData* DataOf(IComponentConsumer* consumer);
    IComponentConsumer* ConsumerOf(void* interface) const;

    std::map<std::u16string, IComponentInfo*> m_componentRegistry;
    std::map<void*, IComponentConsumer*> m_interfaceOwners;
    std::map<IComponentConsumer*, ComponentConsumerMapData> m_consumers;
    std::vector<std::unique_ptr<CExternalComponentInfo>> m_componentLibraries;
    IComponentManagerHostAdapter* m_hostAdapter = nullptr;
};
