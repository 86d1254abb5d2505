// The kind classes: loading and binding, the host codes of every kind for a missing entry and an
// unusable or disabled plug-in, and the decoder and encoder entries over the trivial format.

#include "tests/plugins/PlugInTestSupport.h"

#include "metadata/CMetadataList.h"
#include "plugins/PlugInLibrary.h"
#include "platform/qxm/ExtensionRecords.h"
#include "platform/qxm/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

using namespace orquil::test;

namespace {

// One row of the table that drives the test over the kinds. The two codes in a row differ, so a
// result shows whether the library loaded but lacks the entry (missingCode) or could not be used
// at all (unusableCode).
struct KindCase {
    const char* kind;
    const char* plugIn;
    // Must build the class that both callables cast to, because their static_cast is unchecked. It
    // is a factory since the test needs four fresh objects per row: one that loads, one disabled,
    // and one for each of the two bad files.
    std::function<std::unique_ptr<PlugIn>()> make;
    std::int32_t missingCode;
    std::int32_t unusableCode;
    /// Calls an optional entry that the test plug-in lacks.
    std::function<std::int32_t(PlugIn&)> callMissing;
    /// Calls a required entry.
    std::function<std::int32_t(PlugIn&)> callRequired;
};

std::vector<KindCase> KindCases()
{
    // ID_Trivial.qxm serves both the ID and IE rows, and XX_FakeExtensions.qxm both CX and PX, so
    // one library can answer for two kinds. Codes only have meaning within their kind: -12 is the
    // unusable code of AM as well as IE.
    return {
        {"ID", "ID_Trivial.qxm", [] { return std::make_unique<ID_PlugIn>(); }, -4, -14,
         [](PlugIn& p) { return static_cast<ID_PlugIn&>(p).CreateView(nullptr); },
         [](PlugIn& p) {
             ImageOpenRecord record{};
             PlugInHandle handle = nullptr;
             return static_cast<ID_PlugIn&>(p).OpenImage(record, &handle);
         }},
        {"AM", "AM_Fake.qxm", [] { return std::make_unique<AM_PlugIn>(); }, -7, -12,
         [](PlugIn& p) { return static_cast<AM_PlugIn&>(p).CreateArchive(0, 0); },
         [](PlugIn& p) {
             std::intptr_t handle = 0;
             // The entry takes addresses as plain integers, so the result variable is passed
             // through a cast and has to live until the call returns.
             return static_cast<AM_PlugIn&>(p).OpenArchive(0, reinterpret_cast<std::intptr_t>(&handle));
         }},
        {"CX", "XX_FakeExtensions.qxm", [] { return std::make_unique<CX_PlugIn>(); }, -4, -11,
         [](PlugIn& p) { return p.ShowHelp(nullptr, 0, 0); },
         [](PlugIn& p) {
             std::int32_t result = 0;
             return static_cast<CX_PlugIn&>(p).InvokeCommand(0, reinterpret_cast<std::intptr_t>(&result));
         }},
        {"PX", "XX_FakeExtensions.qxm", [] { return std::make_unique<PX_PlugIn>(); }, -4, -6,
         [](PlugIn& p) { return static_cast<PX_PlugIn&>(p).PreTranslateMessage(0, 0); },
         [](PlugIn& p) { return static_cast<PX_PlugIn&>(p).StartPane(0); }},
        {"IE", "ID_Trivial.qxm", [] { return std::make_unique<IE_PlugIn>(); }, -4, -12,
         [](PlugIn& p) { return static_cast<IE_PlugIn&>(p).SetEncodingInfo(nullptr); },
         [](PlugIn& p) {
             // Goes in as the capacity of the array and comes back as the number of formats
             // written, so it must match the size of formats.
             std::int32_t count = 30;
             std::uint32_t formats[30];
             return static_cast<IE_PlugIn&>(p).GetValidPixelFormats(0, nullptr, &count, formats);
         }},
        {"DC", "DC_Fake.qxm", [] { return std::make_unique<DC_PlugIn>(); }, -2, -7,
         [](PlugIn& p) { return static_cast<DC_PlugIn&>(p).DeleteFile(0, 0); },
         [](PlugIn& p) { return static_cast<DC_PlugIn&>(p).Disconnect(0); }},
    };
}

} // namespace

