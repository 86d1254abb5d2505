// Faulty plug-ins: a decoder that throws or crashes never ends the program; the file it was
// reading can be quarantined (then refused without a call), or the plug-in's own error handler
// decides what happens to it.

#include "tests/plugins/PlugInTestSupport.h"

#include "platform/window/PromptService.h"
#include "plugins/PlugInGuard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <string>
#include <thread>

using namespace orquil::test;
using namespace std::string_literals;

namespace {

constexpr char16_t kQuarantineKey[] = u"Software\\ZEL Systems\\PlugIns\\V2\\Quarantine";

// Declaration order matters here: prompts receives the address of prompter, so prompter is built
// before it and destroyed after it. The manager likewise goes before the sandbox whose folder it
// uses.
class QuarantineTest : public testing::Test {
protected:
    QuarantineTest() : sandbox({"ID_Trivial.qxm", "ID_Throws.qxm", "ID_Crash.qxm"}), prompts(&prompter)
    {
        StartManager(manager, sandbox);
        manager.ScanPlugIns(PLUGIN_KIND_DECODER);
    }

    /// Opens the file with its decoder and decodes page 0; the decoder's answer.
    std::int32_t OpenAndDecode(const std::filesystem::path& image, ID_PlugIn** used = nullptr)
    {
        const std::u16string name = U16(image);
        ImageOpenRecord record{};
        // The record only points at the text, so name has to stay alive while the record is in
        // use.
        record.name = name.c_str();
        PlugInHandle handle = nullptr;
        ID_PlugIn* decoder = manager.FindDecoderForFile(record, nullptr, &handle, true);
        if (used != nullptr)
            *used = decoder;
        // -999 is this helper's own mark for no decoder having taken the file, which keeps it
        // apart from the decoder's answers, such as -14 for a caught fault.
        if (decoder == nullptr)
            return -999;
        PageDecodeInput input{};
        PageDecodeOutput output{};
        const std::int32_t result = decoder->PageDecode(handle, &input, &output);
        GlobalFree(output.packedDib);
        // This runs after a failed decode too, even when the fault has already disabled and
        // unloaded the plug-in.
        decoder->CloseImage(handle);
        return result;
    }

    ID_PlugIn* Decoder(const char16_t* fileName)
    {
        for (ID_PlugIn* decoder : manager.GetDecoderPlugIns()) {
            if (decoder->GetFileName() == fileName)
                return decoder;
        }
        return nullptr;
    }

    PlugInSandbox sandbox;
    PlugInManager manager;
    orquil::window::CScriptedPromptService prompter;
    orquil::window::CScopedPromptService prompts;
};

TEST_F(QuarantineTest, ThrowingDecoderWithYesQuarantinesTheFile)
{
    const auto image = sandbox.WriteImage("broken.thr", "TQXT");
    // The answer is queued first because the question comes up while OpenAndDecode is still
    // running.
    prompter.QueueAnswer(IDYES);
    ID_PlugIn* decoder = nullptr;
    // The answer is -14 and not -999, so the file was opened and the fault came back from
    // PageDecode.
    EXPECT_EQ(OpenAndDecode(image, &decoder), -14);
    ASSERT_NE(decoder, nullptr);

    const auto questions = prompter.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].owner, nullptr);
    EXPECT_EQ(questions[0].text, u"The file broken.thr is corrupt and causing plug-in errors. Should this file be "
                                 u"added to the quarantine?");
    EXPECT_EQ(questions[0].caption, u"Unrecoverable Plug-in Error");
    EXPECT_EQ(questions[0].type, MB_ICONERROR | MB_YESNO);

    // Stored byte for byte: the UTF-8 path, its zero, and the zero that ends the list.
    EXPECT_EQ(ReadUserValue(kQuarantineKey, u"quarantinedfiles"), image.string() + std::string(2, '\0'));
    // Only the file is blamed: the plug-in stays enabled and loaded.
    EXPECT_TRUE(decoder->IsEnabled());
    EXPECT_TRUE(decoder->IsLoaded());

    // The count is taken after the fault. If it is unchanged after the two attempts below, the
    // refusal came before the plug-in's open function was reached.
    const int opensBefore = PlugInCounter(sandbox.PlugInPath("ID_Throws.qxm"), "Test_OpenCalls");
    ASSERT_GE(opensBefore, 1);
    const std::u16string name = U16(image);
    ImageOpenRecord record{};
    record.name = name.c_str();
    PlugInHandle handle = nullptr;
    EXPECT_EQ(decoder->OpenImage(record, &handle), -7);
    EXPECT_EQ(PlugInCounter(sandbox.PlugInPath("ID_Throws.qxm"), "Test_OpenCalls"), opensBefore);
    EXPECT_EQ(manager.FindDecoderForFile(record, nullptr, &handle, true), nullptr);
    EXPECT_EQ(PlugInCounter(sandbox.PlugInPath("ID_Throws.qxm"), "Test_OpenCalls"), opensBefore);

    // Another start reads the list back.
    PlugInManager later;
    // No scan is needed: starting the manager is enough to load the stored list.
    StartManager(later, sandbox);
    EXPECT_TRUE(later.Quarantine().IsQuarantined(name));
    // Matching is case-sensitive, so BROKEN.thr is a different file from the listed broken.thr.
    EXPECT_FALSE(later.Quarantine().IsQuarantined(U16(sandbox.DataFolder() / "BROKEN.thr")));
}

