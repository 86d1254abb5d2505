// The batch-process wizard's run: the real engine over small JPEGs from the first page to the
// finish page, the progress page's answers to the engine and the finish page's counts.

#include "batch/runners/TextLayer.h"
#include "batch/tools/BatchCatalogueInfo.h"
#include "batch/tools/BatchOutputNames.h"
#include "batch/wizard/BatchWizardRules.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "imageio/COriginalsController.h"
#include "tests/batch/wizard/BatchWizardTestSupport.h"
#include "tests/support/TestCatalogManager.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QComboBox>

#include <fstream>
#include <thread>

namespace {

using batchtest::BatchWizardTest;

class BatchRunTest : public BatchWizardTest {
protected:
    /// Sends the run's results into a folder of the test's own.
    void IntoOutputFolder()
    {
        std::filesystem::create_directories(Folder() / "out");
        CBatchProcessOption& page = *wizard->OptionPage();
        page.SpecificFolder()->setChecked(true);
        page.FolderBox()->setEditText(QString::fromStdU16String((Folder() / "out").u16string()));
    }
};

TEST_F(BatchRunTest, ThreeFilesRunThroughEveryPage)
{
    AddFiles(3, 40, 20);
    host.browsedFolder = (Folder() / "out").u16string();
    Prepare();
    std::vector<int> pagesSeen;
    bool optionsSet = false;
    const int answer = Drive([&](int page) {
        if (pagesSeen.empty() || pagesSeen.back() != page)
            pagesSeen.push_back(page);
        if (page == 0) {
            BatchProfile& profile = wizard->Context().Profile();
            profile.Rotate.Option = CBatchProRotate::RIGHT_90;
            profile.Rotate.Angle = 90.0;
            wizard->MainPage()->OperationList()->topLevelItem(1)->setCheckState(0, Qt::Checked); // rotate
            wizard->PressButton(orquil::ui::PSBTN_NEXT);
        } else if (page == 1) {
            if (!optionsSet) {
                IntoOutputFolder();
                optionsSet = true;
            }
            wizard->PressButton(orquil::ui::PSBTN_NEXT);
        } else if (page == 3) {
            wizard->PressButton(orquil::ui::PSBTN_FINISH);
            return false;
        }
        return true;
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(pagesSeen, (std::vector<int>{0, 1, 2, 3})) << "the progress page moves on by itself";
    const CBatchProcessFinish& finish = *wizard->FinishPage();
    EXPECT_EQ(finish.files, 3);
    EXPECT_EQ(finish.succeeded, 3);
    EXPECT_EQ(finish.warned, 0);
    EXPECT_EQ(finish.failed, 0);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        const auto decoded = Read(Folder() / "out" / name);
        EXPECT_EQ(decoded.width, 20) << name << " is rotated";
        EXPECT_EQ(decoded.height, 40) << name;
    }
    EXPECT_EQ(wizard->ProgressPage()->FileBar()->value(), 100);
    EXPECT_TRUE(wizard->ProgressPage()->SourceThumbnail()->pixmap().isNull()) << "cleared on leaving";
    EXPECT_FALSE(wizard->ProgressPage()->IsRunning());
    EXPECT_TRUE(finish.OutputsInBrowsedFolder());
    wizard->Finish();
    EXPECT_EQ(wizard->result, 1);
    EXPECT_TRUE(batchwizard::ReadLastUsedProfile().IsEmpty()) << "a profile never saved is written empty";
}

TEST_F(BatchRunTest, AnUndecodableFileIsLoggedAndTheRunGoesOn)
{
    AddFiles(2, 30, 10);
    std::ofstream(Folder() / "broken.jpg") << "not a picture";
    entries.InsertAt(1, Entry(Folder() / "broken.jpg"));
    Prepare();
    const int answer = Drive([&](int page) {
        if (page == 1)
            IntoOutputFolder();
        if (page == 0 || page == 1)
            wizard->PressButton(orquil::ui::PSBTN_NEXT);
        if (page == 3) {
            wizard->PressButton(orquil::ui::PSBTN_FINISH);
            return false;
        }
        return true;
    });
    EXPECT_EQ(answer, 1);
    const CBatchProcessFinish& finish = *wizard->FinishPage();
    EXPECT_EQ(finish.succeeded, 2);
    EXPECT_EQ(finish.failed, 1);
    bool logged = false;
    for (const auto& row : wizard->Context().Profile().OutputOption.GetLog())
        logged = logged || row->file.Str().find(u"broken.jpg") != std::u16string::npos;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "out" / "b.jpg")) << "the file after it is done";
}

