// AM_Archive.qxm (7z, RAR, TAR) and AM_CAB.qxm through their entry points: the same members read
// from every format, hostile and damaged archives, and what the plug-ins report.

#include "qxm/AM_Archive/ArchiveKit.h"

#include "ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

#include <clocale>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace orquil::qxm::test {
namespace {

namespace fs = std::filesystem;
using orquil::test::ScopedTempDir;
using Kind = TestMember::Kind;

// Built on the first call and kept until the program ends, so the tests in this file that read 7z,
// RAR or TAR share one plug-in object and none depends on another having run first.
ArchivePlugIn& Archives()
{
    static ArchivePlugIn plugIn(AM_ARCHIVE_PATH);
    return plugIn;
}

ArchivePlugIn& Cabinets()
{
    static ArchivePlugIn plugIn(AM_CAB_PATH);
    return plugIn;
}

// Every seventh byte, from index 0, is the low byte of the next generator number; the rest cycle
// through 'a' to 'm'. Index 1 gives 'b', index 13 gives 'a', and index 7 is random where the cycle
// would have given 'h'. The standard fixes the sequence of mt19937, so one seed yields the same
// bytes in every run.
std::string Pattern(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 7 == 0 ? generator() & 0xFF : 'a' + i % 13);
    return bytes;
}

// 614,400 bytes, about 87,800 of them random, so even a packed archive stays large. The damage
// test needs that room for its cuts and for the 64 bytes it changes.
const std::string kPhoto = Pattern(600 * 1024, 3);
const std::string kNotes = "notes of the trip";

/// Writes the sample members into a folder, for the outside programs that pack them.
void WriteSampleFiles(const fs::path& folder)
{
    // The callers pass a folder that does not exist yet; create_directories makes it together with
    // photos.
    fs::create_directories(folder / "photos");
    orquil::test::WriteFile(folder / "photos" / "a.jpg", kPhoto);
    orquil::test::WriteFile(folder / "notes.txt", kNotes);
}

// plugIn is a function rather than an object, so filling the table builds neither plug-in. make
// returns the path of the archive it wrote into the given folder, which must therefore outlive
// every use of the archive.
struct FormatCase {
    const char* name;
    ArchivePlugIn& (*plugIn)();
    const char* program; // needed to make the archive, or null
    std::function<fs::path(const fs::path& folder)> make;
};

std::vector<FormatCase> FormatCases()
{
    return {
        {"tar", &Archives, nullptr,
         [](const fs::path& folder) {
             MakeTar(folder / "trip.tar",
                     {{"photos/", "", Kind::Directory}, {"photos/a.jpg", kPhoto}, {"notes.txt", kNotes}});
             return folder / "trip.tar";
         }},
        {"tar.gz", &Archives, nullptr,
         [](const fs::path& folder) {
             // The stored names begin with "./", yet the test looks for "photos/a.jpg", so the
             // plug-in has to drop that prefix when it lists.
             MakeTar(folder / "trip.tgz", {{"./photos/a.jpg", kPhoto}, {"./notes.txt", kNotes}}, true);
             return folder / "trip.tgz";
         }},
        {"rar", &Archives, nullptr,
         [](const fs::path& folder) {
             orquil::test::WriteFile(
                 folder / "trip.rar",
                 MakeStoredRar({{"photos", "", Kind::Directory}, {"photos/a.jpg", kPhoto}, {"notes.txt", kNotes}}));
             return folder / "trip.rar";
         }},
        {"7z", &Archives, "/usr/bin/7z",
         [](const fs::path& folder) {
             WriteSampleFiles(folder / "src");
             // Running inside src keeps the stored names relative to it, and the archive lands one
             // level up, outside what is being packed.
             RunIn(folder / "src", {"/usr/bin/7z", "a", "-t7z", (folder / "trip.7z").string(), "photos", "notes.txt"});
             return folder / "trip.7z";
         }},
        {"cab", &Cabinets, "/usr/bin/gcab",
         [](const fs::path& folder) {
             WriteSampleFiles(folder / "src");
             // Only the two files are named, with no entry for photos itself; the test therefore
             // checks a folder record only where there is one.
             RunIn(folder / "src",
                   {"/usr/bin/gcab", "-c", "-z", (folder / "trip.cab").string(), "photos/a.jpg", "notes.txt"});
             return folder / "trip.cab";
         }},
    };
}

