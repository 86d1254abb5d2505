// The loaded bundle's content hash, which caches built from its images are filed under.
#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kHashEnglish = std::filesystem::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVantor7.rcc";
const std::filesystem::path kHashGerman = std::filesystem::path(ORQUIL_TEST_BUNDLES) / "german.rcc";

TEST(BundleContentHash, FollowsTheLoadedBundle)
{
    orquil::lang::UnloadBundle();
    EXPECT_TRUE(orquil::lang::GetBundleContentHash().empty());
    ASSERT_TRUE(orquil::lang::LoadBundle(kHashEnglish));
    const std::string english = orquil::lang::GetBundleContentHash();
    EXPECT_EQ(english.size(), 64u);
    EXPECT_EQ(english.find_first_not_of("0123456789abcdef"), std::string::npos);
    ASSERT_TRUE(orquil::lang::LoadBundle(kHashGerman));
    EXPECT_NE(orquil::lang::GetBundleContentHash(), english);
    // A bundle that does not load leaves the hash of the one still loaded.
    EXPECT_FALSE(orquil::lang::LoadBundle("/nonexistent/bundle.rcc"));
    EXPECT_NE(orquil::lang::GetBundleContentHash(), english);
    ASSERT_TRUE(orquil::lang::LoadBundle(kHashEnglish));
    EXPECT_EQ(orquil::lang::GetBundleContentHash(), english);
    orquil::lang::UnloadBundle();
    EXPECT_TRUE(orquil::lang::GetBundleContentHash().empty());
}

} // namespace
