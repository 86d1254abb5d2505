// AM_Zip.qxm through its entry points, as the archive folders call them: listing, extraction
// (whole and stepwise, with passwords), creation and changes that never damage the archive.

#include "qxm/AM_Zip/ZipArchive.h"

#include "ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

namespace orquil::qxm::test {
namespace {

namespace fs = std::filesystem;
using archive::kErrorBadRequest;
using archive::kErrorName;
using archive::kErrorNoMember;
using archive::kErrorSource;
using archive::ZipAddParams;
using orquil::test::ScopedTempDir;
using Kind = TestMember::Kind;

// The function-local static loads the plug-in at the first call and keeps it for the rest of the
// process, so the tests that go through Zip() share one loaded instance. A test must therefore
// close its handles itself and must not count on a freshly loaded plug-in.
ArchivePlugIn& Zip()
{
    static ArchivePlugIn plugIn(AM_ZIP_PATH);
    return plugIn;
}

// The same size and seed give the same bytes in every run, because the sequence of mt19937 is
// fixed by the standard. Such bytes hardly compress, so a deflated member stays about as long as
// its content.
std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// 716800 bytes, large enough that ExtractsStepByStep needs more than one step, and that the range
// DamagedArchivesGiveErrors changes lies well within it.
const std::string kPhoto = RandomBytes(700 * 1024, 7);

// Tests rely on this order and count: they compare the listed names in sequence, take the photo
// with at(1) and expect four records after a refused change. The directory stands before its
// member, and the photo is the first member with content.
std::vector<TestMember> SampleMembers()
{
    return {
        {"photos/", "", Kind::Directory}, {"photos/a.jpg", kPhoto}, {"notes.txt", "first notes"}, {"empty.txt", ""}};
}

/// What the host's password call-back was asked, and what it answers in turn.
struct PasswordScript {
    explicit PasswordScript(std::vector<std::string> given) : answers(std::move(given)) {}
    std::vector<std::string> answers; // "" answers -9
    std::vector<std::int32_t> flags;
    std::vector<std::string> names;
    std::size_t next = 0;