TEST(LibArchivePlugIns, ReadTheSameMembersFromEveryFormat)
{
    for (const FormatCase& c : FormatCases()) {
        SCOPED_TRACE(c.name);
        // A missing program fails the test, but the loop goes on so that the remaining formats are
        // still read.
        if (c.program != nullptr && !HaveProgram(c.program)) {
            ADD_FAILURE() << c.program << " is missing (scripts/packages.txt lists it)";
            continue;
        }
        ScopedTempDir folder;
        const fs::path archive = c.make(folder.path());
        ArchivePlugIn& plugIn = c.plugIn();
        std::intptr_t handle = 0;
        ASSERT_EQ(plugIn.Open(archive, handle), 0);
        const auto records = plugIn.List(handle);
        const auto photo = FindRecord(records, "photos/a.jpg");
        const auto notes = FindRecord(records, "notes.txt");
        // Both results are dereferenced below, so the test stops here when either is absent and
        // prints the names that were listed.
        ASSERT_TRUE(photo && notes) << testing::PrintToString(Names(records));
        EXPECT_EQ(photo->size, kPhoto.size());
        // The archives get their times in different ways, so only the presence of a time is
        // checked, not its value.
        EXPECT_NE(photo->lastWriteTime, 0u);
        if (const auto folderRecord = FindRecord(records, "photos/")) {
            EXPECT_EQ(folderRecord->flags, AMP_FILE_DIRECTORY);
        }

        // Out of order on purpose: the reader goes back to the start when it must.
        std::string bytes;
        EXPECT_EQ(plugIn.ExtractToMemory(handle, *notes, bytes), 0);
        EXPECT_EQ(bytes, kNotes);
        EXPECT_EQ(plugIn.ExtractToMemory(handle, *photo, bytes), 0);
        EXPECT_EQ(bytes, kPhoto);
        fs::create_directory(folder.path() / "out");
        EXPECT_EQ(plugIn.ExtractToFile(handle, *notes, folder.path() / "out" / "notes.txt"), 0);
        EXPECT_EQ(ReadAll(folder.path() / "out" / "notes.txt"), kNotes);

        // The buffer is exactly as long as the record declares, 614,400 bytes for a correct
        // record. It and output stay alive until FileDecodeStop, since the decoder is handed
        // pointers to them.
        std::string buffer(photo->size, '\0');
        AMP_DecodeOutput output{0, 0, nullptr, buffer.data(), nullptr, 0};
        std::intptr_t state = 0;
        ASSERT_EQ(plugIn.FileDecodeStart(handle, &state, &*photo, &output), 0);
        AMP_DecodeStep step{};
        // The limit turns a decoder that never finishes into a failed check instead of a hang. It
        // also means the photo must be done within 100 steps, at least 6,144 bytes a step on
        // average.
        for (int i = 0; i < 100 && step.finished == 0; ++i)
            ASSERT_EQ(plugIn.FileDecodeStep(state, &step), 0);
        EXPECT_EQ(step.finished, 1);
        EXPECT_EQ(buffer, kPhoto);
        // Decoding is stopped before the archive it reads from is closed.
        EXPECT_EQ(plugIn.FileDecodeStop(state), 0);
        EXPECT_EQ(plugIn.Close(handle), 0);
    }
}

