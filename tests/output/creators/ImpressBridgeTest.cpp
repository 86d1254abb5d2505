/*
 * Tests the automation bridge to Impress, which runs a Python program and exchanges lines of text
 * with it over standard input and output. Short scripts replace that program to provoke failures
 * and to check where its imports come from, and one test builds a real presentation in headless
 * Impress. The server factory is shared state: a test that installs one does so before
 * CreateDispatch and sets it back to null at its end. The tests skip themselves where Python or
 * Impress is not available.
 */
#include "output/creators/CPowerPoint.h"
#include "output/creators/ImpressBridge.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace impress_bridge_test {

using namespace orquil::creators;
using V = AutomationValue;
namespace fs = std::filesystem;

/// A bridge that starts well and then misbehaves on the first call.
ImpressBridgeOptions Misbehaving(const std::string& onCall, int timeoutMs = 30000)
{
    // CREATE has to succeed so that the failure falls on the first call and not on CreateDispatch.
    // onCall is pasted into the body of the last `if`, so it must bring its own eight spaces of
    // indentation. The `break` after it ends the program, so whatever onCall prints is the last
    // reply.
    ImpressBridgeOptions options;
    options.requestTimeoutMs = timeoutMs;
    options.programOverride = "import sys, time\n"
                              "print('READY', flush=True)\n"
                              "for line in sys.stdin:\n"
                              "    if line.startswith('CREATE'):\n"
                              "        print('OK\\tO\\t0', flush=True)\n"
                              "        continue\n"
                              "    if line.startswith('CALL'):\n" +
                              onCall +
                              "\n"
                              "        break\n";
    return options;
}

TEST(ImpressBridge, ABridgeThatFailsIsAnAutomationError)
{
    struct Case {
        const char* what;
        std::string onCall;
        int timeoutMs;
        std::u16string description;
    };
    // Doubled backslashes are meant for Python, which turns the remaining \t into a tab between
    // fields. In the last case four backslashes become two in the script and one in the printed
    // line, so the reply holds a backslash and a "t". The bridge unescapes that pair, which is why
    // the expected text has a tab before "here.".
    const Case cases[] = {
        {"it crashes", "        sys.exit(3)", 30000, u"The bridge to Impress has stopped."},
        // A time limit of 0 gives up at once on a bridge that never answers: no clock is waited on.
        {"it hangs", "        sys.stdin.read()", 0, u"Impress did not answer in time."},
        {"it answers garbage", "        print('OK\\tQ\\tnonsense', flush=True)", 30000,
         u"The bridge to Impress answered something it should not."},
        {"it dies in the middle of a reply", "        sys.stdout.write('OK\\tI\\t12'); sys.stdout.flush(); sys.exit(0)",
         30000, u"The bridge to Impress has stopped."},
        {"an error without words", "        print('ERR\\t', flush=True)", 30000, u"Impress reported an error."},
        {"an error reply", "        print('ERR\\tNo such slide\\\\there.', flush=True)", 30000, u"No such slide\there."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!orquil::test::HaveProgram("/usr/bin/python3"))
            GTEST_SKIP() << "no python3";
        SetAutomationServerFactory(MakeImpressBridgeFactory(Misbehaving(c.onCall, c.timeoutMs)));
        COleDispatchDriver application;
        ASSERT_TRUE(application.CreateDispatch(kPresentationProgId));
        try {
            // The member number does not matter here, since the script looks only at the word
            // CALL.
            application.Get(2001);
            ADD_FAILURE() << "no error";
        } catch (const COleDispatchException& error) {
            EXPECT_EQ(error.Description(), c.description);
            EXPECT_EQ(error.Source(), u"Impress");
        }
        // Once given up, the bridge refuses at once.
        EXPECT_THROW(application.Get(2001), COleDispatchException);
    }
    SetAutomationServerFactory(nullptr);

    ImpressBridgeOptions silent;
    // This program ends without printing READY. The factory reports that by a null server and a
    // non-zero status, not by an exception.
    silent.programOverride = "import sys\nsys.exit(1)\n";
    std::int32_t status = 0;
    EXPECT_EQ(MakeImpressBridgeFactory(silent)(kPresentationProgId, status), nullptr);
    EXPECT_NE(status, 0);
    EXPECT_FALSE(IsPowerPointAvailable(silent));
}