    // Static, so that it can be handed over as a plain function pointer; the script travels as the
    // context number and is cast back here. The script must therefore outlive the handle it was
    // given to. The question is written down before it is answered, so a refused one is counted
    // too.
    static std::int32_t Callback(std::intptr_t context, std::int32_t flags, const char* name, std::int32_t size,
                                 char* buffer)
    {
        auto* script = reinterpret_cast<PasswordScript*>(context);
        script->flags.push_back(flags);
        script->names.emplace_back(name);
        // Running out of answers counts as a cancel, like an empty answer. A plug-in that asks too
        // often thus comes to an end, and the extra question shows in flags.
        if (script->next >= script->answers.size() || script->answers[script->next].empty()) {
            ++script->next;
            return AMP_ERROR_CANCELLED;
        }
        const std::string& answer = script->answers[script->next++];
        // Writes size - 1 bytes, the answer followed by zeros when it is shorter, and leaves the
        // last byte of the buffer alone.
        std::strncpy(buffer, answer.c_str(), static_cast<std::size_t>(size) - 1);
        return 0;
    }
};

/// Every file in a folder with its bytes: a failed change must leave all of it as it was.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    // The map sorts by file name, so two snapshots compare equal whatever order the directory is
    // read in. An added file, such as a forgotten temporary one, makes them differ just as changed
    // bytes do.
    std::map<std::string, std::string> files;
    // The check for a regular file also keeps the pipe of FailedChangesLeaveTheArchiveUntouched
    // out: opening a pipe for reading waits until something writes to it. Subfolders are not
    // entered.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadAll(entry.path());
    return files;
}

// Adds disk[i] under the name members[i], so both lists need the same length. The request holds
// bare pointers into the caller's strings, which is enough because it is used within this call
// alone. The number of files added is dropped; tests look at the result code and the listing
// instead.
std::int32_t AddFiles(std::intptr_t handle, const std::vector<std::string>& disk,
                      const std::vector<std::string>& members, AMP_ProgressCallback progress = nullptr,
                      std::intptr_t context = 0, const void* params = nullptr)
{
    std::vector<const char*> diskList, memberList;
    for (const auto& path : disk)
        diskList.push_back(path.c_str());
    for (const auto& name : members)
        memberList.push_back(name.c_str());
    // The request carries no count, so a null pointer ends each list.
    diskList.push_back(nullptr);
    memberList.push_back(nullptr);
    AMP_AddRequest request{0, diskList.data(), memberList.data(), progress, context};
    std::uint64_t added = 0;
    return Zip().AddFiles(handle, params, &request, &added);
}

// Covers the calls a host makes before it has any archive: what the plug-in is, which format it
// offers and the default settings for adding.
TEST(ZipPlugIn, ReportsItsFormat)
{
    void* raw = nullptr;
    ASSERT_EQ(Zip().GetPlugInInfo(&raw), 0);
    const auto* info = static_cast<const PlugInInfo*>(raw);
    EXPECT_STREQ(info->name, "Zip archives");
    ASSERT_EQ(info->itemCount, 1);
    const auto& format = static_cast<const AMP_FormatInfo*>(info->items)[0];
    EXPECT_EQ(format.formatId, 0x0050495Au);
    EXPECT_STREQ(format.shortName, "ZIP");
    // Compared with an explicit length, so the zero after "zip" counts too. The further zero in
    // the fifth place shows that no second extension follows.
    EXPECT_EQ(std::string(format.extensions, 4), std::string("zip\0", 4));
    EXPECT_EQ(format.extensions[4], '\0');
    EXPECT_EQ(format.flags, AMP_FORMAT_CAN_CREATE | AMP_FORMAT_CAN_CHANGE);
    EXPECT_EQ(format.color, 0xFFFFFFFFu);

    std::uint32_t size = 0;
    // Asking without a buffer fails on purpose and writes the size needed. The second call passes
    // that size back together with a buffer.
    EXPECT_EQ(Zip().GetDefaultAddParams(archive::kZipFormatId, &size, nullptr), AMP_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, sizeof(ZipAddParams));
    ZipAddParams params{};
    EXPECT_EQ(Zip().GetDefaultAddParams(archive::kZipFormatId, &size, &params), 0);
    EXPECT_EQ(params.size, sizeof(ZipAddParams));
    EXPECT_EQ(params.compressionLevel, 6);
    // Size and buffer are good from the call before, so the refusal can only come from the format
    // id.
    EXPECT_EQ(Zip().GetDefaultAddParams(MakeFormatId("CAB"), &size, &params), AMP_ERROR_FORMAT);
}

// Follows one handle from listing to extraction, into memory and into files, and ends with records
// whose number or name no longer fits.
TEST(ZipPlugIn, ListsAndExtractsMembers)
{
    ScopedTempDir folder;
    const fs::path zip = folder.path() / "trip.zip";
    MakeZip(zip, SampleMembers());
    std::intptr_t handle = 0;
    ASSERT_EQ(Zip().Open(zip, handle), 0);
    const auto records = Zip().List(handle);
    EXPECT_EQ(Names(records), (std::vector<std::string>{"photos/", "photos/a.jpg", "notes.txt", "empty.txt"}));
    const auto photo = FindRecord(records, "photos/a.jpg").value();
    EXPECT_EQ(photo.size, kPhoto.size());
    EXPECT_EQ(photo.flags, 0u);
    // An even number of seconds, which a DOS time can hold, as that counts in steps of two.
    EXPECT_EQ(photo.lastWriteTime, AmpFileTimeFromUnix(1600000000));
    EXPECT_EQ(FindRecord(records, "photos/")->flags, AMP_FILE_DIRECTORY);

    std::string bytes;
    EXPECT_EQ(Zip().ExtractToMemory(handle, photo, bytes), 0);
    EXPECT_EQ(bytes, kPhoto);
    // bytes still holds the photo here, so the empty result shows that extraction replaces the old
    // content and does not merely leave it.
    EXPECT_EQ(Zip().ExtractToMemory(handle, *FindRecord(records, "empty.txt"), bytes), 0);
    EXPECT_EQ(bytes, "");

    // To a file below a destination folder, as the folder joins it; the folders are made.
    const fs::path target = folder.path() / "out" / "photos" / "a.jpg";
    // Just "out" is made here; "photos" below it has to come from the extraction.
    fs::create_directory(folder.path() / "out");
    EXPECT_EQ(Zip().ExtractToFile(handle, photo, target), 0);
    EXPECT_EQ(ReadAll(target), kPhoto);
    // A second destination, because "out/photos" exists by now and would hide a directory member
    // that creates nothing.
    fs::create_directory(folder.path() / "out2");
    EXPECT_EQ(Zip().ExtractToFile(handle, *FindRecord(records, "photos/"), folder.path() / "out2" / "photos/"), 0);
    EXPECT_TRUE(fs::is_directory(folder.path() / "out2" / "photos"));

    // The host's copy of a record is found by its path even when its number no longer fits.
    AMP_FileInfo copy = photo;
    // The photo is the second of four members, so 3 belongs to another one whether counting starts
    // at 0 or at 1. The lookup still succeeds through the name.
    copy.memberIndex = 3;
    EXPECT_EQ(Zip().ExtractToMemory(handle, copy, bytes), 0);
    // Now the name fits nothing while the number is unchanged, and the request is refused: a
    // number within range does not stand in for a missing name.
    std::strcpy(copy.name, "photos/missing.jpg");
    EXPECT_EQ(Zip().ExtractToMemory(handle, copy, bytes), kErrorNoMember);
    EXPECT_EQ(Zip().Close(handle), 0);
}

// Drives one decode through start, repeated steps and stop, then uses the ended state again. The
// order matters: the state comes from the start call and is no longer accepted after the stop
// call.
TEST(ZipPlugIn, ExtractsStepByStep)
{
    ScopedTempDir folder;
    const fs::path zip = folder.path() / "trip.zip";
    MakeZip(zip, SampleMembers());
    std::intptr_t handle = 0;
    ASSERT_EQ(Zip().Open(zip, handle), 0);
    const auto photo = FindRecord(Zip().List(handle), "photos/a.jpg").value();
    // The whole member is decoded into this one buffer. It must not be resized before the decode
    // stops, because output keeps the address of its bytes.
    std::string buffer(photo.size, '\0');
    AMP_DecodeOutput output{0, 0, nullptr, buffer.data(), nullptr, 0};
    std::intptr_t state = 0;
    ASSERT_EQ(Zip().FileDecodeStart(handle, &state, &photo, &output), 0);
    AMP_DecodeStep step{};
    int steps = 0;
    std::int32_t before = 0;
    // available is a running total and not the amount of one step: it has to grow with each round
    // and ends at the member's size, 716800. A step that makes no progress fails the check in the
    // loop.
    while (step.finished == 0) {
        ASSERT_EQ(Zip().FileDecodeStep(state, &step), 0);
        EXPECT_GT(step.available, before);
        before = step.available;
        // Ends the test after 99 steps if finished is never set, in place of looping for ever.
        ASSERT_LT(++steps, 100);
    }
    // One step for everything would also give the right bytes, so the count is checked to show
    // that the work really is divided.
    EXPECT_GT(steps, 1);
    EXPECT_EQ(step.available, static_cast<std::int32_t>(photo.size));
    EXPECT_EQ(buffer, kPhoto);
    EXPECT_EQ(Zip().FileDecodeStep(state, &step), 0); // finished stays finished
    EXPECT_EQ(Zip().FileDecodeStop(state), 0);
    // The old state value is refused with an error by both calls, so stopping twice or stepping
    // too late has a defined result.
    EXPECT_EQ(Zip().FileDecodeStep(state, &step), kErrorBadRequest);
    EXPECT_EQ(Zip().FileDecodeStop(state), kErrorBadRequest);
    EXPECT_EQ(Zip().Close(handle), 0);
}

// Passwords that the archive's check bytes reject outright. A wrong traditional password passes
// its one check byte by chance (1 in 256), so wrong answers are picked, not assumed.
static std::vector<std::string> RejectedPasswords(const fs::path& zip, std::size_t count)
{
    // May come back shorter than count, when the archive cannot be opened or the candidates run
    // out. The caller has to check the size before it takes elements.
    std::vector<std::string> rejected;
    int error = 0;
    // Opened with libzip directly, so the choice of passwords does not depend on the plug-in under
    // test. Read-only, so closing writes nothing.
    zip_t* archive = zip_open(zip.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return rejected;
    // The limit of 10000 candidates ends the search even if the member is not encrypted and opens
    // with whatever it is given.
    for (int i = 0; rejected.size() < count && i < 10000; ++i) {
        const std::string candidate = "wrong" + std::to_string(i);
        // Index 0 alone is tried, so the result holds for the first member; the archive tested has
        // no other.
        zip_file_t* file = zip_fopen_index_encrypted(archive, 0, 0, candidate.c_str());
        if (file != nullptr) {
            zip_fclose(file);
            continue;
        }
        // Other errors say nothing about the password, so the candidate is passed over.
        if (zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_WRONGPASSWD)
            rejected.push_back(candidate);
        // Clears the failure just read, so that the next round sees an error of its own.
        zip_error_clear(archive);
    }
    zip_close(archive);
    return rejected;
}

// Checks where passwords are taken from and in which order, for both kinds of encryption: the
// record's own first, then the call-back's answers, and afterwards the one that worked before.
TEST(ZipPlugIn, PasswordsComeFromTheRecordOrTheCallBack)
{
    for (const std::uint16_t method : {ZIP_EM_AES_256, ZIP_EM_TRAD_PKWARE}) {
        SCOPED_TRACE(method);
        ScopedTempDir folder;
        const fs::path zip = folder.path() / "secret.zip";
        MakeZip(zip, {{"secret.txt", "the secret text"}}, "open sesame", method);
        const std::vector<std::string> wrong = RejectedPasswords(zip, 4);
        // Must stop the test when it fails, as the cases below take wrong[0] to wrong[3].
        ASSERT_EQ(wrong.size(), 4u);

        // flagsAsked lists the expected questions in order, so it fixes their number as well as
        // the flags of each one.
        struct Case {
            const char* name;
            std::string recordPassword;
            std::vector<std::string> answers;
            std::int32_t expected;
            std::vector<std::int32_t> flagsAsked;
        };
        // In "wrong record, then call-back" the record's password fails without a question, so the
        // very first question already carries the WRONG flag. In "always wrong" four answers are
        // ready but three questions are expected: the first plain, two marked WRONG, then
        // AMP_ERROR_PASSWORD, with the fourth answer unused. An empty record password counts as
        // none.
        const Case cases[] = {
            {"record password", "open sesame", {}, 0, {}},
            {"call-back", "", {"open sesame"}, 0, {AMP_PASSWORD_MEMBER}},
            {"wrong record, then call-back", wrong[0], {"open sesame"}, 0, {AMP_PASSWORD_MEMBER | AMP_PASSWORD_WRONG}},
            {"wrong, then right",
             "",
             {wrong[1], "open sesame"},
             0,
             {AMP_PASSWORD_MEMBER, AMP_PASSWORD_MEMBER | AMP_PASSWORD_WRONG}},
            {"no password given", "", {""}, AMP_ERROR_CANCELLED, {AMP_PASSWORD_MEMBER}},
            {"always wrong",
             "",
             {wrong[0], wrong[1], wrong[2], wrong[3]},
             AMP_ERROR_PASSWORD,
             {AMP_PASSWORD_MEMBER, AMP_PASSWORD_MEMBER | AMP_PASSWORD_WRONG, AMP_PASSWORD_MEMBER | AMP_PASSWORD_WRONG}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Script and handle are new for each case. A handle remembers the password that
            // worked, which would spare the next case its questions.
            PasswordScript script{c.answers};
            std::intptr_t handle = 0;
            ASSERT_EQ(Zip().Open(zip, handle, &PasswordScript::Callback, reinterpret_cast<std::intptr_t>(&script)), 0);
            auto record = FindRecord(Zip().List(handle), "secret.txt").value();
            EXPECT_EQ(record.flags, AMP_FILE_ENCRYPTED);
            std::strcpy(record.password, c.recordPassword.c_str());
            std::string bytes;
            EXPECT_EQ(Zip().ExtractToMemory(handle, record, bytes), c.expected);
            if (c.expected == 0) {
                EXPECT_EQ(bytes, "the secret text");
            }
            EXPECT_EQ(script.flags, c.flagsAsked);
            for (const std::string& name : script.names)
                EXPECT_EQ(name, "secret.txt");
            // Repeats the extraction on the same handle. The record's password is wiped first, so
            // what opens the member can only be what the handle kept, and the count of questions
            // must not rise.
            if (c.expected == 0) {
                // The password that worked is used again without asking.
                std::memset(record.password, 0, sizeof record.password);
                const std::size_t asked = script.flags.size();
                EXPECT_EQ(Zip().ExtractToMemory(handle, record, bytes), 0);
                EXPECT_EQ(script.flags.size(), asked);
            }
            EXPECT_EQ(Zip().Close(handle), 0);
        }
        // Without any call-back a missing password is reported for the host to ask.
        std::intptr_t handle = 0;
        // Opened without the two call-back arguments. The result is then AMP_ERROR_PASSWORD and
        // not AMP_ERROR_CANCELLED, which stands for a question that was refused.
        ASSERT_EQ(Zip().Open(zip, handle), 0);
        std::string bytes;
        EXPECT_EQ(Zip().ExtractToMemory(handle, Zip().List(handle).at(0), bytes), AMP_ERROR_PASSWORD);
        EXPECT_EQ(Zip().Close(handle), 0);
    }
}

// Goes the whole way twice, without and with a password: create, add a file and a folder, list,
// close, open again and extract. A program independent of the plug-in then tests the file, where
// it is installed.
TEST(ZipPlugIn, CreatesArchivesThatOtherToolsRead)
{
    ScopedTempDir folder;
    orquil::test::WriteFile(folder.path() / "a.txt", "alpha");
    fs::create_directory(folder.path() / "album");
    for (const char* password : {"", "private words"}) {
        SCOPED_TRACE(password);
        const fs::path zip = folder.path() / (std::string(password).empty() ? "plain.zip" : "locked.zip");
        const std::string path = zip.string();
        // The request borrows path and password, so path is a named string that outlives the call.
        // An empty password creates an archive whose members are not encrypted.
        AMP_CreateRequest request{1, 0, path.c_str(), archive::kZipFormatId, 0, nullptr, password};
        std::intptr_t handle = 0;
        ASSERT_EQ(Zip().CreateArchive(&request, &handle), 0);
        EXPECT_TRUE(fs::exists(zip)); // an empty archive from the start
        EXPECT_TRUE(Zip().List(handle).empty());
        EXPECT_EQ(AddFiles(handle, {(folder.path() / "a.txt").string(), (folder.path() / "album").string()},
                           {"docs/a.txt", "album"}),
                  0);
        const auto records = Zip().List(handle);
        // The folder was added as "album" and is listed as "album/": the plug-in marks directories
        // with the closing slash itself.
        EXPECT_EQ(Names(records), (std::vector<std::string>{"docs/a.txt", "album/"}));
        EXPECT_EQ(records[0].flags, std::string(password).empty() ? 0u : AMP_FILE_ENCRYPTED);
        EXPECT_EQ(Zip().Close(handle), 0);

        // For the plain archive the one answer is the empty string, which cancels. Extraction can
        // succeed there only if no password is asked for.
        PasswordScript script{{password}};
        ASSERT_EQ(Zip().Open(zip, handle, &PasswordScript::Callback, reinterpret_cast<std::intptr_t>(&script)), 0);
        std::string bytes;
        EXPECT_EQ(Zip().ExtractToMemory(handle, Zip().List(handle).at(0), bytes), 0);
        EXPECT_EQ(bytes, "alpha");
        EXPECT_EQ(Zip().Close(handle), 0);

        if (HaveProgram("/usr/bin/7z")) {
            // With a bare -p, 7z would stop and ask for a password, so the plain archive gets a
            // dummy one.
            const std::string option = std::string("-p") + (std::string(password).empty() ? "x" : password);
            EXPECT_EQ(RunIn(folder.path(), {"/usr/bin/7z", "t", option, path}), 0);
        }
    }
    // Another format than zip is refused, and nothing is written.
    const std::string other = (folder.path() / "x.cab").string();
    AMP_CreateRequest request{0, 0, other.c_str(), MakeFormatId("CAB"), 0, nullptr, nullptr};
    std::intptr_t handle = 0;
    EXPECT_EQ(Zip().CreateArchive(&request, &handle), AMP_ERROR_FORMAT);
    EXPECT_FALSE(fs::exists(other));
}

// Runs the changes one after another on a single handle, with a new listing after each kind, and
// lets unzip test the closed file at the end. Later steps build on earlier ones: the final names
// hold only because empty.txt was deleted first.
TEST(ZipPlugIn, AddsReplacesDeletesAndRenames)
{
    ScopedTempDir folder;
    const fs::path zip = folder.path() / "trip.zip";
    MakeZip(zip, SampleMembers());
    orquil::test::WriteFile(folder.path() / "new-notes.txt", "second notes");
    std::intptr_t handle = 0;
    ASSERT_EQ(Zip().Open(zip, handle), 0);

    ZipAddParams stored{sizeof(ZipAddParams), 6, 1, 0};
    // "notes.txt" exists already, so adding it replaces the member. The count of four further down
    // shows that no second one of that name appears.
    EXPECT_EQ(AddFiles(handle, {(folder.path() / "new-notes.txt").string()}, {"notes.txt"}, nullptr, 0, &stored), 0);
    auto records = Zip().List(handle);
    std::string bytes;
    EXPECT_EQ(Zip().ExtractToMemory(handle, *FindRecord(records, "notes.txt"), bytes), 0);
    EXPECT_EQ(bytes, "second notes");
    EXPECT_EQ(records.size(), 4u);

    // A copy and not a pointer into records, which is assigned again while this one should stay
    // usable.
    const AMP_FileInfo empty = FindRecord(records, "empty.txt").value();
    const AMP_FileInfo* gone[] = {&empty};
    AMP_DeleteRequest remove{0, 1, gone, nullptr, 0};
    EXPECT_EQ(Zip().DeleteFiles(handle, &remove), 0);

    // A directory and its members renamed in one request, names one after the other.
    records = Zip().List(handle);
    // Copies again, because the vector is filled anew after the rename and pointers into it would
    // dangle.
    const AMP_FileInfo photos = FindRecord(records, "photos/").value();
    const AMP_FileInfo photo = FindRecord(records, "photos/a.jpg").value();
    const AMP_FileInfo* moved[] = {&photos, &photo};
    // The new names stand in one block in the order of moved, each closed by a zero; the literal's
    // own final zero closes the last. A name that begins with a digit from 0 to 7 would need a
    // split literal here, since the digit would be read as part of the \0 escape.
    const char names[] = "pictures/\0pictures/a.jpg";
    AMP_RenameRequest rename{0, 2, moved, names, nullptr, 0};
    EXPECT_EQ(Zip().RenameFiles(handle, &rename), 0);
    records = Zip().List(handle);
    EXPECT_EQ(Names(records), (std::vector<std::string>{"pictures/", "pictures/a.jpg", "notes.txt"}));
    EXPECT_EQ(Zip().ExtractToMemory(handle, *FindRecord(records, "pictures/a.jpg"), bytes), 0);
    EXPECT_EQ(bytes, kPhoto);

    // Renaming onto an existing member, or out of the archive, is refused.
    const AMP_FileInfo notes = FindRecord(records, "notes.txt").value();
    const AMP_FileInfo* one[] = {&notes};
    // Both refusals leave the handle usable, and the test by unzip after closing shows the file is
    // still whole.
    AMP_RenameRequest clash{0, 1, one, "pictures/a.jpg", nullptr, 0};
    EXPECT_EQ(Zip().RenameFiles(handle, &clash), kErrorName);
    AMP_RenameRequest escape{0, 1, one, "../notes.txt", nullptr, 0};
    EXPECT_EQ(Zip().RenameFiles(handle, &escape), kErrorName);
    EXPECT_EQ(Zip().Close(handle), 0);
    if (HaveProgram("/usr/bin/unzip")) {
        EXPECT_EQ(RunIn(folder.path(), {"/usr/bin/unzip", "-tq", zip.string()}), 0);
    }
}

// Returning 0 tells the plug-in to stop, and it does so at the first report of progress.
std::int32_t StopAtOnce(std::intptr_t, std::int32_t, std::int64_t, std::int64_t)
{
    return 0;
}

// Compares the complete folder before and after each failing change, so both a touched archive and
// a leftover temporary file are noticed.
TEST(ZipPlugIn, FailedChangesLeaveTheArchiveUntouched)
{
    ScopedTempDir folder;
    const fs::path zip = folder.path() / "trip.zip";
    MakeZip(zip, SampleMembers());
    orquil::test::WriteFile(folder.path() / "good.txt", "good");
    // Opening a pipe that has no writer blocks, so a plug-in that just opens what it is given
    // would hang here in place of returning kErrorSource.
    ASSERT_EQ(::mkfifo((folder.path() / "pipe").c_str(), 0644), 0);
    const std::string good = (folder.path() / "good.txt").string();
    const std::string missing = (folder.path() / "missing.txt").string();
    // Taken after the test has put its files in place, so good.txt is covered along with the
    // archive.
    const auto before = Snapshot(folder.path());

    struct Case {
        const char* name;
        std::vector<std::string> disk;
        std::vector<std::string> members;
        AMP_ProgressCallback progress;
        std::int32_t expected;
    };
    // In "a missing second file" the first file is good and could be added, yet nothing of the
    // request may remain: a request succeeds as a whole or not at all.
    const Case cases[] = {
        {"a missing file", {missing}, {"missing.txt"}, nullptr, kErrorSource},
        {"a missing second file", {good, missing}, {"good.txt", "missing.txt"}, nullptr, kErrorSource},
        {"a pipe", {(folder.path() / "pipe").string()}, {"pipe"}, nullptr, kErrorSource},
        {"a name outside the archive", {good}, {"../good.txt"}, nullptr, kErrorName},
        {"an absolute name", {good}, {"/good.txt"}, nullptr, kErrorName},
        {"stopped by the progress call-back", {good}, {"good.txt"}, &StopAtOnce, AMP_ERROR_CANCELLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::intptr_t handle = 0;
        ASSERT_EQ(Zip().Open(zip, handle), 0);
        EXPECT_EQ(AddFiles(handle, c.disk, c.members, c.progress), c.expected);
        // Asked through the same handle after the failure, so the plug-in's own view must be
        // unchanged as well. The files are compared after closing, which also catches a change
        // written as late as that.
        EXPECT_EQ(Zip().List(handle).size(), 4u);
        EXPECT_EQ(Zip().Close(handle), 0);
        EXPECT_EQ(Snapshot(folder.path()), before); // no change, no temporary file left behind
    }

    // A folder the user may not write: the change fails and the archive stays.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    // Runs in a child because privileges, once dropped, would be gone for the tests that follow.
    // The outcome comes back as exit status: 77 when they cannot be dropped, 1 when the archive
    // does not open, 2 when the change ends in something other than AMP_ERROR_WRITE.
    const int status = orquil::test::RunInChild([&] {
        // Root may write to a folder whatever its permission bits say, so without this step the
        // change would succeed.
        if (!orquil::test::DropPrivileges())
            return 77;
        std::intptr_t handle = 0;
        if (Zip().Open(zip, handle) != 0)
            return 1;
        const std::int32_t result = AddFiles(handle, {good}, {"good.txt"});
        Zip().Close(handle);
        return result == AMP_ERROR_WRITE ? 0 : 2;
    });
    if (status == 77)
        GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(status, 0);
    // Read by the parent, so it shows the state on disk after the child has ended.
    EXPECT_EQ(Snapshot(folder.path()), before);
}

// Guards a case of its own: libzip by default removes an archive file when it is closed with no
// members left. The plug-in has to keep an empty archive in its place.
TEST(ZipPlugIn, DeletingEveryMemberKeepsAnEmptyArchive)
{
    ScopedTempDir folder;
    const fs::path zip = folder.path() / "container.zip";
    MakeZip(zip, {{"only.txt", "x"}});
    std::intptr_t handle = 0;
    ASSERT_EQ(Zip().Open(zip, handle), 0);
    const auto records = Zip().List(handle);
    const AMP_FileInfo* all[] = {&records[0]};
    AMP_DeleteRequest remove{0, 1, all, nullptr, 0};
    EXPECT_EQ(Zip().DeleteFiles(handle, &remove), 0);
    EXPECT_TRUE(Zip().List(handle).empty());
    EXPECT_EQ(Zip().Close(handle), 0);
    ASSERT_TRUE(fs::exists(zip));
    // Opening again shows that the file left behind is a valid archive and not just an empty file.
    ASSERT_EQ(Zip().Open(zip, handle), 0);
    EXPECT_TRUE(Zip().List(handle).empty());
    EXPECT_EQ(Zip().Close(handle), 0);
}

// The archive's existing member decides how new ones are stored: the password is asked for once,
// tested against that member, and then used for the new member.
TEST(ZipPlugIn, NewMembersOfAProtectedArchiveAreProtected)
{
    ScopedTempDir folder;
    const fs::path zip = folder.path() / "Restore.zip";
    // The member has no content but is encrypted, so there is still something to test a password
    // against.
    MakeZip(zip, {{"Restore.txt", ""}}, "storage password", ZIP_EM_AES_256);
    orquil::test::WriteFile(folder.path() / "3.zip.txt", "/home/me/Pictures");
    const std::string origin = (folder.path() / "3.zip.txt").string();
    const auto before = ReadAll(zip);

    struct Case {
        const char* name;
        std::vector<std::string> answers;
        std::int32_t expected;
    };
    const Case refused[] = {
        {"no password", {""}, AMP_ERROR_CANCELLED},
        {"a wrong password", {"guess"}, AMP_ERROR_PASSWORD},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        PasswordScript script{c.answers};
        std::intptr_t handle = 0;
        ASSERT_EQ(Zip().Open(zip, handle, &PasswordScript::Callback, reinterpret_cast<std::intptr_t>(&script)), 0);
        EXPECT_EQ(AddFiles(handle, {origin}, {"3.zip.txt"}), c.expected);
        // One question, marked as being for an addition. Unlike extraction, a wrong answer is not
        // followed by another question; the change fails at once.
        EXPECT_EQ(script.flags, std::vector<std::int32_t>{AMP_PASSWORD_FOR_ADD});
        EXPECT_EQ(Zip().Close(handle), 0);
        // Compared after closing, so a change put off until then would be seen too.
        EXPECT_EQ(ReadAll(zip), before);
    }

    PasswordScript script{{"storage password"}};
    std::intptr_t handle = 0;
    ASSERT_EQ(Zip().Open(zip, handle, &PasswordScript::Callback, reinterpret_cast<std::intptr_t>(&script)), 0);
    EXPECT_EQ(AddFiles(handle, {origin}, {"3.zip.txt"}), 0);
    const auto record = FindRecord(Zip().List(handle), "3.zip.txt").value();
    EXPECT_EQ(record.flags, AMP_FILE_ENCRYPTED);
    std::string bytes;
    EXPECT_EQ(Zip().ExtractToMemory(handle, record, bytes), 0); // the password is known now
    EXPECT_EQ(bytes, "/home/me/Pictures");
    // Still one after adding and extracting: the password given for the addition serves the
    // extraction as well.
    EXPECT_EQ(script.flags.size(), 1u);
    EXPECT_EQ(Zip().Close(handle), 0);
}

// Members whose path would leave the destination folder are missing from the listing, and a record
// that names one is treated like a member that does not exist.
TEST(ZipPlugIn, HostileMembersAreNotOffered)
{
    ScopedTempDir folder;
    const fs::path zip = folder.path() / "hostile.zip";
    // Besides plain ".." and absolute paths this covers a backslash used as separator, a symbolic
    // link, and a member below that link, which would be written through it into /etc.
    // "./fine/../../evil3.txt" looks harmless at its start, but its first ".." only undoes "fine"
    // and the second climbs out.
    MakeZip(zip, {{"../evil.txt", "evil"},
                  {"/etc/evil.txt", "evil"},
                  {"..\\evil2.txt", "evil"},
                  {"link", "", Kind::Symlink, "/etc"},
                  {"link/passwd", "evil"},
                  {"./fine/../../evil3.txt", "evil"},
                  {"ok.txt", "fine"}});
    std::intptr_t handle = 0;
    ASSERT_EQ(Zip().Open(zip, handle), 0);
    const auto records = Zip().List(handle);
    EXPECT_EQ(Names(records), std::vector<std::string>{"ok.txt"});

    // A record made up by the caller does not reach a hidden member either.
    AMP_FileInfo forged = records.at(0);
    // The name and number 0 both belong to the first member, which the listing left out, so
    // neither of them may lead to it.
    std::strcpy(forged.name, "../evil.txt");
    forged.memberIndex = 0;
    EXPECT_EQ(Zip().ExtractToFile(handle, forged, folder.path() / "x" / ".." / ".." / "evil.txt"), kErrorNoMember);
    EXPECT_EQ(Zip().Close(handle), 0);
}

// Accepts two outcomes for a damaged file: opening fails with a negative code, or it opens and
// each member either reads in full or gives AMP_ERROR_DAMAGED.
TEST(ZipPlugIn, DamagedArchivesGiveErrors)
{
    ScopedTempDir folder;
    const fs::path good = folder.path() / "good.zip";
    MakeZip(good, SampleMembers());
    const std::string bytes = ReadAll(good);

    // The end record needs its explicit length of 22: it contains zero bytes, and a string made
    // from the bare literal would end at the first of them.
    std::vector<std::pair<std::string, std::string>> inputs = {
        {"empty file", ""},
        {"text", "this is not an archive at all"},
        {"end record only, pointing nowhere",
         std::string("PK\x05\x06\0\0\0\0\x05\0\x05\0\xFF\xFF\0\0\x10\0\0\0\0\0", 22)},
    };
    // A zip keeps its directory and end record at the end of the file, so even the cut that takes
    // a single byte damages what a reader looks for first.
    for (std::size_t cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 30, bytes.size() - 1})
        inputs.emplace_back("cut at " + std::to_string(cut), bytes.substr(0, cut));
    // Headers and directory stay intact, so this archive can open and list normally; the damage
    // shows when the member is read. XOR with a value other than zero changes each byte it
    // touches.
    std::string flipped = bytes;
    for (std::size_t i = 200; i < 400; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A); // inside the photo's compressed data
    inputs.emplace_back("damaged data", flipped);

    for (const auto& [name, data] : inputs) {
        SCOPED_TRACE(name);
        const fs::path path = folder.path() / "damaged.zip";
        orquil::test::WriteFile(path, data);
        std::intptr_t handle = 0;
        const std::int32_t opened = Zip().Open(path, handle);
        // Nothing has to be closed after a failed open.
        if (opened != 0) {
            EXPECT_LT(opened, 0);
            continue;
        }
        bool failed = false;
        for (const AMP_FileInfo& record : Zip().List(handle)) {
            std::string content;
            const std::int32_t result = Zip().ExtractToMemory(handle, record, content);
            failed = failed || result != 0;
            EXPECT_TRUE(result == 0 || result == AMP_ERROR_DAMAGED) << result;
        }
        // Just this input must give a failing member once it opens. Of the others, those that open
        // may list nothing, and then no extraction can fail.
        if (name == "damaged data") {
            EXPECT_TRUE(failed);
        }
        EXPECT_EQ(Zip().Close(handle), 0);
    }
}

// Appends the lowest byte first, as zip headers want it: PutLittle(out, 0x5A21, 2) adds 0x21 and
// then 0x5A. Higher bits that do not fit the width are dropped.
void PutLittle(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

/// A zip of count empty stored members "m/<n>", with zip64 end records (the count does not fit
/// 16 bits); claimed is the member count the end records give.
std::string ManyEmptyMembersZip(std::size_t count, std::uint64_t claimed)
{
    // Local headers and directory entries are built side by side in one pass and joined
    // afterwards, since each entry needs the offset of its local header.
    std::string local;
    std::string central;
    // A local header takes 30 bytes and a directory entry 46, each plus the name. The longest name
    // for 100000 members, "m/99999", has 7, giving 37 and 53, so neither string has to grow.
    local.reserve(count * 40);
    central.reserve(count * 56);
    // The fields both headers share, from the version needed to the name's length.
    const auto putShared = [](std::string& out, const std::string& name) {
        PutLittle(out, 10, 2);     // version needed
        PutLittle(out, 0, 2);      // flags
        PutLittle(out, 0, 2);      // stored
        PutLittle(out, 0x6000, 2); // 12:00
        PutLittle(out, 0x5A21, 2); // 2025-01-01
        PutLittle(out, 0, 12);     // crc, sizes
        PutLittle(out, name.size(), 2);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = "m/" + std::to_string(i);
        // Read before the header is appended. It is also the offset in the finished file, because
        // the local part comes first there.
        const std::uint64_t offset = local.size();
        PutLittle(local, 0x04034B50, 4);
        putShared(local, name);
        PutLittle(local, 0, 2); // extra
        local += name;
        PutLittle(central, 0x02014B50, 4);
        PutLittle(central, 0x031E, 2); // made on Unix
        putShared(central, name);
        PutLittle(central, 0, 6);                 // extra, comment, disk
        PutLittle(central, 0, 2);                 // internal attributes
        // For entries made on Unix the upper 16 bits hold the file mode: 0100644 is 0x81A4, stored
        // as 0x81A40000.
        PutLittle(central, 0100644u << 16, 4);    // a plain file
        PutLittle(central, offset, 4);
        central += name;
    }
    std::string zip = std::move(local);
    const std::uint64_t centralOffset = zip.size();
    zip += central;
    // The locator further down has to point here, so the position is kept before the record is
    // appended.
    const std::uint64_t end64Offset = zip.size();
    PutLittle(zip, 0x06064B50, 4);
    // The length of the rest of this record, without the signature and this field: 2 + 2 + 8 + 8 +
    // 8 + 8 + 8 = 44.
    PutLittle(zip, 44, 8);
    PutLittle(zip, 0x032D, 2);
    PutLittle(zip, 45, 2);
    PutLittle(zip, 0, 8); // disks
    // Written twice, as the count on this disk and the count in total. A false claim thus agrees
    // with itself and contradicts only the directory.
    PutLittle(zip, claimed, 8);
    PutLittle(zip, claimed, 8);
    PutLittle(zip, central.size(), 8);
    PutLittle(zip, centralOffset, 8);
    // The locator, 20 bytes, leads a reader from the usual end record back to the zip64 one.
    PutLittle(zip, 0x07064B50, 4);
    PutLittle(zip, 0, 4);
    PutLittle(zip, end64Offset, 8);
    PutLittle(zip, 1, 4);
    PutLittle(zip, 0x06054B50, 4);
    PutLittle(zip, 0, 4);
    // Values with all bits set send the reader to the zip64 record for the real ones. They are
    // written for small counts too, so claimed is what counts in every archive built here.
    PutLittle(zip, 0xFFFF, 2);
    PutLittle(zip, 0xFFFF, 2);
    PutLittle(zip, 0xFFFFFFFF, 4);
    PutLittle(zip, 0xFFFFFFFF, 4);
    PutLittle(zip, 0, 2);
    return zip;
}

TEST(ZipPlugIn, AnArchiveOfManyMembersListsEachOnceAndAFalseCountFailsClearly)
{
    // Enough members that the count needs the zip64 records, few enough for a short run.
    constexpr std::size_t kMembers = 100000;
    ScopedTempDir folder;
    const fs::path path = folder.path() / "many.zip";
    orquil::test::WriteFile(path, ManyEmptyMembersZip(kMembers, kMembers));
    std::intptr_t handle = 0;
    ASSERT_EQ(Zip().Open(path, handle), 0);
    const std::vector<AMP_FileInfo> records = Zip().List(handle);
    ASSERT_EQ(records.size(), kMembers);
    // Every member once, each record its own.
    std::vector<char> seen(kMembers, 0);
    // The number of records is right, no number repeats and none reaches kMembers; together this
    // means that each member is listed exactly once.
    for (const AMP_FileInfo& record : records) {
        const std::string name = record.name;
        ASSERT_EQ(name.rfind("m/", 0), 0u) << name;
        const std::size_t number = std::stoul(name.substr(2));
        // Must stop the test when it fails, as number is used as an index right after.
        ASSERT_LT(number, kMembers);
        EXPECT_EQ(seen[number]++, 0) << name;
        EXPECT_EQ(record.fullSize, 0u);
    }
    // Starts with text in it, so an empty string afterwards shows that extraction cleared it.
    std::string content = "left";
    const auto last = FindRecord(records, "m/" + std::to_string(kMembers - 1));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(Zip().ExtractToMemory(handle, *last, content), 0);
    EXPECT_TRUE(content.empty());
    EXPECT_EQ(Zip().Close(handle), 0);

    // End records that claim more members than the directory holds, or more than any archive may
    // have, are damage: an error at once, no listing and no attempt to make room for them.
    const std::string small = ManyEmptyMembersZip(1000, 1000);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The last 98 bytes are the three end records, 56 + 20 + 22. In the third case small has 85878
    // bytes: 34890 of local headers, 50890 of directory and the 98. Its first third, 28626 bytes,
    // ends before the directory, so the end records give offset 34890 in a file of 28724 bytes.
    const Case cases[] = {
        {"a million claimed, a thousand there", ManyEmptyMembersZip(1000, 1000000)},
        {"more than any archive may hold", ManyEmptyMembersZip(1000, std::uint64_t{1} << 40)},
        {"the directory cut out", small.substr(0, small.size() / 3) + small.substr(small.size() - 98)},
    };
    for (const Case& damaged : cases) {
        SCOPED_TRACE(damaged.what);
        const fs::path bad = folder.path() / "bad.zip";
        orquil::test::WriteFile(bad, damaged.bytes);
        std::intptr_t opened = 0;
        const std::int32_t result = Zip().Open(bad, opened);
        // Opening may succeed as long as nothing is listed; otherwise the code has to be negative.
        if (result == 0) {
            EXPECT_TRUE(Zip().List(opened).empty());
            EXPECT_EQ(Zip().Close(opened), 0);
        } else {
            EXPECT_LT(result, 0);
        }
        // Looking at a damaged archive must not rewrite or repair it.
        EXPECT_EQ(ReadAll(bad), damaged.bytes);
    }
}

/// One member of a zip written byte by byte: how its data is stored and what its headers claim.
struct HandMember {
    // Tests fill these fields by position, so a new one belongs at the end; put in between, it
    // would shift the values after it.
    std::string name;
    std::string data;
    bool deflate = false;
    bool descriptor = false;   // sizes and checksum after the data (flag bit 3), zeros in the local header
    // XORed into the true checksum: 0 keeps it right, 1 or 0x100 flips a single bit, while the
    // data itself stays readable.
    std::uint32_t crcXor = 0;  // spoils the stored checksum
    // Done after size and checksum are taken, and from the eleventh byte on, so shorter data stays
    // as it is.
    bool spoilData = false;    // bytes inside the stored data changed
    // Hours are shifted by 11, minutes by 5, and seconds are halved: 12 << 11 is 0x6000, noon. The
    // date holds years since 1980, month and day: 45 << 9, 1 << 5 and 1 make 0x5A21, 1 January
    // 2025.
    std::uint16_t dosTime = 0x6000;
    std::uint16_t dosDate = 0x5A21;
    std::string localName = {}; // when the local header names the member otherwise
};

// The negative window size -15 leaves out zlib's own header and trailer, as zip stores the bare
// deflate stream. deflateBound gives room for the worst case, so one call with Z_FINISH completes
// it. Empty input still gives a stream of a few bytes.
std::string RawDeflate(const std::string& data)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // The bound is usually larger than the result, so the string is cut to the bytes really
    // written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Writes local headers with data, then the directory, then one end record. There are no zip64
// records, so the member count has to fit 16 bits and sizes and offsets 32 bits.
std::string HandMadeZip(const std::vector<HandMember>& members)
{
    std::string zip;
    std::string central;
    for (const HandMember& member : members) {
        std::string stored = member.deflate ? RawDeflate(member.data) : member.data;
        const std::size_t claimed = stored.size();
        // Changes bytes 10 to 399 or up to the end of shorter data. The length stays the same, so
        // the sizes claimed remain true.
        for (std::size_t i = 10; member.spoilData && i < std::min<std::size_t>(stored.size(), 400); ++i)
            stored[i] = static_cast<char>(stored[i] ^ 0x5A);
        // Taken over the uncompressed content, which is what zip's checksum covers even for a
        // deflated member.
        const std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(member.data.data()),
                                             static_cast<uInt>(member.data.size()))) ^
            member.crcXor;
        const std::uint16_t flags = member.descriptor ? 8 : 0;
        const std::string& localName = member.localName.empty() ? member.name : member.localName;
        // Local header and directory entry share these fields but may differ in two ways: the
        // local one holds zeros when a descriptor follows, and it may carry another name. The
        // length written must belong to the name that follows that header.
        const auto putFields = [&](std::string& out, bool local) {
            PutLittle(out, 20, 2);
            PutLittle(out, flags, 2);
            PutLittle(out, member.deflate ? 8 : 0, 2);
            PutLittle(out, member.dosTime, 2);
            PutLittle(out, member.dosDate, 2);
            const bool zeros = local && member.descriptor;
            PutLittle(out, zeros ? 0 : crc, 4);
            PutLittle(out, zeros ? 0 : claimed, 4);
            PutLittle(out, zeros ? 0 : member.data.size(), 4);
            PutLittle(out, local ? localName.size() : member.name.size(), 2);
        };
        const std::uint64_t offset = zip.size();
        PutLittle(zip, 0x04034B50, 4);
        putFields(zip, true);
        PutLittle(zip, 0, 2);
        zip += localName;
        zip += stored;
        // The real values follow the data. A reader that trusts the local header would see a size
        // of 0, while the directory entry has the right one.
        if (member.descriptor) {
            PutLittle(zip, 0x08074B50, 4);
            PutLittle(zip, crc, 4);
            PutLittle(zip, claimed, 4);
            PutLittle(zip, member.data.size(), 4);
        }
        PutLittle(central, 0x02014B50, 4);
        PutLittle(central, 0x031E, 2);
        putFields(central, false);
        PutLittle(central, 0, 8); // extra, comment, disk, internal attributes
        PutLittle(central, 0100644u << 16, 4);
        PutLittle(central, offset, 4);
        central += member.name;
    }
    const std::uint64_t centralOffset = zip.size();
    zip += central;
    PutLittle(zip, 0x06054B50, 4);
    PutLittle(zip, 0, 4);
    PutLittle(zip, members.size(), 2);
    PutLittle(zip, members.size(), 2);
    PutLittle(zip, central.size(), 4);
    PutLittle(zip, centralOffset, 4);
    PutLittle(zip, 0, 2);
    return zip;
}

// Sends one archive of intact and damaged members through both ways of extraction and expects the
// same result from each. Intact members must also carry the listed time on disk; damaged ones must
// leave nothing at the target path.
TEST(ZipPlugIn, ExtractedMembersKeepTheirBytesAndTimesAndDamagedOnesLeaveNoFile)
{
    ScopedTempDir folder;
    const std::string random = RandomBytes(200 * 1024, 11); // past a read block of its own
    // A long run of one letter compresses to a tiny stream, the opposite of the random data:
    // little is read and much is written.
    const std::string text(150000, 'p');
    struct Case {
        HandMember member;
        std::int32_t result; // of both extractions
    };
    // The time of late.jpg is 23 << 11, 59 << 5 and 29 half-seconds, together 0xBF7D; its date is
    // 45 << 9, 12 << 5 and 31, together 0x5B9F. The bad-crc members have good data and a false
    // checksum, the spoilt ones a true checksum and changed data, so both sides of the comparison
    // are tried.
    const Case cases[] = {
        {{"stored.bin", random}, 0},
        {{"deflated.bin", random, true}, 0},
        {{"text.txt", text, true}, 0},
        {{"deep/er/descriptor.txt", text, true, true}, 0},
        {{"stored-descriptor.bin", "small and stored", false, true}, 0},
        {{"empty.txt", ""}, 0},
        {{"empty-deflated.txt", "", true}, 0},
        {{"late.jpg", "late in the day", false, false, 0, false, 0xBF7D, 0x5B9F}, 0}, // 2025-12-31 23:59:58
        // Named otherwise in its local header: read as the directory names it.
        {{"central.txt", text, true, false, 0, false, 0x6000, 0x5A21, "local-name.txt"}, 0},
        {{"bad-crc.bin", random, true, false, 1}, AMP_ERROR_DAMAGED},
        {{"bad-crc-stored.bin", "stored", false, false, 0x100}, AMP_ERROR_DAMAGED},
        {{"spoilt.bin", random, true, false, 0, true}, AMP_ERROR_DAMAGED},
        {{"spoilt-text.txt", text, true, true, 0, true}, AMP_ERROR_DAMAGED},
    };
    std::vector<HandMember> members;
    for (const Case& c : cases)
        members.push_back(c.member);
    const fs::path zip = folder.path() / "hand.zip";
    orquil::test::WriteFile(zip, HandMadeZip(members));
    std::intptr_t handle = 0;
    ASSERT_EQ(Zip().Open(zip, handle), 0);
    const std::vector<AMP_FileInfo> records = Zip().List(handle);
    // Damaged members are listed as well, since their directory entries are in order; the damage
    // comes to light on reading.
    ASSERT_EQ(records.size(), std::size(cases));
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member.name);
        const auto record = FindRecord(records, c.member.name);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->fullSize, c.member.data.size());
        std::string bytes;
        EXPECT_EQ(Zip().ExtractToMemory(handle, *record, bytes), c.result);
        if (c.result == 0) {
            EXPECT_EQ(bytes, c.member.data);
        }
        const fs::path target = out / c.member.name;
        // The target of "deep/er/descriptor.txt" lies in folders that do not exist yet, so
        // extraction has to make them.
        EXPECT_EQ(Zip().ExtractToFile(handle, *record, target), c.result);
        if (c.result != 0) {
            EXPECT_FALSE(fs::exists(target));
            continue;
        }
        EXPECT_EQ(ReadAll(target), c.member.data);
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        // lastWriteTime counts in units of 100 nanoseconds, hence the division. Adding the
        // fraction means that stray nanoseconds on the file would fail the comparison too.
        EXPECT_EQ(AmpFileTimeFromUnix(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec / 100, record->lastWriteTime);
        EXPECT_EQ(status.st_mode & 0777, 0644u);
    }
    EXPECT_EQ(Zip().Close(handle), 0);
}