TEST(KindClasses, EachKindAnswersItsCodesForMissingEntriesAndUnusablePlugIns)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm", "AM_Fake.qxm", "XX_FakeExtensions.qxm", "DC_Fake.qxm"});
    // A file that exists but holds plain text, so loading fails for a different reason than with
    // Missing.qxm, which is not created.
    WriteFile(sandbox.PlugInPath("Broken.qxm"), "this is no library");
    for (const KindCase& c : KindCases()) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<PlugIn> plugIn = c.make();
        plugIn->SetPath(U16(sandbox.PlugInPath(c.plugIn)));
        // No Load() comes first: the call itself loads the library and then finds the entry
        // absent. The next check shows that an absent optional entry leaves the plug-in loaded.
        EXPECT_EQ(c.callMissing(*plugIn), c.missingCode);
        EXPECT_TRUE(plugIn->IsLoaded());
        // Comparing with the whole mask requires every bit of PLUGIN_STATE_INFO, not just one of
        // them.
        EXPECT_EQ(plugIn->GetState() & PLUGIN_STATE_INFO, PLUGIN_STATE_INFO);
        EXPECT_EQ(plugIn->GetState() & PLUGIN_STATE_HAS_HELP, 0);

        // Disabled: refused without loading.
        std::unique_ptr<PlugIn> disabled = c.make();
        disabled->SetPath(U16(sandbox.PlugInPath(c.plugIn)));
        disabled->SetEnabled(false);
        // Taken after the first object of this row has loaded its library, so only a load caused
        // by the disabled object could change the count.
        const std::uint64_t loads = PlugInLoadCount();
        // Uses an entry the library does have, so the refusal can only come from the disabled
        // state. For ID that gives -14, not -4.
        EXPECT_EQ(c.callRequired(*disabled), c.unusableCode);
        EXPECT_EQ(PlugInLoadCount(), loads);

        // A file that is no library, and a file that is not there.
        for (const char* file : {"Broken.qxm", "Missing.qxm"}) {
            std::unique_ptr<PlugIn> unusable = c.make();
            unusable->SetPath(U16(sandbox.PlugInPath(file)));
            EXPECT_EQ(c.callRequired(*unusable), c.unusableCode);
            // The failed load is reported before the entry is looked up: DC answers -7 here,
            // although the same call gave -2 with a good library.
            EXPECT_EQ(c.callMissing(*unusable), c.unusableCode);
            EXPECT_FALSE(unusable->IsLoaded());
        }
    }
}

TEST(KindClasses, LoadAnswersByWhatTheLibraryIs)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm", "ID_NoDecode.qxm", "AM_Fake.qxm"});
    struct Case {
        const char* what;
        std::function<std::unique_ptr<PlugIn>()> make;
        const char* file;
        int expected;
    };
    // Separates the two ways to fail: a file that cannot be opened as a library, and a real
    // library that lacks what the kind requires. AM_Fake.qxm is valid for AM_PlugIn but is refused
    // when an ID_PlugIn loads it.
    const Case cases[] = {
        {"decoder", [] { return std::make_unique<ID_PlugIn>(); }, "ID_Trivial.qxm", PLUGIN_LOAD_OK},
        {"decoder and encoder in one library", [] { return std::make_unique<IE_PlugIn>(); }, "ID_Trivial.qxm",
         PLUGIN_LOAD_OK},
        {"lacks a required decoder entry", [] { return std::make_unique<ID_PlugIn>(); }, "ID_NoDecode.qxm",
         PLUGIN_LOAD_NOT_OF_KIND},
        {"an archive is no decoder", [] { return std::make_unique<ID_PlugIn>(); }, "AM_Fake.qxm",
         PLUGIN_LOAD_NOT_OF_KIND},
        {"missing file", [] { return std::make_unique<ID_PlugIn>(); }, "Nothing.qxm", PLUGIN_LOAD_NO_LIBRARY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<PlugIn> plugIn = c.make();
        plugIn->SetPath(U16(sandbox.PlugInPath(c.file)));
        EXPECT_EQ(plugIn->Load(), c.expected);
        // A library of the wrong kind must not stay loaded, so both queries are true for
        // PLUGIN_LOAD_OK alone.
        EXPECT_EQ(plugIn->IsLoaded(), c.expected == PLUGIN_LOAD_OK);
        EXPECT_EQ(plugIn->HasRequiredEntryPoints(), c.expected == PLUGIN_LOAD_OK);
        // Also runs after the failed loads, so Unload() has to accept a plug-in that holds no
        // library.
        plugIn->Unload();
        EXPECT_FALSE(plugIn->IsLoaded());
        EXPECT_FALSE(plugIn->HasRequiredEntryPoints());
    }
}

