// The image types an import gives pictures without one: from the formats of the decoder plug-ins
// that are loaded.
#include "maintenance/ImageTypeMap.h"
#include "tests/support/DecoderPlugIns.h"

#include "plugins/PlugInManager.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

using namespace orquil::maintenance;

TEST(ImageTypeMapTest, ListsEveryExtensionOfTheDecodersFormatsInLowerCase)
{
    EXPECT_TRUE(BuildImageTypeMap().empty()) << "no decoder yet";
    DecoderPlugIns plugIns;
    const std::map<std::u16string, int> types = BuildImageTypeMap();
    ASSERT_FALSE(types.empty());
    for (const char16_t* extension : {u"jpg", u"png"}) {
        const auto found = types.find(extension);
        ASSERT_NE(found, types.end());
        EXPECT_EQ(static_cast<std::uint32_t>(found->second), ThePlugInManager().GetFormatIdForExtension(extension));
        EXPECT_NE(found->second, 0);
    }
    for (const auto& [extension, type] : types)
        EXPECT_EQ(extension, text::ToLower(extension));
}

} // namespace
} // namespace orquil::test
