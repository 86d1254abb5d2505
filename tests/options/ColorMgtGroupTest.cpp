// The colour-management group: its values as stored, its two preview readings, the hand-over to
// the data manager and what the data manager holds once a short-lived set has gone.
#include "core/ColorProfiles.h"
#include "options/COptions.h"
#include "options/ColorMgtOptions.h"
#include "tests/options/GroupRowChecks.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace color_group_test {

using namespace options_test;
namespace fs = std::filesystem;

/// What the data manager was last handed, as the application's sink would pass it on.
struct ColorSinkRecord {
    std::mutex lock;
    LockedSharedRef<IColorManagementOptions> held;
    int calls = 0;
};

ColorSinkRecord& SinkRecord()
{
    static ColorSinkRecord record;
    return record;
}

void RecordingColorSink(LockedSharedRef<IColorManagementOptions> options)
{
    std::lock_guard lock(SinkRecord().lock);
    SinkRecord().held = std::move(options);
    ++SinkRecord().calls;
}

LockedSharedRef<IColorManagementOptions> HeldBySink()
{
    std::lock_guard lock(SinkRecord().lock);
    return SinkRecord().held;
}

bool WriteSRGB(const fs::path& path)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    const bool saved = profile && cmsSaveProfileToFile(profile, path.c_str());
    if (profile)
        cmsCloseProfile(profile);
    return saved;
}

class ColorMgtGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("orquil-color-group-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "system");
        fs::create_directories(m_folder / "program");
        orquil::color::SetColorProfileFolders(
            orquil::color::ColorProfileFolders{{m_folder / "system"}, m_folder / "program"});
        CColorMgtOptions::SetDataManagerSink(&RecordingColorSink);
    }
    void TearDown() override
    {
        CColorMgtOptions::SetDataManagerSink(nullptr);
        RecordingColorSink({});
        orquil::color::SetColorProfileFolders(std::nullopt);
        fs::remove_all(m_folder);
    }
    std::u16string SRGBInProgramFolder()
    {
        const fs::path path = m_folder / "program" / "sRGB Color Space Profile.icm";
        EXPECT_TRUE(WriteSRGB(path));
        return orquil::text::Utf8ToUtf16(path.string());
    }

    fs::path m_folder;
};

TEST_F(ColorMgtGroupTest, FreshStoreLoadsDefaultsWithOrWithoutTheSRGBProfile)
{
    for (const bool withSRGB : {false, true}) {
        SCOPED_TRACE(withSRGB ? "sRGB installed" : "no sRGB");
        const std::u16string sRGB = withSRGB ? SRGBInProgramFolder() : std::u16string();
        {
            CColorMgtOptions group{std::u16string(kOptionKey)};
            EXPECT_EQ(group.IsEnabled(), 1);
            EXPECT_EQ(group.IsPreviewEnabled(), 1);
            EXPECT_EQ(group.IsPreviewActive(), 1);
            EXPECT_EQ(group.IsProof(), 0);
            EXPECT_EQ(group.GetInputProfile().Str(), sRGB);
            EXPECT_EQ(group.GetProofProfile().Str(), sRGB);
            EXPECT_EQ(group.GetProofIntent(), 1);
            EXPECT_EQ(group.GetEngine(), 0);
        }
        // Destroyed, the group saved itself with every value.
        ExpectStoredDword(kOptionKey, kColorMgtEnabled, 1);
        ExpectStoredDword(kOptionKey, kColorMgtEnabledPreview, 1);
        ExpectStoredDword(kOptionKey, kColorMgtProof, 0);
        ExpectStoredDword(kOptionKey, kColorMgtProofIntent, 1);
        ExpectStoredDword(kOptionKey, kColorMgtEngine, 0);
        ExpectStoredText(kOptionKey, kColorMgtInputProfile, sRGB);
        ExpectStoredText(kOptionKey, kColorMgtProofProfile, sRGB);
        RegDeleteTreeW(HKEY_CURRENT_USER, kOptionKey);
    }
}

TEST_F(ColorMgtGroupTest, PreviewActiveNeedsBothFlagsWhilePreviewEnabledIsTheFlagAlone)
{
    struct Row {
        DWORD enabled, preview;
        int active, previewEnabled;
    } const rows[] = {{1, 1, 1, 1}, {0, 1, 0, 1}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "enabled " << row.enabled << " preview " << row.preview);
        ASSERT_TRUE(WriteStoredDword(kOptionKey, kColorMgtEnabled, row.enabled));
        ASSERT_TRUE(WriteStoredDword(kOptionKey, kColorMgtEnabledPreview, row.preview));
        CColorMgtOptions group{std::u16string(kOptionKey)};
        EXPECT_EQ(group.IsPreviewActive(), row.active);
        EXPECT_EQ(group.IsPreviewEnabled(), row.previewEnabled);
    }
}

