// The open dialog for images, scripted: the order of its filters and the one it starts with, which
// chosen files it keeps (with sequences allowed only a sequence file must open in a decoder), paths
// too long to keep, and the limit of 10,000 files.

#include "core/ui/DialogTemplates.h"
#include "imageio/Image.h"
#include "imageio/ui/ImageOpenDialog.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QFileDialog>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifdef ZELSTD_PLUGIN_PATH

namespace orquil::test {
namespace {

// The plug-ins are set up once for the suite, after the application object, and shared through a
// static pointer, while each test gets its own folder. The script is a global hook whose lambdas
// refer to locals of the test, so TearDown clears it before the next test can run into it.
class ImageOpenDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApplication();
        plugIns = new DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete plugIns;
        plugIns = nullptr;
    }
    void TearDown() override { SetImageOpenDialogScript(nullptr); }

    /// Runs the dialog choosing the names (quoted, as the dialog's name box takes several).
    bool Choose(ImageOpenDialog& dialog, const std::vector<std::string>& names)
    {
        // The script acts as the user while Run is under way, so names is still alive when the
        // lambda reads it. Two names end up in the box as "a.jpg" "b.jpg".
        SetImageOpenDialogScript([&](QFileDialog& fileDialog) {
            QString text;
            for (const std::string& name : names)
                text += QStringLiteral("\"") + QString::fromStdString(name) + QStringLiteral("\" ");
            fileDialog.selectFile(text.trimmed());
            // QFileDialog declares accept protected, but it is public in QDialog; the call is
            // virtual and still reaches the file dialog's own version.
            static_cast<QDialog&>(fileDialog).accept();
        });
        dialog.initialFolder = folder.path().u16string();
        return dialog.Run();
    }
    std::u16string PathOf(const std::string& name) const { return (folder.path() / name).u16string(); }

    static DecoderPlugIns* plugIns;
    ScopedTempDir folder;
};

DecoderPlugIns* ImageOpenDialogTest::plugIns = nullptr;

TEST_F(ImageOpenDialogTest, FiltersComeInOrderAndTheLastUsedIsChosenAgain)
{
    struct Case {
        bool sequences;
        int filterNumber;
        int expectedIndex;
    };
    // filterNumber is not a list index. 0 starts on the picture filter at index 1. 1 starts on the
    // sequence filter at index 2 when sequences are allowed, and otherwise on all files at index
    // 0. 5 starts on all files.
    const Case cases[] = {{false, 0, 1}, {false, 1, 0}, {true, 0, 1}, {true, 1, 2}, {true, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sequences << " " << c.filterNumber);
        ImageOpenDialog dialog;
        dialog.allowSequences = c.sequences;
        dialog.filterNumber = c.filterNumber;
        QStringList filters;
        QString selected;
        // The filters are copied out inside the script, where the file dialog is sure to exist.
        // Rejecting it then makes Run return false.
        SetImageOpenDialogScript([&](QFileDialog& fileDialog) {
            filters = fileDialog.nameFilters();
            selected = fileDialog.selectedNameFilter();
            fileDialog.reject();
        });
        EXPECT_FALSE(dialog.Run());
        // This has to stop the test, because the checks below index the list and a shorter one
        // would be read past its end.
        ASSERT_GE(filters.size(), 4);
        EXPECT_TRUE(filters[0].endsWith(QStringLiteral("(*)")));
        EXPECT_TRUE(filters[1].contains(QStringLiteral("*.jpg"), Qt::CaseInsensitive));
        EXPECT_EQ(filters[2].contains(QStringLiteral("*.zid")), c.sequences);
        EXPECT_EQ(selected, filters[c.expectedIndex]);
    }
}

