// The extension to file-type table: known extensions answer the catalogue's type, unknown ones
// get a type of their own once, failures are remembered, and case does not matter.

#include "filemodel/data/CFileTypeCache.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Checks the extension cache against a fake catalogue that counts its calls. The cache gets a
// callable that returns the catalogue, and the tests compare the ids it answers with the counters
// finds and adds, which tells an answer from memory from one that reached the catalogue. Each test
// builds its own fake and cache, so counts start at zero and new ids at 100.
class FtcFakeCatalog final : public IFileTypeCatalog {
public:
    std::int64_t FindFileTypeByExtension(const std::u16string& extension) override
    {
        ++finds;
        // The catalogue compares extension texts ignoring case.
        std::u16string upper = extension;
        // Only a to z are folded, by subtracting 32 (u'j' 106 becomes u'J' 74); other characters
        // must match exactly.
        for (char16_t& c : upper)
            c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
        const auto it = known.find(upper);
        return it == known.end() ? 0 : it->second;
    }
    std::int64_t AddFileType(const std::u16string& name, const std::u16string& extensions) override
    {
        // Counted and recorded before the failure exit, so a refused add still shows that it was
        // tried.
        ++adds;
        addedName = name;
        addedExtensions = extensions;
        if (!addWorks)
            return 0;
        // The text is stored as given while a find folds its argument, so an extension must arrive
        // in upper case to be found again.
        known[extensions] = nextId;
        return nextId++;
    }

    std::map<std::u16string, std::int64_t> known{{u"JPG", 7}, {u"TIF", 9}};
    bool addWorks = true;
    std::int64_t nextId = 100;
    int finds = 0;
    int adds = 0;
    std::u16string addedName;
    std::u16string addedExtensions;
};

TEST(FileTypeCache, LooksUpAddsAndRemembers)
{
    struct Case {
        const char* what;
        std::u16string first;
        std::u16string second; // asked after the first; must not reach the catalogue
        bool addWorks;
        std::int64_t id;
        int adds;
        const char16_t* addedName;
    };
    const Case cases[] = {
        {"a known extension", u"JPG", u"JPG", true, 7, 0, u""},
        {"case is ignored", u"jpg", u"Jpg", true, 7, 0, u""},
        {"an unknown extension is added once", u"XYZ", u"xyz", true, 100, 1, u"XYZ Files"},
        {"a failed add is remembered", u"XYZ", u"XYZ", false, 0, 1, u"XYZ Files"},
    };
    for (const Case& c : cases) {
        FtcFakeCatalog catalog;
        catalog.addWorks = c.addWorks;
        // The callable holds the fake by reference; catalog is declared first and so outlives the
        // cache.
        CFileTypeCache cache([&]() -> IFileTypeCatalog* { return &catalog; });
        EXPECT_EQ(cache.GetFileTypeID(c.first), c.id) << c.what;
        EXPECT_EQ(catalog.finds, 1) << c.what;
        EXPECT_EQ(catalog.adds, c.adds) << c.what;
        EXPECT_EQ(catalog.addedName, c.addedName) << c.what;
        if (c.adds > 0) {
            EXPECT_EQ(catalog.addedExtensions, c.first) << c.what;
        }
        // For example "xyz" after "XYZ" must answer 100 again with finds still at 1.
        EXPECT_EQ(cache.GetFileTypeID(c.second), c.id) << c.what;
        EXPECT_EQ(catalog.finds, 1) << c.what << ": asked the catalogue again";
        EXPECT_EQ(catalog.adds, c.adds) << c.what;
        // A failed add takes an entry too, one that holds id 0.
        EXPECT_EQ(cache.GetCount(), 1u) << c.what;
    }
}

TEST(FileTypeCache, ManyExtensionsShareBucketsWithoutMixingUp)
{
    FtcFakeCatalog catalog;
    CFileTypeCache cache([&]() -> IFileTypeCatalog* { return &catalog; });
    // Far more keys than buckets, so chains are walked past their heads.
    for (int i = 0; i < 1000; ++i) {
        // The digits of i in base 26 make each key unique: 0 gives EAA0, 27 gives EBB0 and 999
        // gives ELM1.
        const std::u16string key = u"E" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                   std::u16string(1, static_cast<char16_t>(u'A' + i / 26 % 26)) +
                                   std::u16string(1, static_cast<char16_t>(u'0' + i / 676));
        // Ids are handed out in order, so a key mistaken for an earlier one in its chain would
        // answer a smaller id.
        EXPECT_EQ(cache.GetFileTypeID(key), 100 + i);
    }
    EXPECT_EQ(cache.GetFileTypeID(u"eaa0"), 100);
    EXPECT_EQ(cache.GetFileTypeID(u"JPG"), 7);
    EXPECT_EQ(catalog.adds, 1000);
    // The 1000 added keys and JPG, which was found and not added; "eaa0" shares the entry of EAA0.
    EXPECT_EQ(cache.GetCount(), 1001u);
    EXPECT_EQ(CFileTypeCache::BucketOf(u"JPG"), CFileTypeCache::BucketOf(u"jpg"));
    EXPECT_EQ(CFileTypeCache::BucketOf(u""), 0u);
    // ((0 + 1) * 'A' + 1) * 'B' = 66 * 66 = 4356; 4356 mod 401 = 346.
    EXPECT_EQ(CFileTypeCache::BucketOf(u"ab"), 346u);
}

TEST(FileTypeCache, NoCatalogueAndNoExtensionAreNotRemembered)
{
    FtcFakeCatalog catalog;
    bool open = false;
    CFileTypeCache cache([&]() -> IFileTypeCatalog* { return open ? &catalog : nullptr; });
    EXPECT_EQ(cache.GetFileTypeID(u"JPG"), 0);
    // Had the 0 been kept, as it is after a failed add, JPG would still answer 0 once the
    // catalogue opens.
    EXPECT_EQ(cache.GetCount(), 0u);
    open = true;
    EXPECT_EQ(cache.GetFileTypeID(u"JPG"), 7) << "the catalogue is asked once it is open";
    EXPECT_EQ(cache.GetFileTypeID(u""), 0);
    EXPECT_EQ(catalog.adds, 0) << "no \" Files\" type for an empty extension";
    EXPECT_EQ(cache.GetCount(), 1u);
}

} // namespace