TEST(KindClasses, DecoderReadsMultiPageFilesWholeAndStepwise)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm"});
    const auto image = sandbox.WriteImage("two.tqx", "TQX1", 2);
    ID_PlugIn decoder;
    decoder.SetPath(U16(sandbox.PlugInPath("ID_Trivial.qxm")));
    // The record keeps only a raw pointer from c_str(), so the string needs a name of its own; a
    // temporary would be gone before OpenImage reads it.
    const std::u16string name = U16(image);
    ImageOpenRecord record{};
    record.name = name.c_str();
    PlugInHandle handle = nullptr;
    ASSERT_EQ(decoder.OpenImage(record, &handle), 0);

    ImageInfoRecord info{};
    // Asks for the list of metadata kinds as well. The list arrives in a global memory block that
    // the caller has to free, as done below.
    info.flags = IMAGE_INFO_KIND_LIST;
    ASSERT_EQ(decoder.GetImageInfo(handle, &info), 0);
    EXPECT_EQ(info.pageCount, 2);
    EXPECT_EQ(info.formatId, MakeFormatId("TQX"));
    ASSERT_EQ(info.kindCount, 1);
    EXPECT_EQ(std::memcmp(GlobalLock(info.kinds), &MetadataKind::PageText, 16), 0);
    GlobalUnlock(info.kinds);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(info.kinds), nullptr);

    PageInfoRecord page{};
    ASSERT_EQ(decoder.GetPageInfo(handle, 1, &page), 0);
    EXPECT_EQ(page.width, 6);
    EXPECT_EQ(page.height, 3);
    // Page indexes count from zero, so in a file of two pages index 1 is the last and index 2 is
    // the first one refused.
    EXPECT_EQ(decoder.GetPageInfo(handle, 2, &page), -9);

    // Whole: a packed bottom-up DIB that the host owns.
    PageDecodeInput input{};
    input.pageIndex = 1;
    PageDecodeOutput output{};
    ASSERT_EQ(decoder.PageDecode(handle, &input, &output), 0);
    ASSERT_NE(output.packedDib, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(output.packedDib));
    // The pixels follow a 40-byte header and a colour table of 256 entries of 4 bytes, so they
    // start at byte 1064.
    const std::uint8_t* bits = bytes + 40 + 1024;
    const trivial::Page expected = PatternPage(6, 3, 1);
    // DIB rows are padded to a multiple of 4 bytes, so 6 pixels of one byte take 8.
    const std::uint32_t stride = 8;
    // Offset 2 * 8 + 4 = 20 holds column 4 of the top row, which is index 4 in the unpadded
    // pattern. The next line reads offset 5, column 5 of the bottom row, index 2 * 6 + 5 = 17.
    EXPECT_EQ(bits[2 * stride + 4], expected.pixels[0 * 6 + 4]); // row 0 is stored last
    EXPECT_EQ(bits[0 * stride + 5], expected.pixels[2 * 6 + 5]);
    GlobalUnlock(output.packedDib);
    GlobalFree(output.packedDib);

    // Stepwise: rows top down, each checked as the host checks it.
    StepwiseStartRecord start{};
    ASSERT_EQ(decoder.PageDecodeStart(handle, &input, &start), 0);
    EXPECT_EQ(start.width, 6);
    std::vector<std::uint8_t> rows;
    // The bound keeps a decoder that never reports its end from looping forever. Three rows need
    // three steps and one empty step, so ten is ample, and stopping short shows up in the
    // comparison of rows.
    for (int step = 0; step < 10; ++step) {
        DecodeStepRecord record{};
        ASSERT_EQ(decoder.PageDecodeStep(handle, &record), 0);
        ASSERT_EQ(CheckDecodeStep(record, start.width, start.height), 0);
        // An empty rectangle marks the end. This has to come before the copy, because such a step
        // may carry no data.
        if (record.bottom <= record.top)
            break;
        const auto* row = static_cast<const std::uint8_t*>(record.data);
        // Takes a single row per step, without padding. A step covering several rows would lose
        // all but its first and fail the comparison below.
        rows.insert(rows.end(), row, row + (record.right - record.left));
    }
    EXPECT_EQ(rows, expected.pixels);
    EXPECT_EQ(decoder.PageDecodeStop(handle), 0);

    MD_MetadataList* list = CMetadataList::Create();
    ASSERT_EQ(decoder.GetMetadataList(handle, 1, list), 0);
    std::uint32_t size = 0;
    const std::uint8_t* text = GetPageTextBytes(list, &size);
    ASSERT_NE(text, nullptr);
    // The text is 6 characters long, and the length 7 takes in the terminating zero, which is part
    // of the stored bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), size), std::string("page 1", 7));
    // Items made by the plug-in are freed by its code; it is still loaded here.
    list->Release();

    EXPECT_EQ(decoder.IsAutoRotated(handle), -1);
    EXPECT_EQ(decoder.CloseImage(handle), 0);
}

