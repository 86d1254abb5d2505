/*
 * Builds one export preset for each usable colour profile and rendering intent, then runs the
 * whole set through ExportJob once per colour engine. Run first gathers the entries whose page
 * info can be read, so both passes work on the same images. The engine is a setting of the
 * caller's options object: it is switched before each job and put back after the last one.
 */
#include "batch/export/ExportColorTest.h"

#include "batch/export/ExportJob.h"
#include "core/ColorManagementOptions.h"
#include "core/ColorProfiles.h"
#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"

#include <algorithm>

namespace {

constexpr char16_t kTestFolder[] = u"Export Color Management Test Output";
// Indexed by the intent number 0 to 3 that also goes into RenderingIntent, so the order here must
// match those numbers.
constexpr const char16_t* kIntentNames[] = {u"Perceptual", u"Relative Colormetric", u"Saturation",
                                            u"Absolute Colormetric"};

} // namespace

std::vector<ExportFormatEntry> ExportColorTest::BuildPresets(const std::u16string& engineName) const
{
    std::vector<ExportFormatEntry> presets;
    ColorProfileDescriptions descriptions;
    ColorProfileMap paths;
    EnumerateColorProfiles(descriptions, paths, false);
    // Sorted by description so that the presets run in a stable, alphabetical order.
    std::sort(descriptions.begin(), descriptions.end(),
              [](const CString& a, const CString& b) { return a.Str() < b.Str(); });
    for (const CString& description : descriptions) {
        const auto found = paths.find(description);
        if (found == paths.end() || IsPrinterProfile(found->second))
            continue;
        // Two usable profiles give eight presets. The bound must stay equal to the length of
        // kIntentNames.
        for (int intent = 0; intent < 4; ++intent) {
            ExportFormatEntry e;
            e.OutputFormat.Format = 0x0047504A;
            e.OutputFormat.PixelFormat = -1;
            e.OutputFolder.CreateSubFolder = 1;
            e.OutputFolder.SubFolderInSourceFolder = kTestFolder;
            e.OutputFormat.ConvertColorSpace = 1;
            e.OutputFolder.ColorSpace = found->second.Str();
            e.RenderingIntent = intent;
            e.Rename.UseTemplateToRenameFiles = 1;
            // All outputs of an image share one sub-folder, so the template carries profile,
            // intent and engine to keep them apart, as in "*_Foo_Saturation_LITTLECMSCMM".
            e.Rename.Template = u"*_" + description.Str() + u"_" + kIntentNames[intent] + u"_" + engineName;
            presets.push_back(e);
        }
    }
    return presets;
}

int ExportColorTest::Run(const CDirRefTable& entries, IColorManagementOptions* options, CDataManager* dataManager,
                         QWidget* owner, bool interactive)
{
    CDirRefTable images;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        if (!entry)
            continue;
        Image probe(entry->GetPath().c_str(), 0);
        if (probe.ReadAllPageInfo() == 0)
            images.Add(entry);
    }
    const int kept = options ? options->GetEngine() : 0;
    int written = 0;
    const struct {
        int engine;
        const char16_t* name;
    } engines[] = {{1, u"MicrosoftCMM"}, {0, u"LITTLECMSCMM"}};
    for (const auto& engine : engines) {
        // Without options both passes still run, differing only in the engine name in their
        // templates.
        if (options)
            options->SetEngine(engine.engine);
        ExportJob job;
        job.files = &images;
        job.dataManager = dataManager;
        job.interactive = interactive;
        job.presets = BuildPresets(engine.name);
        job.Run(owner);
        written += static_cast<int>(job.Written().size());
    }
    if (options)
        options->SetEngine(kept);
    return written;
}