TEST_F(BatchRunTest, OutputsTakeTheCatalogueInformationOfTheirSourcesWhenAsked)
{
    struct Case {
        int copy;
        int rating;
    };
    const Case cases[] = {{1, 3}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        const auto root = Folder() / ("run" + std::to_string(c.copy));
        orquil::test::TestCatalogVolume volume(root);
        CDataManager& data = volume.Manager();
        const auto pictures = root / "volume" / "pics";
        std::filesystem::create_directories(pictures);
        const DirEntryRefCountPtr folder = data.GetDirEntryFromPath(pictures.u16string(), {});
        std::int64_t folderId = 0;
        ASSERT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
        entries.RemoveAll();
        for (const char* name : {"a.jpg", "b.jpg"}) {
            ASSERT_TRUE(WriteImage(pictures / name, batchtest::kJpg, 24, 16));
            const DirEntryRefCountPtr entry = data.GetDirEntryFromPath((pictures / name).u16string(), folder);
            ASSERT_FALSE(entry.IsNull());
            entry->GetAssetID(2);
            EntryDatabaseInfo info;
            ASSERT_TRUE(ReadDatabaseInfo(entry, info, TreeManagersOf(entry)));
            info.rating = 3;
            ASSERT_TRUE(WriteDatabaseInfo(entry, info, TreeManagersOf(entry)));
            entries.Add(entry);
        }
        host.dataManager = &data;
        Prepare();
        wizard->Context().Profile().OutputOption.CopyDatabaseInfo = c.copy;
        const int answer = Drive([&](int page) {
            if (page == 1) {
                CBatchProcessOption& output = *wizard->OptionPage();
                output.BesideSource()->setChecked(true);
                output.CreateSubFolder()->setChecked(false);
                output.ByTemplate()->setChecked(true);
                output.TemplateBox()->setEditText(QStringLiteral("*_copy"));
            }
            if (page == 0 || page == 1)
                wizard->PressButton(orquil::ui::PSBTN_NEXT);
            if (page == 3) {
                wizard->PressButton(orquil::ui::PSBTN_FINISH);
                return false;
            }
            return true;
        });
        EXPECT_EQ(answer, 1);
        for (const char* name : {"a_copy.jpg", "b_copy.jpg"}) {
            const DirEntryRefCountPtr output = data.GetDirEntryFromPathString((pictures / name).u16string(), {});
            ASSERT_FALSE(output.IsNull()) << name;
            EntryDatabaseInfo info;
            ReadDatabaseInfo(output, info, TreeManagersOf(output));
            EXPECT_EQ(info.rating, c.rating) << name;
        }
        wizard.reset();
        entries.RemoveAll();
        host.dataManager = nullptr;
    }
}

TEST_F(BatchRunTest, MetadataFieldsInTheTemplateAreFilledInForEachFileAndInTheSample)
{
    orquil::test::TestCatalogVolume volume(Folder());
    CDataManager& data = volume.Manager();
    const auto pictures = Pictures();
    const DirEntryRefCountPtr folder = CataloguePictures(data);
    ASSERT_FALSE(folder.IsNull());
    const std::u16string token = u"<File:Name>";
    std::vector<std::u16string> expected;
    for (const char* name : {"harbour.jpg", "pier.jpg"}) {
        ASSERT_TRUE(WriteImage(pictures / name, batchtest::kJpg, 24, 16));
        const DirEntryRefCountPtr entry = data.GetDirEntryFromPath((pictures / name).u16string(), folder);
        ASSERT_FALSE(entry.IsNull());
        entries.Add(entry);
        const std::u16string filled = ExpandEntryMetadata(token, entry, nullptr);
        ASSERT_NE(filled, token) << "the field is known to the catalogue's metadata";
        expected.push_back(filled);
    }
    host.dataManager = &data;
    Prepare();
    QString sample;
    const int answer = Drive([&](int page) {
        if (page == 1) {
            CBatchProcessOption& output = *wizard->OptionPage();
            output.BesideSource()->setChecked(true);
            output.CreateSubFolder()->setChecked(false);
            output.ByTemplate()->setChecked(true);
            output.TemplateBox()->setEditText(QStringLiteral("out_") + QString::fromStdU16String(token));
            sample = output.Sample();
        }
        if (page == 0 || page == 1)
            wizard->PressButton(orquil::ui::PSBTN_NEXT);
        if (page == 3) {
            wizard->PressButton(orquil::ui::PSBTN_FINISH);
            return false;
        }
        return true;
    });
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(sample.startsWith(QStringLiteral("out_") + QString::fromStdU16String(expected[0])))
        << sample.toStdString();
    for (const std::u16string& filled : expected) {
        // The field's value as a file name: characters a name cannot hold are replaced.
        const std::u16string name = u"out_" + ReplaceInvalidNameCharacters(filled) + u".jpg";
        EXPECT_TRUE(std::filesystem::exists(pictures / std::filesystem::path(name)))
            << std::filesystem::path(name).string();
    }
    EXPECT_FALSE(std::filesystem::exists(pictures / "out__File_Name_.jpg"));
    wizard.reset();
    entries.RemoveAll();
    host.dataManager = nullptr;
}