TEST(LibArchivePlugIns, ReportTheirFormatsAndAreReadOnly)
{
    struct Case {
        ArchivePlugIn& (*plugIn)();
        const char* name;
        std::vector<std::string> shortNames;
    };
    const Case cases[] = {
        {&Archives, "7z, RAR and TAR archives", {"7Z", "RAR", "TAR"}},
        {&Cabinets, "Cabinet archives", {"CAB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchivePlugIn& plugIn = c.plugIn();
        void* raw = nullptr;
        ASSERT_EQ(plugIn.GetPlugInInfo(&raw), 0);
        const auto* info = static_cast<const PlugInInfo*>(raw);
        EXPECT_STREQ(info->name, c.name);
        // The loop below indexes items by the expected count, so a different count has to end the
        // test first.
        ASSERT_EQ(info->itemCount, static_cast<std::int32_t>(c.shortNames.size()));
        for (std::size_t i = 0; i < c.shortNames.size(); ++i) {
            // items is an untyped pointer; it must be cast to the format type before indexing, or
            // the step from one entry to the next would be unknown.
            const auto& format = static_cast<const AMP_FormatInfo*>(info->items)[i];
            EXPECT_EQ(format.shortName, c.shortNames[i]);
            EXPECT_EQ(format.formatId, MakeFormatId(c.shortNames[i].c_str()));
            EXPECT_EQ(format.flags, 0u);
        }
        // Being read-only shows in the entry points themselves: the four that would change an
        // archive are null, so a caller must test them before calling.
        EXPECT_EQ(plugIn.CreateArchive, nullptr);
        EXPECT_EQ(plugIn.AddFiles, nullptr);
        EXPECT_EQ(plugIn.DeleteFiles, nullptr);
        EXPECT_EQ(plugIn.RenameFiles, nullptr);
    }
}

TEST(LibArchivePlugIns, HostileMembersAreNotOffered)
{
    ScopedTempDir folder;
    const fs::path tar = folder.path() / "hostile.tar";
    // Each bad name leaves the target folder in its own way: by climbing, by an absolute path,
    // through a symbolic link that a later member is written under, and by "dir/../../", which
    // goes down one level and up two.
    MakeTar(tar, {{"../evil.txt", "evil"},
                  {"/etc/evil.txt", "evil"},
                  {"link", "", Kind::Symlink, "/etc"},
                  {"link/passwd", "evil"},
                  {"dir/../../evil.txt", "evil"},
                  {"ok/fine.txt", "fine"}});
    std::intptr_t handle = 0;
    ASSERT_EQ(Archives().Open(tar, handle), 0);
    const auto records = Archives().List(handle);
    EXPECT_EQ(Names(records), std::vector<std::string>{"ok/fine.txt"});
    // The forged record is a copy of a good one with another name. The tar really holds
    // link/passwd, so the refusal has to come from extraction itself, not just from the list
    // leaving it out. at(0) throws if nothing was listed.
    AMP_FileInfo forged = records.at(0);
    // Both names are 11 characters long, so the copy takes no more room than the name it replaces.
    std::strcpy(forged.name, "link/passwd");
    std::string bytes;
    EXPECT_EQ(Archives().ExtractToMemory(handle, forged, bytes), archive::kErrorNoMember);
    EXPECT_EQ(Archives().Close(handle), 0);
}

/// Sets the character type locale for the scope.
class ScopedCharacterLocale {
public:
    // With a null name setlocale only reports the current setting. The result is copied into a
    // string because a later setlocale call may overwrite the text it points to.
    explicit ScopedCharacterLocale(const char* name) : m_old(std::setlocale(LC_CTYPE, nullptr))
    {
        // An unknown locale makes setlocale return null and change nothing, which callers see
        // through IsSet.
        m_set = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~ScopedCharacterLocale() { std::setlocale(LC_CTYPE, m_old.c_str()); }
    bool IsSet() const { return m_set; }

private:
    std::string m_old;
    bool m_set = false;
};

TEST(LibArchivePlugIns, NamesAndLinksDoNotDependOnTheLocale)
{
    const std::string unicodeName = "Fotos/\u00DCberfahrt \u65E5\u672C.jpg";
    // The links come last so that the first two elements alone make the list for the RAR 4
    // archive.
    const std::vector<TestMember> members = {{unicodeName, kPhoto},
                                             {"notes.txt", kNotes},
                                             {"copy.jpg", "", Kind::HardLink, unicodeName},
                                             {"notes-again.txt", "", Kind::HardLink, "notes.txt"}};
    std::vector<TestMember> withoutLinks(members.begin(), members.begin() + 2);
    struct Case {
        const char* name;
        std::string archive;
    };
    // Both archives are built before any locale is set, so the two locales are tried on identical
    // bytes.
    const Case cases[] = {{"rar 4", MakeStoredRar(withoutLinks)}, {"rar 5", MakeStoredRar5(members)}};
    for (const char* locale : {"C", "C.UTF-8"}) {
        ScopedCharacterLocale scoped(locale);
        // Leaving the test here still runs the destructor of scoped, so the next test gets the old
        // locale back.
        ASSERT_TRUE(scoped.IsSet()) << locale;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " under " + locale);
            ScopedTempDir folder;
            const fs::path path = folder.path() / "trip.rar";
            orquil::test::WriteFile(path, c.archive);
            std::intptr_t handle = 0;
            ASSERT_EQ(Archives().Open(path, handle), 0);
            const auto records = Archives().List(handle);
            // Hard links are links: left out, never offered as empty files.
            EXPECT_EQ(Names(records), (std::vector<std::string>{unicodeName, "notes.txt"}));
            if (const auto photo = FindRecord(records, unicodeName)) {
                std::string bytes;
                EXPECT_EQ(Archives().ExtractToMemory(handle, *photo, bytes), 0);
                EXPECT_EQ(bytes, kPhoto);
            }
            EXPECT_EQ(Archives().Close(handle), 0);
        }
    }
}

TEST(LibArchivePlugIns, DamagedOrForeignArchivesGiveErrors)
{
    ScopedTempDir folder;
    std::vector<std::pair<std::string, std::string>> inputs = {{"empty file", ""},
                                                               {"text", "no archive here, only words"}};
    for (const FormatCase& c : FormatCases()) {
        // Unlike in the reading test, an absent program is passed over quietly here; that test
        // already reports it.
        if (c.program != nullptr && !HaveProgram(c.program))
            continue;
        ScopedTempDir made;
        // The bytes are read into memory at once because the folder holding the archive goes away
        // at the end of this pass.
        const std::string bytes = ReadAll(c.make(made.path()));
        for (std::size_t cut : {std::size_t{40}, bytes.size() / 2, bytes.size() - 9})
            inputs.emplace_back(std::string(c.name) + " cut at " + std::to_string(cut), bytes.substr(0, cut));
        std::string flipped = bytes;
        // XOR with a mask that is not zero changes every one of the 64 bytes, whatever it held.
        for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
            flipped[i] = static_cast<char>(flipped[i] ^ 0xA5);
        inputs.emplace_back(std::string(c.name) + " damaged", flipped);
    }
    for (const auto& [name, data] : inputs) {
        SCOPED_TRACE(name);
        const fs::path path = folder.path() / "damaged.bin";
        orquil::test::WriteFile(path, data);
        // Every input goes to both plug-ins, so each also meets the formats of the other.
        for (ArchivePlugIn* plugIn : {&Archives(), &Cabinets()}) {
            std::intptr_t handle = 0;
            const std::int32_t opened = plugIn->Open(path, handle);
            // Refusing the input is a good outcome as long as the code is negative. If it opens,
            // each listed member must either unpack or report damage; any other code fails.
            if (opened != 0) {
                EXPECT_LT(opened, 0);
                continue;
            }
            for (const AMP_FileInfo& record : plugIn->List(handle)) {
                std::string content;
                const std::int32_t result = plugIn->ExtractToMemory(handle, record, content);
                EXPECT_TRUE(result == 0 || result == AMP_ERROR_DAMAGED) << result;
            }
            EXPECT_EQ(plugIn->Close(handle), 0);
        }
    }

    // Each plug-in reads only its own formats.
    const fs::path tar = folder.path() / "a.tar";
    // This tar is whole, so the cabinet plug-in has to refuse it for its format and not for
    // damage.
    MakeTar(tar, {{"x.txt", "x"}});
    std::intptr_t handle = 0;
    EXPECT_EQ(Cabinets().Open(tar, handle), AMP_ERROR_FORMAT);
    EXPECT_EQ(Archives().Open(folder.path() / "missing.7z", handle), AMP_ERROR_OPEN);
}

TEST(LibArchivePlugIns, EncryptedMembersTheyCannotReadSaySo)
{
    if (!HaveProgram("/usr/bin/7z"))
        GTEST_FAIL() << "/usr/bin/7z is missing (scripts/packages.txt lists it)";
    ScopedTempDir folder;
    WriteSampleFiles(folder.path() / "src");
    const fs::path archive = folder.path() / "locked.7z";
    // The password protects the contents but leaves the names readable, so opening and listing
    // succeed and the error appears only on extraction.
    ASSERT_EQ(RunIn(folder.path() / "src", {"/usr/bin/7z", "a", "-t7z", "-psecret", archive.string(), "notes.txt"}), 0);
    std::intptr_t handle = 0;
    ASSERT_EQ(Archives().Open(archive, handle), 0);
    const auto records = Archives().List(handle);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].flags & AMP_FILE_ENCRYPTED, 0u); // no password would help, so none is asked
    std::string bytes;
    EXPECT_EQ(Archives().ExtractToMemory(handle, records[0], bytes), archive::kErrorEncryption);
    EXPECT_EQ(Archives().Close(handle), 0);
}

} // namespace
} // namespace orquil::qxm::test
