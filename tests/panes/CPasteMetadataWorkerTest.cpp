// The paste-metadata worker over catalogued copies of one picture in several formats, with
// exiftool reading back what reached each file; and the worker behind its dialog, stopped after
// the entry it is writing.
#include "panes/CPasteMetadataWorker.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CMetadataClipboard.h"
#include "metadata/MetadataValue.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/DecoderPlugIns.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/properties/PropsMergeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

// Pastes metadata copied from a catalogued JPEG into freshly made pictures, then compares the
// files through exiftool, the catalogue through the caption and the worker's log line by line. The
// fixture builds the source entry and the clipboard. A test fills the clipboard with CopyFrom,
// collects its targets in a CDirRefTable and passes both, with a bracket and a log, to
// PasteMetadataWorker in one context. The context holds plain pointers, so the table, bracket and
// log must outlive the call. Nearly all tests call the worker directly and check its return value;
// the last one runs it behind a modal dialog that asks it to stop.
void PrintTo(const PasteMetadataLogLine& line, std::ostream* out)
{
    *out << line.reason << " " << std::string(line.path.begin(), line.path.end());
}

namespace {

namespace fs = std::filesystem;

// The option -s3 prints the bare value without its tag name, and -n leaves out the conversion to
// words, so an orientation reads "6" and a latitude is a decimal number. A tag the file lacks
// gives an empty string, which tests use to show that nothing was written.
std::string Exiftool(const fs::path& path, const std::string& tag)
{
    std::string value = orquil::test::RunProgram({"/usr/bin/exiftool", "-s3", "-n", "-" + tag, path.string()});
    // The output ends with a line break, and "Bergen" would never equal "Bergen\n" without this
    // trim.
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

// Counts how often the worker opens the bracket and notes how many entries it is handed on
// closing. The -1 in ended tells an End that never came from one with an empty table, which would
// give 0.
class CountingBracket : public IPasteMetadataBracket {
public:
    void Begin() override { ++begun; }
    void End(const CDirRefTable& entries) override { ended = entries.GetCount(); }
    int begun = 0;
    int ended = -1;
};

class PasteMetadataWorkerTest : public ::testing::Test {
protected:
    // A skip or a failed assertion leaves this method early and the test body does not run, but
    // TearDown still does. That is why the members built here are optionals: resetting an empty
    // one does nothing.
    void SetUp() override
    {
#ifndef ZELSTD_PLUGIN_PATH
        GTEST_SKIP() << "the standard decoder plug-in is not built";
#else
        if (!fs::exists("/usr/bin/exiftool") || !fs::exists("/usr/bin/convert"))
            GTEST_SKIP() << "exiftool and ImageMagick are the oracle and the converter";
        orquil::test::EnsureApplication();
        // The application and the bundle last for the whole process, so a later test finds the
        // bundle loaded and does not load it again.
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        std::vector<std::string> extra;
#ifdef DCRAW_PLUGIN_PATH
        extra.push_back(DCRAW_PLUGIN_PATH);
#endif
        m_plugIns.emplace(extra);
        RegisterXmpNamespaces();
        m_files.emplace();
        // The source: IPTC city and headline, a GPS position and a caption in the catalogue.
        const fs::path source = m_files->Pictures() / "source.jpg";
        // The JPEG is written before the first call to File, so the folder has to exist by now.
        fs::create_directories(m_files->Pictures());
        ASSERT_TRUE(orquil::test::WriteTestJpeg(source, 32, 24, 1));
        // EXIF keeps a coordinate without a sign and its hemisphere in a separate letter, hence
        // the two Ref tags. The option -overwrite_original keeps exiftool from leaving a backup
        // beside the picture.
        orquil::test::RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-IPTC:City=Bergen",
                                  "-IPTC:Headline=Storm", "-GPSLatitude=60.39", "-GPSLatitudeRef=N",
                                  "-GPSLongitude=5.32", "-GPSLongitudeRef=E", source.string()});
        // Checks the fixture itself, so that a city missing from a copy later points at the paste
        // and not at the source.
        ASSERT_EQ(Exiftool(source, "IPTC:City"), "Bergen");
        // The bytes are read after exiftool has run, so the catalogued source carries the IPTC and
        // GPS tags.
        m_source = m_files->File("source.jpg", true, Bytes(source));
        ASSERT_FALSE(m_source.IsNull());
        // The caption is set on the catalogue record after the file is made. It is the field by
        // which the tests see that catalogue information has arrived.
        ASSERT_TRUE(m_source->GetAsset()->SetCaption(u"Harbour", kUpdateRecordOnly, false));
        CDataManager& data = m_files->Data();
        m_clipboard.emplace(data.GetMetadataHandler(), data.GetKeywordManager(), data.GetCategoryManager());
#endif
    }
    // Takes things down in the reverse order of SetUp. The clipboard was built on handlers of the
    // data manager in m_files and the source is an entry from it, so both go before m_files, and
    // the decoders go last.
    void TearDown() override
    {
        m_clipboard.reset();
        m_source = DirEntryRefCountPtr();
        m_files.reset();
#ifdef ZELSTD_PLUGIN_PATH
        m_plugIns.reset();
#endif
    }