TEST(KindClasses, HostRejectsStepsOutsideTheRaster)
{
    struct Case {
        RECT rect;
        bool data;
        int expected;
    };
    // Checked against a raster of 6 x 3. The empty rectangle without data passes as the end mark,
    // while a real row without data fails. {0, 2, 6, 4} ends below row 3 and {0, 0, 7, 1} is one
    // column too wide. The last two are inverted, and are refused rather than taken for an end
    // mark.
    const Case cases[] = {
        {{0, 0, 0, 0}, false, 0},  {{0, 1, 6, 2}, true, 0},  {{0, 1, 6, 2}, false, -2},
        {{0, -1, 6, 0}, true, -2}, {{0, 2, 6, 4}, true, -2}, {{-1, 0, 6, 1}, true, -2},
        {{0, 0, 7, 1}, true, -2},  {{4, 0, 2, 1}, true, -2}, {{0, 2, 6, 1}, true, -2},
    };
    const std::uint8_t pixels[8] = {};
    for (const Case& c : cases) {
        DecodeStepRecord step{};
        step.left = c.rect.left;
        step.top = c.rect.top;
        step.right = c.rect.right;
        step.bottom = c.rect.bottom;
        step.data = c.data ? pixels : nullptr;
        EXPECT_EQ(CheckDecodeStep(step, 6, 3), c.expected)
            << c.rect.left << ',' << c.rect.top << ',' << c.rect.right << ',' << c.rect.bottom;
    }
}

