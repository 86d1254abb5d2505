/*
 * Gives each builder test its own picture folder, a prompt service that answers from a script, and
 * a set of services with fake pickers. The language bundle and the decoder plug-ins are set up per
 * suite and stay for the whole program. A test fills m_picked, m_fields, m_chosen or m_annotated,
 * passes the result of Services() to the code under test, and then reads m_requests,
 * m_audioFolders or Asked() to see what was requested. The fake services point back at the
 * fixture, so they must not be called after it is gone.
 */
#pragma once
// What the builder's tests share: the application with the language bundle and the decoder
// plug-in, a folder of small pictures, scripted prompts and services without real dialogs.

#include "output/builder/SlidoraDialogs.h"
#include "output/builder/SlidoraServices.h"
#include "output/presentations/SlideshowAudioEncoder.h"
#include "output/slideshow/COldSlideShow.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace builder_test {

namespace fs = std::filesystem;

inline std::u16string S(UINT id)
{
    return orquil::lang::LoadString(id);
}

inline std::u16string U(const fs::path& path)
{
    return path.u16string();
}

class BuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // This runs once for each suite built on the class, while the pointer is shared by them
        // all. The check keeps it to one instance per program.
        if (!s_plugIns)
            s_plugIns = new orquil::test::DecoderPlugIns();
        // The music codec module of the build, which is not beside this test program.
        orquil::presentations::SetAudioCodecModule(orquil::text::Utf8ToUtf16(ORQUIL_SLIDESHOW_AUDIO_MODULE));
    }

    void SetUp() override
    {
        fs::create_directories(Pictures());
        // Sizes differ on purpose of shape as well: 64 x 48 and 40 x 30 are both 4:3, 48 x 48 is
        // square.
        ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "a.jpg", 64, 48, 1));
        ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "b.jpg", 40, 30, 2));
        ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "c.jpg", 48, 48, 3));
        orquil::test::WriteFile(Pictures() / "notes.txt", "not a picture");
        // Twelve characters of text under a sound file's name, with no sound in it to play.
        orquil::test::WriteFile(Pictures() / "tune.wav", "RIFF....WAVE");
    }
    void TearDown() override { orquil::builder::SetSlideDialogRunnerForTest(nullptr); }

    /// Services that never open a window: the pickers answer what the test put in.
    orquil::builder::SlidoraServices Services()
    {
        orquil::builder::SlidoraServices services;
        // The members are read at each call, so a test may change an answer after Services() has
        // returned.
        services.pickFiles = [this](QWidget*) { return m_picked; };
        services.pickFields = [this](QWidget*) { return m_fields; };
        // The request is noted before the answer is given, so it is on record even when m_chosen
        // is empty. The audio chooser shares that same answer.
        services.chooseFile = [this](QWidget*, const orquil::builder::FileDialogRequest& request) {
            m_requests.push_back(request);
            return m_chosen;
        };
        services.chooseAudioFile = [this](QWidget*, const std::u16string& folder, const std::u16string&) {
            m_audioFolders.push_back(folder);
            return m_chosen;
        };
        services.testDevice = [] { return false; };
        // Both flags are ignored: the preview gets the same engine whatever it asks for.
        services.makePreviewEngine = [](bool, bool) -> std::unique_ptr<orquil::slideshow::CSlideShow> {
            return std::make_unique<orquil::slideshow::COldSlideShow>();
        };
        services.hasAudioAnnotation = [this](const std::u16string& path) {
            return std::find(m_annotated.begin(), m_annotated.end(), path) != m_annotated.end();
        };
        // Runs after the assignments, when the fakes are already in place.
        services.FillDefaults();
        return services;
    }

    // Covers the whole test so far. To see only the questions of one step, note the size before it
    // and skip that many.
    std::vector<std::u16string> Asked() const
    {
        std::vector<std::u16string> texts;
        for (const auto& question : m_prompts.Questions())
            texts.push_back(question.text);
        return texts;
    }
    bool WasAsked(const std::u16string& text) const
    {
        const auto texts = Asked();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    fs::path Pictures() const { return m_dir.path() / "pictures"; }
    std::u16string Picture(const char* name) const { return U(Pictures() / name); }

    static orquil::test::DecoderPlugIns* s_plugIns;
    orquil::test::ScopedTempDir m_dir;
    orquil::window::CScriptedPromptService m_prompts;
    // Holds the address of m_prompts, so it must be declared after it: it is then built later and
    // destroyed earlier.
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
    std::vector<std::u16string> m_picked;
    std::optional<std::u16string> m_fields;
    std::optional<std::u16string> m_chosen;
    std::vector<orquil::builder::FileDialogRequest> m_requests;
    std::vector<std::u16string> m_audioFolders;
    std::vector<std::u16string> m_annotated;
};

// Being inline, the definition can sit in a header that several test sources include and still be
// one object.
inline orquil::test::DecoderPlugIns* BuilderTest::s_plugIns = nullptr;

} // namespace builder_test