    static std::string Bytes(const fs::path& path)
    {
        // Binary mode keeps the bytes exact. A file that can't be opened gives an empty string,
        // not an error.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    /// A catalogued copy of a blank picture in the format of its extension.
    DirEntryRefCountPtr Copy(const std::string& name)
    {
        // The converter chooses the format from the extension. It writes to a name of its own,
        // such as made-copy.png, and File then makes copy.png from those bytes, so the picture
        // under test is the catalogued one.
        const fs::path made = m_files->Pictures() / ("made-" + name);
        orquil::test::RunProgram({"/usr/bin/convert", "-size", "16x12", "xc:gray", made.string()});
        return m_files->File(name, true, Bytes(made));
    }

    // Stays empty when the entry has no caption, which the stop test relies on for an entry the
    // worker never reached.
    std::u16string Caption(const DirEntryRefCountPtr& entry)
    {
        std::u16string caption;
        entry->GetAsset()->GetCaption(caption, kReadRecordOnly);
        return caption;
    }

#ifdef ZELSTD_PLUGIN_PATH
    std::optional<orquil::test::DecoderPlugIns> m_plugIns;
#endif
    std::optional<orquil::test::CatalogueFiles> m_files;
    DirEntryRefCountPtr m_source;
    std::optional<CMetadataClipboard> m_clipboard;
};

TEST_F(PasteMetadataWorkerTest, EachFormatGetsWhatItCanHoldAndEveryEntryItsCatalogueFields)
{
    // The three flags choose IPTC, catalogue fields and GPS, in that order. Other tests switch on
    // one at a time, as with false, false, true for a position alone.
    m_clipboard->CopyFrom(m_source, true, true, true);
    ASSERT_TRUE(m_clipboard->IsIptcHeld());
    ASSERT_TRUE(m_clipboard->IsGpsHeld());
    ASSERT_TRUE(m_clipboard->IsCatalogueInfoHeld());

    struct Case {
        const char* name;
        bool iptc;
        bool gps;
        // Without a value the format must leave no line in the log; otherwise this is the one
        // reason expected for it.
        std::optional<DWORD> logged;
    };
    const Case cases[] = {
        {"copy.jpg", true, true, std::nullopt},
        {"copy.png", true, true, std::nullopt},
        {"copy.tif", true, true, std::nullopt},
        // Without EXIF, or without IPTC, in the format nothing reaches the file.
        {"copy.bmp", false, false, kPasteNoExif},
        {"copy.webp", false, false, kPasteNoIptc},
    };
    CDirRefTable entries;
    for (const Case& c : cases)
        entries.Add(Copy(c.name));
    entries.Add(DirEntryRefCountPtr()); // an empty slot only counts as a step

    std::vector<PasteMetadataLogLine> log;
    CountingBracket bracket;
    PasteMetadataContext context;
    context.copied = &*m_clipboard;
    context.entries = &entries;
    context.bracket = &bracket;
    context.log = &log;
    // The result is 1 although the BMP and the WebP are refused: a refused entry goes to the log
    // and does not make the run fail.
    EXPECT_EQ(PasteMetadataWorker(&context), 1u);
    EXPECT_EQ(bracket.begun, 1);
    // The table holds six entries here, the five pictures and the empty slot, and the bracket gets
    // all of them.
    EXPECT_EQ(bracket.ended, entries.GetCount());

    std::vector<PasteMetadataLogLine> expectedLog;
    // Stops at the five pictures, because the sixth entry is null and Caption would look for its
    // asset.
    for (int i = 0; i < 5; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path path = m_files->Pictures() / c.name;
        // The tag names no group, so a city stored in XMP would be found as well. An empty answer
        // for BMP and WebP therefore rules out more than IPTC.
        EXPECT_EQ(Exiftool(path, "City"), c.iptc ? "Bergen" : "");
        EXPECT_EQ(Exiftool(path, "Headline"), c.iptc ? "Storm" : "");
        EXPECT_EQ(Exiftool(path, "GPSLatitudeRef").empty(), !c.gps);
        EXPECT_EQ(Caption(entries.GetAt(i)), u"Harbour") << "catalogue fields go everywhere";
        // Lines are expected in the order of the table, the BMP before the WebP. Comparing the
        // whole list afterwards also catches a line too many.
        if (c.logged)
            expectedLog.push_back({kPasteLogOperation, *c.logged, kPasteLogDetail, path.u16string()});
    }
    EXPECT_EQ(log, expectedLog);
}

TEST_F(PasteMetadataWorkerTest, APastedPositionKeepsItsHemispheresInTheExif)
{
    // A southern and western position: without its letters the copy's EXIF would read north-east.
    const fs::path south = m_files->Pictures() / "south.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(south, 32, 24, 1));
    orquil::test::RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-GPSLatitude=33.4489",
                              "-GPSLatitudeRef=S", "-GPSLongitude=70.6693", "-GPSLongitudeRef=W", south.string()});
    // Makes sure the southern letter is in the source before the paste is judged by it.
    ASSERT_EQ(Exiftool(south, "EXIF:GPSLatitudeRef"), "S");
    DirEntryRefCountPtr source = m_files->File("south.jpg", true, Bytes(south));
    ASSERT_FALSE(source.IsNull());
    m_clipboard->CopyFrom(source, false, false, true);
    ASSERT_TRUE(m_clipboard->IsGpsHeld());

    CDirRefTable entries;
    entries.Add(Copy("south-copy.jpg"));
    std::vector<PasteMetadataLogLine> log;
    CountingBracket bracket;
    // The empty braces are the head of the context. It carries no quit object here, so nothing
    // asks this run to stop early.
    PasteMetadataContext context{{}, &*m_clipboard, &entries, &bracket, &log};
    EXPECT_EQ(PasteMetadataWorker(&context), 1u);
    EXPECT_TRUE(log.empty());
    const fs::path copy = m_files->Pictures() / "south-copy.jpg";
    EXPECT_EQ(Exiftool(copy, "EXIF:GPSLatitudeRef"), "S");
    EXPECT_EQ(Exiftool(copy, "EXIF:GPSLongitudeRef"), "W");
    // Coordinates are stored as fractions and may read back with more digits, so the first seven
    // characters are compared, "33.4489" for the latitude. This EXIF value has no sign, which
    // leaves the hemisphere to the two letters checked above. A missing tag gives an empty string
    // here and fails the comparison without throwing.
    EXPECT_EQ(Exiftool(copy, "EXIF:GPSLatitude").substr(0, 7), "33.4489");
    EXPECT_EQ(Exiftool(copy, "EXIF:GPSLongitude").substr(0, 7), "70.6693");
}

