// Qt Multimedia lives in the media module: nothing of it is mapped before the first player or sound
// system, a module that cannot be opened is named and leaves the players silent with their reason,
// and the real one opens after it.

#include "AudioTestFiles.h"

#include "platform/base/Text.h"
#include "platform/sound/MediaLibrary.h"
#include "platform/sound/SoundSystem.h"
#include "tests/support/TestApplication.h"
#include "tests/support/ModuleRefusals.h"
#include "tests/support/TestSupport.h"
#include "imageview/audio/CMediaPlayer2.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace media = orquil::media;
using orquil::test::IsMapped;
using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16;

/// Whether any of the libraries only the module brings is in the process.
bool MultimediaMapped()
{
    return IsMapped("libQt6Multimedia") || IsMapped("libpulse");
}

} // namespace

TEST(MediaModule, QtMultimediaWaitsForTheFirstPlayerAndAModuleThatCannotOpenIsNamed)
{
    orquil::test::EnsureApplication();
    // Run alone (as every suite is), nothing has opened the module yet.
    const bool opened = IsMapped(media::kMediaLibraryModuleName);
    ASSERT_TRUE(opened || !MultimediaMapped()) << "Qt Multimedia is loaded at start";

    orquil::test::ScopedTempDir dir;
    const std::filesystem::path wav = dir.path() / "note.wav";
    orquil::test::WriteBytes(wav, orquil::test::PcmWav(8000, 16, 1, std::vector<std::uint8_t>(800, 0)));
    for (const orquil::test::RefusedModule& c : orquil::test::RefusedModules(dir.path(), media::kMediaLibraryEntryName)) {
        SCOPED_TRACE(c.what);
        media::SetMediaLibraryModule(Utf8ToUtf16(c.module));
        std::u16string error;
        EXPECT_EQ(media::OpenMediaLibrary(error), nullptr);
        EXPECT_NE(Utf16ToUtf8(error).find(c.named), std::string::npos) << Utf16ToUtf8(error);
        EXPECT_EQ(media::MediaLibraryError(), error);

        // The sound system has no device, so the annotation editor refuses to open.
        orquil::sound::ISoundSystem& system = orquil::sound::GetSoundSystem();
        EXPECT_FALSE(system.HasPlaybackDevice());
        EXPECT_TRUE(system.EnumerateCaptureDevices().empty());
        std::unique_ptr<orquil::sound::IPlaybackBuffer> buffer;
        EXPECT_NE(system.CreatePlaybackBuffer(orquil::sound::FormatFromIndex(0), 800, buffer), S_OK);
        EXPECT_EQ(buffer, nullptr);

        // The pane's player lays out as ever, but cannot play, and its status line says why.
        CMediaPlayer2 player;
        EXPECT_EQ(player.GetMediaPlayer(), nullptr);
        ASSERT_NE(player.GetDisplay(), nullptr);
        EXPECT_TRUE(player.SetBoolProperty(CMediaPlayer2::kShowDisplayProperty, false));
        EXPECT_FALSE(player.GetDisplay()->isVisibleTo(&player));
        player.SetFileName(wav.u16string());
        player.Play();
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_FALSE(player.GetPlayButton()->isEnabled());
        EXPECT_NE(player.GetStatusLine()->text().toStdString().find(c.named), std::string::npos)
            << player.GetStatusLine()->text().toStdString();
        player.SetFileName({});
        EXPECT_TRUE(player.GetStatusLine()->text().isEmpty());
    }
    EXPECT_TRUE(opened || !MultimediaMapped()) << "a failed open loaded Qt Multimedia";

    media::SetMediaLibraryModule({});
    std::u16string error;
    media::IMediaLibrary* library = media::OpenMediaLibrary(error);
    ASSERT_NE(library, nullptr) << Utf16ToUtf8(error);
    EXPECT_TRUE(media::MediaLibraryError().empty());
    EXPECT_TRUE(IsMapped(media::kMediaLibraryModuleName));
    EXPECT_TRUE(IsMapped("libQt6Multimedia"));
    EXPECT_EQ(&orquil::sound::GetSoundSystem(), &library->SoundSystem());
    CMediaPlayer2 player;
    ASSERT_NE(player.GetMediaPlayer(), nullptr);
    player.SetBoolProperty(CMediaPlayer2::kAutoStartProperty, false);
    player.SetFileName(wav.u16string());
    EXPECT_EQ(player.GetMediaPlayer()->Source(), wav.u16string());
    player.SetFileName({});
    EXPECT_TRUE(player.GetMediaPlayer()->Source().empty());
}
