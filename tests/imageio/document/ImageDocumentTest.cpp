// The image document: lazy opening, result codes, pages and their information, page metadata,
// documents made from pixel buffers, develop sizes and quarter turns.

#include "tests/imageio/document/DocumentTestSupport.h"

#include "core/CParameterText.h"
#include "imageio/FileImageSource.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "metadata/CMetadataList.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MediaMetadata.h"
#include "metadata/ZelMetadata.h"

#include <functional>
#include <memory>

using namespace orquil::test;

namespace {

/// A file source that counts how often it is opened.
class CountingSource : public FileImageSource {
public:
    using FileImageSource::FileImageSource;
    bool Open() override
    {
        // Counting comes before the base call, so an open that fails is counted too.
        ++opens;
        return FileImageSource::Open();
    }
    int opens = 0;
};

// The pages differ in size, depth and text, so an answer shows which page it came from: width 10
// or 7, 8 or 24 bits, "first" or "second".
doc::File TwoPages()
{
    doc::File file;
    file.pages.push_back(PatternPage(10, 6, 8, 0, "first"));
    file.pages.push_back(PatternPage(7, 4, 24, 1, "second"));
    return file;
}

} // namespace

class ImageDocument : public DocumentTest {};

TEST_F(ImageDocument, InformationIsReadLazilyOnce)
{
    const auto path = WriteDoc("two.tdc", TwoPages());
    auto* source = new CountingSource(U16(path).c_str());
    Image image(source, true);
    // Making the document does not touch the source. The first query for a size opens it, and the
    // answers after that come from what was read then, so the count stays at 1.
    EXPECT_EQ(source->opens, 0);
    EXPECT_EQ(image.GetWidth(), 10);
    EXPECT_EQ(source->opens, 1);
    EXPECT_EQ(image.GetHeight(), 6);
    EXPECT_EQ(image.GetFormatCode(), kDocFormat);
    EXPECT_EQ(image.GetPageCount(), 2);
    EXPECT_TRUE(image.IsPageGreyscale());
    EXPECT_EQ(image.GetBitsPerPixel(), 8);
    EXPECT_EQ(source->opens, 1);
    // This counts opens of the decoder, apart from the opens of the source counted above. Both
    // have to stay at one for the information to be read once.
    EXPECT_EQ(DecoderCounter("Test_OpenCalls"), 1);
    // The handle is closed between queries: an explicit open succeeds.
    EXPECT_EQ(image.Open(), IMAGE_OK);
    image.Close();
}

