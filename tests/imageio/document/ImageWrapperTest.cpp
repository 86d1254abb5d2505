// IImage as a component sees it: slots called by number, lazy opening, the JPEG save and the
// release that deletes the wrapper.

#include "tests/imageio/document/DocumentTestSupport.h"

#include "imageio/CImageWrapper.h"
#include "imageio/FileImageSource.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

using namespace orquil::test;

namespace {

// A source that reports its opens and its end.
class WatchedSource : public FileImageSource {
public:
    // The counter and the flag belong to the test and are only pointed to. They must outlive the
    // source, whose destructor still writes to one of them.
    WatchedSource(const char16_t* path, int* opens, bool* destroyed)
        : FileImageSource(path), m_opens(opens), m_destroyed(destroyed)
    {
    }
    ~WatchedSource() override { *m_destroyed = true; }
    bool Open() override
    {
        // Counted before the base class tries, so an attempt that fails is counted as well.
        ++*m_opens;
        return FileImageSource::Open();
    }

private:
    int* m_opens;
    bool* m_destroyed;
};

// What a component does: it knows the interface only as a table of slots.
template <class Result, class... Args> Result CallSlot(IImage* image, int slot, Args... args)
{
    using Function = Result (*)(IImage*, Args...);
    // The first word of an object with virtual functions points to its table of functions, which
    // holds for the ABI these tests run on.
    void** table = *reinterpret_cast<void***>(image);
    // The object goes in as the first argument, as a member function expects it.
    // CallSlot<int>(component, kGetNativeWidth, -1) takes entry 29 and calls it with the object
    // and -1. The argument types come from the call itself, so they have to match the slot's
    // parameters exactly; nothing checks them.
    return reinterpret_cast<Function>(table[slot])(image, args...);
}

// The numbers are positions in the table of IImage and follow the order in which its virtual
// functions are declared. Adding or moving one in the middle shifts those behind it and breaks
// components that call by number.
enum Slot {
    kRelease = 0,
    kHasSource = 17,
    kGetSourceName = 24,
    kGetFormatCode = 26,
    kGetNativeWidth = 29,
    kGetNativeHeight = 30,
    kGetWidth = 32,
    kGetPageCount = 50,
    kGetValidRect = 62,
    kSetCurrentPage = 65,
    kGetImage = 72,
    kSaveAsJpeg = 74,
};

// The pages differ in both width and height, so a size alone tells which page is current.
doc::File TwoPages()
{
    doc::File file;
    file.pages.push_back(PatternPage(10, 6, 24, 0));
    file.pages.push_back(PatternPage(7, 4, 24, 1));
    return file;
}

} // namespace

class ImageWrapper : public DocumentTest {};

// Drives the wrapper purely through the table. The counter in the source proves that the file is
// opened at the first question about its content, and then only once.
TEST_F(ImageWrapper, SlotsByNumberOpenLazilyAndReleaseDeletes)
{
    const auto path = WriteDoc("two.tdc", TwoPages());
    int opens = 0;
    bool destroyed = false;
    // The image takes over the source and the wrapper takes over the image, so one Release at the
    // end has to bring down all three.
    auto image = std::make_unique<Image>(new WatchedSource(U16(path).c_str(), &opens, &destroyed), true);
    // Kept for comparison, because the unique_ptr is empty once it has been moved into the
    // wrapper.
    Image* document = image.get();
    IImage* component = new CImageWrapper(std::move(image));
    EXPECT_EQ(opens, 0);

    EXPECT_TRUE(CallSlot<bool>(component, kHasSource));
    EXPECT_EQ(std::u16string(CallSlot<const char16_t*>(component, kGetSourceName)), U16(path));
    EXPECT_EQ(opens, 0); // naming the source opens nothing
    // Page -1 means the current page, which is the first one until another is chosen: 10 by 6
    // pixels.
    EXPECT_EQ(CallSlot<int>(component, kGetNativeWidth, -1), 10);
    EXPECT_EQ(CallSlot<int>(component, kGetNativeHeight, -1), 6);
    EXPECT_EQ(CallSlot<std::uint32_t>(component, kGetFormatCode), kDocFormat);
    EXPECT_EQ(CallSlot<int>(component, kGetPageCount), 2);
    // Four questions about the content have cost a single open.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(CallSlot<int>(component, kSetCurrentPage, 1), IMAGE_OK);
    // The same question with -1 now gives 7, the width of the second page.
    EXPECT_EQ(CallSlot<int>(component, kGetWidth, -1), 7);
    EXPECT_EQ(CallSlot<Image*>(component, kGetImage), document);

    IImage* secondPointer = component; // no counting through the interface
    // A second pointer adds no reference, so this one Release deletes the wrapper and component
    // dangles from here on.
    CallSlot<void>(secondPointer, kRelease);
    // The flag is set by the source's destructor, which shows that the deletion went down through
    // the image to its source.
    EXPECT_TRUE(destroyed);
}

