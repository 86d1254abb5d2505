// The sample camera files: the rows our decoders give for each maker note, and the raw values
// that exiftool reads for the same fields (checked when exiftool is installed).

#include "metadata/MakerNote.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/metadata/makernotes/CameraFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>

using namespace orquil::test;

namespace {

// The ids are resolved against the language bundle, so LoadBundle has to succeed before anything
// calls this. Cases() calls it while building its table, which makes the order of steps in the
// test matter.
std::u16string Text(UINT id)
{
    return LoadMakerNoteText(nullptr, id);
}

// exiftool's raw (-n) maker-note values by tag name; empty when exiftool is not installed.
std::multimap<std::string, std::string> ExiftoolValues(const std::filesystem::path& file)
{
    // The child writes to fds[1] and the parent reads from fds[0]. If no pipe can be had the
    // result is empty, which the test treats like a missing exiftool.
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // Standard output now refers to the pipe, so both original descriptors can go and the
        // exec'd program inherits no stray copies of them.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        const std::string path = file.string();
        // The path travels as one argument without a shell, so blanks or quotes in it need no
        // escaping. -a keeps repeated tags and -s prints tag names instead of descriptions. The
        // cast gives the variadic call a terminator of pointer type.
        execlp("exiftool", "exiftool", "-a", "-s", "-n", "-MakerNotes:all", path.c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails, for instance because exiftool is not installed. _exit
        // leaves without running the exit handlers or flushing the stdio buffers that the child
        // copied from the test process.
        _exit(127);
    }
    // The parent's copy of the write end must be closed before reading; while it stays open, read
    // never reports end of file and the loop below would hang.
    close(fds[1]);
    std::string output;
    char buffer[4096];
    // Reading to the end comes before waitpid, because a child with more output than the pipe can
    // hold blocks until someone drains it.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    // Reaps the child so that no zombie is left for each file. The status is not examined: a
    // failed exec already shows as empty output.
    waitpid(child, &status, 0);
    std::multimap<std::string, std::string> values;
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t end = output.find('\n', at);
        // A last line without a newline runs to the end of the output, and at then moves to
        // output.size() to end the loop.
        const std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? output.size() : end + 1;
        // Splits at the first separator, so a later " : " stays part of the value. In "ISO      :
        // 100" the match begins at the last blank before the colon, and the value starts three
        // characters on, at "100".
        const std::size_t colon = line.find(" : ");
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // Removes the blanks that pad the name column; otherwise a lookup by the bare tag name
        // would find nothing.
        name.erase(name.find_last_not_of(' ') + 1);
        values.emplace(name, line.substr(colon + 3));
    }
    return values;
}

// One row that the decoder must give, paired with the raw value exiftool prints for the same
// field. The two often differ in form: Canon's FileNumber is "1181861" raw and "118-1861" in our
// row.
struct Field {
    const char* exiftoolTag; // null: a field exiftool shows differently (see the note on the case)
    const char* exiftoolValue;
    // A text id and not the text itself; the test resolves it with Text() before it searches the
    // rows.
    UINT label;
    // Compared exactly, trailing blanks included, as in u"AF-C  " where exiftool prints "AF-C".
    std::u16string value;
};

struct FixtureCase {
    const char* file;
    std::int32_t makerCode; // -1: no family reads the note
    // The rows to look for, not the complete list: further decoded rows go unnoticed. An empty
    // list also means that decoding must return 0.
    std::vector<Field> fields;
};