TEST_F(BatchRunTest, ExistingOutputsAreAskedAboutOnTheProgressPage)
{
    AddFiles(2, 30, 10);
    struct Case {
        const char* button; ///< null: the box is closed by Escape
        bool forAll;
        int asked;
        bool replaced, numbered;
    };
    const Case cases[] = {
        {"newName", true, 1, false, true}, // one answer for both files
        {"replace", false, 2, true, false},
        {"skip", false, 2, false, false},
        {nullptr, false, 2, false, false}, // closing skips, never replaces
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        std::filesystem::remove_all(Folder() / "out");
        std::filesystem::create_directories(Folder() / "out");
        for (const char* name : {"a.jpg", "b.jpg"})
            std::ofstream(Folder() / "out" / name) << "existing";
        Prepare();
        int asked = 0;
        QString message;
        const int answer = Drive([&](int page) {
            if (page == 1) {
                IntoOutputFolder();
                QComboBox* exists = wizard->OptionPage()->ExistsBox();
                exists->setCurrentIndex(exists->findData(CBatchOutputOption::ASK));
            }
            if (page == 0 || page == 1)
                wizard->PressButton(orquil::ui::PSBTN_NEXT);
            if (page == 2) {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (window->objectName() != QStringLiteral("outputFileExistBox") || !window->isVisible())
                        continue;
                    ++asked;
                    message = window->findChild<QLabel*>(QStringLiteral("message"))->text();
                    window->findChild<QCheckBox*>(QStringLiteral("applyToAll"))->setChecked(c.forAll);
                    if (c.button != nullptr)
                        window->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
                    else
                        QMetaObject::invokeMethod(window, "reject");
                }
            }
            if (page == 3) {
                wizard->PressButton(orquil::ui::PSBTN_FINISH);
                return false;
            }
            return true;
        });
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(asked, c.asked);
        // The last question names the last file asked about, by its title.
        EXPECT_TRUE(message.endsWith(QLatin1Char('\n') + QLatin1String(c.asked == 1 ? "a" : "b")))
            << message.toStdString();
        for (const char* name : {"a", "b"}) {
            const auto existing = Folder() / "out" / (std::string(name) + ".jpg");
            EXPECT_EQ(orquil::test::ReadFile(existing) != "existing", c.replaced) << name;
            EXPECT_EQ(std::filesystem::exists(Folder() / "out" / (std::string(name) + "_2.jpg")), c.numbered) << name;
        }
        EXPECT_TRUE(Leftovers(Folder()).empty());
    }
}

TEST_F(BatchRunTest, AResultWrittenOverItsSourceKeepsTheOriginalWhenTheUserKeepsOriginals)
{
    DataManagerAppCallbacks callbacks{};
    callbacks.PrepareCatalogNotifications = [] { return 1; };
    callbacks.GetSaveOriginals = [] { return 1; };
    {
        orquil::test::TestCatalogVolume volume(Folder() / "catalogue");
        // After the volume, which sets a table of its own.
        SetDataManagerAppCallbacks(&callbacks);
        CDataManager& data = volume.Manager();
        const auto pictures = Folder() / "catalogue" / "volume" / "pics";
        std::filesystem::create_directories(pictures);
        const DirEntryRefCountPtr folder = data.GetDirEntryFromPath(pictures.u16string(), {});
        // The output format's extension, so the result takes the source's own name.
        const auto source = pictures / "a.JPG";
        ASSERT_TRUE(WriteImage(source, batchtest::kJpg, 32, 16));
        const std::string before = orquil::test::ReadFile(source);
        entries.Add(data.GetDirEntryFromPath(source.u16string(), folder));
        host.dataManager = &data;
        Prepare();
        const int answer = Drive([&](int page) {
            if (page == 0) {
                BatchProfile& profile = wizard->Context().Profile();
                profile.Rotate.Option = CBatchProRotate::RIGHT_90;
                profile.Rotate.Angle = 90.0;
                wizard->MainPage()->OperationList()->topLevelItem(1)->setCheckState(0, Qt::Checked);
            }
            if (page == 1) {
                CBatchProcessOption& output = *wizard->OptionPage();
                output.BesideSource()->setChecked(true);
                output.CreateSubFolder()->setChecked(false);
                output.KeepNames()->setChecked(true);
                output.ExistsBox()->setCurrentIndex(output.ExistsBox()->findData(8)); // replace
            }
            if (page == 0 || page == 1)
                wizard->PressButton(orquil::ui::PSBTN_NEXT);
            if (page == 3) {
                wizard->PressButton(orquil::ui::PSBTN_FINISH);
                return false;
            }
            return true;
        });
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(Read(source).width, 16) << "turned in place";
        const std::filesystem::path original(GetOriginalsPath(source.u16string()));
        EXPECT_EQ(orquil::test::ReadFile(original), before) << "the original as it was";
        wizard.reset();
        entries.RemoveAll();
        host.dataManager = nullptr;
    }
    SetDataManagerAppCallbacks(nullptr);
}