TEST_F(QuarantineTest, DeclinedOfferLeavesTheRemedyToThePlugIn)
{
    const auto image = sandbox.WriteImage("declined.thr", "TQXT");
    prompter.QueueAnswer(IDNO);
    EXPECT_EQ(OpenAndDecode(image), -14);
    EXPECT_TRUE(ReadUserValue(kQuarantineKey, u"quarantinedfiles").empty());
    // Its handler asks only for a report: it stays enabled and opens the file again.
    ID_PlugIn* decoder = Decoder(u"ID_Throws.qxm");
    ASSERT_NE(decoder, nullptr);
    EXPECT_TRUE(decoder->IsEnabled());
    // A refusal is not remembered for the file. The second fault asks again and uses up a second
    // queued answer, which makes two questions in all.
    prompter.QueueAnswer(IDNO);
    EXPECT_EQ(OpenAndDecode(image), -14);
    EXPECT_EQ(prompter.Questions().size(), 2u);
}

TEST_F(QuarantineTest, CrashingDecoderDoesNotEndTheProcess)
{
    const auto image = sandbox.WriteImage("crash.crs", "TQXC");
    // Declining the quarantine is what hands the decision to the plug-in's error handler. With the
    // file blamed instead, the plug-in would stay enabled, as the worker thread test shows.
    prompter.QueueAnswer(IDNO);
    ID_PlugIn* decoder = nullptr;
    EXPECT_EQ(OpenAndDecode(image, &decoder), -14);
    ASSERT_NE(decoder, nullptr);
    // Its error handler asks to be disabled and unloaded.
    EXPECT_FALSE(decoder->IsEnabled());
    EXPECT_FALSE(decoder->IsLoaded());
    // Disabled now: refused without loading.
    EXPECT_EQ(OpenAndDecode(image), -999);

    // A fault outside any guard still ends the process (whoever reports it).
    EXPECT_NE(RunInChild([] {
                  std::raise(SIGSEGV);
                  return 0;
              }),
              0);
}

TEST_F(QuarantineTest, UnattendedFaultsQuarantineWithoutAsking)
{
    // From here on a fault is settled as if the user had said yes. No answer is queued, and the
    // empty question list confirms that nobody was asked.
    manager.BeginUnattended();
    const auto image = sandbox.WriteImage("night.thr", "TQXT");
    EXPECT_EQ(OpenAndDecode(image), -14);
    EXPECT_TRUE(prompter.Questions().empty());
    EXPECT_TRUE(manager.Quarantine().IsQuarantined(U16(image)));
}

TEST_F(QuarantineTest, SwitchedOffQuarantineRefusesAndOffersNothing)
{
    const auto image = sandbox.WriteImage("off.thr", "TQXT");
    // The false switches the quarantine off while still storing a list, so the check on a.tqx
    // below shows that a listed file is let through, not that the list was empty.
    manager.Quarantine().StoreFiles({U16(sandbox.DataFolder() / "a.tqx")}, false);
    EXPECT_EQ(OpenAndDecode(image), -14);
    EXPECT_TRUE(prompter.Questions().empty());
    EXPECT_FALSE(manager.Quarantine().IsQuarantined(U16(sandbox.DataFolder() / "a.tqx")));
    // The switch is stored as four zero bytes. The length is given because a plain literal would
    // end at its first zero.
    EXPECT_EQ(ReadUserValue(kQuarantineKey, u"enable"), std::string("\0\0\0\0", 4));
}