// Replaces the file between listing and reading. The handle stays open and its records describe
// the old content, so reading has to notice the difference instead of returning other bytes as
// a.txt.
TEST(ZipPlugIn, AnArchiveChangedAfterItsListingIsNotReadAsTheOld)
{
    ScopedTempDir folder;
    const fs::path zip = folder.path() / "changing.zip";
    orquil::test::WriteFile(zip, HandMadeZip({{"a.txt", "first a", true}, {"b.txt", "first b"}}));
    std::intptr_t handle = 0;
    ASSERT_EQ(Zip().Open(zip, handle), 0);
    const std::vector<AMP_FileInfo> records = Zip().List(handle);
    ASSERT_EQ(records.size(), 2u);
    // Replaced by an archive of other members before any is read: the listing no longer holds.
    orquil::test::WriteFile(zip, HandMadeZip({{"c.txt", "other c", true}, {"d.txt", "other d"}}));
    std::string bytes;
    EXPECT_EQ(Zip().ExtractToMemory(handle, *FindRecord(records, "a.txt"), bytes), AMP_ERROR_DAMAGED);
    EXPECT_EQ(Zip().Close(handle), 0);
}

// Goes through null pointers, unknown handles, missing outputs and impossible counts; each gets an
// error code, and the handle stays usable until it is closed.
TEST(ZipPlugIn, RequestsThatCannotBeUsedAreRefused)
{
    ScopedTempDir folder;
    const fs::path zip = folder.path() / "trip.zip";
    MakeZip(zip, SampleMembers());
    std::intptr_t handle = 0;
    EXPECT_EQ(Zip().OpenArchive(nullptr, &handle), kErrorBadRequest);
    AMP_OpenRequest noPath{1, 0, nullptr, nullptr, 0};
    EXPECT_EQ(Zip().OpenArchive(&noPath, &handle), kErrorBadRequest);
    EXPECT_EQ(Zip().Open(folder.path() / "missing.zip", handle), AMP_ERROR_OPEN);
    ASSERT_EQ(Zip().Open(zip, handle), 0);
    AMP_ArchiveInfo info{};
    EXPECT_EQ(Zip().GetArchiveInfo(handle + 1000, &info), kErrorBadRequest);
    EXPECT_EQ(Zip().GetArchiveInfo(handle, nullptr), kErrorBadRequest);
    auto record = Zip().List(handle).at(1);
    // Names neither a file nor a buffer, so there is nowhere to put the member.
    AMP_DecodeOutput nowhere{0, 0, nullptr, nullptr, nullptr, 0};
    EXPECT_EQ(Zip().FileDecode(handle, &record, &nowhere), kErrorBadRequest);
    std::string small(10, '\0');
    AMP_FileInfo shrunk = record;
    shrunk.size = 10; // the host's buffer is smaller than the member
    // The record's size tells the plug-in how much room there is. The photo needs 716800 bytes and
    // 10 are offered, so it is refused rather than written past the end or cut short.
    AMP_DecodeOutput tooSmall{0, 0, nullptr, small.data(), nullptr, 0};
    EXPECT_EQ(Zip().FileDecode(handle, &shrunk, &tooSmall), archive::kErrorTooLarge);
    AMP_DeleteRequest negative{0, -1, nullptr, nullptr, 0};
    EXPECT_EQ(Zip().DeleteFiles(handle, &negative), kErrorBadRequest);
    EXPECT_EQ(Zip().Close(handle), 0);
    // A second close is an error with a defined code, as the handle is no longer known.
    EXPECT_EQ(Zip().Close(handle), kErrorBadRequest);
    char text[100];
    EXPECT_EQ(Zip().GetError(static_cast<std::uint32_t>(kErrorSource), text, sizeof text), 0);
    EXPECT_STREQ(text, "A file to add could not be read.");
}

