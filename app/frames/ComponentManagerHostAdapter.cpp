/*
 * Builds the objects a component library asks its host for: images, views inside a parent window
 * and a table of chosen entries. The plug-in, histogram and image view makers first turn the
 * window handle into a widget and answer null without one, so nothing is built that lacks a
 * parent. Choosing items goes through a dialog function kept in one slot shared by all adapters.
 * The plug-in view receives the host options as they stand at the call, so they have to be set
 * before it.
 */
#include "app/frames/ComponentManagerHostAdapter.h"

#include "app/frames/StandInFrames.h"
#include "shell/services/IShellDataManager.h"
#include "filemodel/CDirEntry.h"
#include "imageio/CImageWrapper.h"
#include "core/ui/DialogTemplates.h"
#include "panes/CPlugInView.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/CIDirRefTable.h"
#include "ui/sliders/HistogramDisplay.h"
#include "ui/workspaces/CThumbnailViewCtrl.h"
#include "imageview/ImageView.h"

#include <QObject>

namespace {

// The function-local static is built on the first call, so the slot is ready however early the
// setter runs. Until then it holds an empty function.
ComponentManagerHostAdapter::SelectItemsDialog& InstalledSelectItemsDialog()
{
    static ComponentManagerHostAdapter::SelectItemsDialog dialog;
    return dialog;
}

} // namespace

void ComponentManagerHostAdapter::SetSelectItemsDialog(SelectItemsDialog dialog)
{
    InstalledSelectItemsDialog() = std::move(dialog);
}

ComponentManagerHostAdapter::ComponentManagerHostAdapter() : m_resourceModule(orquil::lang::GetResourceHandle()) {}

IImage* ComponentManagerHostAdapter::CreateImage(const char16_t* path)
{
    if (!path)
        return nullptr;
    return new CImageWrapper(path);
}

IThumbnailView* ComponentManagerHostAdapter::CreateThumbnailView(std::intptr_t, HWND parent)
{
    return CThumbnailViewCtrl::CreateForComponent(parent);
}

IDirRefTable* ComponentManagerHostAdapter::ChooseItems(HWND frame)
{
    auto* consumer = dynamic_cast<IBrowser*>(orquil::window::GetWindowObject(frame));
    if (!consumer || !IsWindow(frame))
        return nullptr;
    const SelectItemsDialog& dialog = InstalledSelectItemsDialog();
    std::vector<std::u16string> paths;
    // With no dialog installed the result is null, just as when the user cancels.
    if (!dialog || dialog(frame, consumer, paths) != IDOK)
        return nullptr;
    auto* table = new CIDirRefTable;
    auto* shellFrame = dynamic_cast<CShellFrame*>(consumer);
    IShellDataManager* dataManager = shellFrame ? shellFrame->GetFrameDataManager() : nullptr;
    for (const std::u16string& path : paths) {
        DirEntryRefCountPtr entry = dataManager ? dataManager->GetEntryFromPath(path) : DirEntryRefCountPtr();
        // Without a data manager each path ends here, as do paths that give no entry or whose
        // entry no longer exists. After OK the caller can therefore get an empty table, which is
        // not the null of a cancelled choice.
        if (!entry || !entry->Exists())
            continue;
        // The table's reference does not own the entry: it keeps one count of the program's own.
        entry.AddRef();
        CIDirEntryRefCountPtr reference;
        reference.AttachNew(entry.GetEntryOrNull());
        table->Add(reference);
    }
    return table;
}

namespace {

constexpr int kComponentViewId = 101;

} // namespace

IPlugInView* ComponentManagerHostAdapter::CreatePlugInView(std::intptr_t, HWND parent)
{
    QWidget* host = orquil::widgets::WidgetFromHandle(parent);
    if (!host)
        return nullptr;
    auto* view = new CPlugInView(m_hostOptions, 0, host);
    view->setProperty(orquil::ui::kControlIdProperty, kComponentViewId);
    // The size is taken from the parent once, at creation; nothing here follows a later resize.
    view->setGeometry(host->rect());
    view->show();
    return view;
}

IHistogramView* ComponentManagerHostAdapter::CreateHistogramView(std::intptr_t, HWND parent)
{
    QWidget* host = orquil::widgets::WidgetFromHandle(parent);
    if (!host)
        return nullptr;
    auto* histogram = new HistogramDisplay(host);
    histogram->setProperty(orquil::ui::kControlIdProperty, kComponentViewId);
    histogram->setGeometry(5, 5, 100, 100);
    histogram->show();
    return histogram;
}

ImageView* ComponentManagerHostAdapter::CreateImageView(HWND parent, std::intptr_t)
{
    QWidget* owner = orquil::widgets::WidgetFromHandle(parent);
    if (!owner)
        return nullptr;
    return new ImageView(m_resourceModule, owner);
}