TEST(Quarantine, OpenFilesAreKeyedByTheWholeHandle)
{
    PlugInQuarantine quarantine;
    quarantine.Open();
    // Two handles that share their low 32 bits belong to different files.
    const auto first = reinterpret_cast<PlugInHandle>(std::uintptr_t{0x100000001});
    // Both values end in 0x00000001. A key cut to 32 bits would let the second entry replace the
    // first and leave a count of 1.
    const auto second = reinterpret_cast<PlugInHandle>(std::uintptr_t{0x200000001});
    quarantine.RememberOpenFile(first, u"/photos/first.jpg");
    quarantine.RememberOpenFile(second, u"/photos/second.jpg");
    quarantine.RememberOpenFile(reinterpret_cast<PlugInHandle>(3), u"no-folder.jpg");
    // Three handles were offered but two are kept: a name without a folder is not remembered, so
    // handle 3 has nothing to quarantine further down.
    EXPECT_EQ(quarantine.OpenFileCount(), 2u);
    EXPECT_TRUE(quarantine.OfferOpenFile(nullptr, second, true));
    // An exact comparison, so it needs the stored list to be empty when the test begins.
    EXPECT_EQ(quarantine.ReadFiles(), std::vector<std::u16string>{u"/photos/second.jpg"});
    EXPECT_FALSE(quarantine.OfferOpenFile(nullptr, reinterpret_cast<PlugInHandle>(3), true));
    // Once forgotten, the handle no longer leads to a path, and the same offer that succeeded
    // above now fails.
    quarantine.ForgetOpenFile(second);
    EXPECT_FALSE(quarantine.OfferOpenFile(nullptr, second, true));
    EXPECT_FALSE(quarantine.IsQuarantined(u"no-folder.jpg"));
}

TEST(Quarantine, ListValueFraming)
{
    struct Case {
        const char* what;
        std::string stored;
        std::vector<std::u16string> files;
    };
    // The s suffix keeps the zeros inside the literals; without it each string would stop at its
    // first zero. In the third case the empty string after /a/x.jpg ends the list, so /b/y.jpg is
    // never reached.
    const Case cases[] = {
        {"single zero byte", std::string(1, '\0'), {}},
        {"two paths", "/a/x.jpg\0/b/\xC3\xA9t\xC3\xA9.jpg\0\0"s, {u"/a/x.jpg", u"/b/\u00e9t\u00e9.jpg"}},
        {"stops at the first empty string", "/a/x.jpg\0\0/b/y.jpg\0\0"s, {u"/a/x.jpg"}},
        {"last path without its zero", "/a/x.jpg"s, {u"/a/x.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round replaces the same registry value, so it must be written before the new
        // quarantine object opens and reads it.
        WriteUserBinary(kQuarantineKey, u"quarantinedfiles", c.stored);
        PlugInQuarantine quarantine;
        quarantine.Open();
        EXPECT_EQ(quarantine.ReadFiles(), c.files);
    }
    PlugInQuarantine quarantine;
    quarantine.Open();
    // Storing an empty list writes the same single zero byte that the first case reads back as no
    // files.
    quarantine.StoreFiles({}, true);
    EXPECT_EQ(ReadUserValue(kQuarantineKey, u"quarantinedfiles"), std::string(1, '\0'));
}

TEST_F(QuarantineTest, FaultBitsSixUnloadOnceAndSaveTheRecords)
{
    ID_PlugIn* decoder = Decoder(u"ID_Trivial.qxm");
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->Load(), PLUGIN_LOAD_OK);
    // The fault handling is called directly, with no real crash, so both bits can be passed
    // together. The one call has to disable, unload and save.
    decoder->HandleFault(PLUGIN_FAULT_DISABLE | PLUGIN_FAULT_DISABLE_AND_SAVE);
    EXPECT_FALSE(decoder->IsEnabled());
    EXPECT_FALSE(decoder->IsLoaded());
    const std::string record = ReadUserValue(kInfoCacheKey + u"IDP", decoder->GetPath());
    // The size is asserted first because the next check reads byte 4, which holds the state bits.
    ASSERT_GE(record.size(), 6u);
    EXPECT_EQ(static_cast<std::uint8_t>(record[4]) & PLUGIN_STATE_ENABLED, 0);
    // A fault of a disabled plug-in is ignored.
    decoder->MarkFaulty(nullptr);
    EXPECT_TRUE(prompter.Questions().empty());
}

TEST_F(QuarantineTest, CrashOnAWorkerThreadIsCaughtThere)
{
    manager.BeginUnattended();
    const auto image = sandbox.WriteImage("worker.crs", "TQXC");
    std::int32_t result = 0;
    std::thread worker([&] { result = OpenAndDecode(image); });
    // The join comes before result is read, since the worker writes it through a reference.
    worker.join();
    EXPECT_EQ(result, -14);
    // Unattended: the file was blamed without a question, so the plug-in stays enabled.
    EXPECT_TRUE(prompter.Questions().empty());
    EXPECT_TRUE(manager.Quarantine().IsQuarantined(U16(image)));
    // The same plug-in ends up disabled in CrashingDecoderDoesNotEndTheProcess, where the offer
    // was declined and its own handler decided.
    EXPECT_TRUE(Decoder(u"ID_Crash.qxm")->IsEnabled());
}

TEST(Quarantine, PathsOutsideAsciiAreStoredAsUtf8AndStillMatch)
{
    PlugInQuarantine quarantine;
    quarantine.Open();
    const std::u16string path = u"/photos/\u00e9t\u00e9/\u5199\u771f.jpg";
    EXPECT_TRUE(quarantine.OfferFile(nullptr, path, true));
    EXPECT_EQ(ReadUserValue(u"Software\\ZEL Systems\\PlugIns\\V2\\Quarantine", u"quarantinedfiles"),
              orquil::text::Utf16ToUtf8(path) + std::string(2, '\0'));
    // A second object has only the registry to go by, so a match here proves that the path
    // survives the conversion to UTF-8 and back.
    PlugInQuarantine again;
    again.Open();
    EXPECT_TRUE(again.IsQuarantined(path));
}

} // namespace

