// The profile file: every operation's element byte for byte, the frame around them, and round
// trips of values off their defaults.

#include "ProfileTestSupport.h"

#include <fstream>
#include <sstream>

using namespace batchtest;

namespace {

// Reads in binary mode so that line ends are compared as stored. A missing file gives an empty
// string and no error, so a caller that wants a clear message must check for that.
std::string Golden(const std::string& name)
{
    std::ifstream in(std::string(BATCH_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The encoder list has the JPG row alone, which fixes the format name written into the
// OutputOption element and with it the golden text.
class ProfileFileTest : public BatchSettingsTest {
protected:
    void SetUp() override
    {
        CBatchOutputOption::SetFormatSource([] {
            return std::vector<BatchEncoderFormat>{{CBatchOutputOption::kJpgCode, "JPG", "JPEG Image"}};
        });
    }
    // The source is static, so it has to be taken out again or it would reach tests outside this
    // fixture.
    void TearDown() override { CBatchOutputOption::SetFormatSource(nullptr); }
};

TEST_F(ProfileFileTest, EveryNewOperationWritesItsGoldenElement)
{
    BatchProfile profile;
    // The operations are used just as a new profile makes them, so changing any default also means
    // changing its golden file.
    const std::pair<const char*, const CBatchProOperation*> operations[] = {
        {"Rotate.xml", &profile.Rotate},
        {"Resize.xml", &profile.Resize},
        {"Vignette.xml", &profile.Vignette},
        {"TextOverlay.xml", &profile.TextOverlay},
        {"ImageOverlay.xml", &profile.ImageOverlay},
        {"Sharpness.xml", &profile.Sharpness},
        {"Color.xml", &profile.Color},
        {"ChannelMixer.xml", &profile.ChannelMixer},
        {"Sepia.xml", &profile.Sepia},
        {"Exposure.xml", &profile.Exposure},
        {"LCE.xml", &profile.Lce},
        {"NoiseRemoval.xml", &profile.NoiseRemoval},
        {"Crop.xml", &profile.Crop},
        {"OutputOption.xml", &profile.OutputOption},
    };
    for (const auto& [file, operation] : operations) {
        const std::string golden = Golden(file);
        ASSERT_FALSE(golden.empty()) << file;
        // The indent of 12 is the depth of an operation in the whole file: three enclosing
        // elements at four blanks each. The golden files hold that indent, so they can be joined
        // unchanged into the full profile in the next test.
        EXPECT_EQ(operation->ToXml(12).ToUtf8(), golden) << file;
    }
}

TEST_F(ProfileFileTest, NewProfileWritesTheFrameAndFourteenElementsInFileOrder)
{
    BatchProfile profile;
    std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<ZELSystems>\n"
                           "    <Orquil package=\"vantor\" version=\"2.0\">\n        <BatchProcess>\n";
    // This is the order of the elements in the file. It is not the order of the operation indexes,
    // where the three operations activated in RunsSharpenBeforeTheyRemoveNoise have 1, 8 and 9.
    for (const char* file : {"Rotate.xml", "Resize.xml", "Vignette.xml", "TextOverlay.xml", "ImageOverlay.xml",
                             "Sharpness.xml", "Color.xml", "ChannelMixer.xml", "Sepia.xml", "Exposure.xml", "LCE.xml",
                             "NoiseRemoval.xml", "Crop.xml", "OutputOption.xml"})
        expected += Golden(file);
    expected += "        </BatchProcess>\n    </Orquil>\n</ZELSystems>\n";
    EXPECT_EQ(profile.ToXml().ToUtf8(), expected);

    // ToXml ends lines with LF alone, and the carriage returns appear only when the file is
    // written. The expected bytes are therefore built from the same text with CR put before each
    // LF.
    std::string withCrLf;
    for (char ch : expected) {
        if (ch == '\n')
            withCrLf += '\r';
        withCrLf += ch;
    }
    const auto path = TestHome() / "written.xml";
    ASSERT_TRUE(WriteProfileFile(CString::FromUtf8(path.string()), profile));
    const std::string bytes = ReadFile(path);
    // A UTF-8 signature would take the first three bytes and push the declaration back.
    EXPECT_EQ(bytes.substr(0, 5), "<?xml") << "no signature before the declaration";
    EXPECT_EQ(bytes, withCrLf);
}

TEST_F(ProfileFileTest, ActivatedIsTrueOnlyForOne)
{
    BatchProfile profile;
    // Writing and running judge the flag differently: the text is "true" only for 1, while the
    // list of active operations takes 2 as well. Code that stores anything but 0 or 1 makes the
    // saved file and the run disagree.
    profile.ChannelMixer.Activated = 2;
    profile.Sepia.Activated = 1;
    EXPECT_NE(profile.ChannelMixer.ToXml(0).Find(u"Activated=\"false\""), -1);
    EXPECT_NE(profile.Sepia.ToXml(0).Find(u"Activated=\"true\""), -1);
    std::vector<CString> names;
    EXPECT_EQ(profile.GetActiveOperationNames(names), 2) << "2 counts as active";
}

TEST_F(ProfileFileTest, RunsSharpenBeforeTheyRemoveNoise)
{
    BatchProfile profile;
    profile.Crop.Activated = 1;
    profile.NoiseRemoval.Activated = 1;
    profile.Sharpness.Activated = 1;
    std::vector<CString> names;
    ASSERT_EQ(profile.GetActiveOperationNames(names), 3);
    // The order in which the flags were set plays no part. The names come back by rising index,
    // here 1, 8 and 9.
    EXPECT_EQ(profile.FindOperationIndex(names[0]), 1);
    EXPECT_EQ(profile.FindOperationIndex(names[1]), 8);
    EXPECT_EQ(profile.FindOperationIndex(names[2]), 9);
    EXPECT_EQ(profile.GetAt(BatchProfile::NOISE_REMOVAL), &profile.NoiseRemoval);
    EXPECT_EQ(profile.GetAt(BatchProfile::SHARPNESS), &profile.Sharpness);
    // MakeUpper changes the string it is called on, so it works on a copy. The lookup ignores case
    // and still finds index 8.
    CString upper = names[1];
    EXPECT_EQ(profile.FindOperationIndex(upper.MakeUpper()), 8);
    EXPECT_EQ(profile.FindOperationIndex(u"no such operation"), -1);
    // GetCount is one less than the number of display names checked below, so the two must not be
    // used as bounds for each other.
    EXPECT_EQ(profile.GetCount(), 13);

    // The fourteen display names differ in any case.
    const auto& all = profile.GetOperationNames();
    ASSERT_EQ(all.size(), 14u);
    // Lookup by name ignores case, so two names that differ only in case could not be told apart
    // by FindOperationIndex.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_NE(all[i].first.CompareNoCase(all[j].first.GetString()), 0) << i << " " << j;
}

TEST_F(ProfileFileTest, NameTablesGiveTheFirstMatchAndEmptyForNone)
{
    CBatchProOperation operation;
    // Both entries match "Twice" because case is ignored, and the one added first wins. Order of
    // adding therefore matters when two entries share a name.
    operation.AddName(u"twice", 3);
    operation.AddName(u"TWICE", 4);
    EXPECT_EQ(operation.FindCode(u"Twice"), 3);
    // The two directions report a miss differently: an empty text for an unknown code, -1 for an
    // unknown name.
    EXPECT_EQ(operation.FindName(9), u"");
    EXPECT_EQ(operation.FindCode(u"none"), -1);
    CBatchNoiseRemoval noise;
    // Code 7 has no name, so the attribute is still written, but empty. The writer puts out
    // neither the number nor a default name.
    noise.Option = 7;
    EXPECT_NE(noise.ToXml(0).Find(u"Option=\"\"/>"), -1);
}

TEST_F(ProfileFileTest, CopyAndResetLeaveThePreviewWarningAlone)
{
    CBatchExposure source;
    source.Activated = 1;
    source.AppendDebugInfo(u"line");
    CBatchExposure target;
    target.PreviewWarning = 1;
    target.CopyFrom(source);
    EXPECT_EQ(target.Activated, 1);
    // AppendDebugInfo adds the line end itself, so callers pass the bare line.
    EXPECT_EQ(target.GetDebugInfo(), u"line\n");
    // The name table is copied along with the values. Reset below empties it again, after which
    // the same name gives -1.
    EXPECT_EQ(target.FindCode(u"tab@curve"), 14);
    EXPECT_EQ(target.PreviewWarning, 1);
    target.Reset();
    EXPECT_EQ(target.Activated, 0);
    EXPECT_EQ(target.GetDebugInfo(), u"");
    EXPECT_EQ(target.FindCode(u"tab@curve"), -1);
    // The warning survives both calls, so code that wants it cleared has to do that itself.
    EXPECT_EQ(target.PreviewWarning, 1);
    EXPECT_EQ(target.ToXml(0).Find(u"Preview"), -1) << "the flag is never written";
}

/// Writes the profile, reads the file back into a new one.
void RoundTrip(const BatchProfile& written, BatchProfile& read)
{
    // Each call writes to the same path, so a later round trip replaces the file of an earlier
    // one.
    const auto path = TestHome() / "round-trip.xml";
    // An ASSERT here returns from this helper only. The caller then compares a profile still at
    // its defaults, which shows up as further failures.
    ASSERT_TRUE(WriteProfileFile(CString::FromUtf8(path.string()), written));
    auto document = ParseProfileDocument(CString::FromUtf8(path.string()));
    ASSERT_TRUE(document);
    // The profile is filled while the document is still alive; the raw pointer is good only as
    // long as its owner is.
    ReadOperations(document.get(), read);
}

TEST_F(ProfileFileTest, EveryOperationRoundTripsValuesOffItsDefaults)
{
    // Values are set away from their defaults because a field that is never written, or never
    // read, would otherwise look right: the new profile already holds the default. When adding a
    // field, give it a value here that differs from its default.
    BatchProfile w;
    w.Rotate.Activated = 1;
    w.Rotate.Option = CBatchProRotate::CUSTOM_ANGLE;
    w.Rotate.Angle = 1.25;
    w.Rotate.AutomaticCropping = 0;
    w.Rotate.red = 10;
    w.Rotate.green = 20;
    w.Rotate.blue = 30;
    w.Crop.Activated = 1;
    w.Crop.Proportion = 13;
    w.Crop.Orientation = CBatchCrop::PORTRAIT;
    w.Crop.Num = 3;
    w.Crop.Den = 2;
    w.Resize.Activated = 1;
    w.Resize.type = CBatchProResize::PRINT_DIMENSIONS;
    w.Resize.resampling = CBatchProResize::MITCHELL;
    w.Resize.reduceEnlarge = CBatchProResize::REDUCE;
    w.Resize.aspectHandling = CBatchProResize::ADD_BARS;
    w.Resize.fit = CBatchProResize::HEIGHT;
    w.Resize.megapixels = 2.5;
    w.Resize.percentWidth = 50;
    w.Resize.percentHeight = 25;
    w.Resize.pixelWidth = 640;
    w.Resize.pixelHeight = 480;
    w.Resize.printWidth = 10;
    w.Resize.printHeight = 5;
    w.Resize.unit = CBatchProResize::CM;
    w.Resize.dpi = 300;
    w.Resize.SetBarColor(0x302010);
    w.Color.Activated = 1;
    w.Color.CurrentTab = CBatchColor::SATURATION;
    w.Color.Tint = -3;
    w.Color.red = 1;
    w.Color.green = 2;
    w.Color.blue = 3;
    w.Color.Strength = 40;
    w.Color.WhitePoint = 4;
    w.Color.Temperature = 6500;
    w.Color.Saturation = -20;
    w.ChannelMixer.Activated = 1;
    w.ChannelMixer.Red = 40;
    w.ChannelMixer.Green = -5;
    w.ChannelMixer.Blue = 65;
    w.ChannelMixer.Brightness = 7;
    w.Sepia.Activated = 1;
    w.Exposure.Activated = 1;
    w.Exposure.CurrentTab = CBatchExposure::TAB_CURVE;
    w.Exposure.AutoWarning = 1;
    w.Exposure.AutoStrength = 33;
    w.Exposure.AutoOption = 2;
    w.Exposure.BrightnessWarning = 1;
    w.Exposure.Exposure = 5;
    w.Exposure.FillLight = 6;
    w.Exposure.Brightness = -7;
    w.Exposure.Gamma = 60;
    w.Exposure.GammaDouble = 1.5;
    w.Exposure.Contrast = 8;
    w.Exposure.LevelWarning = 1;
    w.Exposure.LevelChannelCode = 4;
    // The middle number is the gamma, checked on its own after reading. Only entry 2 is set, so a
    // reader that mixed up the channels would change the text.
    w.Exposure.Levels[2] = {12, 0.75, 240};
    w.Exposure.CurveWarning = 1;
    w.Exposure.ShowHistogrm = 0;
    w.Exposure.ControlWidth = 255;
    w.Exposure.ControlHeight = 256;
    w.Exposure.CurveChannel = 9;
    // Only the red curve gets points; the RGB curve stays empty and is checked for that after
    // reading.
    w.Exposure.SetCurvePoints(CBatchExposure::CURVE_RED, {{0, 0}, {128, 140}, {255, 255}});
    w.Lce.Activated = 1;
    w.Lce.BrighteningEnable = 0;
    w.Lce.BrighteningLevel = 80;
    w.Lce.BrighteningCompression = 3;
    w.Lce.DarkeningEnable = 0;
    w.Lce.DarkeningLevel = 70;
    w.Lce.DarkeningCompression = 4;
    w.Lce.ColorBoost = 50;
    w.Lce.UseExposureWarning = 1;
    w.Lce.UseAutoSettings = 1;
    w.NoiseRemoval.Activated = 1;
    w.NoiseRemoval.Option = CBatchNoiseRemoval::DESPECKLE;
    w.NoiseRemoval.Amount = -10;
    w.NoiseRemoval.Radius = 3;
    w.NoiseRemoval.ColorNoiseReduction = 20;
    w.Sharpness.Activated = 1;
    w.Sharpness.Amount = 30;
    w.Sharpness.Threshold = 7;
    w.Sharpness.Radius = 9;
    w.Vignette.Activated = 1;
    w.Vignette.Horizontal = 400;
    w.Vignette.Vertical = 300;
    w.Vignette.Clear = 100;
    w.Vignette.Transition = 50;
    w.Vignette.Round = 0;
    w.Vignette.Operation = 7;
    w.Vignette.red = 10;
    w.Vignette.green = 20;
    w.Vignette.blue = 30;
    w.Vignette.ShowOutline = 1;
    w.Vignette.Setting = 42;

    // Code 4 has more than one name in the table, and writing takes the first, "Red". Reading
    // turns "Red" back into 4, so the number survives. Putting another name for 4 ahead of it
    // would change the file.
    EXPECT_NE(w.Exposure.ToXml(0).Find(u"<Level Warning=\"true\" Channel=\"Red\">"), -1)
        << "level channel 4 takes the first name of code 4";

    BatchProfile r;
    RoundTrip(w, r);
    EXPECT_EQ(r.Rotate.ToXml(0), w.Rotate.ToXml(0));
    // Compares the number itself, since equal texts alone would not show digits lost in writing.
    EXPECT_DOUBLE_EQ(r.Rotate.Angle, 1.25);
    // Comparing the written texts covers all fields that ToXml puts out in one step. It can't show
    // a field that ToXml leaves out, because that would be absent on both sides; the direct checks
    // after the loop look at some values themselves.
    for (const auto& [read, written] :
         std::initializer_list<std::pair<const CBatchProOperation*, const CBatchProOperation*>>{
             {&r.Crop, &w.Crop},
             {&r.Resize, &w.Resize},
             {&r.Color, &w.Color},
             {&r.ChannelMixer, &w.ChannelMixer},
             {&r.Sepia, &w.Sepia},
             {&r.Exposure, &w.Exposure},
             {&r.Lce, &w.Lce},
             {&r.NoiseRemoval, &w.NoiseRemoval},
             {&r.Sharpness, &w.Sharpness},
             {&r.Vignette, &w.Vignette}}) {
        EXPECT_EQ(read->ToXml(0).ToUtf8(), written->ToXml(0).ToUtf8());
        // An empty text means the reader refused no value, so no field matched merely by falling
        // back.
        EXPECT_EQ(read->GetDebugInfo(), u"");
    }
    EXPECT_EQ(r.Resize.GetBarColor(), 0x302010u);
    EXPECT_EQ(r.Exposure.GetCurvePoints(CBatchExposure::CURVE_RED),
              (std::vector<POINT>{{0, 0}, {128, 140}, {255, 255}}));
    // Points read for the red curve must not end up in another channel.
    EXPECT_TRUE(r.Exposure.GetCurvePoints(CBatchExposure::CURVE_RGB).empty());
    EXPECT_DOUBLE_EQ(r.Exposure.Levels[2].gamma, 0.75);
    EXPECT_EQ(r.Exposure.LevelChannelCode, 4) << "channel 4 is written Red and reads back 4";
}

TEST_F(ProfileFileTest, FreeTextsRoundTripThroughBothEscapes)
{
    // Each text strains one of the two escapes or both. Line breaks and tabs matter because an XML
    // parser turns bare ones in an attribute into blanks, so they must be written as character
    // references. The last text only looks like an escape: its "=" signs are written as =3D,
    // giving =3DC3=3DA9, and so it is not decoded to é.
    const CString texts[] = {
        U("A&B"),
        U("x=1"),
        U("é"),
        U("€"),
        U("one\r\ntwo\tthree"),
        U("\"quoted\" <tag>"),
        CString(u"\U0001F600 wide"),
        U("=C3=A9 stays text"),
    };
    for (const CString& text : texts) {
        // Both profiles are new on each pass, so a text left from the pass before can't satisfy
        // the comparison.
        BatchProfile w;
        w.TextOverlay.Text.value = text;
        w.TextOverlay.Text.Font.facename = text;
        w.OutputOption.SpecificFolder = text;
        w.OutputOption.SubFolderName = text;
        w.OutputOption.Template = text;
        BatchProfile r;
        RoundTrip(w, r);
        EXPECT_EQ(r.TextOverlay.Text.value, text) << text.ToUtf8();
        EXPECT_EQ(r.TextOverlay.Text.Font.facename, text) << text.ToUtf8();
        EXPECT_EQ(r.OutputOption.SpecificFolder, text) << text.ToUtf8();
        EXPECT_EQ(r.OutputOption.SubFolderName, text) << text.ToUtf8();
        EXPECT_EQ(r.OutputOption.Template, text) << text.ToUtf8();
    }
}

TEST_F(ProfileFileTest, OverlayTextEscapesAsItHasAlwaysBeenWritten)
{
    // Characters beyond 16 bits are written as their two UTF-16 halves, each as three bytes:
    // U+1F600 is D83D DE00, which gives ED A0 BD and ED B8 80. Standard UTF-8 would be F0 9F 98
    // 80. A reader has to join the halves again, and a stock UTF-8 encoder can't replace this one
    // without changing the files.
    const std::pair<CString, const char*> cases[] = {
        {U("A&B"), "A&amp;B"}, {U("x=1"), "x=3D1"},           {U("é"), "=C3=A9"},
        {U("€"), "=E2=82=AC"}, {U("a\r\nb"), "a&#13;&#10;b"}, {CString(u"\U0001F600"), "=ED=A0=BD=ED=B8=80"},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(EncodeOverlayText(text).ToUtf8(), written);
}

TEST_F(ProfileFileTest, OverlaysRoundTripEveryField)
{
    BatchProfile w;
    auto& t = w.TextOverlay;
    // The same rule holds as for the other operations: a field left at its default here would not
    // show whether it is read.
    t.Activated = 1;
    t.tab = CBatchTextOverlay::TAB_TEXT_EFFECT;
    t.Text.marginLeft = 5;
    t.Text.marginRight = 6;
    t.Text.marginTop = 7;
    t.Text.marginBottom = 8;
    t.Text.angle = -90;
    t.Text.leftOffset = 2;
    t.Text.rightOffset = 3;
    t.Text.topOffset = 6;
    t.Text.bottomOffset = 7;
    t.Text.leftValue = 11;
    t.Text.rightValue = 12;
    t.Text.topValue = 13;
    t.Text.bottomValue = 14;
    t.Text.borderEnabled = 1;
    t.Text.borderThickness = 4;
    t.Text.borderOpacity = 60;
    t.Text.borderRed = 1;
    t.Text.borderGreen = 2;
    t.Text.borderBlue = 3;
    t.Text.fillEnabled = 1;
    t.Text.fillOpacity = 20;
    t.Text.fillRed = 4;
    t.Text.fillGreen = 5;
    t.Text.fillBlue = 6;
    t.Text.Font.size = 80;
    t.Text.Font.sizeType = CBatchFont::PIXELS;
    t.Text.Font.opacity = 70;
    t.Text.Font.bold = t.Text.Font.italic = t.Text.Font.underline = 1;
    t.Text.Font.alignment = 10;
    t.Text.Font.red = 9;
    t.Text.Font.green = 8;
    t.Text.Font.blue = 7;
    t.TextEffects.BlendMode = 14;
    t.TextEffects.Shadow.enabled = 0;
    t.TextEffects.Shadow.distance = 9;
    t.TextEffects.Shadow.opacity = 50;
    t.TextEffects.Shadow.blur = 3;
    t.TextEffects.Shadow.angle = 45;
    t.BoxEffects.Bevel.enabled = 1;
    t.BoxEffects.Bevel.bevel = 2;
    t.BoxEffects.Bevel.elevation = 3;
    t.BoxEffects.Bevel.strength = 4;
    t.BoxEffects.Bevel.angle = 90;
    t.BoxEffects.Effects.enabled = 1;
    // Swirl is the chosen effect, yet values are set for effects that are not chosen too. They are
    // stored all the same, so switching effects later finds the old settings.
    t.BoxEffects.Effects.option = CBatchOverlayEffects::SWIRL;
    // Value gives access by parameter name and can be assigned to. The box and the text each have
    // their own set of effects, so both are given values.
    t.BoxEffects.Effects.Swirl.Value(u"strength") = 75;
    t.BoxEffects.Effects.FurryEdges.Value(u"outline") = 1;
    t.BoxEffects.Effects.Shift.Value(u"angle") = 12;
    t.TextEffects.Effects.Pixelate.Value(u"square") = 1;
    t.TextEffects.Effects.Dauber.Value(u"frequency") = 5;
    auto& i = w.ImageOverlay;
    i.Activated = 1;
    i.tab = CBatchImageOverlay::TAB_MISC;
    i.Modified = 1;
    i.Misc.BlendingMode = 10;
    i.Misc.Opacity = 55;
    i.Misc.HorizontalValue = 5;
    i.Misc.HorizontalOption = 5;
    i.Misc.VerticalValue = 6;
    i.Misc.VerticalOption = 9;
    i.Misc.Width = 64;
    i.Misc.Height = 32;
    i.Image.ApplyAlphaChannel = 0;
    i.Image.ApplyTransparency = 1;
    i.Image.red = 1;
    i.Image.green = 2;
    i.Image.blue = 3;
    i.Image.MaintainAspectRatio = 1;
    // The folder does not exist, and the path must still come back unchanged. Its characters need
    // the XML escape (&, <, >) as well as the "=" escape (= and é).
    i.Image.SetPath(U("/no such/a&b<c>=é.png"));

    BatchProfile r;
    RoundTrip(w, r);
    EXPECT_EQ(r.TextOverlay.ToXml(12).ToUtf8(), w.TextOverlay.ToXml(12).ToUtf8());
    EXPECT_EQ(r.ImageOverlay.ToXml(12).ToUtf8(), w.ImageOverlay.ToXml(12).ToUtf8());
    EXPECT_EQ(r.ImageOverlay.Image.GetPath(), U("/no such/a&b<c>=é.png"));
    EXPECT_EQ(r.TextOverlay.BoxEffects.Effects.Swirl.Value(u"strength"), 75);
    EXPECT_DOUBLE_EQ(r.TextOverlay.Text.angle, -90.0);
}

} // namespace

namespace {

class ProfileStoreHelpersTest : public BatchSettingsTest {};

TEST_F(ProfileStoreHelpersTest, WriteTextFileStoresCrLfAndReportsAFailure)
{
    orquil::window::CScriptedPromptService prompts;
    // The scope gets the address of the prompt service, so it is declared second: locals are
    // destroyed in reverse order, and the service must outlive it.
    orquil::window::CScopedPromptService scope(&prompts);
    const auto path = TestHome() / "text.xml";
    // The result is 1 for success and 0 for failure. The caller passes LF, and the CR is added on
    // writing.
    EXPECT_EQ(WriteTextFile(CString::FromUtf8(path.string()), "a\nb\n"), 1);
    EXPECT_EQ(ReadFile(path), "a\r\nb\r\n");
    EXPECT_TRUE(prompts.Questions().empty());
    // The parent folder is missing and is not created, so the write fails and exactly one prompt
    // appears.
    EXPECT_EQ(WriteTextFile(CString::FromUtf8((TestHome() / "no folder" / "x.xml").string()), "a\n"), 0);
    EXPECT_EQ(prompts.Questions().size(), 1u) << "the failure is shown, never reported as success";
    EXPECT_FALSE(WriteProfileFile(CString::FromUtf8((TestHome() / "no folder" / "y.xml").string()), BatchProfile()));
}

TEST_F(ProfileStoreHelpersTest, ClearReadOnlyGivesTheOwnerWriteBack)
{
    const auto path = TestHome() / "locked.xml";
    WriteFile(path, "x");
    // Replaces all permission bits, leaving the owner read access alone.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    ClearReadOnly(CString::FromUtf8(path.string()));
    const auto perms = std::filesystem::status(path).permissions();
    // Write access is added to what is there; read access must remain.
    EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
    EXPECT_NE(perms & std::filesystem::perms::owner_read, std::filesystem::perms::none);
    // A path without a file must pass quietly, without an exception.
    ClearReadOnly(CString::FromUtf8((TestHome() / "missing").string()));
}

TEST(ProfileTextHelpersTest, CutAtTheFirstOrLastOfTheCharacters)
{
    // One row holds an input, the set of characters to look for and the result of each of the
    // three helpers.
    struct Case {
        const char16_t* text;
        const char16_t* characters;
        const char16_t* after;
        const char16_t* from;
        const char16_t* upTo;
    };
    // The second column is a set of characters, not a substring: in "x.y/z" with "/." the first
    // hit is the dot and the last is the slash. TextAfterLast drops the character it finds, while
    // the other two keep it. With no hit, all three return the whole text.
    const Case cases[] = {
        {u"/a/b.c/d.xml", u"/", u"d.xml", u"/a/b.c/d.xml", u"/a/b.c/"},
        {u"/a/b.c/d.xml", u".", u"xml", u".c/d.xml", u"/a/b.c/d."},
        {u"x.y/z", u"/.", u"z", u".y/z", u"x.y/"},
        {u"name", u"/.", u"name", u"name", u"name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextAfterLast(c.text, c.characters), c.after);
        EXPECT_EQ(TextFromFirst(c.text, c.characters), c.from);
        EXPECT_EQ(TextUpToLast(c.text, c.characters), c.upTo);
    }
}

} // namespace
