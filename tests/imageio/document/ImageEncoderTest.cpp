// The image encoder: replacing pages of existing files, writing new files through a temporary
// file, one-shot plug-ins, pixel-format negotiation, progress and the one-call functions.

#include "tests/imageio/document/DocumentTestSupport.h"

#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"

#include "platform/base/Text.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <fstream>
#include <vector>

using namespace orquil::test;

namespace {

/// A grey buffer whose pixels are all value.
CDIBPtr GreyDIB(int width, int height, BYTE value)
{
    // Entry i of the palette is the grey of level i, so a pixel's index is also its brightness and
    // a test can compare written bytes with the fill value directly.
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[static_cast<std::size_t>(i)] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 8, 256, grey.data());
    // Rows are filled to the full stride and not just to the width, so bytes that pad a row carry
    // the value too. Each row is asked for by number, which keeps the fill independent of the
    // order in which rows lie in memory.
    for (int row = 0; row < height; ++row)
        std::memset(dib->GetScanLine(row), value, dib->GetStride());
    return dib;
}

// Names are sorted because a directory iterator gives no order. Comparing the whole list, and not
// just looking for the target, is how the tests below prove that no temporary file stays behind.
std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The four pages differ in size, pattern and text, and mix depths of 8, 24 and 64 bits, so a page
// that is swapped, converted or dropped during a rewrite shows up in the comparison.
doc::File FourPages()
{
    doc::File file;
    file.infoFlags = 1;
    file.pages = {PatternPage(9, 5, 8, 0, "page 0"), PatternPage(6, 4, 24, 1, "page 1"),
                  PatternPage(7, 3, 8, 2, "page 2"), PatternPage(5, 3, 64, 3, "page 3")};
    return file;
}

// Collects the (done, total) pairs of a progress callback. The callback is a static function, so
// the log itself travels as the context pointer and must outlive the encoding call that reports to
// it.
struct ProgressLog {
    std::vector<std::pair<int, int>> calls;
    static std::int32_t Record(void* context, std::int32_t done, std::int32_t total)
    {
        static_cast<ProgressLog*>(context)->calls.emplace_back(done, total);
        // The answer is the same for each report, and the encoding that uses this callback runs
        // through to success with it.
        return 1;
    }
};

} // namespace

class ImageEncoding : public DocumentTest {};

// Replaces page 2 of four and keeps the rest. It also shows the order of a job: Start, EncodePage,
// Finish, and after that only refusals.
TEST_F(ImageEncoding, ReplacingAPageKeepsTheOthersWithTheirDepthAndMetadata)
{
    const doc::File original = FourPages();
    const auto path = WriteDoc("four.tdc", original);
    const CDIBPtr replacement = GreyDIB(4, 2, 200);
    CMetadataList* metadata = CMetadataList::Create();
    MD_MetadataItem* text = CStringMetadataItem::Create(MetadataKind::PageText, "new page");
    metadata->AddItem(text);
    // The item is released as soon as it is added, although its text is still to be written: from
    // here on the list's own reference keeps it alive.
    text->Release();
    EncodeImageRecord record{};
    // The flag goes together with the metadata member. Records elsewhere in these tests that carry
    // no metadata leave both at zero.
    record.flags = ENCODE_IMAGE_HAS_METADATA;
    // The record only points into the replacement's buffer, so the DIB has to stay alive while the
    // page is encoded.
    record.header = replacement->GetHeader();
    record.bits = replacement->GetBits();
    record.metadata = metadata;

    ImageEncoder encoder;
    ASSERT_EQ(encoder.Start(kDocFormat, U16(path).c_str()), 0);
    ASSERT_EQ(encoder.EncodePage(2, 1, &record, nullptr, nullptr, nullptr), 0);
    // Page 3 lies behind the replaced one and no call here names it; the job brings it over by
    // itself before the target is exchanged.
    ASSERT_EQ(encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), 0);
    metadata->Release();

    const doc::File written = ReadDoc(path);
    ASSERT_EQ(written.pages.size(), 4u);
    // Page 2 is left out because it is the replaced one. The trace adds the page number to a
    // failure message.
    for (const std::size_t page : {0u, 1u, 3u}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(written.pages[page].bits, original.pages[page].bits);
        EXPECT_EQ(written.pages[page].width, original.pages[page].width);
        EXPECT_EQ(written.pages[page].pixels, original.pages[page].pixels);
        EXPECT_EQ(written.pages[page].text, original.pages[page].text);
    }
    EXPECT_EQ(written.pages[2].width, 4u);
    // The replacement has 4 by 2 pixels of one byte each, which makes 8 bytes of value 200.
    EXPECT_EQ(written.pages[2].pixels, std::vector<std::uint8_t>(8, 200));
    EXPECT_EQ(written.pages[2].text, "new page");
    // The target is the only file in the folder, so the rewrite has cleared its temporary file
    // away.
    EXPECT_EQ(FilesIn(DataFolder()), std::vector<std::string>{"four.tdc"});
    // A finished job does nothing more.
    EXPECT_EQ(encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), -6);
    EXPECT_EQ(encoder.Close(), -6);
}