TEST_F(PasteMetadataWorkerTest, ACamerasSingleChoiceSettingsStayInTheCatalogue)
{
    // Fields whose values are choices of a list, which a new catalogue creates empty; the program
    // writes the IPTC ones only.
    const struct {
        // The tag is the program's own number for the field, and the name beside it is what
        // exiftool calls it. The code is the raw value that both sides must show.
        METADATA_TAG tag;
        const char* exiftool;
        const char* code;
    } settings[] = {
        {57, "EXIF:Orientation", "6"},         {60, "EXIF:ResolutionUnit", "3"},
        {67, "EXIF:YCbCrPositioning", "2"},    {72, "EXIF:ExposureProgram", "2"},
        {76, "EXIF:SensitivityType", "2"},     {93, "EXIF:MeteringMode", "5"},
        {94, "EXIF:LightSource", "10"},        {95, "EXIF:Flash", "16"},
        {104, "EXIF:ColorSpace", "65535"},     {113, "EXIF:FocalPlaneResolutionUnit", "3"},
        {116, "EXIF:SensingMethod", "2"},      {117, "EXIF:FileSource", "3"},
        {118, "EXIF:SceneType", "1"},          {121, "EXIF:CustomRendered", "1"},
        {122, "EXIF:ExposureMode", "1"},       {123, "EXIF:WhiteBalance", "1"},
        {126, "EXIF:SceneCaptureType", "2"},   {127, "EXIF:GainControl", "1"},
        {128, "EXIF:Contrast", "2"},           {129, "EXIF:Saturation", "1"},
        {130, "EXIF:Sharpness", "2"},          {132, "EXIF:SubjectDistanceRange", "3"},
        {149, "EXIF:GPSStatus", "V"},          {150, "EXIF:GPSMeasureMode", "3"},
        {152, "EXIF:GPSSpeedRef", "K"},        {154, "EXIF:GPSTrackRef", "T"},
        {156, "EXIF:GPSImgDirectionRef", "M"}, {163, "EXIF:GPSDestBearingRef", "T"},
        {165, "EXIF:GPSDestDistanceRef", "N"}, {484, "IPTC:Urgency", "1"},
        {493, "IPTC:ObjectCycle", "p"},
    };
    const fs::path path = m_files->Pictures() / "settings.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(path, 32, 24, 1));
    std::vector<std::string> argv{"/usr/bin/exiftool", "-q", "-overwrite_original"};
    // The # makes exiftool take the raw value, as in -EXIF:Orientation#=6, where it would
    // otherwise expect the wording it prints. All settings go into one command, so the picture is
    // rewritten once.
    for (const auto& setting : settings)
        argv.push_back("-" + std::string(setting.exiftool) + "#=" + setting.code);
    argv.push_back(path.string());
    orquil::test::RunProgram(argv);
    DirEntryRefCountPtr camera = m_files->File("settings.jpg", true, Bytes(path));
    ASSERT_FALSE(camera.IsNull());
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.exiftool);
        // An assertion, because comparing the program's reading with a value exiftool did not
        // store would say nothing.
        ASSERT_EQ(Exiftool(path, setting.exiftool), setting.code) << "the fixture";
        MetadataValue value;
        std::u16string shown;
        EXPECT_TRUE(camera->GetMetadata(setting.tag, value, kReadCatalogThenFile, true));
        EXPECT_TRUE(value.IsSet());
        EXPECT_TRUE(value.GetDisplayText(shown)) << "the value the Properties pane shows";
        EXPECT_EQ(orquil::text::Utf16ToUtf8(shown), setting.code);
        MetadataValue stored;
        // The read above may be answered from the file. Only this one, limited to the catalogue,
        // shows that the value was kept there.
        EXPECT_TRUE(camera->GetMetadata(setting.tag, stored, kReadCatalogOnly, true));
        // Emptied so that a failed reading can't pass on the text left over from the first one.
        shown.clear();
        EXPECT_TRUE(stored.GetDisplayText(shown)) << "kept in the catalogue";
        EXPECT_EQ(orquil::text::Utf16ToUtf8(shown), setting.code);
    }

    m_clipboard->CopyFrom(camera, true, false, false);
    ASSERT_TRUE(m_clipboard->IsIptcHeld());
    CDirRefTable entries;
    entries.Add(Copy("settings-copy.jpg"));
    std::vector<PasteMetadataLogLine> log;
    CountingBracket bracket;
    PasteMetadataContext context{{}, &*m_clipboard, &entries, &bracket, &log};
    EXPECT_EQ(PasteMetadataWorker(&context), 1u);
    EXPECT_TRUE(log.empty());
    const fs::path copy = m_files->Pictures() / "settings-copy.jpg";
    // The copy started as a blank picture, so both values can only have come from the paste.
    EXPECT_EQ(Exiftool(copy, "IPTC:Urgency"), "1");
    EXPECT_EQ(Exiftool(copy, "IPTC:ObjectCycle"), "p");
}

