/*
 * Puts a web album command in front of a browser frame's existing tools. Installing registers a
 * wrapper, and for each frame it is called with, the wrapper takes ownership of the tools passed
 * in and hands them to its forwarding base class.
 */
#include "output/album/AlbumBrowserTools.h"

#include "output/album/CAlbumGeneratorController.h"
#include "output/album/CAlbumWizard.h"

#include "manage/BrowserToolCommands.h"
#include "manage/CBrowser.h"
#include "core/ProgramKey.h"
#include "filemodel/CDirEntry.h"
#include "platform/widgets/CWnd.h"

#include <memory>

namespace {

using orquil::browser::tools::BatchTool;
using orquil::browser::tools::ForwardingBrowserTools;
using orquil::browser::tools::IBrowserTools;
using orquil::browser::tools::SlideshowEngines;
using orquil::browser::tools::ToolResults;

class AlbumBrowserTools final : public ForwardingBrowserTools {
public:
    AlbumBrowserTools(CBrowser& frame, std::unique_ptr<IBrowserTools> base)
        : ForwardingBrowserTools(std::move(base)), m_frame(frame)
    {
    }

    std::optional<bool> RunWebAlbum(const CDirRefTable& entries) override
    {
        if (!m_controller)
            m_controller = std::make_unique<CAlbumGeneratorController>();
        std::vector<DirEntryRefCountPtr> files;
        // Empty references and folders are dropped and the order is kept; the controller still
        // runs when nothing is left.
        for (int i = 0; i < entries.GetCount(); ++i)
            if (DirEntryRefCountPtr entry = entries.GetAt(i); entry && !entry->IsFolder(0))
                files.push_back(entry);
        m_controller->Run(orquil::widgets::HandleFromWidget(&m_frame), kProgramRegistryKey, files);
        // Returned whatever the run did; its outcome is not looked at here.
        return false;
    }


private:
    // Held by reference, so the frame must outlive these tools.
    CBrowser& m_frame;
    std::unique_ptr<CAlbumGeneratorController> m_controller;
};

} // namespace

void InstallAlbumBrowserTools()
{
    InstallAlbumWizard();
    CBrowser::WrapToolServices([](CBrowser& frame, std::unique_ptr<IBrowserTools> tools) {
        return std::make_unique<AlbumBrowserTools>(frame, std::move(tools));
    });
}
