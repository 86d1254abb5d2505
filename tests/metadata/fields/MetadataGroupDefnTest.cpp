/*
 * Checks into which class a metadata value falls when entries are grouped by ranges. Each helper
 * makes a field of the needed type, puts one value in it and collects the indexes of the classes
 * that accept it. Collecting them all, instead of stopping at the first, exposes overlaps as well
 * as gaps. The store exists only between its InitLock and DeleteLock calls, which the fixture
 * pairs around each test.
 */
#include "metadata/CMetadataGroupDefn.h"
#include "metadata/MetadataValue.h"

#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class MetadataGroupDefnTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The language bundle is loaded before the store is fetched and unloaded after the store
        // is gone, since the classes carry display names.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // Get returns null without this call, so it has to come first.
        CMetadataGroupDefnStore::InitLock();
        store = CMetadataGroupDefnStore::Get();
        ASSERT_NE(store, nullptr);
    }
    void TearDown() override
    {
        CMetadataGroupDefnStore::DeleteLock();
        orquil::lang::UnloadBundle();
    }

    /// Indexes of every class of the tag holding the value.
    std::vector<int> ClassesOf(int tag, const MetadataValue& value)
    {
        std::vector<int> found;
        const MetadataGroupDefnList* list = store->FindDefinitions(tag);
        // A tag without classes gives a null list, and the loop condition then ends at once with
        // an empty result.
        for (std::size_t i = 0; list && i < list->size(); ++i)
            if (value.IsInGroupDefn(*(*list)[i]))
                found.push_back(static_cast<int>(i));
        return found;
    }

    std::vector<int> DoubleClasses(int tag, double v)
    {
        MetadataValue value;
        value.SetDouble(&Field(tag, kFieldTypeDouble), v);
        return ClassesOf(tag, value);
    }
    std::vector<int> RationalClasses(int tag, std::int32_t n, std::int32_t d)
    {
        MetadataValue value;
        value.SetRational(&Field(tag, kFieldTypeRational), Rational(n, d));
        return ClassesOf(tag, value);
    }
    std::vector<int> IntegerClasses(int tag, std::int32_t v)
    {
        MetadataValue value;
        value.SetInt(&Field(tag, kFieldTypeInteger), v);
        return ClassesOf(tag, value);
    }
    // Values are given a pointer to their field. Holding the fields through unique_ptr keeps their
    // addresses fixed while the vector grows.
    MetadataField& Field(int tag, int type)
    {
        fields.push_back(std::make_unique<MetadataField>(tag, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        fields.back()->SetType(type);
        return *fields.back();
    }

    CMetadataGroupDefnStore* store = nullptr;
    std::vector<std::unique_ptr<MetadataField>> fields;
};

using Classes = std::vector<int>;

TEST_F(MetadataGroupDefnTest, ValuesFallInTheirClass)
{
    // 307200 is 300 × 1024 and already belongs to class 1, so the lower bound is included and the
    // upper one is not.
    EXPECT_EQ(DoubleClasses(8, 307199), Classes{0});
    EXPECT_EQ(DoubleClasses(8, 307200), Classes{1});
    EXPECT_EQ(DoubleClasses(8, 8192000), Classes{6});
    // The top class has no upper end: it starts at 8192000 or below and still takes 5e12.
    EXPECT_EQ(DoubleClasses(8, 5e12), Classes{6});
    EXPECT_EQ(RationalClasses(70, 1, 8), Classes{9});
    EXPECT_EQ(RationalClasses(70, 1, 60), Classes{12});
    EXPECT_EQ(RationalClasses(70, 1, 8000), Classes{19});
    // For tag 70 the larger values have the lower indexes: 30 is in class 1 and anything above it,
    // such as 31, in class 0. Tag 71 runs the other way, from 1.19 in class 0 to 48 in class 12.
    EXPECT_EQ(RationalClasses(70, 30, 1), Classes{1});
    EXPECT_EQ(RationalClasses(70, 31, 1), Classes{0});
    EXPECT_EQ(RationalClasses(71, 119, 100), Classes{0});
    EXPECT_EQ(RationalClasses(71, 48, 1), Classes{12});
    EXPECT_EQ(IntegerClasses(74, 100), Classes{1});
    EXPECT_TRUE(store->FindDefinitions(83) == nullptr);
    EXPECT_FALSE((*store->FindDefinitions(8))[0]->GetName().empty());
}

TEST_F(MetadataGroupDefnTest, ValuesBetweenTheListedBoundsStillFallInAClass)
{
    // The listed bounds leave gaps (0.049 to 0.05, 1.19 to 1.2, above ISO 6400): each class now
    // runs up to the next one's bound.
    EXPECT_EQ(DoubleClasses(8, 307199.5), Classes{0});
    // 1195/1000 is 1.195, between the listed 1.19 and 1.2, and goes to the lower class.
    EXPECT_EQ(RationalClasses(71, 1195, 1000), Classes{0});
    EXPECT_EQ(RationalClasses(70, 1, 340), Classes{15});
    EXPECT_EQ(RationalClasses(70, 1, 10000), Classes{19});
    EXPECT_EQ(IntegerClasses(74, 12800), Classes{6});
    EXPECT_EQ(IntegerClasses(74, 6401), Classes{6});
    EXPECT_EQ(DoubleClasses(96, 33.5), Classes{0});

    // Steps of one percent from 0.00001 to 100 give about 1600 probes. A size of 0 would be a gap
    // and 2 an overlap. The smallest probes round to 0/1000 for tag 71, so zero needs a class too.
    for (double v = 0.00001; v < 100; v *= 1.01) {
        EXPECT_EQ(RationalClasses(70, static_cast<std::int32_t>(std::lround(v * 100000)), 100000).size(), 1u) << v;
        EXPECT_EQ(RationalClasses(71, static_cast<std::int32_t>(std::lround(v * 1000)), 1000).size(), 1u) << v;
        EXPECT_EQ(DoubleClasses(96, v).size(), 1u) << v;
    }
}

TEST_F(MetadataGroupDefnTest, StoreLivesBetweenStartUpAndExit)
{
    EXPECT_EQ(CMetadataGroupDefnStore::Get(), store);
    // The member store keeps the pointer from before this call, so the lines below ask Get again
    // instead of using it.
    CMetadataGroupDefnStore::Release();
    EXPECT_NE(CMetadataGroupDefnStore::Get(), nullptr);
    CMetadataGroupDefnStore::DeleteLock();
    EXPECT_EQ(CMetadataGroupDefnStore::Get(), nullptr);
    // Restores the lock for the DeleteLock call in TearDown.
    CMetadataGroupDefnStore::InitLock();
}

} // namespace