// A wrapper around no image must still answer each call with a neutral value: null, zero, false or
// an invalid DIB.
TEST_F(ImageWrapper, WithoutADocumentEverythingAnswersNothing)
{
    IImage* component = new CImageWrapper(std::unique_ptr<Image>());
    RECT rect{1, 2, 3, 4};
    // The rectangle is handed back by the same pointer and with its old content, so a caller that
    // chains on the result gets what it put in.
    EXPECT_EQ(CallSlot<RECT*>(component, kGetValidRect, &rect), &rect);
    EXPECT_EQ(rect.right, 3);
    EXPECT_FALSE(component->HasSource());
    EXPECT_EQ(component->GetSourceName(), nullptr);
    EXPECT_EQ(component->GetPageCount(), 0);
    EXPECT_FALSE(component->GetPageDIB(-1).IsValid());
    EXPECT_FALSE(component->SaveAsJpeg(u"nowhere.jpg"));
    EXPECT_FALSE(component->ApplyStainedGlass());
    component->Release();
}

// FreeCurrentPage drops one page, ReleasePages(true) the remaining one too. The wrapper stays
// usable after both.
TEST_F(ImageWrapper, FreeCurrentPageAndResetReleasePages)
{
    const auto path = WriteDoc("two.tdc", TwoPages());
    IImage* component = new CImageWrapper(U16(path).c_str());
    ASSERT_TRUE(component->Decode(ImageDecodeRequest{}));
    ASSERT_EQ(component->SetCurrentPage(1), IMAGE_OK);
    ASSERT_TRUE(component->Decode(ImageDecodeRequest{}));
    // Both pages are decoded now and the first is current, so the next call has a page to free and
    // one to leave alone.
    ASSERT_EQ(component->SetCurrentPage(0), IMAGE_OK);
    ASSERT_TRUE(component->IsPageDecoded(0));
    ASSERT_TRUE(component->IsPageDecoded(1));
    component->FreeCurrentPage();
    EXPECT_FALSE(component->IsPageDecoded(0));
    EXPECT_TRUE(component->IsPageDecoded(1));
    component->ReleasePages(true);
    EXPECT_FALSE(component->IsPageDecoded(1));
    EXPECT_EQ(component->GetPageCount(), 2); // read again from the file
    component->Release();
}

// The effect comes from a filter that is registered from outside. Without one the call fails and
// leaves the image as it is.
TEST_F(ImageWrapper, StainedGlassRunsTheRegisteredFilter)
{
    const auto path = WriteDoc("two.tdc", TwoPages());
    IImage* component = new CImageWrapper(U16(path).c_str());
    ASSERT_TRUE(component->Decode(ImageDecodeRequest{}));
    EXPECT_FALSE(component->ApplyStainedGlass()); // no filter library yet: the image stays
    EXPECT_EQ(component->GetFormatCode(), kDocFormat);

    SetStainedGlassFilter([](const CDIBPtr&) { return CDIBFactory::Acquire()->GetDIB(3, 2, 24); });
    EXPECT_TRUE(component->ApplyStainedGlass());
    // The registration outlasts this test's objects, so it is taken back at once, before a check
    // can fail. The first half of this test relies on finding no filter.
    SetStainedGlassFilter(nullptr);
    EXPECT_EQ(component->GetNativeWidth(-1), 3);
    EXPECT_EQ(component->GetNativeHeight(-1), 2);
    component->Release();
}

// Saves through the slot and reads the result back with the regular decoder. Only format and size
// are compared, since JPEG does not keep pixel values exactly.
TEST_F(ImageWrapper, SaveAsJpegWritesWhatTheStandardDecoderReads)
{
    if (!HasStandardDecoder())
        GTEST_SKIP() << "the standard decoder IDE_ZELStd.qxm is not built";
    const auto source = WriteDoc("two.tdc", TwoPages());
    const auto target = DataFolder() / "saved.jpg";
    IImage* component = new CImageWrapper(U16(source).c_str());
    ASSERT_TRUE(component->Decode(ImageDecodeRequest{}));
    EXPECT_TRUE(CallSlot<bool>(component, kSaveAsJpeg, U16(target).c_str()));
    // The folder does not exist and the save does not create it; the answer is plain false.
    EXPECT_FALSE(component->SaveAsJpeg(U16(DataFolder() / "missing" / "x.jpg").c_str()));
    component->Release();

    Image reread(U16(target).c_str(), 0);
    EXPECT_EQ(reread.GetFormatCode(), MakeFormatId("JPG"));
    EXPECT_EQ(reread.GetWidth(), 10);
    EXPECT_EQ(reread.GetHeight(), 6);
}
