/*
 * Adds the PDF and presentation wizards to the browser's tool services. CreatorsBrowserTools
 * gathers the selected entries, follows shortcuts and hands the result either to a runner
 * installed by a test or to RunWizard and RunPresentation. Whether the presentation program is
 * there is asked once and remembered, and a positive answer also installs the automation factory
 * that the presentation wizard's StartApplication depends on. InstallCreatorsBrowserTools connects
 * all this to the frames.
 */
#include "output/creators/CreatorsBrowserTools.h"

#include "output/creators/CPPTWizard.h"
#include "output/creators/ImpressBridge.h"
#include "output/creators/PDFWizard.h"

#include "manage/BrowserToolCommands.h"
#include "manage/CBrowser.h"
#include "core/ProgramKey.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "filemodel/MetadataTemplate.h"
#include "properties/editors/CSinglePropertyPickerDialog.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QGuiApplication>

#include <map>
#include <memory>
#include <optional>

namespace orquil::creators {

namespace {

// The item picker's title in the PDF and presentation wizards.
constexpr UINT kPickPicturesTitle = 10671;

// An empty runner means the real wizard. Keeping it inside the function has it constructed at
// first use, whatever the order in which other statics are set up.
PdfWizardRunner& Runner()
{
    static PdfWizardRunner runner;
    return runner;
}

PdfWizardRunner& PresentationRunner()
{
    static PdfWizardRunner runner;
    return runner;
}

// Has three states: no value while the question has not been asked, then true or false for the
// rest of the run unless a test resets it.
std::optional<bool>& ImpressFound()
{
    static std::optional<bool> found;
    return found;
}

/// Title, caption and notes templates expanded over each picture's metadata, through the entry of
/// the frame's selection or, for pictures added in the wizard, the entry the data manager makes.
std::function<std::u16string(const std::u16string&, const std::u16string&)>
MetadataExpander(const std::vector<DirEntryRefCountPtr>& entries)
{
    // Copies of the returned function share this one map, and its entry references stay held for
    // as long as any copy exists.
    auto known = std::make_shared<std::map<std::u16string, DirEntryRefCountPtr>>();
    IEntryDataManager* manager = nullptr;
    for (const DirEntryRefCountPtr& entry : entries) {
        (*known)[entry->GetPath()] = entry;
        // The first entry that has a data manager supplies it for pictures added later. With no
        // entries there is none, and such pictures keep their template text unexpanded.
        if (!manager)
            manager = entry->GetDataManager();
    }
    return [known, manager](const std::u16string& textTemplate, const std::u16string& path) {
        DirEntryRefCountPtr entry;
        if (const auto found = known->find(path); found != known->end())
            entry = found->second;
        else if (manager)
            entry = manager->GetDirEntryFromPathString(path, DirEntryRefCountPtr());
        // The entry's own manager is used for the handler, not the captured one, since the
        // selected entries are not required to share a manager. A missing entry, manager or
        // handler gives the template back as typed.
        IEntryDataManager* owner = entry.IsNull() ? nullptr : entry->GetDataManager();
        CMetadataHandler* handler = owner ? owner->GetMetadataHandler() : nullptr;
        if (!handler)
            return textTemplate;
        std::u16string out;
        FormatMetadataTemplate(*handler, textTemplate, out, entry, MetadataTemplateOptions{});
        return out;
    };
}

void RunPresentation(CBrowser& frame, const std::vector<DirEntryRefCountPtr>& entries)
{
    QWidget* owner = &frame;
    CPPTWizard wizard(owner);
    wizard.SetPicturePicker(orquil::presentations::BindPicturePicker(&frame, orquil::lang::LoadString(kPickPicturesTitle)));
    std::vector<std::u16string> paths;
    for (const DirEntryRefCountPtr& entry : entries)
        paths.push_back(entry->GetPath());
    wizard.SetInitialFiles(paths);
    wizard.Settings().expandTemplate = MetadataExpander(entries);
    IEntryDataManager* manager = nullptr;
    for (const DirEntryRefCountPtr& entry : entries)
        if (!manager)
            manager = entry->GetDataManager();
    // Without a metadata handler no field picker is set. The handler is captured as a plain
    // pointer, so it has to stay valid while the wizard is open.
    if (CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr)
        wizard.SetFieldPicker([handler](QWidget* parent) -> std::optional<std::u16string> {
            CMultiplePropertyPickerDialog picker(handler, parent, 0, 0, false);
            // Leaving the picker by anything but OK returns no value, which is distinct from an
            // empty text.
            if (picker.DoModal() != IDOK)
                return std::nullopt;
            std::vector<int> tags(picker.GetTags().begin(), picker.GetTags().end());
            return JoinMetadataDisplayPairs(*handler, picker.GetGroups(), tags);
        });
    // Starting the application blocks until it answers or fails. Override cursors stack in Qt, so
    // this one is taken off again before the message or the wizard appears.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The wizard is shown only once its settings hold a running application; the callbacks set
    // above are then in place too.
    const bool started = wizard.Settings().StartApplication();
    QGuiApplication::restoreOverrideCursor();
    if (!started) {
        const std::u16string text = orquil::lang::LoadString(449);
        MessageBoxW(orquil::widgets::HandleFromWidget(owner), text.c_str(), nullptr, MB_OK | MB_ICONINFORMATION);
        return;
    }
    wizard.DoModal();
}

// Paths are enough here, as this route expands no metadata templates and so has no need of the
// entries.
void RunWizard(CBrowser& frame, const std::vector<std::u16string>& paths)
{
    PDFWizard wizard(&frame, kProgramRegistryKey);
    wizard.SetPicturePicker(orquil::presentations::BindPicturePicker(&frame, orquil::lang::LoadString(kPickPicturesTitle)));
    wizard.SetInitialFiles(paths);
    wizard.DoModal();
}

} // namespace

void SetPdfWizardRunnerForTest(PdfWizardRunner runner)
{
    Runner() = std::move(runner);
}

void SetPresentationWizardRunnerForTest(PdfWizardRunner runner)
{
    PresentationRunner() = std::move(runner);
}

void SetPresentationProgramFoundForTest(std::optional<bool> found)
{
    // A preset answer also bypasses the factory installation in PresentationProgramFound. Passing
    // no value makes the next call there ask again.
    ImpressFound() = found;
}

bool PresentationProgramFound()
{
    // Asked at every menu update: the bridge is started once per run of the program.
    if (!ImpressFound()) {
        // The check runs a bridge of its own and ends it; the factory set here starts another when
        // an application object is first created.
        ImpressFound() = IsPowerPointAvailable();
        if (*ImpressFound())
            SetAutomationServerFactory(MakeImpressBridgeFactory());
    }
    return *ImpressFound();
}

} // namespace orquil::creators

