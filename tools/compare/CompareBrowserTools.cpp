#include "tools/compare/CompareBrowserTools.h"

#include "browser/frame/BrowserToolCommands.h"
#include "browser/frame/CBrowser.h"
#include "filemodel/CDirEntry.h"
#include "tools/compare/CImageComparator.h"

#include <QPointer>

#include <memory>

namespace {

using orquil::browser::tools::BatchTool;
using orquil::browser::tools::IBrowserTools;
using orquil::browser::tools::SlideshowEngines;
using orquil::browser::tools::ToolResults;

class CompareBrowserTools final : public IBrowserTools {
public:
    CompareBrowserTools(CBrowser& frame, std::unique_ptr<IBrowserTools> base) : m_frame(frame), m_base(std::move(base)) {}

    bool RunComparator(const CDirRefTable& entries) override { return OpenImageComparison(m_frame, entries) != nullptr; }

    bool RunBatchTool(BatchTool tool, const CDirRefTable& entries, ToolResults& results) override
    {
        return m_base->RunBatchTool(tool, entries, results);
    }
    std::optional<bool> RunBatchWizard(const CDirRefTable& entries) override { return m_base->RunBatchWizard(entries); }
    std::optional<bool> RunCommandExtension(UINT command, const CDirRefTable& entries) override
    {
        return m_base->RunCommandExtension(command, entries);
    }
    std::optional<bool> RunWebAlbum(const CDirRefTable& entries) override { return m_base->RunWebAlbum(entries); }
    bool RunUploaderManager(const CDirRefTable& entries) override { return m_base->RunUploaderManager(entries); }
    bool RunScreenCapture() override { return m_base->RunScreenCapture(); }
    bool RunGenerateFileList(bool imageBasket) override { return m_base->RunGenerateFileList(imageBasket); }
    bool WriteDisc() override { return m_base->WriteDisc(); }
    bool Print(int launchKind, int format, const CDirRefTable& entries) override
    {
        return m_base->Print(launchKind, format, entries);
    }
    bool RunPrintLayout(const CDirRefTable& entries) override { return m_base->RunPrintLayout(entries); }
    SlideshowEngines TestSlideshowEngines() override { return m_base->TestSlideshowEngines(); }
    bool RunSlideshow(bool configure, bool imageBasket) override { return m_base->RunSlideshow(configure, imageBasket); }
    bool RunScreensaverSetup() override { return m_base->RunScreensaverSetup(); }
    bool RunSlideshowBuilder(bool imageBasket) override { return m_base->RunSlideshowBuilder(imageBasket); }
    bool RunPdfWizard(bool imageBasket) override { return m_base->RunPdfWizard(imageBasket); }
    bool RunPresentationWizard(bool imageBasket) override { return m_base->RunPresentationWizard(imageBasket); }
    int SetWallpaper(const std::u16string* image, const std::u16string& originalName, int flags) override
    {
        return m_base->SetWallpaper(image, originalName, flags);
    }
    std::optional<std::u16string> ProcessedVersion(const DirEntryRefCountPtr& entry) override
    {
        return m_base->ProcessedVersion(entry);
    }

private:
    CBrowser& m_frame;
    std::unique_ptr<IBrowserTools> m_base;
};

} // namespace

CImageComparator* OpenImageComparison(CBrowser& frame, const CDirRefTable& entries)
{
    if (entries.GetCount() == 0)
        return nullptr;
    auto* window = new CImageComparator(entries, frame.GetDataManager(), &frame, frame.GetOptions(), nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    QPointer<CImageComparator> guard(window);
    frame.SetComparatorEntrySource([guard](CDirRefTable& out) {
        if (guard)
            guard->GetContextEntry(out);
    });
    window->show();
    window->LoadComparison();
    frame.hide();
    return window;
}

void InstallImageComparison()
{
    CBrowser::ToolServicesFactory previous = CBrowser::GetToolServices();
    CBrowser::SetToolServices([previous](CBrowser& frame) {
        CBrowser::ToolServices services;
        if (previous)
            services = previous(frame);
        if (!services.tools)
            services.tools = orquil::browser::tools::MakeDefaultBrowserTools(&frame);
        services.tools = std::make_unique<CompareBrowserTools>(frame, std::move(services.tools));
        return services;
    });
}
