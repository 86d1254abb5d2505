// Which decoder opens a file and which encoder writes an extension: priority order, disabled
// plug-ins, names without extension, nameless sources and several candidates.

#include "tests/plugins/PlugInTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <thread>

using namespace orquil::test;

namespace {

// Checks the plug-in manager's lookups against plug-in libraries placed in a sandbox directory,
// from choosing a decoder for a file to loading the standard decoder ahead on its own thread. The
// fixture scans one sandbox of seven libraries, and its tests query the resulting tables; the
// other tests build their own sandbox and manager, because they depend on what is loaded or on how
// a scan goes. Table-driven tests set up a row's state after the scan, run the lookup, and compare
// the plug-in, index or handle it gives back. The warm-up tests also look from outside, asking the
// dynamic loader whether a library is mapped and reading counters that the library exports.
class LookupsTest : public testing::Test {
protected:
    // The libraries must be in place before the manager starts and scans, since the lookups answer
    // from the tables that the scan fills. Scanning all kinds lets one library count more than
    // once: ID_Trivial.qxm serves as decoder and as encoder.
    LookupsTest()
        : sandbox({"ID_Trivial.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm", "ID_Raw.qxm", "AM_Fake.qxm", "DC_Fake.qxm",
                   "XX_FakeExtensions.qxm"})
    {
        StartManager(manager, sandbox);
        manager.ScanPlugIns(PLUGIN_KIND_ALL);
    }

    // Walks the manager's decoder list and compares file names exactly, case included. It gives
    // null when no name matches, so a caller that uses the result directly relies on the library
    // being in the fixture's sandbox.
    ID_PlugIn* Decoder(const char16_t* fileName)
    {
        for (ID_PlugIn* decoder : manager.GetDecoderPlugIns()) {
            if (decoder->GetFileName() == fileName)
                return decoder;
        }
        return nullptr;
    }