TEST(ZipPlugIn, LibzipWaitsForTheFirstArchive)
{
    // A process of its own: this test program links libzip itself.
    ScopedTempDir folder;
    // A real archive is needed, because the probe opens it and reports 8 if that fails.
    const fs::path zip = folder.path() / "trip.zip";
    MakeZip(zip, SampleMembers());
    // 7: mapped by the info calls; 9: not mapped by the first archive (see the probe).
    EXPECT_EQ(RunIn(folder.path(), {ZIP_LIBRARY_PROBE_PATH, AM_ZIP_PATH, zip.string()}), 0);
}

// Opening and creating both need the library and must fail with kErrorComponent while it is
// unusable. The same loaded plug-in has to recover once the right library is in place.
TEST(ZipPlugIn, AMissingOrForeignZipLibraryIsRefusedAndTheArchiveLeftAlone)
{
    // The plug-in copied to a folder of its own, to be given each kind of library beside it.
    ScopedTempDir folder;
    const fs::path plugIns = folder.path() / "PlugIns";
    fs::create_directory(plugIns);
    fs::copy_file(AM_ZIP_PATH, plugIns / "AM_Zip.qxm");
    // The library is looked for under this name in the plug-in's own folder, so the test controls
    // it by placing files there.
    const fs::path library = plugIns / "AM_ZipCore.so";
    const fs::path zip = folder.path() / "trip.zip";
    MakeZip(zip, SampleMembers());
    const std::string before = ReadAll(zip);
    const fs::path created = folder.path() / "new.zip";

    // Loaded from another path and file, so it is an instance apart from the one Zip() holds,
    // which may already have its library.
    ArchivePlugIn copy((plugIns / "AM_Zip.qxm").string());
    void* info = nullptr;
    EXPECT_EQ(copy.GetPlugInInfo(&info), 0); // the info calls need no library

    // place prepares the folder for its case. The cases build on each other in order: "missing"
    // has to come first, since the later ones leave a file behind.
    struct Case {
        const char* what;
        std::function<void()> place;
    };
    const Case cases[] = {
        {"missing", [] {}},
        {"not a library", [&] { orquil::test::WriteFile(library, "not a library"); }},
        {"a library without the entry", [&] {
             // copy_file fails when the target exists, so the text file of the case before has to
             // go first. The plug-in itself then serves as a loadable library that lacks the entry
             // wanted.
             fs::remove(library);
             fs::copy_file(AM_ZIP_PATH, library);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.place();
        std::intptr_t handle = 0;
        EXPECT_EQ(copy.Open(zip, handle), archive::kErrorComponent);
        AMP_CreateRequest request{1, 0, created.c_str(), archive::kZipFormatId, 0, nullptr, nullptr};
        EXPECT_EQ(copy.CreateArchive(&request, &handle), archive::kErrorComponent);
        // A failed creation must not leave an empty file at the new path either.
        EXPECT_FALSE(fs::exists(created));
        EXPECT_EQ(ReadAll(zip), before);
    }
    char text[100];
    EXPECT_EQ(copy.GetError(static_cast<std::uint32_t>(archive::kErrorComponent), text, sizeof text), 0);
    EXPECT_NE(std::string(text).find("library"), std::string::npos);

    // Put right, the next archive opens: a failure is not kept.
    fs::remove(library);
    // Uses the same loaded plug-in as the failures above, so a remembered failure would show in
    // the next open.
    fs::create_symlink(AM_ZIP_CORE_PATH, library);
    std::intptr_t handle = 0;
    ASSERT_EQ(copy.Open(zip, handle), 0);
    const std::vector<AMP_FileInfo> records = copy.List(handle);
    std::string bytes;
    ASSERT_TRUE(FindRecord(records, "notes.txt"));
    EXPECT_EQ(copy.ExtractToMemory(handle, *FindRecord(records, "notes.txt"), bytes), 0);
    EXPECT_EQ(bytes, "first notes");
    EXPECT_EQ(copy.Close(handle), 0);
}

} // namespace
} // namespace orquil::qxm::test