TEST_F(BatchRunTest, AStopAfterTwoOfFiveCountsThreeFailed)
{
    AddFiles(5);
    Prepare();
    wizard->MainPage()->OnWizardNext();
    CBatchOutputOption& output = wizard->Context().Profile().OutputOption;
    output.ClearRecords();
    for (int i = 0; i < 2; ++i) {
        const CString path(entries.GetAt(i)->GetPath());
        output.AddRecord(path);
        output.SetRecordStatus(path, 0);
    }
    wizard->OptionPage()->OnSetActive(); // hands the files to the engine
    CBatchProcessFinish& finish = *wizard->FinishPage();
    finish.OnSetActive();
    EXPECT_EQ(finish.files, 5);
    EXPECT_EQ(finish.succeeded, 2);
    EXPECT_EQ(finish.failed, 3);

    // A file that existed already counts as a warning alone.
    output.SetRecordStatus(CString(entries.GetAt(1)->GetPath()), 4);
    finish.OnSetActive();
    EXPECT_EQ(finish.succeeded, 1);
    EXPECT_EQ(finish.warned, 1);
}

TEST_F(BatchRunTest, TheProgressPageFollowsTheEngineAndCancelStopsIt)
{
    AddFiles(1);
    Prepare();
    CBatchProcessProgress2& page = *wizard->ProgressPage();
    wizard->Context().Engine().SetSettings(&wizard->Context().Profile());
    BatchEngineStatus status;
    struct Step {
        std::int32_t event;
        int position, count, done, total, fileIndex, fileCount;
        int fileBar, operationsBar, operationBar;
    };
    const Step steps[] = {{ID_ENGINE_STARTED, 0, 0, 0, 0, 0, 2, 0, 0, 0},
                          {ID_PROGRESS_UPDATED, 0, 2, 1, 4, 0, 2, 0, 0, 25},
                          {ID_PROGRESS_UPDATED, 0, 2, 3, 0, 0, 2, 0, 0, 0},
                          {ID_ABOUT_TO_STOP_OPERATION, 0, 2, 0, 0, 0, 2, 0, 50, 100},
                          {ID_FILE_PROCESSING_DONE, 1, 2, 0, 0, 0, 2, 50, 100, 100}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.event);
        status.event = s.event;
        status.operationPosition = s.position;
        status.operationCount = s.count;
        status.progressCurrent = s.done;
        status.progressTotal = s.total;
        status.fileIndex = s.fileIndex;
        status.fileCount = s.fileCount;
        EXPECT_EQ(page.OnEngineMessage(status), 1);
        EXPECT_EQ(page.FileBar()->value(), s.fileBar);
        EXPECT_EQ(page.OperationsBar()->value(), s.operationsBar);
        EXPECT_EQ(page.OperationBar()->value(), s.operationBar);
    }
    EXPECT_TRUE(page.IsRunning());
    EXPECT_EQ(page.CountText()->text(), QStringLiteral("2 files, 1 left"));

    prompts.QueueAnswer(IDNO);
    EXPECT_FALSE(page.OnQueryCancel());
    status.event = ID_PROGRESS_UPDATED;
    EXPECT_EQ(page.OnEngineMessage(status), 1) << "answered no, the run goes on";
    prompts.QueueAnswer(IDYES);
    EXPECT_TRUE(page.OnQueryCancel());
    EXPECT_EQ(page.OnEngineMessage(status), kBatchEngineStop);
}

