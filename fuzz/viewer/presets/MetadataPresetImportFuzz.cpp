// Imports a metadata preset file whose bytes are the input: files from elsewhere must never
// crash the import, and a refused one must leave the form's values as they were.

#include "metadata/XmpNamespaces.h"
#include "properties/presets/CMetadataPreset.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = [] {
        RegisterXmpNamespaces();
        return true;
    }();
    (void)started;
    const MetadataPresetLists lists{{u"Sport"}, {u"1"}};
    const FILETIME now{1, 2};
    const CMetadataPreset form = CMetadataPreset::Reset(now);
    const auto taken = form.FromXml(std::string_view(reinterpret_cast<const char*>(data), size), lists, now);
    if (taken)
        (void)taken->ToXml();
    return 0;
}