// Builds the table anew on each call, with the label texts of the bundle loaded at that moment. A
// raw code need not equal what is shown: the Pentax ISO is 6 in the note and u"100" in the row.
std::vector<FixtureCase> Cases()
{
    return {
        {"Canon.jpg",
         MAKER_NOTE_CANON,
         {{"CanonFlashMode", "0", 35388, Text(35389)},
          {"ContinuousDrive", "1", 35365, Text(35364)},
          {"FocusMode", "3", 35395, Text(35428)},
          {"CanonImageSize", "0", 35404, Text(35417)},
          {"EasyMode", "1", 35375, Text(35422)},
          {"Contrast", "1", 35366, u"1"},
          {"Saturation", "1", 35457, u"1"},
          {"Sharpness", "1", 35461, u"1"},
          {"MeteringMode", "5", 35427, Text(35360)},
          {"CanonExposureMode", "4", 35378, Text(35422)},
          {"WhiteBalance", "0", 35490, Text(35343)},
          {"FlashExposureComp", "0", 35386, Text(35318)},
          {"CanonImageType", "CRW:EOS DIGITAL REBEL CMOS RAW", 35405, u"CRW:EOS DIGITAL REBEL CMOS RAW"},
          {"CanonFirmwareVersion", "Firmware Version 1.1.1", 35383, u"Firmware Version 1.1.1"},
          {"SerialNumber", "560018150", 35357, u"560018150"},
          {"FileNumber", "1181861", 35402, u"118-1861"},
          {"OwnerName", "Phil Harvey", 35442, u"Phil Harvey"},
          {"ColorSpace", "1", 35710, Text(35202)},
          // The camera's ISO element is 0, "as EXIF": exiftool shows n/a, we show the EXIF ISO.
          {nullptr, nullptr, 35408, u"100"}}},
        {"CanonRaw.cr2",
         MAKER_NOTE_CANON,
         {{"MacroMode", "2", 35421, Text(35434)},
          {"ContinuousDrive", "0", 35365, Text(35463)},
          {"FocusMode", "0", 35395, Text(35439)},
          {"CanonImageSize", "-1", 35404, Text(35485)},
          {"CanonExposureMode", "3", 35378, Text(35350)},
          {"CanonImageType", "Canon EOS 350D DIGITAL", 35405, u"Canon EOS 350D DIGITAL"},
          {"SerialNumber", "123456789", 35357, u"123456789"},
          {"OwnerName", "unknown", 35442, u"unknown"}}},
        {"Casio.jpg",
         MAKER_NOTE_CASIO,
         {{"RecordingMode", "1", 35454, Text(35464)},
          {"Quality", "3", 35453, Text(35382)},
          {"FocusMode", "3", 35397, Text(35347)},
          {"FlashMode", "4", 35388, Text(35455)},
          {"FlashIntensity", "13", 35387, Text(35434)},
          {"WhiteBalance", "1", 35490, Text(35343)},
          {"DigitalZoom", "65536", 35372, Text(35436)},
          {"ISO", "64", 35358, Text(35434)},
          // exiftool converts the distance to metres even with -n (2.5); the field holds 2500 mm.
          {nullptr, nullptr, 35435, u"2500"}}},
        {"FujiFilm.jpg",
         MAKER_NOTE_FUJIFILM,
         {{"Sharpness", "3", 35461, Text(35434)},
          {"WhiteBalance", "0", 35490, Text(35343)},
          {"FujiFlashMode", "3", 35388, Text(35455)},
          {"FlashExposureComp", "0", 35391, u"0"},
          {"Macro", "0", 35420, Text(35436)},
          {"PictureMode", "0", 35447, Text(35343)},
          {"BlurWarning", "0", 35352, Text(37851)},
          // exiftool trims the trailing blank of the stored text.
          {"Quality", "NORMAL", 35453, u"NORMAL "}}},
        {"FujiFilm.raf",
         MAKER_NOTE_FUJIFILM,
         {{"FujiFlashMode", "2", 35388, Text(35436)}, {"PictureMode", "768", 35447, Text(35422)}}},
        {"Minolta.jpg",
         MAKER_NOTE_MINOLTA,
         {{"ExposureMode", "0", 35378, u"P " + Text(35560)},
          {"FlashMode", "0", 35388, Text(35525)},
          {"MinoltaQuality", "2", 35453, Text(35382)},
          {"ISO", "100", 35501, u"100"},
          {"FocusDistance", "2", 35504, u"2 m"},
          {"MinoltaDate", "2002:06:01", 35506, u"2002/06/01"},
          {"MinoltaTime", "12:37:27", 35507, u"12:37:27"},
          {"LastFileNumber", "32", 35509, u"32"},
          {"ColorBalanceRed", "1.49609375", 35510, u"1.50"},
          {"WideFocusZone", "3", 35521, Text(35554)},
          {"MinoltaModelID", "4", 35007, u"DiMAGE 7i"},
          {"MinoltaImageSize", "0", 35404, u"2560 x 1920"}}},
        {"Nikon.jpg",
         MAKER_NOTE_NIKON,
         {{"DigitalZoom", "1", 35372, u"1"},
          {"AFPoint", "0", 35338, Text(35359)},
          {"FocusMode", "AF-C", 35395, u"AF-C  "},
          {"WhiteBalance", "AUTO", 35490, u"Auto        "}}},
        {"Nikon.nef",
         MAKER_NOTE_NIKON,
         {{"ISO", "0 200", 35410, u"ISO 200"},
          {"Lens", "18 70 3.5 4.5", 35711, u"18-70 mm f/3.5-4.5"},
          {"ColorHue", "MODE2", 37821, Text(37812)},
          {"FocusMode", "AF-S", 35395, u"AF-S  "}}},
        {"Olympus.jpg",
         MAKER_NOTE_OLYMPUS,
         {{"SpecialMode", "0 0 0", 35471, Text(35434)},
          {"Quality", "1", 35415, Text(35474)},
          {"Macro", "0", 35420, Text(35434)},
          {"CameraType", "SR951", 35470, u"SR951"}}},
        {"OlympusE1.jpg",
         MAKER_NOTE_OLYMPUS,
         {{"SpecialMode", "2 2 0", 35471, Text(35380)}, {"Quality", "3", 35415, Text(35477)}}},
        {"Panasonic.jpg",
         MAKER_NOTE_PANASONIC,
         {{"ImageQuality", "2", 35453, Text(35400)},
          {"WhiteBalance", "1", 35490, Text(35343)},
          {"AFAreaMode", "0 1", 37947, Text(38007)},
          {"ImageStabilization", "4", 37905, Text(38019)},
          {"MacroMode", "2", 35421, Text(35436)},
          {"ShootingMode", "6", 38003, Text(35451)},
          {"FlashBias", "0", 35386, u"0"},
          {"SelfTimer", "1", 35458, Text(35436)}}},
        {"Pentax.jpg",
         MAKER_NOTE_PENTAX,
         {{"Date", "2008:03:02", 35506, u"2008/03/02"},
          {"Time", "12:01:23", 35507, u"12:01:23"},
          {"Quality", "1", 35453, Text(38115)},
          {"FlashMode", "1 63", 35388, Text(38120) + u"; " + Text(38134)},
          {"FocusMode", "16", 35395, Text(37888)},
          {"AFPointSelected", "6", 35339, Text(35359)},
          {"ExposureTime", "0.01", 35021, u"0.010 s"},
          {"FNumber", "13", 35022, u"f/13.0"},
          {"ISO", "6", 35408, u"100"},
          {"ExposureCompensation", "0.7", 35035, u"0.70 eV"},
          {"FocalLength", "10", 35041, u"10.0 mm"},
          {"ColorSpace", "0", 35710, Text(35202)},
          {"LensType", "3 44", 37846, u"Sigma or Tamron Lens (3 44)"}}},
        {"Kodak.jpg", -1, {}},
        {"Ricoh.jpg", -1, {}},
        {"Sigma.jpg", -1, {}},
        // The note holds no directory that exiftool or we can read.
        {"Sony.jpg", MAKER_NOTE_SONY, {}},
    };
}

} // namespace