TEST(ImpressBridge, APlantedPythonModuleIsNeverRun)
{
    if (!orquil::test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "no python3";
    // The program may be started in a downloads folder; a module planted there, or named by the
    // environment, must not run when the bridge imports the standard library.
    orquil::test::ScopedTempDir planted;
    const fs::path marker = planted.path() / "ran";
    // The path goes between single quotes in Python source, so it must not contain a quote or a
    // backslash.
    const std::string module = "open(" + std::string("'") + marker.string() + "', 'w').write('ran')\n";
    // The script imports subprocess by name; Python's start-up looks for the other two by itself,
    // so they could run without any import.
    for (const char* name : {"subprocess.py", "sitecustomize.py", "usercustomize.py"})
        std::ofstream(planted.path() / name) << module;
    ImpressBridgeOptions options;
    options.programOverride = "import subprocess, sys\n"
                              "print('READY', flush=True)\n"
                              "for line in sys.stdin:\n"
                              "    print('OK\\tO\\t0', flush=True)\n";
    const fs::path before = fs::current_path();
    fs::current_path(planted.path());
    // Restores the working folder however the test ends. It is declared after `planted` and so
    // destroyed before it, which means the process has left the temporary folder by then.
    struct Back {
        fs::path folder;
        ~Back() { fs::current_path(folder); }
    } back{before};
    orquil::test::ScopedEnv pythonPath("PYTHONPATH", planted.path().string());
    std::int32_t status = 0;
    // A server must come back first: it shows that the script got past its imports, so a missing
    // marker cannot just mean that nothing ran.
    EXPECT_NE(MakeImpressBridgeFactory(options)(kPresentationProgId, status), nullptr);
    EXPECT_FALSE(fs::exists(marker));
}

class ImpressRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        s_plugIns = new orquil::test::DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete s_plugIns;
        s_plugIns = nullptr;
    }
    static orquil::test::DecoderPlugIns* s_plugIns;
    orquil::test::ScopedTempDir m_dir;
};

orquil::test::DecoderPlugIns* ImpressRun::s_plugIns = nullptr;

TEST_F(ImpressRun, APresentationIsBuiltInHeadlessImpress)
{
    ImpressBridgeOptions options;
    options.headless = true;
    if (!IsPowerPointAvailable(options))
        GTEST_SKIP() << "no Impress or no Python UNO bridge";
    SetAutomationServerFactory(MakeImpressBridgeFactory(options));
    // Questions put to the user are recorded here, so the check at the end can show that the build
    // asked none, not even about the damaged picture.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    {
        CPowerPoint build;
        for (int i = 0; i < 5; ++i) {
            // The double quote in the name checks that paths reach Impress intact when they
            // contain a character that often needs escaping.
            const fs::path path = m_dir.path() / ("p\"" + std::to_string(i) + ".jpg");
            ASSERT_TRUE(orquil::test::WriteTestJpeg(path, 64 + 16 * i, 48, i));
            build.images.push_back(path.u16string());
        }
        orquil::test::WriteFile(m_dir.path() / "broken.jpg", "not a picture");
        // The order becomes p0, broken, p1, p2, p3, p4. At four per slide, the first slide has
        // cells for p0, broken, p1 and p2 and the second for p3 and p4, which gives the 3 and 2
        // pictures expected below.
        build.images.insert(build.images.begin() + 1, (m_dir.path() / "broken.jpg").u16string());
        build.layoutIndex = 2; // four per slide
        ASSERT_TRUE(build.StartApplication());
        build.BuildPresentation();

        COleDispatchDriver application;
        // The result is inspected through a second dispatch object, which must find the one
        // presentation that `build` made.
        ASSERT_TRUE(application.CreateDispatch(kPresentationProgId));
        COleDispatchDriver presentations = application.Get(2001);
        ASSERT_EQ(presentations.InvokeHelper(11, DISPATCH_PROPERTYGET, kVtI4).i4, 1);
        COleDispatchDriver slides = presentations.Call(0, {V::I4(1)}).Get(2011);
        ASSERT_EQ(slides.InvokeHelper(11, DISPATCH_PROPERTYGET, kVtI4).i4, 2);
        std::vector<int> pictures;
        std::vector<int> texts;
        // Slides and shapes are indexed from 1, so both loops include their upper bound.
        for (int k = 1; k <= 2; ++k) {
            COleDispatchDriver shapes = slides.Call(0, {V::I4(k)}).Get(2003);
            const int count = shapes.InvokeHelper(11, DISPATCH_PROPERTYGET, kVtI4).i4;
            int picture = 0, text = 0;
            for (int i = 1; i <= count; ++i) {
                // Any shape that is not of type 13 counts as text, so a stray shape of another
                // kind would also make the caption count wrong.
                const int type = shapes.Call(0, {V::I4(i)}).InvokeHelper(2021, DISPATCH_PROPERTYGET, kVtI4).i4;
                (type == 13 ? picture : text) += 1;
            }
            pictures.push_back(picture);
            texts.push_back(text);
        }
        EXPECT_EQ(pictures, (std::vector<int>{3, 2})) << "the damaged picture leaves its cell empty";
        EXPECT_EQ(texts, (std::vector<int>{3, 2})) << "a caption under each picture";
    }
    // The inner block has ended, so `build` and the dispatch objects are gone before the factory
    // is taken away.
    SetAutomationServerFactory(nullptr);
    EXPECT_TRUE(prompts.Questions().empty());
}

} // namespace impress_bridge_test
