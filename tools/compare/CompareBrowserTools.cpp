/*
 * Hooks the comparison window into the browser frame's tool services. The installed wrapper
 * overrides the comparator call and forwards the rest to the services it wraps. Opening builds the
 * window, registers it as the frame's source for the current entry, shows and loads it, and then
 * hides the frame.
 */
#include "tools/compare/CompareBrowserTools.h"

#include "manage/BrowserToolCommands.h"
#include "manage/CBrowser.h"
#include "manage/CFramePaneBar.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "filemodel/CDirEntry.h"
#include "tools/compare/CImageComparator.h"

#include <QPointer>

#include <memory>

namespace {

using orquil::browser::tools::ForwardingBrowserTools;
using orquil::browser::tools::IBrowserTools;

class CompareBrowserTools final : public ForwardingBrowserTools {
public:
    CompareBrowserTools(CBrowser& frame, std::unique_ptr<IBrowserTools> base)
        : ForwardingBrowserTools(std::move(base)), m_frame(frame)
    {
    }

    bool RunComparator(const CDirRefTable& entries) override { return OpenImageComparison(m_frame, entries) != nullptr; }

private:
    CBrowser& m_frame;
};

} // namespace

CImageComparator* OpenImageComparison(CBrowser& frame, const CDirRefTable& entries)
{
    if (entries.GetCount() == 0)
        return nullptr;
    // The frame's category tree, when its category pane has one, follows the comparison's picture.
    CCategoryTreeBar* bar = frame.GetCategoryTreeBar();
    QWidget* tree = bar ? bar->GetCategoryTreeCtrl() : nullptr;
    auto* window = new CImageComparator(entries, frame.GetDataManager(), &frame, frame.GetOptions(), tree);
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    // The window deletes itself on close while the frame may keep the callback. The QPointer turns
    // null at that moment, so a later call adds nothing instead of using a dead window.
    QPointer<CImageComparator> guard(window);
    frame.SetComparatorEntrySource([guard](CDirRefTable& out) {
        if (guard)
            guard->GetContextEntry(out);
    });
    window->show();
    window->LoadComparison();
    // Hidden last, so the comparison is already up when the frame goes.
    frame.hide();
    return window;
}

void InstallImageComparison()
{
    CBrowser::WrapToolServices([](CBrowser& frame, std::unique_ptr<IBrowserTools> tools) {
        return std::make_unique<CompareBrowserTools>(frame, std::move(tools));
    });
}