TEST_F(ImageDocument, ResultCodesOfOpeningAndPages)
{
    const auto path = WriteDoc("two.tdc", TwoPages());
    WriteFile(DataFolder() / "noise.tdc", "not an image of any kind");
    const std::string bytes = doc::Encode(TwoPages());
    struct Case {
        const char* situation;
        std::function<int()> run;
        int expected;
    };
    // Each case makes an Image of its own inside its function, so no state is carried from one to
    // the next and the order of the cases does not matter.
    const Case cases[] = {
        {"an image opens",
         [&] {
             Image image(U16(path).c_str(), 0);
             return image.Open();
         },
         IMAGE_OK},
        {"a memory block opens",
         [&] {
             Image image(u"memory.tdc", bytes.data(), static_cast<std::uint64_t>(bytes.size()));
             return image.Open();
         },
         IMAGE_OK},
        {"opened twice",
         [&] {
             Image image(U16(path).c_str(), 0);
             // The first open is left standing. A second one is refused, not counted, which is why
             // other tests can use an Open that succeeds as proof that the document was closed.
             image.Open();
             return image.Open();
         },
         IMAGE_WRONG_STATE},
        {"no source",
         [] {
             Image image;
             return image.Open();
         },
         IMAGE_WRONG_STATE},
        {"a missing file",
         [&] {
             Image image(U16(DataFolder() / "missing.tdc").c_str(), 0);
             return image.Open();
         },
         IMAGE_SOURCE_NOT_OPEN},
        {"no decoder takes it",
         [&] {
             // The name has the extension of the test format, but the content decides: bytes that
             // no decoder takes give IMAGE_NO_DECODER, while a file that is not there gives
             // IMAGE_SOURCE_NOT_OPEN.
             Image image(U16(DataFolder() / "noise.tdc").c_str(), 0);
             return image.Open();
         },
         IMAGE_NO_DECODER},
        {"the page after the last",
         [&] {
             Image image(U16(path).c_str(), 0);
             // Pages count from 0, so the page count itself, here 2, is the first index that does
             // not exist.
             return image.SetCurrentPage(image.GetPageCount());
         },
         IMAGE_NO_SUCH_PAGE},
        {"stop without a decode",
         [&] {
             Image image(U16(path).c_str(), 0);
             return image.DecodeStop(false);
         },
         IMAGE_WRONG_STATE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.situation;
}

TEST_F(ImageDocument, MissingPageKeepsCurrentPageAndLeavesNothingOpen)
{
    Image image(U16(WriteDoc("two.tdc", TwoPages())).c_str(), 0);
    EXPECT_EQ(image.SetCurrentPage(1), IMAGE_OK);
    EXPECT_EQ(image.GetNativeWidth(), 7);
    // The refused change leaves page 1 current. Queries for a missing page answer with neutral
    // values: no page, width 0, scale 1.0.
    EXPECT_EQ(image.SetCurrentPage(2), IMAGE_NO_SUCH_PAGE);
    EXPECT_EQ(image.GetCurrentPage(), 1);
    EXPECT_EQ(image.GetPage(2), nullptr);
    EXPECT_EQ(image.GetWidth(5), 0);
    EXPECT_DOUBLE_EQ(image.GetScaleFactor(5), 1.0);
    // An Open on a document that is still open gives IMAGE_WRONG_STATE, so IMAGE_OK shows that
    // none of the failed lookups left the file open.
    EXPECT_EQ(image.Open(), IMAGE_OK);
}

// Pages read one after the other through one document share one open of the decoder, so that a
// decoder of several pages goes on from where the last page left it. A file changed in between is
// opened again and read as it now is; a one-page document is closed after each use.
TEST_F(ImageDocument, PagesReadOneAfterTheOtherShareOneOpen)
{
    doc::File file;
    // The pattern starts at 0, 10 and 20, so the first pixel tells which page was decoded.
    for (int page = 0; page < 3; ++page)
        file.pages.push_back(PatternPage(6, 4, 8, 10 * page));
    const auto path = WriteDoc("three.tdc", file);
    const auto firstPixel = [](Image& image) {
        BYTE bgr[3] = {};
        const CDIBPtr dib = image.GetPageDIB();
        if (dib.IsValid())
            dib->GetPixel(bgr, 0, 0);
        return static_cast<int>(bgr[0]);
    };
    // Before the decoder is loaded the counter reads -1. Taken as it is, the first open would look
    // like 1 - (-1) = 2 opens, so it is raised to 0.
    const int before = std::max(DecoderCounter("Test_OpenCalls"), 0); // -1 until the decoder is loaded
    {
        Image image(U16(path).c_str(), 0);
        // The order runs forward and then back, so the shared open has to serve earlier pages as
        // well as the following ones: five decodes, one open.
        for (const int page : {0, 1, 2, 1, 0}) {
            SCOPED_TRACE(page);
            ASSERT_EQ(image.SetCurrentPage(page), IMAGE_OK);
            ASSERT_TRUE(image.Decode(ImageDecodeRequest{}));
            EXPECT_EQ(firstPixel(image), 10 * page);
        }
        EXPECT_EQ(DecoderCounter("Test_OpenCalls") - before, 1);

        // The file is rewritten while the document still exists. The next decode has to show the
        // new first pixel 77, not the 10 read before, at the price of exactly one more open.
        file.pages[1] = PatternPage(6, 4, 8, 77, "edited since");
        WriteDoc("three.tdc", file);
        ASSERT_EQ(image.SetCurrentPage(1), IMAGE_OK);
        ASSERT_TRUE(image.Decode(ImageDecodeRequest{}));
        EXPECT_EQ(firstPixel(image), 77);
        EXPECT_EQ(DecoderCounter("Test_OpenCalls") - before, 2);
    }

    doc::File single;
    single.pages.push_back(PatternPage(6, 4, 8, 5));
    const auto one = WriteDoc("one.tdc", single);
    Image image(U16(one).c_str(), 0);
    // The decoder is loaded by now, so the counter can be taken as it is. Two decodes of a
    // one-page document add two opens, as nothing is held open between them.
    const int opens = DecoderCounter("Test_OpenCalls");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(image.Decode(ImageDecodeRequest{}));
        EXPECT_EQ(firstPixel(image), 5);
    }
    EXPECT_EQ(DecoderCounter("Test_OpenCalls") - opens, 2);
}

TEST_F(ImageDocument, PageInformationStopsAtThePageCount)
{
    // This decoder answers page information for any index.
    doc::File file = TwoPages();
    // With this flag the decoder would answer for page 2 as well, so asking until it refuses would
    // not end. The page count of 2 has to be the limit, both when reading all pages and when
    // changing to one.
    file.infoFlags = doc::kEndlessPageInfo;
    Image image(U16(WriteDoc("endless.tdc", file)).c_str(), 0);
    EXPECT_EQ(image.ReadAllPageInfo(), IMAGE_OK);
    EXPECT_EQ(image.GetPageCount(), 2);
    EXPECT_NE(image.GetPage(1), nullptr);
    EXPECT_EQ(image.GetPage(2), nullptr);
    EXPECT_EQ(image.SetCurrentPage(2), IMAGE_NO_SUCH_PAGE);
}

TEST_F(ImageDocument, PageMetadataListsAndKinds)
{
    Image image(U16(WriteDoc("two.tdc", TwoPages())).c_str(), 0);
    // The kind lists answer without fetching the metadata.
    EXPECT_TRUE(image.HasPageText());
    EXPECT_FALSE(image.HasExif());
    ASSERT_NE(image.GetPageText(1), nullptr);
    EXPECT_EQ(std::u16string(image.GetPageText(1)), u"second");
    EXPECT_EQ(std::u16string(image.GetPageText(0)), u"first");

    // Each call hands out a reference that the caller must release, even though both calls return
    // the same object kept with the page. That is why there are two Release calls for one list.
    CMetadataList* whole = image.GetPageMetadataList(0);
    ASSERT_NE(whole, nullptr);
    CMetadataList* again = image.GetPageMetadataList(0);
    EXPECT_EQ(whole, again); // kept with the page
    EXPECT_EQ(whole->GetCount(), 1);
    whole->Release();
    again->Release();

    const GUID exif = MetadataKind::Exif;
    // A filter that matches nothing gives an empty list, which must be released like any other. A
    // page that does not exist gives null instead, so callers have to tell the two apart.
    CMetadataList* filtered = image.GetPageMetadataList(0, 1, &exif);
    ASSERT_NE(filtered, nullptr);
    EXPECT_EQ(filtered->GetCount(), 0);
    filtered->Release();
    EXPECT_EQ(image.GetPageMetadataList(7), nullptr);
    EXPECT_EQ(image.GetPageText2(0), nullptr);

    // No audio annotation: no file, and the answer follows the last result.
    const auto audio = DataFolder() / "audio.wav";
    // True here does not mean that a file was written. A caller who needs the audio has to check
    // that the file exists.
    EXPECT_TRUE(image.SaveAudioToFile(U16(audio).c_str()));
    EXPECT_FALSE(std::filesystem::exists(audio));
    // The test decoder has no colour-profile entry.
    EXPECT_FALSE(image.SaveColorProfile(U16(DataFolder() / "profile.icc").c_str()));
    // Unlike the missing audio annotation, a decoder without the profile entry makes the call
    // fail, and the last result names the reason.
    EXPECT_EQ(image.GetLastResult(), IMAGE_NO_PROFILE_ENTRY);
}

TEST_F(ImageDocument, PageTablesAreReconciledOnceAndKeptWithThePage)
{
    doc::File file;
    // The page text is an XMP packet whose single property is the camera maker, so a maker found
    // in the EXIF table can have come only from the packet.
    file.pages.push_back(PatternPage(4, 4, 24, 0,
                                     "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                     "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                     "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
                                     "tiff:Make=\"Maker\"/></rdf:RDF></x:xmpmeta>"));
    Image image(U16(WriteDoc("xmp.tdc", file)).c_str(), 0);
    ASSERT_EQ(image.GetPageCount(), 1); // loads the decoder, so that its counter can be read
    const int before = DecoderCounter("Test_MetadataCalls");
    ExifMetadata* exif = image.GetPageExifMetadata(0);
    ASSERT_NE(exif, nullptr);
    // The same pointer comes back, so the table belongs to the page and the test does not free it.
    // The EXIF, IPTC and Zel tables together cost one metadata call of the decoder.
    EXPECT_EQ(image.GetPageExifMetadata(0), exif) << "the page keeps its table";
    EXPECT_NE(image.GetPageIptcMetadata(0), nullptr);
    EXPECT_NE(image.GetPageZelMetadata(0), nullptr);
    EXPECT_EQ(DecoderCounter("Test_MetadataCalls") - before, 1) << "the decoder is asked once";
    // The format keeps no EXIF of its own, so the packet's camera maker fills the table.
    const ExifMetadataItem* make = exif->FindItem(0x010F);
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(Exif::GetAsciiText(*make).value_or(""), "Maker");
    // The copy belongs to the caller, unlike the table from GetPageExifMetadata, so it goes into a
    // unique_ptr.
    std::unique_ptr<ExifMetadata> copy(image.CopyPageExifMetadata(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCount(), exif->GetCount());
    EXPECT_EQ(image.GetPageExifMetadata(5), nullptr);
    EXPECT_NE(image.GetPageMediaMetadata(0), nullptr);
}

TEST_F(ImageDocument, ColourProfileSupportOrientationAndKeptOriginalFlag)
{
    Image image(U16(WriteDoc("two.tdc", TwoPages())).c_str(), 0);
    // The test decoder lists only page texts, and has no orientation query.
    EXPECT_FALSE(image.SupportsColorProfile());
    // The start value is one that no quarter turn has, so a query that fails but still writes an
    // angle would be seen.
    int angle = -1;
    EXPECT_FALSE(image.QueryOrientation(&angle, nullptr));
    EXPECT_EQ(angle, -1) << "no answer leaves the angle alone";
    // A profile named for the output counts once the file exists.
    const auto profile = DataFolder() / "output.icc";
    // Naming a profile that is not there yet changes nothing. The name is set again once the file
    // has been written, and then the document supports a profile although its decoder does not.
    image.SetOutputProfile(U16(profile).c_str(), false);
    EXPECT_FALSE(image.SupportsColorProfile());
    WriteFile(profile, "icc");
    image.SetOutputProfile(U16(profile).c_str(), false);
    EXPECT_TRUE(image.SupportsColorProfile());

    EXPECT_EQ(image.GetKeptOriginalFlag(), 0);
    image.SetKeptOriginalFlag(1);
    EXPECT_EQ(image.GetKeptOriginalFlag(), 1);
}

TEST_F(ImageDocument, SetFromDIBMakesOnePageDocuments)
{
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    ASSERT_TRUE(factory);
    {
        // A 64-bit buffer is kept as it is as the page's alternative buffer, and a 24-bit one is
        // made beside it for display.
        CDIBPtr deep = factory->GetDIB(8, 4, 64);
        ASSERT_TRUE(deep.IsValid());
        Image image;
        ASSERT_TRUE(image.SetFromDIB(deep));
        EXPECT_EQ(image.GetPageAltDIB(), deep);
        ASSERT_TRUE(image.GetPageDIB().IsValid());
        EXPECT_EQ(image.GetPageDIB()->GetBitCount(), 24);
        EXPECT_EQ(image.GetFormatCode(), 2u);
        EXPECT_TRUE(image.IsPageDecoded());
    }
    {
        std::vector<RGBQUAD> grey(256);
        for (int i = 0; i < 256; ++i)
            grey[static_cast<std::size_t>(i)] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        CDIBPtr indexed = factory->GetDIB(8, 4, 8, 256, grey.data());
        Image image;
        // The native size stands for the picture the buffer was scaled from. The buffer is 8 wide
        // and the picture 80, so the horizontal scale is 8 / 80 = 0.1.
        const SIZE native{80, 40};
        ASSERT_TRUE(image.SetFromDIB(indexed, &native));
        EXPECT_NE(image.GetPagePalette(), nullptr);
        // The flag says that the page is responsible for its palette. Detaching hands that duty to
        // the caller, who has to delete the palette; the page then has none left, so a second
        // detach gives null.
        EXPECT_TRUE(image.GetPage(0)->flags & PAGE_OWNS_PALETTE);
        EXPECT_EQ(image.GetNativeWidth(), 80);
        EXPECT_EQ(image.GetWidth(), 8);
        EXPECT_DOUBLE_EQ(image.GetScaleX(), 0.1);
        HPALETTE detached = image.DetachPagePalette();
        ASSERT_NE(detached, nullptr);
        EXPECT_EQ(image.DetachPagePalette(), nullptr);
        DeletePalette(detached);
    }
    Image empty;
    EXPECT_FALSE(empty.SetFromDIB(CDIBPtr()));
}

TEST_F(ImageDocument, DevelopedSizeReplacesTheNativeSize)
{
    const auto path = WriteDoc("two.tdc", TwoPages());
    const std::u16string settings =
        u"<settings><int id=\"CroppedRotatedWidth\">3000</int><int id=\"CroppedRotatedHeight\">2000</int></settings>";
    {
        Image image(U16(path).c_str(), 0);
        image.SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
        // The size named in the settings is reported as native before anything is decoded, here
        // 3000x2000 for a page stored as 10x6.
        EXPECT_TRUE(image.HasDevelopedSize());
        EXPECT_EQ(image.GetNativeWidth(), 3000);
        EXPECT_EQ(image.GetNativeHeight(), 2000);
        // Null with length 0 takes the settings away again, and the developed size goes with them.
        image.SetDevelopSettings(nullptr, 0);
        EXPECT_FALSE(image.HasDevelopSize());
    }
    Image own(U16(path).c_str(), 0);
    own.SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
    // The settings stay in place, but the size comes from the file again, so the width is 10 and
    // not 3000.
    own.SetUseDevelopedSize(false);
    EXPECT_EQ(own.GetNativeWidth(), 10);
}

TEST_F(ImageDocument, AWholeDecodeIsDevelopedByItsSettings)
{
    const auto path = WriteDoc("two.tdc", TwoPages());
    CDevelopParams cropped(0);
    // The crop edges are fractions of the page: 0.2 to 0.7 of 10 columns is columns 2 to 7, so 5
    // wide. The height is not cropped and stays 6.
    cropped.Crop.Active = 1;
    cropped.Crop.Left = 0.2;
    cropped.Crop.Right = 0.7;
    // The mask chooses which groups are written into the text. The crop is switched on both in the
    // parameters and here.
    DevelopGroupMask groups;
    groups.Crop = 1;
    std::u16string settings;
    WriteDevelopSettings(cropped, groups, settings);
    Image image(U16(path).c_str(), 0);
    image.SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
    ASSERT_TRUE(image.Decode(ImageDecodeRequest{}));
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetHeight(), 6);

    // Settings the pipeline cannot render leave the picture as it was decoded.
    CDevelopParams unrenderable(0);
    unrenderable.Lighting.Active = 1;
    DevelopGroupMask lighting;
    lighting.Lighting = 1;
    WriteDevelopSettings(unrenderable, lighting, settings);
    Image kept(U16(path).c_str(), 0);
    kept.SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
    // The decode still succeeds and the full width of 10 comes back, so settings that cannot be
    // rendered do not cost the caller the picture.
    ASSERT_TRUE(kept.Decode(ImageDecodeRequest{}));
    EXPECT_EQ(kept.GetWidth(), 10);

    // The RAW hand-over of a whole decode is not developed.
    ImageDecodeRequest raw;
    raw.rawResult = 1;
    Image camera(U16(path).c_str(), 0);
    // The string held the lighting settings since the last case, so the crop is written again.
    // Without rawResult it would give a width of 5; the 10 shows that it was left out.
    WriteDevelopSettings(cropped, groups, settings);
    camera.SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
    ASSERT_TRUE(camera.Decode(raw));
    EXPECT_EQ(camera.GetWidth(), 10);
}

TEST_F(ImageDocument, APictureCroppedOrTurnedByItsSettingsIsDecodedInItsOwnProportions)
{
    // 100 x 60 cropped to its columns 20..70: a 50 x 60 developed picture.
    doc::File file;
    file.pages.push_back(PatternPage(100, 60, 24, 0));
    const auto path = WriteDoc("crop.tdc", file);
    // The developed size the catalogue keeps beside the settings, which the document reports
    // before decoding: the decoder must still read the source in its own shape.
    const auto withStoredSize = [](const std::u16string& text, int width, int height) {
        // The size is added to an existing settings text, so the result differs from the plain
        // text only by the stored size and must develop to the same picture.
        CParameterText parameters(text.c_str());
        parameters.SetCroppedRotatedSize(width, height);
        return parameters.Text();
    };
    CDevelopParams cropped(0);
    cropped.Crop.Active = 1;
    cropped.Crop.Left = 0.2;
    cropped.Crop.Right = 0.7;
    DevelopGroupMask groups;
    groups.Crop = 1;
    std::u16string plain;
    WriteDevelopSettings(cropped, groups, plain);
    const std::u16string sized = withStoredSize(plain, 50, 60);
    // Turned a quarter: 60 x 100.
    CDevelopParams turned(0);
    turned.Rotation.Active = 1;
    // One quarter turn swaps the sides, 100x60 to 60x100. The mask is reset first, so that the
    // crop group is not written along with the rotation.
    turned.Rotation.Rotate90 = 1;
    groups = DevelopGroupMask{};
    groups.Rotation = 1;
    std::u16string quarter;
    WriteDevelopSettings(turned, groups, quarter);
    const std::u16string quarterSized = withStoredSize(quarter, 60, 100);
    // If storing the size left the text unchanged, the stored-size cases below would only repeat
    // the plain ones and prove nothing.
    ASSERT_NE(sized, plain);
    ASSERT_NE(quarterSized, quarter);

    struct Case {
        const char* what;
        const std::u16string* settings;
        std::int32_t boxWidth, boxHeight, noRefit, mode;
        int width, height;
        bool stepwise = false;
    };
    // The box limits the page before it is developed. 100x60 in 25x30 is decoded as 25x15, and the
    // crop keeps 0.5 of 25 columns, 12.5 cut to 12, so 12x15. Turned, 100x60 in 30x50 is decoded
    // as 30x18 and becomes 18x30. Fitting to the stored 50x60 instead would distort the page.
    const Case cases[] = {
        {"whole", &plain, 0, 0, 0, 0, 50, 60},
        {"whole, stored size", &sized, 0, 0, 0, 0, 50, 60},
        {"whole, stored size, as the page is", &sized, 0, 0, 1, 1, 50, 60},
        {"box", &plain, 25, 30, 0, 0, 12, 15},
        {"box, stored size", &sized, 25, 30, 0, 0, 12, 15},
        {"box, stored size, as the page is", &sized, 25, 30, 1, 1, 12, 15},
        {"whole, turned, stored size", &quarterSized, 0, 0, 1, 1, 60, 100},
        {"box, turned, stored size", &quarterSized, 30, 50, 1, 1, 18, 30},
        {"stepwise, stored size", &sized, 0, 0, 0, 0, 50, 60, true},
        {"stepwise, turned, stored size", &quarterSized, 0, 0, 0, 0, 60, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image(U16(path).c_str(), 0);
        image.SetDevelopSettings(c.settings->c_str(), static_cast<std::int32_t>(c.settings->size()));
        ImageDecodeRequest request;
        request.width = c.boxWidth;
        request.height = c.boxHeight;
        request.noRefit = c.noRefit;
        request.mode = c.mode;
        if (c.stepwise) {
            // Stepping has to end in the same developed size as the whole decode. The buffer is
            // looked at after DecodeStop, when the decode has ended normally.
            ASSERT_TRUE(image.DecodeStart(request));
            while (!image.IsDecodeComplete())
                ASSERT_TRUE(image.DecodeStep(16));
            image.DecodeStop(false);
        } else {
            ASSERT_TRUE(image.Decode(request));
        }
        const CDIBPtr shown = image.GetPageDIB();
        ASSERT_TRUE(shown.IsValid());
        EXPECT_EQ(shown->GetWidth(), c.width);
        EXPECT_EQ(shown->GetHeight(), c.height);
    }
}

TEST_F(ImageDocument, QuarterTurnsOfTheDisplayBuffer)
{
    Image image(U16(WriteDoc("two.tdc", TwoPages())).c_str(), 0);
    // A turn works on the decoded buffer, so it is refused as long as there is none, and the
    // document can still be decoded afterwards.
    EXPECT_FALSE(image.RotatePageDIB(90)); // nothing decoded yet
    ImageDecodeRequest request;
    ASSERT_TRUE(image.Decode(request));
    ASSERT_TRUE(image.RotatePageDIB(90));
    EXPECT_EQ(image.GetWidth(), 6);
    EXPECT_EQ(image.GetHeight(), 10);
    EXPECT_EQ(image.GetPageRotation(), 90);
    // The native size turns along with the buffer. Were the turned width of 6 set against the
    // stored width of 10, the scale would be 0.6 and not 1.0.
    EXPECT_DOUBLE_EQ(image.GetScaleX(), 1.0);
    // Turns add up: 90 and then -90 gives 0, and the buffer is back at its 10 columns.
    ASSERT_TRUE(image.RotatePageDIB(-90));
    EXPECT_EQ(image.GetPageRotation(), 0);
    EXPECT_EQ(image.GetWidth(), 10);
}