TEST_F(PasteMetadataWorkerTest, CatalogueFieldsAloneReachWriteProtectedFilesWithoutALogLine)
{
    m_clipboard->CopyFrom(m_source, false, true, false);
    ASSERT_FALSE(m_clipboard->IsIptcHeld());
    DirEntryRefCountPtr locked = Copy("locked.jpg");
    // Taken once the copy is catalogued and before the paste, so the comparison at the end covers
    // just what the worker did.
    const std::string before = Bytes(m_files->Pictures() / "locked.jpg");
    // Replaces all permissions with reading by the owner, so an ordinary user's attempt to write
    // the file would fail and could be logged.
    fs::permissions(m_files->Pictures() / "locked.jpg", fs::perms::owner_read, fs::perm_options::replace);
    CDirRefTable entries;
    entries.Add(locked);
    std::vector<PasteMetadataLogLine> log;
    CountingBracket bracket;
    PasteMetadataContext context{{}, &*m_clipboard, &entries, &bracket, &log};
    EXPECT_EQ(PasteMetadataWorker(&context), 1u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Caption(locked), u"Harbour");
    // Comparing all the bytes notices any change to the file, not only one in a tag that exiftool
    // was asked for.
    EXPECT_EQ(Bytes(m_files->Pictures() / "locked.jpg"), before);
}