    // Declared before the manager, so it is built first and destroyed last: the directory outlives
    // the manager that loads libraries from it.
    PlugInSandbox sandbox;
    PlugInManager manager;
};

TEST_F(LookupsTest, DecodersAreOrderedByPriorityThenNameWithoutCase)
{
    std::vector<std::u16string> names;
    for (ID_PlugIn* decoder : manager.GetDecoderPlugIns())
        names.push_back(decoder->GetFileName());
    // The position of IDE_ZELStd.qxm shows which folding the order uses. In lower case '_' (0x5F)
    // sorts before 'e' (0x65), so "ID_" names come first; compared raw or in capitals, 'E' (0x45)
    // would put IDE_ZELStd.qxm at the front.
    EXPECT_EQ(names,
              (std::vector<std::u16string>{u"ID_Raw.qxm", u"ID_Second.qxm", u"ID_Trivial.qxm", u"IDE_ZELStd.qxm"}));
    // Priorities follow the order after a scan.
    EXPECT_EQ(Decoder(u"ID_Raw.qxm")->GetPriority(), 0);
    // Four decoders were found, so the last one has priority 3: the number is the zero-based place
    // in the list.
    EXPECT_EQ(Decoder(u"IDE_ZELStd.qxm")->GetPriority(), 3);
}

// Each row gets its own sandbox and manager, because a decoder loaded by an earlier row would
// change the answer for nameless and extensionless sources, which are offered to loaded decoders.
TEST_F(LookupsTest, FindDecoderForFile)
{
    struct Case {
        const char* what;
        const char* fileName; // null: a memory source
        const char* tag;
        // Given by file name here and turned into a pointer once the row's manager has scanned;
        // null leaves the choice to the lookup.
        const char16_t* preferred;
        bool byName;
        bool ignoreExtension;
        const char16_t* disabled;
        // Loaded by name before the lookup, for the rows whose result depends on a decoder being
        // in memory already.
        const char16_t* loadFirst;
        const char16_t* expected; // null: none
    };
    // The tag decides which decoder accepts the content, the name which ones are asked. For
    // "c.jpg" with TQX1, ID_Second.qxm comes first in priority but declines, so ID_Trivial.qxm
    // opens it; "d.jpg" with TQX2 stops at ID_Second.qxm. For "f.tif" with TQX2 both the CR2
    // decoder and the preferred ID_Trivial.qxm decline before ID_Second.qxm takes it.
    const Case cases[] = {
        {"extension listed by one decoder", "a.tqx", "TQX1", nullptr, true, false, nullptr, nullptr, u"ID_Trivial.qxm"},
        {"extension in capitals", "A2.TQZ", "TQX1", nullptr, true, false, nullptr, nullptr, u"ID_Trivial.qxm"},
        {"two candidates, the first declines", "c.jpg", "TQX1", nullptr, true, false, nullptr, nullptr,
         u"ID_Trivial.qxm"},
        {"two candidates, the first in priority order opens", "d.jpg", "TQX2", nullptr, true, false, nullptr, nullptr,
         u"ID_Second.qxm"},
        {"tif goes to the CR2 decoder first", "e.tif", "TCR2", nullptr, true, false, nullptr, nullptr, u"ID_Raw.qxm"},
        {"tif the CR2 decoder declines", "f.tif", "TQX2", u"ID_Trivial.qxm", true, false, nullptr, nullptr,
         u"ID_Second.qxm"},
        {"preferred decoder declines, then by extension", "g.tqx", "TQX1", u"ID_Second.qxm", true, false, nullptr,
         nullptr, u"ID_Trivial.qxm"},
        {"preferred decoder takes a foreign extension", "h.tq2", "TQX1", u"ID_Trivial.qxm", true, false, nullptr,
         nullptr, u"ID_Trivial.qxm"},
        {"disabled decoder is no candidate", "i.tqx", "TQX1", nullptr, true, false, u"ID_Trivial.qxm", nullptr,
         nullptr},
        {"disabled preferred decoder is refused", "j.tqx", "TQX1", u"ID_Trivial.qxm", true, false, u"ID_Trivial.qxm",
         nullptr, nullptr},
        {"no extension, setting off", "noext", "TQXS", nullptr, true, false, nullptr, u"IDE_ZELStd.qxm", nullptr},
        {"no extension, standard decoder loaded", "noext2", "TQXS", nullptr, true, true, nullptr, u"IDE_ZELStd.qxm",
         u"IDE_ZELStd.qxm"},
        {"no extension, standard decoder not loaded", "noext3", "TQXS", nullptr, true, true, nullptr, nullptr, nullptr},
        {"unknown extension of a named file", "k.xyz", "TQX1", nullptr, true, false, nullptr, u"ID_Trivial.qxm",
         nullptr},
        {"memory source: only loaded decoders", nullptr, "TQX1", nullptr, false, false, nullptr, u"ID_Trivial.qxm",
         u"ID_Trivial.qxm"},
        {"memory source: nothing loaded", nullptr, "TQX1", nullptr, false, false, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlugInSandbox fresh({"ID_Trivial.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm", "ID_Raw.qxm"});
        PlugInManager lookups;
        StartManager(lookups, fresh);
        lookups.ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        lookups.SetIgnoreFileExtension(c.ignoreExtension ? 1 : 0);
        // Disabling works by name on plug-ins already registered, so it has to follow the scan.
        if (c.disabled != nullptr)
            lookups.DisablePlugInByName(c.disabled);
        if (c.loadFirst != nullptr) {
            // A failed load ends the whole test here, since the row's expectation would mean
            // nothing without the loaded decoder.
            ASSERT_EQ(lookups.LoadPlugInByName(c.loadFirst), 0);
        }
        // The pointer belongs to this row's manager, so it is looked up anew each time and cannot
        // be kept from one row to the next.
        ID_PlugIn* preferred = nullptr;
        for (ID_PlugIn* decoder : lookups.GetDecoderPlugIns()) {
            if (c.preferred != nullptr && decoder->GetFileName() == c.preferred)
                preferred = decoder;
        }

        // Four characters are copied into five zeroed places, so the tag stays terminated. The
        // table holds plain pointers, while the image writer is handed an array.
        char tag[5] = {};
        std::memcpy(tag, c.tag, 4);
        // A memory source is written to disk as well, under a stand-by name, so that its bytes
        // come from the same image writer as those of the named files.
        const auto path = fresh.WriteImage(c.fileName != nullptr ? c.fileName : "memory", tag);
        const std::string bytes = ReadFile(path);
        const std::u16string name = U16(path);
        // The record borrows raw pointers into the name and bytes above, which therefore have to
        // live through both lookups. Zero initialisation leaves the name null for a memory source,
        // and the data null for a named one.
        ImageOpenRecord record{};
        if (c.fileName != nullptr) {
            record.name = name.c_str();
        } else {
            record.data = bytes.data();
            record.size = static_cast<std::int32_t>(bytes.size());
        }
        // Starts as a non-null value that no decoder gave out, so the check for null after a
        // failed lookup shows that the lookup cleared it itself.
        PlugInHandle handle = reinterpret_cast<PlugInHandle>(1);
        ID_PlugIn* found = lookups.FindDecoderForFile(record, preferred, &handle, c.byName);
        if (c.expected == nullptr) {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(handle, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetFileName(), c.expected);
        ASSERT_NE(handle, nullptr);
        ImageInfoRecord info{};
        // Using the handle shows that the lookup hands over an open image, not just a decoder. The
        // caller then owns it and must close it through the same decoder.
        EXPECT_EQ(found->GetImageInfo(handle, &info), 0);
        EXPECT_EQ(info.pageCount, 1);
        EXPECT_EQ(found->CloseImage(handle), 0);
        // Without a handle place the test open is closed again at once.
        EXPECT_EQ(lookups.FindDecoderForFile(record, preferred, nullptr, c.byName), found);
        // Both opens have ended by now: the first was closed above, the second by the lookup. A
        // count above zero would mean that one of them left its file registered as open.
        EXPECT_EQ(lookups.Quarantine().OpenFileCount(), 0u);
    }
}

// This lookup goes by the extension alone, so no file is opened and no decoder can decline. The
// index is the place within the plug-in's own list of formats, not among the plug-ins.
TEST_F(LookupsTest, DecoderByExtensionIsTheFirstListingInPlugInOrder)
{
    struct Case {
        const char16_t* extension;
        const char16_t* disabled;
        const char16_t* expected; // null: none
        const char* format;
    };
    // "TIF" answers ID_Second.qxm although ID_Raw.qxm has the higher priority: the precedence of
    // the CR2 decoder for tif files belongs to the lookup by file, not to this one. An extension
    // is passed without its dot, so ".tqx" finds nothing.
    const Case cases[] = {
        {u"tqx", nullptr, u"ID_Trivial.qxm", "TQX"},
        {u"TQZ", nullptr, u"ID_Trivial.qxm", "TQX"},
        // Two decoders list these: the first in plug-in order answers.
        {u"Jpg", nullptr, u"ID_Second.qxm", "TQ2"},
        {u"TIF", nullptr, u"ID_Second.qxm", "TQ2"},
        {u"jpg", u"ID_Second.qxm", u"ID_Trivial.qxm", "TQX"},
        {u"cR2", nullptr, u"ID_Raw.qxm", "CR2"},
        {u"std", nullptr, u"IDE_ZELStd.qxm", "STD"},
        {u"tqx", u"ID_Trivial.qxm", nullptr, nullptr},
        {u"xyz", nullptr, nullptr, nullptr},
        {u"", nullptr, nullptr, nullptr},
        {u".tqx", nullptr, nullptr, nullptr},
        {u"tqx\u00e9", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.extension));
        if (c.disabled != nullptr)
            manager.DisablePlugInByName(c.disabled);
        // Neither 0 nor -1, so both outcomes have to be written by the lookup: 0 when found, -1
        // when not.
        int index = -7;
        ID_PlugIn* decoder = manager.FindDecoderByExtension(c.extension, &index);
        if (c.expected != nullptr) {
            ASSERT_NE(decoder, nullptr);
            EXPECT_EQ(decoder->GetFileName(), c.expected);
            EXPECT_EQ(index, 0);
            EXPECT_EQ(manager.GetFormatIdForExtension(c.extension), MakeFormatId(c.format));
        } else {
            EXPECT_EQ(decoder, nullptr);
            EXPECT_EQ(index, -1);
            EXPECT_EQ(manager.GetFormatIdForExtension(c.extension), kNoFormatId);
        }
        // The yes-or-no query and the format query have to agree with the plug-in lookup for the
        // same extension, disabled plug-ins included.
        EXPECT_EQ(manager.IsDecoderExtension(c.extension), c.expected != nullptr);
        // The rows share the fixture's manager, so a plug-in disabled for one row is enabled again
        // before the next.
        if (c.disabled != nullptr)
            manager.EnablePlugInByName(c.disabled);
    }
}

// The lookup goes in two steps: the first decoder listing the extension gives a format, then an
// encoder that writes this format is sought. "tqz" becomes TQX, which ID_Trivial.qxm writes; "jpg"
// becomes TQ2 through ID_Second.qxm and ends there, although ID_Trivial.qxm lists "jpg" too.
TEST_F(LookupsTest, FindEncoderForExtension)
{
    struct Case {
        const char16_t* extension;
        const char16_t* disabled;
        bool found;
    };
    const Case cases[] = {
        {u"tqx", nullptr, true},
        {u"TQX", nullptr, true},
        {u"tQx", nullptr, true},
        // Beyond ASCII the names are case-folded: no letter of another script stands in.
        {u"tqx\u00e9", nullptr, false},
        {u"tq\uff58", nullptr, false},
        // A decoder maps "tqz" to the format that the encoder writes.
        {u"tqz", nullptr, true},
        // The first decoder listing "jpg" maps it to a format no encoder writes.
        {u"jpg", nullptr, false},
        {u"tif", nullptr, false},
        {u"TIFF", nullptr, false},
        {u"xyz", nullptr, false},
        {u"", nullptr, false},
        {u"tqx", u"ID_Trivial.qxm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.extension));
        if (c.disabled != nullptr)
            manager.DisablePlugInByName(c.disabled);
        int index = -7;
        IE_PlugIn* encoder = manager.FindEncoderForExtension(c.extension, &index);
        EXPECT_EQ(encoder != nullptr, c.found);
        if (encoder != nullptr) {
            EXPECT_EQ(encoder->GetFileName(), u"ID_Trivial.qxm");
            EXPECT_EQ(index, 0);
            // A scan leaves encoders unloaded, so it is the lookup that loads the one it returns;
            // the caller can use it at once.
            EXPECT_TRUE(encoder->IsLoaded());
        } else {
            // Unlike the decoder lookup, which writes -1, this one leaves the caller's index
            // untouched when it finds nothing.
            EXPECT_EQ(index, -7);
        }
        if (c.disabled != nullptr)
            manager.EnablePlugInByName(c.disabled);
    }
}

TEST_F(LookupsTest, FormatTextsColoursAndFilters)
{
    std::u16string text;
    // The last argument picks the long description; with false the same call gives the short
    // format name.
    EXPECT_TRUE(manager.GetFormatText(text, MakeFormatId("TQX"), true));
    EXPECT_EQ(text, u"ID_Trivial images");
    EXPECT_TRUE(manager.GetFormatText(text, MakeFormatId("TQX"), false));
    EXPECT_EQ(text, u"TQX");
    // No plug-in here registers format 99, so the text query reports false and the colour query
    // below answers with all bits set.
    EXPECT_FALSE(manager.GetFormatText(text, 99, true));
    EXPECT_EQ(manager.GetFormatColor(MakeFormatId("TQX")), 0x00336699u);
    EXPECT_EQ(manager.GetFormatColor(99), 0xFFFFFFFFu);
    EXPECT_EQ(manager.GetFormatIdForFile(u"/x/y.Tq2"), MakeFormatId("TQ2"));
    // The dot belongs to a directory, so the file has no extension: what follows the last dot
    // counts only within the last path component.
    EXPECT_EQ(manager.GetFormatIdForFile(u"/x.tq2/y"), kNoFormatId);
    EXPECT_TRUE(manager.IsDecoderFile(u"/x/a.jpg"));
    EXPECT_FALSE(manager.IsDecoderFile(u"/x/a"));

    std::u16string extension;
    EXPECT_TRUE(manager.GetExtensionForFormat(MakeFormatId("TQX"), &extension));
    EXPECT_EQ(extension, u"tqx");
    // Without a place for the result the answer is false, even though the format is known.
    EXPECT_FALSE(manager.GetExtensionForFormat(MakeFormatId("TQX"), nullptr));

    const std::u16string perFormat = manager.BuildOpenFilterList(true);
    // An entry is a label, a NUL, the patterns and another NUL. The NULs are appended one by one
    // because a plain literal would be cut at the first of them when it becomes a string.
    std::u16string entry = u"TQX ID_Trivial images (*.tqx;*.tqz;*.jpg)";
    entry.push_back(u'\0');
    entry += u"*.tqx;*.tqz;*.jpg";
    entry.push_back(u'\0');
    EXPECT_NE(perFormat.find(entry), std::u16string::npos);
    // One NUL ends the last entry and a second ends the list, so a reader can walk the entries
    // without knowing their number.
    EXPECT_EQ(perFormat.substr(perFormat.size() - 2), std::u16string(2, u'\0'));
    const std::u16string single = manager.BuildOpenFilterList(false);
    EXPECT_NE(single.find(u"*.cr2;"), std::u16string::npos);
    // The explicit length of 5 keeps the two NULs in the expected text: three letters and two
    // terminators. Built from the pointer alone, the string would stop after "jpg".
    EXPECT_EQ(single.substr(single.size() - 5), std::u16string(u"jpg\0\0", 5));

    std::u16string save;
    EXPECT_EQ(manager.BuildSaveFilter(save, MakeFormatId("TQX"), 0), 0);
    std::u16string expected = u"TQX - ID_Trivial images";
    expected.push_back(u'\0');
    // Saving offers one extension for the format, whereas the open filter above lists all three
    // that the decoder reads.
    expected += u"*.tqx";
    expected.append(3, u'\0');
    EXPECT_EQ(save, expected);
}

TEST_F(LookupsTest, ArchiveCameraAndExtensionLookups)
{
    int index = -5;
    // Queried in capitals, while the paths below use small letters: the case of an archive
    // extension does not matter either.
    EXPECT_NE(manager.FindArchiverByExtension(u"FKA", &index), nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(manager.IsArchiveFile(u"/a/b.fka"));
    // Two different answers for no colour: 0 when the path has no extension, all bits set when it
    // has one that no archiver lists.
    EXPECT_EQ(manager.GetArchiveFormatColor(u"/a/b"), 0u);
    EXPECT_EQ(manager.GetArchiveFormatColor(u"/a/b.zzz"), 0xFFFFFFFFu);
    EXPECT_EQ(manager.GetArchiveFormatColor(u"/a/b.fka"), 0x00FF00u);
    AM_PlugIn* archiver = manager.FindArchiverForFile("/a/b.fka");
    ASSERT_NE(archiver, nullptr);
    // Finding an archiver for a file also loads it, and the path alone decides the choice.
    EXPECT_TRUE(archiver->IsLoaded());
    EXPECT_EQ(manager.FindArchiverForFile("/a/b"), nullptr);

    EXPECT_NE(manager.FindCameraPlugIn(u"fake camera", &index), nullptr);
    EXPECT_EQ(manager.FindCameraPlugIn(u"Real Camera"), nullptr);
    // The name differs in case from the library in the sandbox and is still found. The next query
    // names a library that is present but is no command extension, so the kind counts as well as
    // the name.
    EXPECT_NE(manager.FindCommandExtension(u"xx_fakeextensions.qxm"), nullptr);
    EXPECT_EQ(manager.FindCommandExtension(u"ID_Trivial.qxm"), nullptr);
}

/// The writer of a backup's zip is the first plug-in that can write zips, in the format it names: a
/// plug-in before it that only reads them is passed over, though it is the one that opens ".zip".
TEST(ZipWriterLookup, TakesTheFirstPlugInThatWritesZipsWithItsOwnFormat)
{
    PlugInSandbox sandbox({"AM_Fake.qxm", "AM_FakeZipReader.qxm", "AM_FakeZipWriter.qxm"});
    PlugInManager manager;
    StartManager(manager, sandbox);
    manager.ScanPlugIns(PLUGIN_KIND_ALL);
    AM_PlugIn* reader = manager.FindArchiverForFile("/backup/OrquilDB.zip");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetFileName(), u"AM_FakeZipReader.qxm");
    // -1 says that the plug-in names no format for writing zips. The format id is optional, so
    // null may be passed for it.
    EXPECT_EQ(FindZipWriterFormat(*reader, nullptr), -1);

    int index = -5;
    std::uint32_t formatId = 0;
    AM_PlugIn* writer = manager.FindZipArchivePlugIn(&index, &formatId);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->GetFileName(), u"AM_FakeZipWriter.qxm");
    EXPECT_TRUE(writer->IsLoaded());
    // The index and the format id describe the same entry of the writer, so a caller can take
    // either to address the format.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(formatId, MakeFormatId("ZPW"));

    // Disabled, it writes nothing, and no other plug-in can.
    writer->SetEnabled(false);
    // The reader is still enabled here, yet the answer is null rather than a plug-in that could
    // not write the archive.
    EXPECT_EQ(manager.FindZipArchivePlugIn(&index, &formatId), nullptr);
}

TEST_F(LookupsTest, PlugInResultTextsComeFromThePlugInBelowMinus999)
{
    ID_PlugIn* decoder = Decoder(u"ID_Trivial.qxm");
    ASSERT_NE(decoder, nullptr);
    std::u16string text;
    EXPECT_EQ(manager.GetDecoderResultText(decoder, -1500, text, 64), 0);
    EXPECT_EQ(text, u"The trivial image is upside down");
    // The limit counts the terminator: of 8 places 7 hold text, which gives "The tri".
    EXPECT_EQ(manager.GetDecoderResultText(decoder, -1500, text, 8), 0);
    EXPECT_EQ(text, u"The tri");
}

// The standard decoder loaded ahead on a thread of its own: which plug-in it loads, and the
// lookups that come while that load is held half-way through.
TEST(DecoderWarmUp, LoadsOnlyAnEnabledStandardDecoder)
{
    struct Case {
        const char* what;
        bool disabled;
        bool excluded;
        bool loaded;
    };
    const Case cases[] = {
        {"enabled: loaded ahead", false, false, true},
        {"disabled: stays unloaded", true, false, false},
        {"excluded: stays unloaded", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlugInSandbox sandbox({"ID_Trivial.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm"});
        PlugInManager manager;
        StartManager(manager, sandbox);
        manager.ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        if (c.disabled)
            manager.DisablePlugInByName(u"IDE_ZELStd.qxm");
        if (c.excluded) {
            ASSERT_TRUE(manager.ExcludePlugIn(PLUGIN_KIND_ALL, u"IDE_ZELStd.qxm"));
        }
        manager.StartDecoderWarmUp();
        manager.WaitForDecoderWarmUp();
        // Goes through the manager's own decoder table, so that a decoder taken out of use is
        // checked too.
        for (const auto& decoder : manager.KindTable(PlugInManager::kDecoderTable)) {
            EXPECT_EQ(decoder->IsLoaded(), c.loaded && decoder->GetFileName() == u"IDE_ZELStd.qxm")
                << orquil::text::Utf16ToUtf8(decoder->GetFileName());
            // Excluding a plug-in keeps it from being loaded without clearing its enabled flag, so
            // the excluded row still expects true here.
            EXPECT_EQ(decoder->IsEnabled(), !(c.disabled && decoder->GetFileName() == u"IDE_ZELStd.qxm"));
        }
        // The library's encoder is another kind: it is loaded when a picture is saved.
        for (IE_PlugIn* encoder : manager.GetAllEncoderPlugIns())
            EXPECT_FALSE(encoder->IsLoaded());
        // Once loaded, a second warm-up has nothing to do.
        manager.StartDecoderWarmUp();
        manager.WaitForDecoderWarmUp();
    }
}

// With RTLD_NOLOAD the loader returns a handle only for a library already in memory, so asking
// does not load it. A successful call adds a reference, which is given back at once; otherwise the
// question itself would keep the library mapped.
bool IsMapped(const std::filesystem::path& library)
{
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr)
        dlclose(module);
    return module != nullptr;
}

// A scan keeps each library it probed mapped until its end, so that what several of them link is
// loaded once; at the end they all leave the memory.
TEST(DecoderWarmUp, AScanKeepsTheLibrariesItProbedMappedToItsEnd)
{
    PlugInSandbox sandbox({"ID_Second.qxm", "ID_Trivial.qxm"});
    const auto second = sandbox.PlugInPath("ID_Second.qxm");
    const auto trivial = sandbox.PlugInPath("ID_Trivial.qxm");
    PlugInManager manager;
    StartManager(manager, sandbox);
    std::vector<std::u16string> asked;
    bool secondMappedWhenTrivialCame = false;
    // The manager asks this filter before it probes a file, which makes it a way to look into the
    // middle of a scan: when ID_Trivial.qxm comes up, ID_Second.qxm has been probed and must still
    // be mapped.
    manager.SetFileNameFilter([&](const std::u16string& fileName) {
        asked.push_back(fileName);
        if (fileName == u"ID_Trivial.qxm")
            secondMappedWhenTrivialCame = IsMapped(second);
        return true;
    });
    // At least two, since one library can register under several kinds, as ID_Trivial.qxm does
    // with its decoder and encoder.
    EXPECT_GE(manager.ScanPlugIns(PLUGIN_KIND_ALL), 2);
    ASSERT_EQ(asked, (std::vector<std::u16string>{u"ID_Second.qxm", u"ID_Trivial.qxm"})) << "in name order";
    EXPECT_TRUE(secondMappedWhenTrivialCame);
    EXPECT_FALSE(IsMapped(second));
    EXPECT_FALSE(IsMapped(trivial));
    // A library registered outside a scan leaves at once, as before.
    PlugInSandbox later({"ID_Trivial.qxm"});
    PlugInManager other;
    StartManager(other, later);
    EXPECT_TRUE(other.RegisterPlugInFile(PLUGIN_KIND_ALL, U16(later.PlugInPath("ID_Trivial.qxm"))));
    EXPECT_FALSE(IsMapped(later.PlugInPath("ID_Trivial.qxm")));
    manager.Shutdown();
    other.Shutdown();
}

// With the warm-up to follow, a first scan keeps the standard decoder its probe loaded, and only
// when the probe made it a usable, enabled decoder.
TEST(DecoderWarmUp, AScanThatTheWarmUpFollowsKeepsOnlyAUsableProbedDecoder)
{
    struct Case {
        const char* what;
        bool follows;
        const char* standardFrom; // the library copied in as the standard decoder
        bool refusedByName;
        bool disabledAtAnEarlierStart;
        bool kept;
    };
    const Case cases[] = {
        {"warm-up follows: kept", true, "IDE_ZELStd.qxm", false, false, true},
        {"no warm-up follows: unloaded after its probe", false, "IDE_ZELStd.qxm", false, false, false},
        {"refused by its name: never loaded", true, "IDE_ZELStd.qxm", true, false, false},
        {"not a decoder: not kept", true, "AM_Fake.qxm", false, false, false},
        {"disabled: not kept", true, "IDE_ZELStd.qxm", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlugInSandbox sandbox({"ID_Trivial.qxm"});
        const auto library = sandbox.PlugInPath("IDE_ZELStd.qxm");
        // The copy always bears the standard decoder's file name, whatever library it is made
        // from. With AM_Fake.qxm behind that name, the row shows that the name alone does not get
        // a library kept.
        std::filesystem::copy_file(BuiltPlugIn("main", c.standardFrom), library);
        // The disabled state reaches the later manager through the saved info cache in the same
        // sandbox, so this manager must save and shut down before the next one starts. The scan
        // under test then meets a plug-in that is disabled from the outset.
        if (c.disabledAtAnEarlierStart) {
            PlugInManager earlier;
            StartManager(earlier, sandbox);
            earlier.ScanPlugIns(PLUGIN_KIND_ALL);
            ASSERT_GE(earlier.DisablePlugInByName(u"IDE_ZELStd.qxm"), 1);
            earlier.SaveInfoCache(PLUGIN_KIND_ALL);
            earlier.Shutdown();
        }
        PlugInManager manager;
        StartManager(manager, sandbox);
        if (c.refusedByName)
            manager.SetFileNameFilter([](const std::u16string& fileName) { return fileName != u"IDE_ZELStd.qxm"; });
        // Has to be set before the scan, which decides right after the probe whether to unload the
        // library. It is reset afterwards so that it covers this one scan.
        manager.SetDecoderWarmUpFollowsScan(c.follows);
        manager.ScanPlugIns(PLUGIN_KIND_ALL);
        manager.SetDecoderWarmUpFollowsScan(false);
        // Looking up by extension does not load the decoder, so the loaded state checked below is
        // still the one the scan left. In the row without a warm-up the decoder is found but not
        // loaded.
        ID_PlugIn* standard = manager.FindDecoderByExtension(u"std");
        EXPECT_EQ(standard != nullptr, !c.refusedByName && !c.disabledAtAnEarlierStart &&
                                           std::string(c.standardFrom) == "IDE_ZELStd.qxm");
        EXPECT_EQ(standard != nullptr && standard->IsLoaded(), c.kept);
        // A refused or unloaded library has left the memory; a kept one had the one Init of its probe.
        EXPECT_EQ(IsMapped(library), c.kept);
        if (c.kept)
            EXPECT_EQ(PlugInCounter(library, "Test_InitCalls"), 1);
        // The other decoders are unloaded after their probes as before.
        EXPECT_FALSE(IsMapped(sandbox.PlugInPath("ID_Trivial.qxm")));
        if (!c.kept) {
            manager.Shutdown();
            continue;
        }
        // Taken after the scan, so that an unchanged count later shows that neither the warm-up
        // nor the lookup loaded a library again.
        const std::uint64_t loads = PlugInLoadCount();
        manager.StartDecoderWarmUp();
        manager.WaitForDecoderWarmUp();
        EXPECT_EQ(PlugInLoadCount(), loads) << "the warm-up has nothing left to load";

        // Kept, it decodes; and it stays mapped after an unload as a library loaded for use does.
        const auto picture = sandbox.WriteImage("kept.std", "TQXS");
        const std::u16string name = U16(picture);
        ImageOpenRecord record{};
        record.name = name.c_str();
        PlugInHandle handle = nullptr;
        EXPECT_EQ(manager.FindDecoderForFile(record, nullptr, &handle, true), standard);
        ASSERT_NE(handle, nullptr);
        ImageInfoRecord info{};
        EXPECT_EQ(standard->GetImageInfo(handle, &info), 0);
        EXPECT_EQ(standard->CloseImage(handle), 0);
        EXPECT_EQ(PlugInLoadCount(), loads);
        standard->Unload();
        EXPECT_TRUE(IsMapped(library));
        manager.Shutdown();
    }
}

// Follows one plug-in object through the states that decide whether a probe can become a normal
// load: nothing loaded, probed but disabled, and probed and enabled.
TEST(DecoderWarmUp, OnlyAnEnabledProbedPlugInIsKeptForUse)
{
    PlugInSandbox sandbox({"IDE_ZELStd.qxm"});
    const auto library = sandbox.PlugInPath("IDE_ZELStd.qxm");
    ID_PlugIn plugIn;
    plugIn.SetPath(U16(library));
    EXPECT_FALSE(plugIn.KeepProbedForUse()) << "nothing loaded yet";
    ASSERT_EQ(plugIn.Probe(), PLUGIN_LOAD_OK);
    plugIn.SetEnabled(false);
    EXPECT_FALSE(plugIn.KeepProbedForUse());
    // After a refusal the library still counts as merely probed, so this unload takes it out of
    // memory. That also makes the second probe below a new load.
    plugIn.Unload();
    EXPECT_FALSE(IsMapped(library)) << "a probe not kept leaves the memory";

    plugIn.SetEnabled(true);
    ASSERT_EQ(plugIn.Probe(), PLUGIN_LOAD_OK);
    EXPECT_TRUE(plugIn.KeepProbedForUse());
    EXPECT_TRUE(plugIn.IsLoaded());
    plugIn.Unload();
    // Once kept for use, the plug-in can be unloaded and its library still stays mapped, in
    // contrast to the probe above.
    EXPECT_TRUE(IsMapped(library));
}

TEST(DecoderWarmUp, LookupsWhileTheLoadIsUnderWay)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm", "IDE_ZELStd.qxm"});
    PlugInManager manager;
    StartManager(manager, sandbox);
    manager.ScanPlugIns(PLUGIN_KIND_DECODER);
    // Held open by the test, the library keeps its counters and its gate across the manager's loads.
    void* library = dlopen(sandbox.PlugInPath("IDE_ZELStd.qxm").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto* hold = static_cast<std::atomic<int>*>(dlsym(library, "Test_HoldInit"));
    auto* inits = static_cast<std::atomic<int>*>(dlsym(library, "Test_InitCalls"));
    auto* opens = static_cast<std::atomic<int>*>(dlsym(library, "Test_OpenCalls"));
    ASSERT_TRUE(hold != nullptr && inits != nullptr && opens != nullptr);
    // The counters are compared with these starting values, so that calls made before the warm-up
    // do not matter.
    const int initsBefore = inits->load();
    const int opensBefore = opens->load();
    // The gate must be closed before the warm-up starts; otherwise the load could be finished
    // before the lookups come.
    hold->store(1);
    manager.StartDecoderWarmUp();
    // Waits until the warm-up thread has entered the library's Init, which counts the call before
    // it stops at the gate. From here on the load is certain to be under way.
    while (inits->load() == initsBefore)
        std::this_thread::yield();

    // Carries one lookup with its input and results. It owns the name and bytes that the record
    // borrows during the run; the results are written on the thread that runs it and read after
    // that thread is joined.
    struct Lookup {
        std::filesystem::path path;
        std::string bytes;
        std::u16string name;
        bool byName = true;
        ID_PlugIn* found = nullptr;
        PlugInHandle handle = nullptr;
        void Run(PlugInManager& manager)
        {
            ImageOpenRecord record{};
            if (byName) {
                record.name = name.c_str();
            } else {
                record.data = bytes.data();
                record.size = static_cast<std::int32_t>(bytes.size());
            }
            found = manager.FindDecoderForFile(record, nullptr, &handle, byName);
        }
    };
    // Writes the image and fills in both the name and the bytes, so that the flag alone decides
    // which of them is used. The array parameter accepts tags of exactly four characters and their
    // terminator.
    const auto lookup = [&](const char* fileName, const char (&tag)[5], bool byName) {
        Lookup made;
        made.path = sandbox.WriteImage(fileName, tag);
        made.bytes = ReadFile(made.path);
        made.name = U16(made.path);
        made.byName = byName;
        return made;
    };

    // Another decoder's file does not wait for the standard decoder: this returns while its
    // load is still held.
    Lookup other = lookup("a.tqx", "TQX1", true);
    // Joined while the gate is still closed: if this lookup waited for the standard decoder, the
    // join would not return and the test would hang here instead of failing a check.
    std::thread([&] { other.Run(manager); }).join();
    ASSERT_NE(other.found, nullptr);
    EXPECT_EQ(other.found->GetFileName(), u"ID_Trivial.qxm");
    EXPECT_EQ(other.found->CloseImage(other.handle), 0);

    // A file of the standard decoder, and bytes without a name (offered to the loaded decoders),
    // come during the load: they wait for it and get what they get after it.
    Lookup named = lookup("b.std", "TQXS", true);
    // ID_Trivial.qxm is loaded by now, so these bytes can be offered to it as well; it has to
    // decline TQXS for the standard decoder to be the answer.
    Lookup memory = lookup("memory", "TQXS", false);
    std::thread namedThread([&] { named.Run(manager); });
    std::thread memoryThread([&] { memory.Run(manager); });
    // The gate opens without waiting for the two threads to reach it. Whether a lookup arrives
    // during the load or just after it, the expected result is the same.
    hold->store(0);
    namedThread.join();
    memoryThread.join();
    manager.WaitForDecoderWarmUp();
    for (Lookup* done : {&named, &memory}) {
        SCOPED_TRACE(done->byName ? "by name" : "bytes");
        ASSERT_NE(done->found, nullptr);
        EXPECT_EQ(done->found->GetFileName(), u"IDE_ZELStd.qxm");
        ASSERT_NE(done->handle, nullptr);
        ImageInfoRecord info{};
        EXPECT_EQ(done->found->GetImageInfo(done->handle, &info), 0);
        EXPECT_EQ(done->found->CloseImage(done->handle), 0);
    }
    EXPECT_EQ(inits->load(), initsBefore + 1) << "one load, however many lookups came during it";
    // One open for the named file and one for the bytes. The lookup of "a.tqx" did not touch the
    // standard decoder, so it adds nothing.
    EXPECT_EQ(opens->load(), opensBefore + 2);
    EXPECT_EQ(manager.Quarantine().OpenFileCount(), 0u);
    manager.Shutdown();
    // Closed last, because the gate and the counters are variables inside this library, and their
    // pointers are valid only while it is mapped.
    dlclose(library);
}

} // namespace