// Two ways for a rewrite to come to nothing: the job is closed before Finish, or Finish meets a
// page it cannot carry over. In both the target must keep its old bytes and the folder must hold
// nothing new.
TEST_F(ImageEncoding, AnUnfinishedOrFailedRewriteLeavesTheTargetAsItWas)
{
    const CDIBPtr replacement = GreyDIB(4, 2, 200);
    EncodeImageRecord record{};
    record.header = replacement->GetHeader();
    record.bits = replacement->GetBits();
    // finish chooses the call that ends the job, Finish or Close, and expected is the answer of
    // that call.
    struct Case {
        const char* situation;
        bool brokenLastPage;
        bool finish;
        int expected;
    };
    const Case cases[] = {
        {"closed without finishing", false, false, -8},
        {"a kept page cannot be decoded", true, true, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        doc::File file = FourPages();
        // The damage is on page 3 while page 0 gets replaced, so the broken page is one the job
        // has to take over from the old file.
        if (c.brokenLastPage)
            file.pages[3].flags = doc::kFailsToDecode;
        const auto path = WriteDoc("four.tdc", file);
        // The whole file is compared byte for byte, which also catches a rewrite that would decode
        // to the same pages.
        const std::string before = ReadFile(path);
        ImageEncoder encoder;
        ASSERT_EQ(encoder.Start(kDocFormat, U16(path).c_str()), 0);
        // This succeeds even with the broken page in the file. The fault comes to light only when
        // Finish deals with the kept pages, and its answer is -4.
        ASSERT_EQ(encoder.EncodePage(0, 1, &record, nullptr, nullptr, nullptr), 0);
        // Close on a job that was started but not finished answers -8, unlike the -6 it gives once
        // Finish has succeeded.
        EXPECT_EQ(c.finish ? encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr) : encoder.Close(),
                  c.expected);
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_EQ(FilesIn(DataFolder()), std::vector<std::string>{"four.tdc"});
    }
}

// With ExistingPages::Replace the old content does not matter: a four-page file shrinks to the one
// new page, and a file that is no picture at all can be overwritten.
TEST_F(ImageEncoding, ReplacingTheWholeFileDropsItsOtherPagesAndNeedsNoReadableTarget)
{
    const CDIBPtr replacement = GreyDIB(4, 2, 200);
    EncodeImageRecord record{};
    record.header = replacement->GetHeader();
    record.bits = replacement->GetBits();
    struct Case {
        const char* target;
        bool readable;
    };
    for (const Case& c : {Case{"four pages", true}, Case{"not a picture", false}}) {
        SCOPED_TRACE(c.target);
        // Both cases use the same file name, so the second one overwrites what the first has
        // written.
        const auto path = c.readable ? WriteDoc("target.tdc", FourPages()) : DataFolder() / "target.tdc";
        if (!c.readable) {
            WriteFile(path, "not a picture");
            // Keeping the other pages needs them read first.
            ImageEncoder keeping;
            EXPECT_EQ(keeping.Start(kDocFormat, U16(path).c_str()), -4);
        }
        ImageEncoder encoder;
        // The mode is the only difference from the call that was just refused with -4 on the same
        // unreadable file.
        ASSERT_EQ(encoder.Start(kDocFormat, U16(path).c_str(), ImageEncoder::ExistingPages::Replace), 0);
        EXPECT_EQ(encoder.EncodePage(1, 1, &record, nullptr, nullptr, nullptr), -6); // pages come in order
        // The refused page 1 has not spoiled the job: page 0 is still accepted, and the file ends
        // up with one page.
        ASSERT_EQ(encoder.EncodePage(0, 1, &record, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), 0);
        const doc::File written = ReadDoc(path);
        ASSERT_EQ(written.pages.size(), 1u);
        EXPECT_EQ(written.pages[0].pixels, std::vector<std::uint8_t>(8, 200));
        // For the unreadable target this also covers the refused Start, which must not leave a
        // temporary file either.
        EXPECT_EQ(FilesIn(DataFolder()), std::vector<std::string>{"target.tdc"});
    }
}