TEST(MakerNoteFixtures, DecodedFieldsAgreeWithExiftool)
{
    const std::filesystem::path folder = FixturesDir() / "camera-metadata";
    // The empty check matters by itself: an empty base would turn folder into the relative path
    // "camera-metadata", looked up in the working directory.
    if (FixturesDir().empty() || !std::filesystem::exists(folder))
        GTEST_SKIP() << "no sample camera files";
    // Must come before Cases(), whose expected values are loaded from this bundle.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_TEST_BUNDLE));
    for (const FixtureCase& c : Cases()) {
        SCOPED_TRACE(c.file);
        const std::optional<CameraFile> file = ReadCameraFile(folder / c.file);
        ASSERT_TRUE(file.has_value());
        const DecodedNote decoded = DecodeCameraNote(*file);
        EXPECT_EQ(decoded.makerCode, c.makerCode);
        // A recognised maker does not imply a decoded note. Sony.jpg expects MAKER_NOTE_SONY with
        // result 0, while Kodak.jpg expects -1 with result 0.
        EXPECT_EQ(decoded.result != 0, !c.fields.empty());
        // Runs exiftool once per file, and the field loop below reuses the answers.
        const auto exiftool = ExiftoolValues(folder / c.file);
        for (const Field& field : c.fields) {
            SCOPED_TRACE(field.exiftoolTag != nullptr ? field.exiftoolTag : "(ours only)");
            const std::u16string label = Text(field.label);
            // Label and value must match in the same row, so a label that occurs several times
            // passes if one of its rows has the expected value.
            const auto row = std::find_if(decoded.rows.begin(), decoded.rows.end(),
                                          [&](const auto& r) { return r.first == label && r.second == field.value; });
            EXPECT_NE(row, decoded.rows.end());
            // Our own row has been checked by now; only the comparison with exiftool is dropped,
            // for a field without a tag or for a run that printed no values.
            if (field.exiftoolTag == nullptr || exiftool.empty())
                continue;
            // With -a a tag may be listed more than once, and one equal value is enough. A tag
            // that exiftool did not print gives an empty range, for which any_of is false, so the
            // check fails.
            const auto [first, last] = exiftool.equal_range(field.exiftoolTag);
            EXPECT_TRUE(std::any_of(first, last, [&](const auto& v) { return v.second == field.exiftoolValue; }));
        }
    }
    orquil::lang::UnloadBundle();
}
