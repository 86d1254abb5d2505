/*
 * Checks two image sources that have no file behind them: a caller's memory block and a data
 * resource from the loaded language bundle. Both answer GetName with a display name and the flag
 * that this is not a file. The memory source keeps its data after Close, while the resource source
 * drops it and needs the bundle, which the fixture loads and unloads around each test.
 */
#include "imageio/MemoryImageSource.h"
#include "imageio/ResourceImageSource.h"

#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MemoryImageSourceTest, IsTheCallersBufferUnderADisplayName)
{
    const char bytes[] = "MM\0*rest";
    // The count of 8 leaves out the zero that ends the literal but takes in the one after MM.
    MemoryImageSource source(bytes, 8, u"Clipboard image");
    EXPECT_TRUE(source.Open());
    // The pointer is the caller's own, so the buffer has to outlive the source.
    EXPECT_EQ(source.GetData(), reinterpret_cast<const std::uint8_t*>(bytes));
    EXPECT_EQ(source.GetTotalSize(), 8u);
    EXPECT_EQ(source.GetAvailableSize(), 8u);
    // The byte order is the base's answer: a memory block says nothing about it.
    EXPECT_TRUE(source.IsLittleEndian());
    EXPECT_TRUE(source.EnsureAvailable(8));
    EXPECT_FALSE(source.EnsureAvailable(9));
    BOOL notAFile = 0;
    EXPECT_EQ(std::u16string(source.GetName(&notAFile)), u"Clipboard image");
    EXPECT_EQ(notAFile, 1);
    source.SetName(u"ignored");
    EXPECT_EQ(std::u16string(source.GetName()), u"Clipboard image");
    source.Close();
    EXPECT_EQ(source.GetTotalSize(), 8u);

    // A null block counts as empty whatever length comes with it, and a null name reads as an
    // empty string.
    MemoryImageSource nothing(nullptr, 100, nullptr);
    EXPECT_EQ(nothing.GetTotalSize(), 0u);
    EXPECT_FALSE(nothing.EnsureAvailable(1));
    EXPECT_EQ(std::u16string(nothing.GetName()), u"");
}

TEST(MemoryImageSourceTest, LongDisplayNameIsKeptWhole)
{
    const std::u16string name(400, u'n');
    MemoryImageSource source("x", 1, name.c_str());
    EXPECT_EQ(std::u16string(source.GetName()), name);
}

class ResourceImageSourceTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a loaded
    // bundle.
    void SetUp() override { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_TEST_BUNDLE)); }
    void TearDown() override { orquil::lang::UnloadBundle(); }
};

TEST_F(ResourceImageSourceTest, OpensADataResourceByNumberOrName)
{
    ResourceImageSource byNumber(nullptr, 4711, u"Sample");
    ASSERT_TRUE(byNumber.Open());
    ASSERT_EQ(byNumber.GetTotalSize(), 6u);
    EXPECT_EQ(byNumber.GetAvailableSize(), 6u);
    EXPECT_EQ(std::memcmp(byNumber.GetData(), "MMtest", 6), 0);
    BOOL notAFile = 0;
    EXPECT_EQ(std::u16string(byNumber.GetName(&notAFile)), u"Sample");
    EXPECT_EQ(notAFile, 1);
    byNumber.Close();
    EXPECT_EQ(byNumber.GetData(), nullptr);
    EXPECT_EQ(byNumber.GetTotalSize(), 0u);
    EXPECT_EQ(byNumber.GetAvailableSize(), 0u);

    // This one is stored packed in the bundle and comes out whole.
    ResourceImageSource byName(orquil::lang::GetResourceHandle(), u"photo", u"Photo");
    ASSERT_TRUE(byName.Open());
    ASSERT_EQ(byName.GetTotalSize(), 4098u);
    const std::string expected = "II" + std::string(4096, 'A');
    EXPECT_EQ(std::memcmp(byName.GetData(), expected.data(), expected.size()), 0);
    EXPECT_TRUE(byName.EnsureAvailable(4098));
    EXPECT_FALSE(byName.EnsureAvailable(4099));
}

TEST_F(ResourceImageSourceTest, MissingResourceOrForeignModuleFails)
{
    // The address of a local variable serves as a module handle that is not the bundle's. Resource
    // 4711 does exist, so in that case it is the handle that must cause the failure.
    int foreign = 0;
    struct Case {
        HINSTANCE module;
        const char16_t* name;
    } cases[] = {{nullptr, u"4712"},
                 {nullptr, u""},
                 {nullptr, u"../strings.xml"},
                 {nullptr, nullptr},
                 {reinterpret_cast<HINSTANCE>(&foreign), u"4711"}};
    for (const Case& c : cases) {
        ResourceImageSource source(c.module, c.name, u"x");
        EXPECT_FALSE(source.Open());
        EXPECT_EQ(source.GetData(), nullptr);
        EXPECT_EQ(source.GetTotalSize(), 0u);
    }
    // TearDown unloads once more after this, so UnloadBundle also gets called with no bundle
    // loaded.
    orquil::lang::UnloadBundle();
    ResourceImageSource withoutBundle(nullptr, 4711, u"x");
    EXPECT_FALSE(withoutBundle.Open());
}

} // namespace
