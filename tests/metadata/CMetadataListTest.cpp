// Metadata lists and items: one item per kind, reference counts, value forms and look-ups.

#include "metadata/CMetadataList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/// Records the order in which items are freed.
std::vector<int>* g_freed = nullptr;

class TracedItem : public CBlobMetadataItem {
public:
    static TracedItem* Create(const GUID& kind, int id) { return new TracedItem(kind, id); }

private:
    TracedItem(const GUID& kind, int id) : CBlobMetadataItem(kind), m_id(id) {}
    ~TracedItem() override
    {
        if (g_freed != nullptr)
            g_freed->push_back(m_id);
    }
    int m_id;
};

} // namespace

TEST(CMetadataList, AddingAKindAgainReplacesTheOlderItem)
{
    std::vector<int> freed;
    g_freed = &freed;
    CMetadataList* list = CMetadataList::Create();
    MD_MetadataItem* first = TracedItem::Create(MetadataKind::Exif, 1);
    MD_MetadataItem* second = TracedItem::Create(MetadataKind::Exif, 2);
    MD_MetadataItem* other = TracedItem::Create(MetadataKind::Iptc, 3);
    EXPECT_EQ(list->AddItem(first), 0);
    EXPECT_EQ(list->AddItem(other), 1);
    first->Release();
    other->Release();
    EXPECT_EQ(list->AddItem(second), 1);
    second->Release();
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(freed, std::vector<int>{1});
    // Adding an item already held moves it to the end.
    MD_MetadataItem* held = list->GetItem(0);
    EXPECT_EQ(list->AddItem(held), 1);
    held->Release();
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetItem(2), nullptr);
    EXPECT_EQ(list->GetItem(-1), nullptr);

    list->RemoveKind(MetadataKind::XmpPacket);
    EXPECT_EQ(list->GetCount(), 2);
    list->RemoveAt(7);
    EXPECT_EQ(list->GetCount(), 2);

    MD_MetadataItem* page = TracedItem::Create(MetadataKind::PageText, 4);
    list->AddItem(page);
    page->Release();
    freed.clear();
    list->Release(); // items go in index order
    EXPECT_EQ(freed, (std::vector<int>{2, 3, 4}));
    g_freed = nullptr;
}

TEST(CMetadataList, BlockValuesAndLookups)
{
    CMetadataList* list = CMetadataList::Create();
    EXPECT_EQ(GetFlagValue(nullptr), 0);
    EXPECT_EQ(GetFlagValue(list), -1);

    const auto add = [&](MD_MetadataItem* item) {
        list->AddItem(item);
        item->Release();
    };
    add(CStringMetadataItem::Create(MetadataKind::PageText, "abc"));
    add(CDWORDMetadataItem::Create(MetadataKind::Flag32, -5));
    add(CImageResolutionMetadata::Create(MetadataKind::ImageResolution, ImageResolutionRecord{12, 300, 150}));
    add(CFileMetadataItem::Create(MetadataKind::AudioAnnotation, "/nonexistent/sound.wav"));

    std::uint32_t size = 0;
    const std::uint8_t* text = GetPageTextBytes(list, &size);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(text, "abc", 4), 0);
    EXPECT_EQ(GetFlagValue(list), -5);
    const ImageResolutionRecord* resolution = GetResolutionRecord(list, &size);
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->horizontal, 300);
    EXPECT_EQ(GetAudioAnnotationBytes(list), nullptr);
    EXPECT_EQ(HasMetadataKind(list, MetadataKind::Flag32), 1);
    EXPECT_EQ(HasMetadataKind(list, MetadataKind::Exif), 0);

    // A resolution block of 8 bytes is no record.
    const std::uint8_t eight[8] = {};
    add(CBlobMetadataItem::Create(MetadataKind::ImageResolution, eight, 8));
    EXPECT_EQ(GetResolutionRecord(list), nullptr);

    CMetadataList* target = CMetadataList::Create();
    add(CStringMetadataItem::Create(MetadataKind::XmpPacket, "<x/>"));
    MD_MetadataItem* own = CDWORDMetadataItem::Create(MetadataKind::Flag32, 9);
    target->AddItem(own);
    own->Release();
    AddMissingKinds(target, list);
    EXPECT_EQ(target->GetCount(), list->GetCount());
    EXPECT_EQ(GetFlagValue(target), 9);
    target->Release();
    list->Release();
}

TEST(CMetadataList, FileItemHoldsTheWholeFile)
{
    orquil::test::ScopedTempDir folder;
    orquil::test::WriteFile(folder.path() / "note.wav", std::string("RIFF\0\1\2", 7));
    MD_MetadataItem* item = CFileMetadataItem::Create(MetadataKind::AudioAnnotation, folder.path() / "note.wav");
    auto* block = static_cast<const std::uint32_t*>(item->GetValue());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(*block, 7u);
    EXPECT_EQ(std::memcmp(block + 1, "RIFF\0\1\2", 7), 0);
    item->Release();
}

TEST(CMetadataList, ChainsAreFreedWithTheirItem)
{
    auto* second = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    second->tag = 2;
    second->type = 2; // ASCII, 9 bytes out of line
    second->count = 9;
    second->value.bytes = static_cast<std::uint8_t*>(std::malloc(9));
    auto* first = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    first->tag = 1;
    first->type = 3;
    first->count = 2; // 4 bytes inline
    first->next = second;
    CMetadataList* list = CMetadataList::Create();
    MD_MetadataItem* item = CExifMetadataItem::Create(first);
    list->AddItem(item);
    item->Release();
    ExifMetadataItem* chain = GetExifChain(list);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->next->tag, 2);

    auto* text = static_cast<IptcMetadataItem*>(std::calloc(1, sizeof(IptcMetadataItem)));
    text->key = 0x0219;
    text->valueCount = 2;
    auto** values = static_cast<char**>(std::calloc(2, sizeof(char*)));
    values[0] = strdup("one");
    values[1] = strdup("two");
    text->values = values;
    MD_MetadataItem* iptc = CIptcMetadataItem::Create(text);
    list->AddItem(iptc);
    iptc->Release();
    EXPECT_EQ(GetIptcChain(list)->valueCount, 2);
    list->Release(); // the sanitizers check that everything was freed
}
