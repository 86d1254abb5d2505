// The loaded bundle's content hash, which caches built from its images are filed under.
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kHashEnglish = std::filesystem::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVantor7.rcc";
const std::filesystem::path kHashGerman = std::filesystem::path(ORQUIL_TEST_BUNDLES) / "german.rcc";

// As an installer replaces a file: a new file renamed over the old one.
void ReplaceFile(const std::filesystem::path& file, const std::filesystem::path& with)
{
    const std::filesystem::path next = file.parent_path() / "next.rcc";
    std::filesystem::copy_file(with, next, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(next, file);
}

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

TEST(BundleContentHash, IsNoneForABundleFileChangedSinceItsLoad)
{
    // The hash is read when first asked for: by then the file on disk may hold another bundle.
    orquil::test::ScopedTempDir dir;
    const std::filesystem::path copy = dir.path() / "bundle.rcc";
    std::filesystem::copy_file(kHashEnglish, copy);
    ASSERT_TRUE(orquil::lang::LoadBundle(copy));
    ReplaceFile(copy, kHashGerman);
    EXPECT_TRUE(orquil::lang::GetBundleContentHash().empty());
    // Loaded again, the file is the bundle in use.
    ASSERT_TRUE(orquil::lang::LoadBundle(copy));
    const std::string german = orquil::lang::GetBundleContentHash();
    EXPECT_EQ(german.size(), 64u);
    // A hash once taken stays with its bundle.
    ReplaceFile(copy, kHashEnglish);
    EXPECT_EQ(orquil::lang::GetBundleContentHash(), german);
    orquil::lang::UnloadBundle();
}

} // namespace
