#pragma once
// The application's maker of host objects for component libraries: the data manager, the host
// option set, images over files, the item-selection dialog and the program's module state.
// Start-up makes one after the data manager exists and hands it to the component manager.

#include "app/frames/StandInFrames.h"
#include "plugins/CComponentManager.h"

#include <functional>
#include <string>
#include <vector>

class CDataManager;

class ComponentManagerHostAdapter : public IComponentManagerHostAdapter {
public:
    /// Runs the item-selection dialog over the consumer frame's window: IDOK with the chosen
    /// paths, or any other answer. Installed by the dialogs' library.
    using SelectItemsDialog = std::function<int(HWND owner, IBrowser* consumer, std::vector<std::u16string>& paths)>;
    static void SetSelectItemsDialog(SelectItemsDialog dialog);

    ComponentManagerHostAdapter();
    virtual ~ComponentManagerHostAdapter() = default;

    /// Components hold the data manager as an opaque handle.
    IDataManager* GetDataManager() override { return reinterpret_cast<IDataManager*>(m_dataManager); }
    CDataManager* GetHostDataManager() const { return m_dataManager; }
    COptions* GetHostOptions() const { return m_hostOptions; }
    void SetDataManager(CDataManager* dataManager) { m_dataManager = dataManager; }
    void SetHostOptions(COptions* options) { m_hostOptions = options; }
    void SetModuleState(void* moduleState) { m_moduleState = moduleState; }
    void* GetModuleState() const { return m_moduleState; }
    HINSTANCE GetResourceModule() const { return m_resourceModule; }

    /// A new image over the file; the caller releases it.
    IImage* CreateImage(const char16_t* path) override;
    /// The entries chosen in the item-selection dialog over the frame (the caller destroys the
    /// table); null when the frame has no window or the dialog was not ended with OK.
    IDirRefTable* ChooseItems(HWND frame) override;
    /// A thumbnail view over the parent window's client area, hidden until the component shows it;
    /// null when the parent is no window of the program.
    IThumbnailView* CreateThumbnailView(std::intptr_t ignored, HWND parent) override;
    /// A plug-in view (id 101, shown) over the parent window's client area, with the host options;
    /// null when the parent is no window of the program. Its Release frees it.
    IPlugInView* CreatePlugInView(std::intptr_t ignored, HWND parent) override;
    /// A histogram (id 101, shown) of 100 by 100 at 5, 5 in the parent window; null when the parent
    /// is no window of the program. It goes with its parent, or when the component deletes it.
    IHistogramView* CreateHistogramView(std::intptr_t ignored, HWND parent) override;
    /// An image view over the whole parent window, owned by the caller (its Release frees it).
    ImageView* CreateImageView(HWND parent, std::intptr_t argument) override;

private:
    HINSTANCE m_resourceModule;
    void* m_moduleState = nullptr;
    CDataManager* m_dataManager = nullptr;
    COptions* m_hostOptions = nullptr;
};
