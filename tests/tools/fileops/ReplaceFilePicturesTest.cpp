// The replace-file dialog over real pictures: their kinds read through the decoder plug-in, and
// both shown at one scale.

#include "tools/fileops/ReplaceFileDlg.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(ReplaceFilePictures, TwoPicturesOfOneNameAreToldApartByTheirDimensionsAndShownAtOneScale)
{
    orquil::test::EnsureApplication();
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    orquil::test::DecoderPlugIns plugIns;
    QTemporaryDir dir;
    const fs::path existing = fs::path(dir.path().toStdString()) / "dest" / "a.jpg";
    const fs::path source = fs::path(dir.path().toStdString()) / "src" / "a.jpg";
    fs::create_directories(existing.parent_path());
    fs::create_directories(source.parent_path());
    ASSERT_TRUE(orquil::test::WriteTestJpeg(existing, 320, 240, 1));
    ASSERT_TRUE(orquil::test::WriteTestJpeg(source, 640, 480, 2));

    const ReplaceFileFacts facts = ReadReplaceFileFacts(orquil::text::Utf8ToUtf16(source.string()), true);
    EXPECT_TRUE(facts.picture);
    EXPECT_EQ(facts.width, 640);
    EXPECT_EQ(facts.height, 480);
    EXPECT_EQ(facts.pages, 1);

    ReplaceFileQuestion question;
    question.sourcePath = orquil::text::Utf8ToUtf16(source.string());
    question.folder = orquil::text::Utf8ToUtf16(existing.parent_path().string());
    question.name = u"a_2.jpg";
    ReplaceFileDlg dialog(nullptr, question, ReplaceFileSettings{});
    dialog.resize(800, 600);
    dialog.show();
    EXPECT_NE(orquil::text::Utf16ToUtf8(dialog.Comparison().summary).find("The incoming picture is larger."),
              std::string::npos)
        << orquil::text::Utf16ToUtf8(dialog.Comparison().summary);
    EXPECT_NE(orquil::text::Utf16ToUtf8(dialog.Comparison().sourceDescription).find("640"), std::string::npos);
    // The pictures come after the window shows.
    QLabel* shown[2] = {};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        int i = 0;
        for (QScrollArea* view : dialog.findChildren<QScrollArea*>())
            if (i < 2)
                shown[i++] = qobject_cast<QLabel*>(view->widget());
        if (shown[0] && shown[1] && !shown[0]->pixmap().isNull() && !shown[1]->pixmap().isNull())
            break;
    }
    ASSERT_TRUE(shown[0] && shown[1] && !shown[0]->pixmap().isNull() && !shown[1]->pixmap().isNull())
        << "the pictures did not show";
    // Fitted at one scale: the incoming picture, twice as large, shows twice as wide.
    EXPECT_NEAR(shown[1]->pixmap().width(), 2 * shown[0]->pixmap().width(), 2);
}

} // namespace