// A new file is built up under a temporary name and takes its real name in Finish. The second half
// lets Finish fail and expects neither name to remain.
TEST_F(ImageEncoding, NewFilesAppearOnlyWhenFinished)
{
    const auto path = DataFolder() / "new.tdc";
    ImageEncoder encoder;
    ASSERT_EQ(encoder.Start(kDocFormat, U16(path).c_str()), 0);
    const CDIBPtr page = GreyDIB(3, 3, 9);
    EncodeImageRecord record{};
    record.header = page->GetHeader();
    record.bits = page->GetBits();
    EXPECT_EQ(encoder.EncodePage(1, 1, &record, nullptr, nullptr, nullptr), -6); // pages come in order
    ASSERT_EQ(encoder.EncodePage(0, 1, &record, nullptr, nullptr, nullptr), 0);
    // One record can serve several pages. Here the same grey buffer is written twice and counts as
    // two pages below.
    ASSERT_EQ(encoder.EncodePage(1, 1, &record, nullptr, nullptr, nullptr), 0);
    // Two pages are encoded by now, yet nothing is visible under the target's name before Finish.
    EXPECT_FALSE(std::filesystem::exists(path));
    // The name is fetched while the job is still open, so that its disappearance can be checked
    // after Finish. It comes as UTF-16 and is converted for the file system calls.
    const std::filesystem::path temp(orquil::text::Utf16ToUtf8(encoder.GetTempName()));
    // The temporary file lies beside the target, which is why a listing of the data folder is
    // enough to notice one that was left over.
    EXPECT_EQ(temp.parent_path(), DataFolder());
    ASSERT_EQ(encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(ReadDoc(path).pages.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(temp));

    // The plug-in fails to finish: no target, no temporary file.
    const auto failing = DataFolder() / "failing.tdc";
    CMetadataList* metadata = CMetadataList::Create();
    // This page text makes the test plug-in fail when it finishes. Encoding the page still
    // succeeds, so the error arises as late as it can.
    MD_MetadataItem* text = CStringMetadataItem::Create(MetadataKind::PageText, "fail-finish");
    metadata->AddItem(text);
    text->Release();
    // Header and bits are still those of the grey page from above; only the metadata is added to
    // the record.
    record.flags = ENCODE_IMAGE_HAS_METADATA;
    record.metadata = metadata;
    ImageEncoder second;
    ASSERT_EQ(second.Start(kDocFormat, U16(failing).c_str()), 0);
    ASSERT_EQ(second.EncodePage(0, 1, &record, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(second.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), -5);
    // Two codes come out of one failure: Finish reports -5 for the job, while GetLastError holds
    // -3.
    EXPECT_EQ(second.GetLastError(), -3);
    metadata->Release();
    // Only the file from the first half is left, so the failed job has removed its temporary file
    // and made no target.
    EXPECT_EQ(FilesIn(DataFolder()), std::vector<std::string>{"new.tdc"});
}

// A scratch target is the exception to the temporary file: the pages go straight into the caller's
// file. The price is that a failed write cannot leave the old content, so the file is removed.
TEST_F(ImageEncoding, AScratchTargetIsWrittenInPlace)
{
    const auto scratch = DataFolder() / "zelscratch.tdc";
    // Writes one square page and gives back the result of Finish. The answers -100 and -101 mark a
    // failure in Start or EncodePage and lie well outside the encoder's codes seen here, so a
    // failed check tells which step it was.
    const auto write = [&](int side, bool fail) {
        ImageEncoder encoder;
        // The choice has to be made before Start, which is the call that decides where the pages
        // go.
        encoder.SetScratchTarget(true);
        if (encoder.Start(kDocFormat, U16(scratch).c_str(), ImageEncoder::ExistingPages::Replace) != 0)
            return -100;
        const CDIBPtr page = GreyDIB(side, side, 7);
        EncodeImageRecord record{};
        record.header = page->GetHeader();
        record.bits = page->GetBits();
        CMetadataList* metadata = CMetadataList::Create();
        // The list is created in either case, but the record points to it only when the write is
        // meant to fail.
        if (fail) {
            MD_MetadataItem* text = CStringMetadataItem::Create(MetadataKind::PageText, "fail-finish");
            metadata->AddItem(text);
            text->Release();
            record.flags = ENCODE_IMAGE_HAS_METADATA;
            record.metadata = metadata;
        }
        const int encoded = encoder.EncodePage(0, 1, &record, nullptr, nullptr, nullptr);
        // The list is given up before Finish, and the failure asked for in its text still has to
        // happen there. The caller's reference is therefore needed only until EncodePage returns.
        metadata->Release();
        return encoded != 0 ? -101 : encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr);
    };
    // The inode number identifies the file behind the name. A new file moved over the old one
    // would carry another number even with the same name and content. Zero stands for a file that
    // cannot be read by stat.
    const auto inodeOf = [](const std::filesystem::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    // The caller's empty scratch file receives the pages itself: same file, nothing beside it.
    { std::ofstream(scratch) << ""; }
    const ino_t made = inodeOf(scratch);
    ASSERT_EQ(write(3, false), 0);
    // The same inode after the write proves that the existing file was filled and not exchanged.
    EXPECT_EQ(inodeOf(scratch), made);
    EXPECT_EQ(ReadDoc(scratch).pages.at(0).width, 3u);
    EXPECT_EQ(FilesIn(DataFolder()), std::vector<std::string>{"zelscratch.tdc"});
    // Written again, it holds only the new pages.
    ASSERT_EQ(write(5, false), 0);
    // The first write left one page of width 3. One page of width 5 now means that the old content
    // was cut off, with nothing appended to it or left over from it.
    EXPECT_EQ(ReadDoc(scratch).pages.size(), 1u);
    EXPECT_EQ(ReadDoc(scratch).pages.at(0).width, 5u);
    // A failed write takes the scratch file away with it.
    EXPECT_EQ(write(4, true), -5);
    // The scratch file existed before this write, and after the failure not even its old version
    // remains.
    EXPECT_TRUE(FilesIn(DataFolder()).empty());
}

// Each refusal has its own code: -7 for an argument that cannot be used, -1 for a format without
// an encoder. None of them may create a file.
TEST_F(ImageEncoding, StartRefusesWhatItCannotWrite)
{
    ImageEncoder encoder;
    EXPECT_EQ(encoder.Start(kDocFormat, nullptr), -7);
    // The name is sized from the folder so that the path is too long wherever the tests run. With
    // a folder of 30 characters it is 30 + 1 for the separator + 270 + 4 for the extension, 305 in
    // all. The subtraction is unsigned and needs a folder path of at most 300 characters.
    const std::string longName =
        (DataFolder() / std::string(300 - DataFolder().string().size(), 'n')).string() + ".tdc";
    EXPECT_EQ(encoder.Start(kDocFormat, orquil::text::Utf8ToUtf16(longName).c_str()), -7);
    EXPECT_EQ(encoder.Start(MakeFormatId("NONE"), U16(DataFolder() / "x.none").c_str()), -1);
    // No job is open here, but the null record is what gets reported: -7 and not the -6 of a call
    // out of turn.
    EXPECT_EQ(encoder.EncodePage(0, 1, nullptr, nullptr, nullptr, nullptr), -7);
    EXPECT_TRUE(FilesIn(DataFolder()).empty());
}

// A one-shot plug-in takes a single page. The surplus page is refused with -2, and the page
// already accepted can still be finished.
TEST_F(ImageEncoding, OneShotPlugInsWriteOnePage)
{
    const auto path = DataFolder() / "single.td1";
    const CDIBPtr page = GreyDIB(3, 2, 77);
    EncodeImageRecord record{};
    record.header = page->GetHeader();
    record.bits = page->GetBits();
    ImageEncoder encoder;
    ASSERT_EQ(encoder.Start(kOneShotFormat, U16(path).c_str()), 0);
    ASSERT_EQ(encoder.EncodePage(0, 1, &record, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(encoder.EncodePage(1, 1, &record, nullptr, nullptr, nullptr), -2);
    ASSERT_EQ(encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), 0);
    const doc::File written = ReadDoc(path);
    ASSERT_EQ(written.pages.size(), 1u);
    // The picture has 3 by 2 pixels, so 6 bytes are expected. Bytes that pad the DIB's rows do not
    // reach the file, although GreyDIB fills them as well.
    EXPECT_EQ(written.pages[0].pixels, std::vector<std::uint8_t>(6, 77));
}

// The encoder converts a page when the plug-in does not take its pixel format, and gives up with
// -8 when no conversion leads to a format the plug-in accepts.
TEST_F(ImageEncoding, PixelFormatsAreNegotiatedAndProgressSplitInHalves)
{
    // A page at 16 bits per channel for a plug-in that takes 24-bit colour only.
    doc::File deep;
    deep.pages = {PatternPage(5, 3, 64, 0)};
    Image image(U16(WriteDoc("deep.tdc", deep)).c_str(), 0);
    ImageDecodeRequest request;
    // Asks the decoder to keep the deep buffer beside the page's ordinary DIB. The check on
    // GetPageAltDIB makes sure it is there, since the conversion below is meant to start from
    // 16-bit samples.
    request.keepDecodedBuffer = 1;
    ASSERT_TRUE(image.Decode(request));
    ASSERT_TRUE(image.GetPageAltDIB().IsValid());

    const auto path = DataFolder() / "rgb.td2";
    ProgressLog log;
    ImageEncoder encoder;
    ASSERT_EQ(encoder.Start(kRgbOnlyFormat, U16(path).c_str()), 0);
    ASSERT_EQ(encoder.EncodePageFromImage(0, 1, &image, nullptr, &ProgressLog::Record, &log), 0);
    ASSERT_EQ(encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), 0);
    const doc::File written = ReadDoc(path);
    ASSERT_EQ(written.pages.size(), 1u);
    EXPECT_EQ(written.pages[0].bits, 24u);
    // Each 8-bit sample is the high byte of the 16-bit one (red, green, blue words).
    EXPECT_EQ(written.pages[0].pixels[0], deep.pages[0].pixels[5]);
    // The 24-bit page stores blue first and the 64-bit page red first, each word with its low byte
    // in front. Output byte 2 is red, from the word in bytes 0 and 1, so its high byte is byte 1.
    // Output byte 0 is blue, from the word in bytes 4 and 5, so its high byte is byte 5.
    EXPECT_EQ(written.pages[0].pixels[2], deep.pages[0].pixels[1]);
    // This has to stop the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back(), std::make_pair(8, 8)); // encoding fills the second half
    // The page was decoded beforehand, so no report falls into the first half: done runs between 4
    // and 8. The page has just 3 rows, so the total of 8 is not its row count.
    for (const auto& [done, total] : log.calls) {
        EXPECT_EQ(total, 8);
        EXPECT_GE(done, 4);
    }

    // 32-bit pixels reach none of the plug-in's formats.
    CDIBPtr wide = CDIBFactory::Acquire()->GetDIB(4, 4, 32);
    const auto unreachable = DataFolder() / "none.td2";
    // The one-call function gives the same -8 as the job further down and leaves no file under the
    // target's name.
    EXPECT_EQ(EncodeDIBToFile(wide, kRgbOnlyFormat, nullptr, U16(unreachable).c_str(), nullptr, nullptr), -8);
    EXPECT_FALSE(std::filesystem::exists(unreachable));
    // The file written above now serves as an existing target, to show that a failed negotiation
    // does not harm it either.
    const std::string before = ReadFile(path);
    EncodeImageRecord record{};
    record.header = wide->GetHeader();
    record.bits = wide->GetBits();
    ImageEncoder job;
    ASSERT_EQ(job.Start(kRgbOnlyFormat, U16(path).c_str()), 0);
    EXPECT_EQ(job.EncodePage(0, 1, &record, nullptr, nullptr, nullptr), -8);
    // EncodePage was refused, so the job never reaches Finish and closing it answers -8 like any
    // unfinished one.
    EXPECT_EQ(job.Close(), -8);
    EXPECT_EQ(ReadFile(path), before);
}

// The one-call functions bundle Start, EncodePage and Finish. They replace the target as a whole,
// so an older file that is no picture is no obstacle.
TEST_F(ImageEncoding, OneCallFunctionsWriteThroughATemporaryFile)
{
    const auto path = DataFolder() / "once.tdc";
    WriteFile(path, "an older file");
    ASSERT_EQ(EncodeDIBToFile(GreyDIB(6, 2, 5), kDocFormat, nullptr, U16(path).c_str(), nullptr, nullptr), 0);
    const doc::File written = ReadDoc(path);
    ASSERT_EQ(written.pages.size(), 1u);
    // 6 by 2 pixels make 12 bytes of value 5.
    EXPECT_EQ(written.pages[0].pixels, std::vector<std::uint8_t>(12, 5));
    EXPECT_EQ(FilesIn(DataFolder()), std::vector<std::string>{"once.tdc"});
    // An unknown format is refused with -1, although the target of the same name exists and could
    // be written.
    EXPECT_EQ(EncodeDIBToFile(GreyDIB(2, 2, 5), MakeFormatId("NONE"), nullptr, U16(path).c_str(), nullptr, nullptr),
              -1);

    // A packed buffer whose header claims more pixels than the block holds is refused.
    const CDIBPtr dib = GreyDIB(6, 2, 5);
    // The header takes 40 bytes and the palette 1024, and the block has 4 bytes more for pixels.
    // An 8-bit picture of 6 by 2 needs rows of 8 bytes, 16 in all, so the block is 12 bytes short.
    const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + 256 * 4;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, headerBytes + 4);
    // One copy takes header and palette together, which relies on the DIB keeping its colour table
    // directly behind the header.
    std::memcpy(GlobalLock(block), dib->GetHeader(), headerBytes);
    GlobalUnlock(block);
    EXPECT_EQ(EncodePackedDIBToFile(block, kDocFormat, nullptr, U16(path).c_str(), nullptr, nullptr), -7);
    // The block still belongs to the caller after the call and is freed here.
    GlobalFree(block);
    // The refused calls have left the earlier picture in place.
    EXPECT_EQ(ReadDoc(path).pages.size(), 1u);
}

// The creation time is kept in an extended attribute of the file. A rewrite produces a new file
// that starts without it, so the encoder has to carry the attribute over.
TEST_F(ImageEncoding, RewritingKeepsTheCreationTime)
{
    const auto path = WriteDoc("four.tdc", FourPages());
    const std::string stamp = "\x01\x02\x03\x04\x05\x06\x07\x08";
    // Some file systems do not support user attributes. The test is skipped there, as it would
    // have nothing to compare.
    if (::setxattr(path.c_str(), "user.orquil.ctime", stamp.data(), stamp.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no user attributes";
    const CDIBPtr replacement = GreyDIB(4, 2, 1);
    EncodeImageRecord record{};
    record.header = replacement->GetHeader();
    record.bits = replacement->GetBits();
    ImageEncoder encoder;
    ASSERT_EQ(encoder.Start(kDocFormat, U16(path).c_str()), 0);
    ASSERT_EQ(encoder.EncodePage(0, 1, &record, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), 0);
    // The buffer is larger than the 8 bytes expected, so a value that had grown would be seen by
    // its length and would not merely fail to fit.
    char value[16] = {};
    ASSERT_EQ(::getxattr(path.c_str(), "user.orquil.ctime", value, sizeof value), 8);
    EXPECT_EQ(std::string(value, 8), stamp);
}