TEST_F(PasteMetadataWorkerTest, AFileThatVanishedIsLoggedAndTheOthersGoOn)
{
    m_clipboard->CopyFrom(m_source, true, true, true);
    DirEntryRefCountPtr gone = Copy("gone.jpg");
    DirEntryRefCountPtr kept = Copy("kept.jpg");
    // Removed after cataloguing: the entry and its asset are still there, but the path leads
    // nowhere.
    fs::remove(m_files->Pictures() / "gone.jpg");
    CDirRefTable entries;
    entries.Add(kept);
    entries.Add(gone);
    std::vector<PasteMetadataLogLine> log;
    CountingBracket bracket;
    PasteMetadataContext context{{}, &*m_clipboard, &entries, &bracket, &log};
    EXPECT_EQ(PasteMetadataWorker(&context), 1u);
    // The clipboard holds IPTC, catalogue fields and GPS, yet the lost file gets a single line,
    // not one for each part.
    EXPECT_EQ(log, (std::vector<PasteMetadataLogLine>{{kPasteLogOperation, kPasteWriteFailed, kPasteLogDetail,
                                                        (m_files->Pictures() / "gone.jpg").u16string()}}));
    EXPECT_FALSE(fs::exists(m_files->Pictures() / "gone.jpg")) << "nothing made in its place";
    EXPECT_EQ(Exiftool(m_files->Pictures() / "kept.jpg", "City"), "Bergen");
    EXPECT_EQ(Caption(kept), u"Harbour");
}

TEST_F(PasteMetadataWorkerTest, AnEncoderClaimingExifOutsideTheFormatListWritesNone)
{
    // IPTC is left out on purpose. In the first test, with both held, a WebP was logged with
    // kPasteNoIptc; with GPS and catalogue fields alone the same format gives kPasteExifRefused.
    m_clipboard->CopyFrom(m_source, false, true, true);
    ASSERT_TRUE(m_clipboard->IsGpsHeld());
    DirEntryRefCountPtr webp = Copy("claims.webp");
    CDirRefTable entries;
    entries.Add(webp);
    std::vector<PasteMetadataLogLine> log;
    CountingBracket bracket;
    PasteMetadataContext context{{}, &*m_clipboard, &entries, &bracket, &log};
    EXPECT_EQ(PasteMetadataWorker(&context), 1u);
    const fs::path path = m_files->Pictures() / "claims.webp";
    EXPECT_EQ(log, (std::vector<PasteMetadataLogLine>{
                       {kPasteLogOperation, kPasteExifRefused, kPasteLogDetail, path.u16string()}}));
    EXPECT_EQ(Exiftool(path, "GPSLatitudeRef"), "");
    EXPECT_EQ(Caption(webp), u"Harbour");
}