// A fault caught by the guard leaves the thread's signal mask as it was, so the next fault of the
// same kind is caught again instead of ending the process; a mask the caller set stays set.
TEST(PlugInGuard, CaughtFaultsLeaveTheSignalMaskAsItWas)
{
    struct Case {
        const char* name;
        int signal;
        void (*fault)();
    };
    // The first three cases send the signal through raise; the last one makes the processor fault
    // on a real memory access, so the guard is tried with both kinds.
    const Case cases[] = {
        {"raised SIGSEGV", SIGSEGV, [] { std::raise(SIGSEGV); }},
        {"raised SIGBUS", SIGBUS, [] { std::raise(SIGBUS); }},
        {"raised SIGFPE", SIGFPE, [] { std::raise(SIGFPE); }},
        {"store through null", SIGSEGV,
         [] {
             // Both the pointer and its target are volatile, so the compiler can neither assume
             // the null value nor drop the store.
             volatile int* volatile nowhere = nullptr;
             *nowhere = 1;
         }},
    };
    const auto blockedNow = [](int signal) {
        sigset_t current;
        // With a null new set, pthread_sigmask changes nothing and only reports the calling
        // thread's current mask.
        pthread_sigmask(SIG_BLOCK, nullptr, &current);
        return sigismember(&current, signal) == 1;
    };
    for (const bool callerBlocksUsr1 : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (callerBlocksUsr1 ? ", SIGUSR1 blocked" : ""));
            // A thread of its own, so the test's mask is never touched.
            std::thread([&] {
                if (callerBlocksUsr1) {
                    sigset_t usr1;
                    sigemptyset(&usr1);
                    sigaddset(&usr1, SIGUSR1);
                    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
                }
                // A signal is normally blocked while its handler runs. If the guard left the
                // handler without restoring the mask, it would stay blocked, and the second round
                // would not be caught like the first.
                for (int round = 0; round < 2; ++round) {
                    EXPECT_EQ(RunGuarded([&] { c.fault(); }), GuardOutcome::Signal);
                    EXPECT_EQ(LastGuardSignal(), c.signal);
                    for (int guarded : {SIGSEGV, SIGBUS, SIGFPE})
                        EXPECT_FALSE(blockedNow(guarded)) << guarded;
                    // SIGUSR1 shows that the mask is restored and not simply emptied: it must be
                    // blocked afterwards exactly when the caller had blocked it.
                    EXPECT_EQ(blockedNow(SIGUSR1), callerBlocksUsr1);
                }
                // A run without a fault also resets the last signal to 0, so the value from the
                // earlier rounds does not linger.
                EXPECT_EQ(RunGuarded([] {}), GuardOutcome::Completed);
                EXPECT_EQ(LastGuardSignal(), 0);
            }).join();
        }
    }
}