namespace {

using orquil::browser::tools::BatchTool;
using orquil::browser::tools::ForwardingBrowserTools;
using orquil::browser::tools::IBrowserTools;
using orquil::browser::tools::SlideshowEngines;
using orquil::browser::tools::ToolResults;

// Takes over the tools passed in as base and answers three of their calls itself. The frame is
// held by reference, so it must outlive this object.
class CreatorsBrowserTools final : public ForwardingBrowserTools {
public:
    CreatorsBrowserTools(CBrowser& frame, std::unique_ptr<IBrowserTools> base)
        : ForwardingBrowserTools(std::move(base)), m_frame(frame)
    {
    }

    bool RunPdfWizard(bool imageBasket) override
    {
        const std::vector<std::u16string> paths = SelectedPaths(imageBasket);
        // The runner is looked up at each call, so a test can change it after the tools are
        // installed. The result is true even when the wizard is cancelled.
        if (const auto& runner = orquil::creators::Runner())
            runner(&m_frame, paths);
        else
            orquil::creators::RunWizard(m_frame, paths);
        return true;
    }
    bool RunPresentationWizard(bool imageBasket) override
    {
        // The entries themselves are kept, not just their paths, because RunPresentation reads
        // their metadata; a test runner receives the paths alone.
        const std::vector<DirEntryRefCountPtr> entries = SelectedEntries(imageBasket);
        std::vector<std::u16string> paths;
        for (const DirEntryRefCountPtr& entry : entries)
            paths.push_back(entry->GetPath());
        if (const auto& runner = orquil::creators::PresentationRunner())
            runner(&m_frame, paths);
        else
            orquil::creators::RunPresentation(m_frame, entries);
        return true;
    }
    bool PresentationProgramInstalled() override { return orquil::creators::PresentationProgramFound(); }


private:
    /// The selection, a shortcut standing for the file it points to.
    std::vector<DirEntryRefCountPtr> SelectedEntries(bool imageBasket)
    {
        CDirRefTable table;
        m_frame.GetEntries(imageBasket ? 1 : 0, table, 1);
        std::vector<DirEntryRefCountPtr> entries;
        for (int i = 0; i < table.GetCount(); ++i) {
            DirEntryRefCountPtr entry = table.GetAt(i);
            // A shortcut without a target becomes null here and is dropped below, so the result
            // can be shorter than the selection. A file selected together with a shortcut to it
            // appears twice.
            if (!entry.IsNull() && entry->IsShortcut())
                entry = entry->GetShortcutTarget();
            if (!entry.IsNull())
                entries.push_back(entry);
        }
        return entries;
    }
    std::vector<std::u16string> SelectedPaths(bool imageBasket)
    {
        std::vector<std::u16string> paths;
        for (const DirEntryRefCountPtr& entry : SelectedEntries(imageBasket))
            paths.push_back(entry->GetPath());
        return paths;
    }

    CBrowser& m_frame;
};

} // namespace

void InstallCreatorsBrowserTools()
{
    // Each wrap takes ownership of the tools it is given and returns them inside a new layer.
    CBrowser::WrapToolServices([](CBrowser& frame, std::unique_ptr<IBrowserTools> tools) {
        return std::make_unique<CreatorsBrowserTools>(frame, std::move(tools));
    });
}