TEST(KindClasses, EncoderWritesOnePageAndMultiPageFiles)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm"});
    IE_PlugIn encoder;
    encoder.SetPath(U16(sandbox.PlugInPath("ID_Trivial.qxm")));
    std::int32_t count = 30;
    std::uint32_t formats[30];
    ASSERT_EQ(encoder.GetValidPixelFormats(MakeFormatId("TQX"), nullptr, &count, formats), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(formats[0], 72u);

    // A bottom-up 8-bit buffer of 5 x 3 with a stride of 8.
    const trivial::Page page = PatternPage(5, 3, 0);
    // Filled by byte offset: size at 0, width at 4, height at 8, bit count at 14. The positive
    // height is what marks the rows as bottom-up.
    std::uint8_t header[40] = {};
    const std::int32_t width = 5, height = 3;
    const std::uint16_t bits8 = 8;
    header[0] = 40;
    std::memcpy(header + 4, &width, 4);
    std::memcpy(header + 8, &height, 4);
    std::memcpy(header + 14, &bits8, 2);
    std::vector<std::uint8_t> bits(8 * 3);
    // Copies the top row to offset 16 and the bottom row to offset 0. Only 5 of each 8 bytes are
    // pixels; the other 3 stay zero.
    for (int row = 0; row < 3; ++row)
        std::memcpy(&bits[static_cast<std::size_t>(2 - row) * 8], &page.pixels[static_cast<std::size_t>(row) * 5], 5);
    EncodeImageRecord image{};
    image.header = reinterpret_cast<const BITMAPINFOHEADER*>(header);
    // The record only points at header and bits, so both must outlive all four encode calls that
    // use it.
    image.bits = bits.data();
    image.pixelFormat = 72;
    image.value52 = -1;
    const EncodeInformation information{0, 1};

    const std::u16string one = U16(sandbox.DataFolder() / "one.tqx");
    const EncodeStartRecord start{0, MakeFormatId("TQX"), one.c_str()};
    ASSERT_EQ(encoder.ImageEncode(start, nullptr, &information, image, nullptr), 0);
    std::vector<trivial::Page> pages;
    const std::string written = ReadFile(sandbox.DataFolder() / "one.tqx");
    // Reads the file back with the test's own decoder, so the encoder is not checked by the
    // plug-in it comes from.
    ASSERT_TRUE(trivial::Decode(reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), "TQX1", pages));
    ASSERT_EQ(pages.size(), 1u);
    // The expected rows are top down and unpadded, so equality shows that the encoder both turned
    // the rows over and dropped the padding.
    EXPECT_EQ(pages[0].pixels, page.pixels);

    const std::u16string many = U16(sandbox.DataFolder() / "many.tqx");
    const EncodeStartRecord jobStart{0, MakeFormatId("TQX"), many.c_str()};
    PlugInHandle job = nullptr;
    // A multi-page job runs in a fixed order on one handle: start, the pages by rising index, then
    // finish. The file is read only after finish has succeeded.
    ASSERT_EQ(encoder.ImageEncodeStart(jobStart, &information, &job), 0);
    for (int index = 0; index < 3; ++index)
        ASSERT_EQ(encoder.ImageEncodePage(job, index, nullptr, image, nullptr), 0);
    ASSERT_EQ(encoder.ImageEncodeFinish(job, nullptr), 0);
    const std::string multi = ReadFile(sandbox.DataFolder() / "many.tqx");
    // Emptied so that the count of 3 can only come from the second file.
    pages.clear();
    ASSERT_TRUE(trivial::Decode(reinterpret_cast<const std::uint8_t*>(multi.data()), multi.size(), "TQX1", pages));
    EXPECT_EQ(pages.size(), 3u);
}

TEST(KindClasses, InformationCopiesAndColumns)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm", "XX_FakeExtensions.qxm"});
    CX_PlugIn commands;
    commands.SetPath(U16(sandbox.PlugInPath("XX_FakeExtensions.qxm")));
    ASSERT_EQ(commands.Load(), PLUGIN_LOAD_OK);
    const auto& info = *commands.GetInfo();
    ASSERT_EQ(info.Count(), 2u);
    EXPECT_EQ(info.At(0).bytes[275], 0xAB);
    // The second record is shorter than the first, which reaches at least index 275. Index 235 is
    // the last byte copied, and the zero at 236 shows that the rest is cleared rather than left
    // undefined.
    EXPECT_EQ(info.At(1).bytes[235], 0xAB);
    EXPECT_EQ(info.At(1).bytes[236], 0); // the short form carries 236 bytes only
    EXPECT_EQ(commands.GetColumnText(3, 50), u"");

    PX_PlugIn panes;
    panes.SetPath(U16(sandbox.PlugInPath("XX_FakeExtensions.qxm")));
    ASSERT_EQ(panes.Load(), PLUGIN_LOAD_OK);
    ASSERT_EQ(panes.GetInfo()->Count(), 1u);
    EXPECT_EQ(panes.GetInfo()->Pane(0).size(), sizeof(PXP_PaneDeclaration));
    EXPECT_EQ(panes.GetColumnText(2, 50), u"Fake panes");

    ID_PlugIn decoder;
    decoder.SetPath(U16(sandbox.PlugInPath("ID_Trivial.qxm")));
    ASSERT_EQ(decoder.Load(), PLUGIN_LOAD_OK);
    EXPECT_EQ(decoder.GetColumnText(0, 50), u"ID_Trivial.qxm");
    // The limit counts the terminating zero, so 6 leaves room for 5 characters.
    EXPECT_EQ(decoder.GetColumnText(2, 6), u"ID_Tr");
    EXPECT_EQ(decoder.GetColumnText(3, 50), u"TQX");
    // "TQX" needs a limit of 4. Column 3 then comes back empty instead of cut to "TQ", unlike the
    // name in column 2.
    EXPECT_EQ(decoder.GetColumnText(3, 3), u"");
    EXPECT_EQ(decoder.GetColumnText(4, 260), U16(sandbox.PlugInsFolder()));
}

