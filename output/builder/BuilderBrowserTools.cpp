/*
 * Connects the slideshow builder to the Manage frame: it turns the frame's entries into a list of
 * paths plus callbacks and hands both to an installed runner or to the wizard. The callbacks share
 * one KnownEntries object, so looking up an entry by path works as long as one of them is held.
 * Installing also routes the PDF wizard's choice of transition to the builder's transition dialog,
 * and puts a BuilderBrowserTools object around the tools handed over for a frame.
 */
#include "output/builder/BuilderBrowserTools.h"

#include "output/builder/SlidoraDialogs.h"
#include "output/builder/BuilderTexts.h"
#include "output/builder/SlidoraPages.h"
#include "output/creators/PDFWizard.h"
#include "output/presentations/PicturePicker.h"

#include "manage/BrowserToolCommands.h"
#include "manage/CBrowser.h"
#include "core/ProgramKey.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/EntryServices.h"
#include "filemodel/MetadataTemplate.h"
#include "platform/lang/LanguageBundle.h"
#include "imageview/audio/AudioAnnotationFiles.h"
#include "properties/editors/CSinglePropertyPickerDialog.h"

#include <map>
#include <memory>

namespace orquil::builder {

namespace {

// The static is made at the first call and starts as an empty function. RunSlideshowBuilder tests
// it as a bool, so an empty one means the wizard runs.
BuilderRunner& Runner()
{
    static BuilderRunner runner;
    return runner;
}

/// The selection's entries by path, with the data manager for paths added in the wizard.
struct KnownEntries {
    // Keys are the paths of resolved entries: a shortcut is found under its target's path, not
    // under its own.
    std::map<std::u16string, DirEntryRefCountPtr> byPath;
    // Not owned, and null until an entry or the frame supplies it, so Find and Handler both test
    // it.
    IEntryDataManager* manager = nullptr;

    DirEntryRefCountPtr Find(const std::u16string& path) const
    {
        if (const auto found = byPath.find(path); found != byPath.end())
            return found->second;
        // A path outside the selection is looked up again at each call, as the result is not added
        // to the map. Callers test the returned reference with IsNull.
        return manager ? manager->GetDirEntryFromPathString(path, DirEntryRefCountPtr()) : DirEntryRefCountPtr();
    }
    CMetadataHandler* Handler() const { return manager ? manager->GetMetadataHandler() : nullptr; }
};

void RunBuilder(QWidget* owner, SlidoraServices services)
{
    CSlidoraWizard wizard(owner, kProgramRegistryKey, std::move(services));
    wizard.DoModal();
}

} // namespace

void SetBuilderRunnerForTest(BuilderRunner runner)
{
    Runner() = std::move(runner);
}

} // namespace orquil::builder

namespace {

using orquil::browser::tools::ForwardingBrowserTools;
using orquil::browser::tools::IBrowserTools;

class BuilderBrowserTools final : public ForwardingBrowserTools {
public:
    BuilderBrowserTools(CBrowser& frame, std::unique_ptr<IBrowserTools> base)
        : ForwardingBrowserTools(std::move(base)), m_frame(frame)
    {
    }

    bool RunSlideshowBuilder(bool imageBasket) override
    {
        using namespace orquil::builder;
        // Held by shared pointer because the lambdas below capture it by value and are moved away
        // inside services; a plain local would be gone while they still refer to it.
        auto known = std::make_shared<KnownEntries>();
        SlidoraServices services;
        CDirRefTable table;
        m_frame.GetEntries(imageBasket ? 1 : 0, table, 1);
        for (int i = 0; i < table.GetCount(); ++i) {
            DirEntryRefCountPtr entry = table.GetAt(i);
            if (!entry.IsNull() && entry->IsShortcut())
                entry = entry->GetShortcutTarget();
            // Tested after the shortcut is resolved, so that this one test catches an empty entry
            // as well as a shortcut without a target.
            if (entry.IsNull())
                continue;
            services.selection.push_back(entry->GetPath());
            known->byPath[entry->GetPath()] = entry;
            if (!known->manager)
                known->manager = entry->GetDataManager();
        }
        // Pictures added in the wizard find their metadata through the frame's data manager,
        // also when nothing was selected.
        if (!known->manager)
            known->manager = m_frame.GetDataManager();
        services.hasAudioAnnotation = [known](const std::u16string& path) {
            const DirEntryRefCountPtr entry = known->Find(path);
            return !entry.IsNull() && orquil::audio::HasAudioAnnotation(entry);
        };
        services.expandTemplate = [known](const std::u16string& text, const std::u16string& path) {
            CMetadataHandler* handler = known->Handler();
            const DirEntryRefCountPtr entry = known->Find(path);
            // Without a handler or an entry the template comes back unexpanded, not as an empty
            // text.
            if (!handler || entry.IsNull())
                return text;
            std::u16string out;
            FormatMetadataTemplate(*handler, text, out, entry, MetadataTemplateOptions{});
            return out;
        };
        // Add opens the program's item picker over this frame, where there is one.
        if (orquil::presentations::BoundPicturePicker picker =
                orquil::presentations::BindPicturePicker(&m_frame, orquil::lang::LoadString(IDS_BUILDER_PICK_TITLE)))
            services.pickFiles = [picker](QWidget* parent) { return picker(parent).value_or(std::vector<std::u16string>()); };
        // An empty optional stands for both a cancelled dialog and a missing metadata handler; the
        // caller cannot tell them apart.
        services.pickFields = [known](QWidget* parent) -> std::optional<std::u16string> {
            CMetadataHandler* handler = known->Handler();
            if (!handler)
                return std::nullopt;
            CMultiplePropertyPickerDialog picker(handler, parent, 0, 0, false);
            if (picker.DoModal() != IDOK)
                return std::nullopt;
            std::vector<int> tags(picker.GetTags().begin(), picker.GetTags().end());
            return JoinMetadataDisplayPairs(*handler, picker.GetGroups(), tags);
        };
        if (const auto& runner = Runner())
            runner(&m_frame, std::move(services));
        else
            RunBuilder(&m_frame, std::move(services));
        // Returned however the wizard was closed, and also when nothing was selected.
        return true;
    }

private:
    // Not owned: the frame has to outlive this object.
    CBrowser& m_frame;
};

} // namespace

void InstallBuilderBrowserTools()
{
    // The PDF wizard's transitions are chosen in the builder's transition dialog, with its preview.
    orquil::creators::SetPdfTransitionChooser(
        [](QWidget* parent, const std::u16string& current,
           COLORREF background) -> std::optional<orquil::creators::PdfTransitionPick> {
            using namespace orquil::builder;
            SlidoraServices services;
            // No frame is at hand here, so the services come from the defaults and not from a
            // selection.
            services.FillDefaults();
            CSlidoraTransitionDlg dialog(parent, 2, services);
            dialog.background = background;
            dialog.initialName = current;
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            orquil::creators::PdfTransitionPick pick;
            // The dialog reports a random transition as -2, the same value
            // CSlidoraListBox::LineValue tests for.
            pick.random = dialog.transition == -2;
            pick.name = dialog.GetTransitionName();
            pick.toAllSlides = dialog.applyToAll != 0;
            return pick;
        });
    // Ownership of the existing tools moves into the new object, which keeps the earlier wrappers
    // alive beneath it.
    CBrowser::WrapToolServices([](CBrowser& frame, std::unique_ptr<IBrowserTools> tools) {
        return std::make_unique<BuilderBrowserTools>(frame, std::move(tools));
    });
}
