// The details text of the colour-management page over arbitrary profile bytes: damaged or hostile
// profiles from the colour folders must give a text or nothing, never a crash.
#include "core/ColorProfileDetails.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ColorProfileDetailLabels labels = [] {
        ColorProfileDetailLabels made;
        for (unsigned id = kFirstProfileDetailsLabel; id <= kLastProfileDetailsLabel; ++id)
            made[id - kFirstProfileDetailsLabel] = u"L" + std::u16string(1, char16_t(u'0' + id % 10));
        return made;
    }();
    const CString text = BuildColorProfileDetailsFromMemory(CString(u"/fuzz/profile.icc"), data, size, labels);
    // Every readable profile's text names the path on its first line.
    if (!text.IsEmpty() && text.View().find(u"/fuzz/profile.icc") == std::u16string_view::npos)
        __builtin_trap();
    return 0;
}