TEST_F(PasteMetadataWorkerTest, ARawFileIsNeverRefusedByTheFormatList)
{
#ifndef DCRAW_PLUGIN_PATH
    GTEST_SKIP() << "the RAW decoder plug-in is not built";
#else
    const fs::path dng = orquil::test::FixturesDir() / "camera-metadata" / "DNG.dng";
    if (!fs::exists(dng))
        GTEST_SKIP() << "no DNG sample";
    m_clipboard->CopyFrom(m_source, true, false, true);
    DirEntryRefCountPtr raw = m_files->File("camera.dng", true, Bytes(dng));
    ASSERT_TRUE(raw->IsRAW());
    CDirRefTable entries;
    entries.Add(raw);
    std::vector<PasteMetadataLogLine> log;
    CountingBracket bracket;
    PasteMetadataContext context{{}, &*m_clipboard, &entries, &bracket, &log};
    EXPECT_EQ(PasteMetadataWorker(&context), 1u);
    // The file may be logged for another reason, or not at all. The test rules out just the
    // refusal for EXIF.
    for (const PasteMetadataLogLine& line : log)
        EXPECT_NE(line.reason, kPasteExifRefused);
#endif
}

TEST_F(PasteMetadataWorkerTest, MissingPartsDoNothing)
{
    CDirRefTable entries;
    CountingBracket bracket;
    // Each of the three contexts lacks one part the worker can't do without: the bracket, the
    // entries or the clipboard. The answer must be 0, as for a null context, and the bracket the
    // last two share must not have been opened.
    PasteMetadataContext noBracket{{}, &*m_clipboard, &entries, nullptr, nullptr};
    PasteMetadataContext noEntries{{}, &*m_clipboard, nullptr, &bracket, nullptr};
    PasteMetadataContext noCopy{{}, nullptr, &entries, &bracket, nullptr};
    for (PasteMetadataContext* context : {&noBracket, &noEntries, &noCopy})
        EXPECT_EQ(PasteMetadataWorker(context), 0u);
    EXPECT_EQ(PasteMetadataWorker(nullptr), 0u);
    EXPECT_EQ(bracket.begun, 0);
}

/// Asks the worker to stop as soon as the first file is announced.
class StoppingDialog : public CPasteMetadataDialog {
public:
    using CPasteMetadataDialog::CPasteMetadataDialog;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded before the base class handles it, so messages that arrive during the handling
        // still come later in the list.
        messages.push_back(message);
        const LRESULT result = CPasteMetadataDialog::WindowProc(message, wParam, lParam);
        // The base class has already handled the announcement, so the dialog shows the file name
        // by the time the stop is asked for. The stop thus falls while the first entry is being
        // worked on.
        if (message == WM_APPLY_FILE)
            reject();
        return result;
    }
    std::vector<UINT> messages;
};

TEST_F(PasteMetadataWorkerTest, AStopEndsWithTheDoneMessageAfterTheCurrentEntry)
{
    // The dialog runs the worker through the thread library, which has to be initialised before
    // DoModal.
    ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
    m_clipboard->CopyFrom(m_source, false, true, false);
    CDirRefTable entries;
    for (const char* name : {"one.jpg", "two.jpg", "three.jpg"})
        entries.Add(Copy(name));
    // The context's head points to this variable, so it must stay alive until DoModal has
    // returned.
    CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
    std::vector<PasteMetadataLogLine> log;
    CountingBracket bracket;
    PasteMetadataContext context{{nullptr, &quit}, &*m_clipboard, &entries, &bracket, &log};
    // The dialog gets just the head, which is the first member of the context, and the number of
    // entries as its range.
    StoppingDialog dialog(nullptr, &PasteMetadataWorker, &context.head, entries.GetCount());
    // The result is IDOK although reject was called, because the dialog closes on the worker's
    // done message and not on the request to stop.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPosition(), 1);
    EXPECT_EQ(dialog.GetFileText(), QStringLiteral("Writing one.jpg"));
    EXPECT_EQ(Caption(entries.GetAt(0)), u"Harbour") << "the entry being written is finished";
    EXPECT_EQ(Caption(entries.GetAt(1)), u"");
    // Closing the bracket gets the full table of three, even though only the first entry was
    // written.
    EXPECT_EQ(bracket.ended, 3);
    std::vector<UINT> protocol;
    // A dialog receives many other messages, so only the worker's four are kept. WM_APPLY_STOPPED
    // is among them so that it would show up and fail the comparison.
    for (UINT message : dialog.messages)
        if (message == WM_APPLY_FILE || message == WM_APPLY_STEP || message == WM_APPLY_DONE ||
            message == WM_APPLY_STOPPED)
            protocol.push_back(message);
    EXPECT_EQ(protocol, (std::vector<UINT>{WM_APPLY_FILE, WM_APPLY_STEP, WM_APPLY_DONE}));
}

} // namespace