TEST(KindClasses, PlugInOrderComparesPriorityThenNameWithoutCase)
{
    // Neither plug-in is loaded, so the order rests on path and priority alone and the files need
    // not exist.
    ID_PlugIn a, b;
    a.SetPath(u"/p/id_alpha.qxm");
    b.SetPath(u"/q/ID_Beta.qxm");
    // With equal priorities the names decide. A comparison with case would put ID_Beta first,
    // since 'I' sorts before 'i'.
    EXPECT_EQ(ComparePlugIns(&a, &b), -1);
    EXPECT_EQ(ComparePlugIns(&b, &a), 1);
    b.SetPriority(1);
    a.SetPriority(2);
    // The lower priority number comes first and outweighs the name: b with 1 precedes a with 2,
    // although alpha sorts before beta.
    EXPECT_EQ(ComparePlugIns(&a, &b), 1);
    b.SetPath(u"/r/ID_ALPHA.qxm");
    b.SetPriority(2);
    // Equal priority and names that differ only in case compare as equal; the different folders
    // play no part.
    EXPECT_EQ(ComparePlugIns(&a, &b), 0);
}

TEST(GlobalMemory, BlocksCrossTheBoundaryAndForeignPointersAreRefused)
{
    HGLOBAL block = GlobalAlloc(GHND, 10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 10u);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    EXPECT_EQ(bytes[9], 0);
    bytes[0] = 7;
    // Zero here means that the last lock is gone, not that the call failed.
    EXPECT_EQ(GlobalUnlock(block), 0);
    // The block may move, so after success only the new handle may be used. The first byte must
    // survive the growth.
    HGLOBAL bigger = GlobalReAlloc(block, 100, GMEM_ZEROINIT);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(static_cast<std::uint8_t*>(GlobalLock(bigger))[0], 7);
    GlobalUnlock(bigger);
    int notABlock[8] = {};
    // A pointer that did not come from GlobalAlloc is handed back unchanged, which is how
    // GlobalFree reports failure.
    EXPECT_EQ(GlobalFree(reinterpret_cast<HGLOBAL>(notABlock)), reinterpret_cast<HGLOBAL>(notABlock));
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalFree(bigger), nullptr);
}

TEST(KindClasses, ThreadsCallingAnUnloadedPlugInLoadItOnce)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm"});
    const auto image = sandbox.WriteImage("shared.tqx", "TQX1", 2);
    const std::u16string name = U16(image);
    // Shared by all threads and deliberately not loaded here, so their first calls compete to load
    // it.
    ID_PlugIn decoder;
    decoder.SetPath(U16(sandbox.PlugInPath("ID_Trivial.qxm")));
    const std::uint64_t loads = PlugInLoadCount();
    // Workers only count their failures; the check itself runs on the main thread after the joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Captures by reference, which holds because the threads are joined before these locals go
        // out of scope.
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                ImageOpenRecord record{};
                record.name = name.c_str();
                PlugInHandle handle = nullptr;
                ImageInfoRecord info{};
                // The order matters: the handle is used only once OpenImage has succeeded. Each
                // round has its own handle, so images from several threads are open on one plug-in
                // at once.
                if (decoder.OpenImage(record, &handle) != 0 || decoder.GetImageInfo(handle, &info) != 0 ||
                    info.pageCount != 2 || decoder.CloseImage(handle) != 0)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // One load for 80 rounds also shows that closing an image does not unload the library, since a
    // reload would raise the count further.
    EXPECT_EQ(PlugInLoadCount(), loads + 1);
}
