// Feeds arbitrary bytes to the profile reader as a profile file, then hands every operation
// element to its reader and writes the profile again. Bad XML, deep nesting, huge attributes,
// entity bombs and external entities must end in a refused document or a bounded read, never in
// a crash, a hang or a file opened on the input's say-so.

#include "batch/settings/BatchProfile.h"
#include "fuzz/support/ScratchFolder.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace {

void ReadElement(BatchProfile& profile, const ProfileNode* element)
{
    const CString path = GetElementPath(element);
    auto is = [&](const char16_t* name) {
        return path.CompareNoCase((CString(u"ZELSystems.Orquil.BatchProcess.") + name).GetString()) == 0;
    };
    if (is(u"Crop"))
        BatchCropImpl().Load(&profile.Crop, element);
    else if (is(u"Rotate"))
        BatchProRotateImpl().Load(&profile.Rotate, element);
    else if (is(u"Resize"))
        BatchResizeImpl().Load(&profile.Resize, element);
    else if (is(u"OutputOption"))
        BatchOutputOptionImpl().Load(&profile.OutputOption, element);
    else if (is(u"ChannelMixer"))
        BatchChannelMixerImpl().Load(&profile.ChannelMixer, element);
    else if (is(u"Color"))
        BatchColorImpl().Load(&profile.Color, element);
    else if (is(u"Exposure"))
        BatchExposureImpl().Load(&profile.Exposure, element);
    else if (is(u"NoiseRemoval"))
        BatchNoiseRemovalImpl().Load(&profile.NoiseRemoval, element);
    else if (is(u"LCE"))
        BatchLCEImpl().Load(&profile.Lce, element);
    else if (is(u"Sharpness"))
        BatchSharpnessImpl().Load(&profile.Sharpness, element);
    else if (is(u"Sepia"))
        BatchSepiaImpl().Load(&profile.Sepia, element);
    else if (is(u"Vignette"))
        BatchVignetteImpl().Load(&profile.Vignette, element);
    else if (is(u"ImageOverlay"))
        BatchImageOverlayImpl().Load(&profile.ImageOverlay, element);
    else if (is(u"TextOverlay"))
        BatchTextOverlayImpl().Load(&profile.TextOverlay, element);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        CDIBFactory::CreateInstance();
        return true;
    }();
    (void)started;
    const auto file = orquil::fuzz::ScratchFolder("batch-profile", true) / "profile.xml";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ProfileDocument document = ParseProfileDocument(CString::FromUtf8(file.string()));
    if (!document)
        return 0;
    BatchProfile profile;
    // The operation elements sit three levels down; the walk goes no deeper than a profile does.
    std::vector<std::pair<const ProfileNode*, int>> stack{{document->DocumentElement(), 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (!node || node->type != orquil::xml::NodeType::Element)
            continue;
        if (depth == 3)
            ReadElement(profile, node);
        if (depth >= 3)
            continue;
        const std::size_t first = stack.size();
        for (const ProfileNode* child = node->firstChild; child; child = child->nextSibling)
            stack.emplace_back(child, depth + 1);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    }
    (void)profile.ToXml();
    return 0;
}