TEST_F(BatchRunTest, CancelDuringARealRunEndsItWithoutAHang)
{
    AddFiles(3, 600, 400);
    for (int i = 0; i < 20; ++i)
        entries.Add(entries.GetAt(i % 3));
    Prepare();
    int stops = 0;
    const int answer = Drive([&](int page) {
        if (page == 0 || page == 1) {
            if (page == 1)
                IntoOutputFolder();
            wizard->PressButton(orquil::ui::PSBTN_NEXT);
        } else if (page == 2 && wizard->ProgressPage()->IsRunning()) {
            prompts.QueueAnswer(IDYES);
            ++stops;
            wizard->PressButton(orquil::ui::PSBTN_CANCEL);
            return false;
        } else if (page == 3) {
            // The run ended before it could be stopped: close as a user would.
            wizard->PressButton(orquil::ui::PSBTN_FINISH);
            return false;
        }
        return true;
    });
    if (stops == 1) {
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(wizard->ProgressPage()->StopRequested());
    }
    EXPECT_FALSE(wizard->Context().Engine().IsRunning());
}

} // namespace

namespace {

class PixelAreasTest : public batchtest::BatchWizardTest {};

TEST_F(PixelAreasTest, SizesComeFromTheHeadersAndUnreadableFilesAddNothing)
{
    AddFiles(2, 40, 20);
    std::ofstream(Folder() / "broken.jpg") << "no picture";
    const std::vector<std::u16string> paths{entries.GetAt(0)->GetPath(), (Folder() / "gone.jpg").u16string(),
                                            (Folder() / "broken.jpg").u16string(), entries.GetAt(1)->GetPath(), u""};
    std::vector<long long> areas;
    // Read on another thread, as the progress page does.
    std::thread reader([&] { areas = batchwizard::ReadPixelAreas(paths); });
    reader.join();
    EXPECT_EQ(areas, (std::vector<long long>{800, 0, 0, 800, 0}));
}

} // namespace

namespace {

class BatchRunNavigationTest : public batchtest::BatchWizardTest {};

TEST_F(BatchRunNavigationTest, BackDuringARunStopsItAndNextRunsAgain)
{
    AddFiles(15, 400, 300);
    std::filesystem::create_directories(Folder() / "out");
    Prepare();
    int backs = 0;
    int runs = 0;
    bool wasOnProgress = false;
    const int answer = Drive([&](int page) {
        if (page == 1) {
            CBatchProcessOption& options = *wizard->OptionPage();
            options.SpecificFolder()->setChecked(true);
            options.FolderBox()->setEditText(QString::fromStdU16String((Folder() / "out").u16string()));
            options.ExistsBox()->setCurrentIndex(options.ExistsBox()->findData(9)); // new names
        }
        if (page == 0 || page == 1) {
            wasOnProgress = false;
            wizard->PressButton(orquil::ui::PSBTN_NEXT);
        } else if (page == 2) {
            if (!wasOnProgress)
                ++runs;
            wasOnProgress = true;
            if (backs == 0 && wizard->ProgressPage()->IsRunning()) {
                ++backs;
                wizard->PressButton(orquil::ui::PSBTN_BACK);
                EXPECT_FALSE(wizard->Context().Engine().IsRunning()) << "Back waits for the worker";
            }
        } else if (page == 3) {
            wizard->PressButton(orquil::ui::PSBTN_FINISH);
            return false;
        }
        return true;
    });
    EXPECT_EQ(answer, 1);
    EXPECT_GE(runs, 1);
    if (backs == 1) {
        EXPECT_EQ(runs, 2) << "Next after Back starts a fresh run";
    }
    // Outputs of the stopped run stay: the second run names its files anew.
    EXPECT_EQ(wizard->FinishPage()->succeeded + wizard->FinishPage()->warned, 15);
    EXPECT_EQ(wizard->FinishPage()->failed, 0);
}

} // namespace

namespace {

TEST(ProgressThumbnails, TheLargerPictureIsDividedSoBothShowAtOneScale)
{
    struct Case {
        long long source, result;
        int sourceDivisor, resultDivisor;
    };
    const Case cases[] = {{4000, 1000, 100, 400}, {1000, 4000, 400, 100}, {2500, 1000, 100, 200},
                          {1000, 1000, 100, 100}, {0, 1000, 100, 100},    {1000, 0, 100, 100}};
    for (const Case& c : cases) {
        const auto [s, r] = batchwizard::ThumbnailDivisors(c.source, c.result);
        EXPECT_EQ(s, c.sourceDivisor) << c.source << " / " << c.result;
        EXPECT_EQ(r, c.resultDivisor) << c.source << " / " << c.result;
    }
}

} // namespace