TEST_F(ImageOpenDialogTest, WithSequencesOnlyASequenceFileMustOpen)
{
    ASSERT_TRUE(WriteTestJpeg(folder.path() / "real.jpg", 32, 24));
    WriteFile(folder.path() / "fake.jpg", "not a picture");
    WriteFile(folder.path() / "bad.zid", "not a sequence either");
    struct Case {
        bool sequences;
        std::vector<std::string> kept;
    };
    // bad.zid is dropped in both cases. fake.jpg stays when sequences are allowed, as a picture is
    // then taken without trying it, and goes when they are not, because it must then open. The
    // names are in sorted order to match the sorted result.
    const Case cases[] = {{true, {"fake.jpg", "real.jpg"}}, {false, {"real.jpg"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequences);
        ImageOpenDialog dialog;
        dialog.multiSelect = true;
        dialog.allowSequences = c.sequences;
        dialog.filterNumber = 5; // all files
        // Run succeeds as long as a file is left; rejected is what tells that others were dropped.
        EXPECT_TRUE(Choose(dialog, {"real.jpg", "fake.jpg", "bad.zid"}));
        std::vector<std::u16string> kept = dialog.paths;
        std::sort(kept.begin(), kept.end());
        std::vector<std::u16string> expected;
        for (const std::string& name : c.kept)
            expected.push_back(PathOf(name));
        EXPECT_EQ(kept, expected);
        EXPECT_TRUE(dialog.rejected);
    }
}

TEST_F(ImageOpenDialogTest, APathTooLongToKeepIsRefused)
{
    // The longest path kept has 259 characters. For a folder of 20 characters, room is 259 - 21 =
    // 238, the 1 being the separator: 234 letters and .jpg fill it exactly, and 235 letters make a
    // path of 260.
    const std::size_t room = 259 - (folder.path().u16string().size() + 1);
    const std::string fits = std::string(room - 4, 'a') + ".jpg";
    const std::string tooLong = std::string(room - 3, 'b') + ".jpg";
    ASSERT_TRUE(WriteTestJpeg(folder.path() / fits, 16, 16));
    ASSERT_TRUE(WriteTestJpeg(folder.path() / tooLong, 16, 16));
    ImageOpenDialog dialog;
    dialog.multiSelect = true;
    EXPECT_TRUE(Choose(dialog, {fits, tooLong}));
    EXPECT_EQ(dialog.paths, std::vector<std::u16string>{PathOf(fits)});
    EXPECT_EQ(PathOf(fits).size(), 259u);
    EXPECT_TRUE(dialog.rejected);
}

TEST_F(ImageOpenDialogTest, TenThousandAndOneFilesKeepTenThousand)
{
    // What the file dialog hands back on OK; with sequences allowed the pictures are taken
    // unchecked, so the limit is all that counts.
    QStringList chosen;
    // Starting at 100000 gives each name the same length. The ten-thousandth is p109999, and
    // p110000 is the one left out. The files are never created, which works because nothing opens
    // them.
    for (int i = 0; i < 10001; ++i)
        chosen << QString::fromStdString((folder.path() / ("p" + std::to_string(100000 + i) + ".jpg")).string());
    ImageOpenDialog dialog;
    dialog.allowSequences = true;
    EXPECT_TRUE(dialog.TakeChosenFiles(chosen));
    ASSERT_EQ(dialog.paths.size(), 10000u);
    EXPECT_EQ(dialog.paths.front(), ImageOpenDialogTest::PathOf("p100000.jpg"));
    EXPECT_EQ(dialog.paths.back(), ImageOpenDialogTest::PathOf("p109999.jpg"));
    // Files cut off by the limit do not count as rejected.
    EXPECT_FALSE(dialog.rejected);
}

/// Records what the dialog asks its preview to show.
class RecordingPreview : public IImageOpenPreview {
public:
    explicit RecordingPreview(std::vector<int>* shown) : m_shown(shown) {}
    void ShowImage(Image* image, double) override
    {
        // A null image is accepted and not recorded, so the list holds one width for each picture
        // really shown.
        if (image)
            m_shown->push_back(image->GetNativeWidth(-1));
    }

private:
    // Borrowed from the test, which has to keep the vector alive as long as the preview. The
    // dialog side receives the preview itself, so the vector is how the test sees the result.
    std::vector<int>* m_shown;
};

TEST_F(ImageOpenDialogTest, ThePreviewShowsTheCurrentFileOnceAndCancelKeepsItsCheckBox)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    ASSERT_TRUE(WriteTestJpeg(folder.path() / "wide.jpg", 64, 32));
    std::vector<int> shown;
    SetImageOpenPreviewFactory([&](QWidget*) { return std::make_unique<RecordingPreview>(&shown); });
    struct Texts {
        QString width, height, format;
        bool previewBox = false;
    } texts;
    ImageOpenDialog dialog;
    dialog.initialFolder = folder.path().u16string();
    dialog.filterNumber = 5;
    SetImageOpenDialogScript([&](QFileDialog& fileDialog) {
        const QString path = QString::fromStdString((folder.path() / "wide.jpg").string());
        // The same file is reported twice in a row, and the second report must not reach the
        // preview.
        Q_EMIT fileDialog.currentChanged(path);
        Q_EMIT fileDialog.currentChanged(path);
        auto text = [&](int id) {
            // qobject_cast gives null for a missing control as well as for one of another type, so
            // either shows up as an empty text and a failed check instead of a crash.
            auto* label = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(&fileDialog, id));
            return label ? label->text() : QString();
        };
        texts.width = text(3213);
        texts.height = text(3217);
        texts.format = text(3220);
        if (auto* box = qobject_cast<QCheckBox*>(orquil::ui::FindDialogControl(&fileDialog, 3211))) {
            texts.previewBox = true;
            box->setChecked(false);
        }
        fileDialog.reject();
    });
    EXPECT_FALSE(dialog.Run());
    // The factory is global and refers to shown, a local of this test. TearDown clears just the
    // script, so it has to be taken out here.
    SetImageOpenPreviewFactory(nullptr);
    // Shown once though selected twice; the texts name the picture.
    EXPECT_EQ(shown, std::vector<int>{64});
    EXPECT_EQ(texts.width, QStringLiteral("64"));
    EXPECT_EQ(texts.height, QStringLiteral("32"));
    EXPECT_FALSE(texts.format.isEmpty());
    // Without the box nothing would have been unticked, and the check of previewOn would say
    // nothing about it.
    ASSERT_TRUE(texts.previewBox);
    EXPECT_FALSE(dialog.previewOn);
}

} // namespace
} // namespace orquil::test

#endif