TEST_F(ColorMgtGroupTest, StoredValuesLoadAndSetDefaultsWritesAtOnce)
{
    const std::u16string sRGB = SRGBInProgramFolder();
    ASSERT_TRUE(WriteStoredDword(kOptionKey, kColorMgtProof, 1));
    ASSERT_TRUE(WriteStoredDword(kOptionKey, kColorMgtProofIntent, 3));
    ASSERT_TRUE(WriteStoredDword(kOptionKey, kColorMgtEngine, 1));
    ASSERT_TRUE(WriteStoredText(kOptionKey, kColorMgtInputProfile, u"/nowhere/input.icc"));
    ASSERT_TRUE(WriteStoredText(kOptionKey, kColorMgtProofProfile, u"/nowhere/Proof.icc"));
    auto group = std::make_unique<CColorMgtOptions>(std::u16string(kOptionKey));
    // Stored paths are taken as they are, existing or not.
    EXPECT_EQ(group->GetInputProfile().Str(), u"/nowhere/input.icc");
    EXPECT_EQ(group->GetProofProfile().Str(), u"/nowhere/Proof.icc");
    EXPECT_EQ(group->IsProof(), 1);
    EXPECT_EQ(group->GetProofIntent(), 3);
    EXPECT_EQ(group->GetEngine(), 1);

    // Setters change memory only.
    group->SetProofIntent(2);
    ExpectStoredDword(kOptionKey, kColorMgtProofIntent, 3);

    group->SetDefaults();
    ExpectStoredDword(kOptionKey, kColorMgtProof, 0);
    ExpectStoredDword(kOptionKey, kColorMgtProofIntent, 1);
    ExpectStoredDword(kOptionKey, kColorMgtEngine, 0);
    ExpectStoredText(kOptionKey, kColorMgtInputProfile, sRGB);
    ExpectStoredText(kOptionKey, kColorMgtProofProfile, sRGB);
}

TEST_F(ColorMgtGroupTest, EachLoadHandsTheSetsOwnHolderToTheDataManager)
{
    COptions frame(kOptionKey);
    LockedSharedRef<CColorMgtOptions> frameHolder = frame.GetColorMgtOptions();
    EXPECT_TRUE(HeldBySink().SharesWith(frameHolder)) << "one holder, so one lock for page and resolver";
    EXPECT_EQ(CColorMgtOptions::GetRegisteredGroup(), frameHolder.GetGuard().Lock());

    COptions second(kOptionKey);
    LockedSharedRef<CColorMgtOptions> secondHolder = second.GetColorMgtOptions();
    EXPECT_TRUE(HeldBySink().SharesWith(secondHolder));

    // A reload of the first frame's group registers it again.
    frameHolder.GetGuard().Lock()->Load();
    EXPECT_TRUE(HeldBySink().SharesWith(frameHolder));
    EXPECT_EQ(CColorMgtOptions::GetRegisteredGroup(), frameHolder.GetGuard().Lock());
}

TEST_F(ColorMgtGroupTest, DeletingASnapshotSetLeavesTheDataManagerWithDefaultsNotAFreedGroup)
{
    const std::u16string sRGB = SRGBInProgramFolder();
    ASSERT_TRUE(WriteStoredText(kOptionKey, kColorMgtInputProfile, u"/profiles/frame.icc"));
    COptions frame(kOptionKey);
    LockedSharedRef<CColorMgtOptions> frameHolder = frame.GetColorMgtOptions();

    LockedSharedRef<IColorManagementOptions> copyKeptByAWorker;
    {
        COptions snapshot(kOptionKey);
        snapshot.GetColorMgtOptions();
        copyKeptByAWorker = HeldBySink();
        ASSERT_NE(copyKeptByAWorker.GetGuard().Lock(), nullptr);
    }
    // The snapshot's group is gone: a copy taken before answers nothing, and the data manager
    // reads the defaults until another group loads.
    EXPECT_EQ(copyKeptByAWorker.GetGuard().Lock(), nullptr);
    LockedSharedRef<IColorManagementOptions> held = HeldBySink();
    {
        auto guard = held.GetGuard();
        IColorManagementOptions* options = guard.Lock();
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->GetInputProfile().Str(), sRGB);
        EXPECT_EQ(options->IsEnabled(), 1);
        EXPECT_EQ(options->IsPreviewActive(), 1);
    }
    EXPECT_EQ(CColorMgtOptions::GetRegisteredGroup(), nullptr);

    // Deleting a group that is not the registered one leaves the registration alone.
    frameHolder.GetGuard().Lock()->Load();
    {
        COptions other(kOptionKey);
        other.GetColorMgtOptions();
        frameHolder.GetGuard().Lock()->Load();
    }
    EXPECT_TRUE(HeldBySink().SharesWith(frameHolder));
    EXPECT_EQ(HeldBySink().GetGuard().Lock()->GetInputProfile().Str(), u"/profiles/frame.icc");
}

TEST_F(ColorMgtGroupTest, PageWritesAndResolverReadsShareOneLock)
{
    COptions frame(kOptionKey);
    LockedSharedRef<CColorMgtOptions> pageSide = frame.GetColorMgtOptions();
    const LockedSharedRef<IColorManagementOptions> resolverSide = HeldBySink();
    const CString first(u"/profiles/a-long-enough-path-to-leave-the-small-buffer/first.icc");
    const CString second(u"/profiles/a-long-enough-path-to-leave-the-small-buffer/second.icc");

    std::atomic<bool> stop{false};
    std::atomic<bool> torn{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                auto guard = resolverSide.GetGuard();
                if (IColorManagementOptions* options = guard.Lock()) {
                    const CString input = options->GetInputProfile();
                    const int intent = options->GetProofIntent();
                    // Page writes change path and intent together under the lock.
                    if (!((input == first && intent == 2) || (input == second && intent == 3) || intent == 1))
                        torn.store(true);
                }
            }
        });
    }
    for (int round = 0; round < 2000; ++round) {
        auto guard = pageSide.GetGuard();
        CColorMgtOptions* group = guard.Lock();
        group->SetInputProfile(round % 2 ? first : second);
        group->SetProofIntent(round % 2 ? 2 : 3);
    }
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_FALSE(torn.load());
}

} // namespace color_group_test
