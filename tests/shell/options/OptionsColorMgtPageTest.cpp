// The colour-management page over profiles written with Little CMS: the lists, the details
// text, the enable rules, what OK stores and reports, and the stand-alone form.
#include "shell/options/COptionsColorMgtDlg.h"
#include "shell/options/COptionsDlg.h"
#include "core/CFeatureTable.h"
#include "core/ColorProfileDetails.h"
#include "core/ColorProfiles.h"
#include "options/COptions.h"
#include "options/ColorMgtOptions.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <lcms2.h>

#include <QAbstractButton>
#include <QComboBox>

#include <filesystem>
#include <fstream>

using namespace orquil::options;
namespace fs = std::filesystem;

namespace {

// Each COptions in these tests is built on this key, and TearDown deletes the whole tree under it,
// so settings stored by one test do not reach the next.
constexpr char16_t kColorPageTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// Rows are filled by position in SetUp, so the order of the fields matters. A null maker or model
// leaves that tag out of the file, which the details test relies on for its device line.
struct ColorPageProfile {
    const char* description;
    cmsProfileClassSignature deviceClass = cmsSigDisplayClass;
    const char* maker = nullptr;
    const char* model = nullptr;
    cmsUInt32Number intent = 0;
};

// The text goes in as a single US English entry. cmsWriteTag keeps its own copy of the text, so
// the MLU is freed here and not left to the profile.
void WriteColorPageText(cmsHPROFILE profile, cmsTagSignature tag, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, tag, mlu);
    cmsMLUfree(mlu);
}

// Builds on the library's sRGB profile, so every written file holds RGB data whatever its device
// class says; the details test therefore expects RGB even for the printer. Returns false when the
// profile cannot be created or saved, and the callers assert on that.
bool WriteColorPageProfile(const fs::path& path, const ColorPageProfile& made)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile)
        return false;
    cmsSetDeviceClass(profile, made.deviceClass);
    cmsSetHeaderRenderingIntent(profile, made.intent);
    WriteColorPageText(profile, cmsSigProfileDescriptionTag, made.description);
    if (made.maker)
        WriteColorPageText(profile, cmsSigDeviceMfgDescTag, made.maker);
    if (made.model)
        WriteColorPageText(profile, cmsSigDeviceModelDescTag, made.model);
    // The ID is a hash over the finished profile, so it has to come after the last tag and before
    // the save that writes it out.
    cmsMD5computeID(profile);
    // The result is kept so that the profile handle is closed after a failed save as well.
    const bool saved = cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return saved;
}

// Records what the sink was handed: the count tells whether a hand-over happened, the kept
// reference tells which group it was.
struct ColorPageSinkCount {
    int calls = 0;
    LockedSharedRef<IColorManagementOptions> held;
};
// The sink is a plain function with no context argument, so its record has to live at file scope.
// It is cleared around each test and again for each row of the OK test.
ColorPageSinkCount g_colorPageSink;

void CountingColorPageSink(LockedSharedRef<IColorManagementOptions> options)
{
    ++g_colorPageSink.calls;
    g_colorPageSink.held = std::move(options);
}

/// The page with the profile-list dialog replaced by a record of its text.
class CRecordingColorMgtDlg : public COptionsColorMgtDlg {
public:
    using COptionsColorMgtDlg::COptionsColorMgtDlg;
    using COptionsColorMgtDlg::OnCommand;
    QString shownList;
    int listsShown = 0;

protected:
    // Records the text and returns at once, so the profile-list command can run in a test without
    // a dialog waiting for a user.
    void ShowProfileList(const QString& text) override
    {
        shownList = text;
        ++listsShown;
    }
};

// Lays out a system and a program folder with known profiles and points the profile lookup at
// them, so the expected lists do not depend on what is installed on the machine.
class OptionsColorMgtPageTest : public orquil::test::OptionsPageFixture {
protected:
    void SetUp() override
    {
        OptionsPageFixture::SetUp();
        // The process id keeps test processes that run side by side out of each other's folder; a
        // leftover from an earlier process with the same id is removed first.
        m_folder = fs::temp_directory_path() / ("orquil-color-page-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        const fs::path system = m_folder / "system";
        const fs::path program = m_folder / "program";
        fs::create_directories(system);
        fs::create_directories(program);
        // A failed assertion here ends SetUp and the test body is skipped, but TearDown still runs
        // and removes the half-filled folder.
        ASSERT_TRUE(WriteColorPageProfile(system / "sRGB Color Space Profile.icm", {"sRGB IEC61966-2.1"}));
        // Intent 1 is relative colorimetric in the ICC numbering. With maker and model both given,
        // this file covers the longest form of the device line.
        ASSERT_TRUE(WriteColorPageProfile(system / "printer.icc",
                                          {"Test Printer", cmsSigOutputClass, "Maker Co", "Model P", 1}));
        // The twins share a description, so a map keyed by description can hold only one of their
        // paths. Only twinA names a maker, which gives the two files different device lines.
        ASSERT_TRUE(WriteColorPageProfile(system / "twinA.icc", {"Twin Profile", cmsSigInputClass, "Twin Maker"}));
        ASSERT_TRUE(WriteColorPageProfile(system / "twinB.icc", {"Twin Profile", cmsSigInputClass}));
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before a page reads it.
        std::ofstream(system / "broken.icc") << "not a profile at all";
        // Listed once although both folders have it; the program folder's sRGB is never listed.
        ASSERT_TRUE(WriteColorPageProfile(program / "printer.icc", {"Program Printer", cmsSigOutputClass}));
        ASSERT_TRUE(WriteColorPageProfile(program / "sRGB Color Space Profile.icm", {"Program sRGB"}));
        ASSERT_TRUE(WriteColorPageProfile(program / "extra.icm", {"Extra Space", cmsSigColorSpaceClass}));
        orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{system}, program});
        CColorMgtOptions::SetDataManagerSink(&CountingColorPageSink);
        g_colorPageSink = {};
    }
    void TearDown() override
    {
        // The sink is taken out before its record is cleared, so a late hand-over cannot fill the
        // record again. The folder override goes before the files it points to.
        CColorMgtOptions::SetDataManagerSink(nullptr);
        g_colorPageSink = {};
        orquil::color::SetColorProfileFolders(std::nullopt);
        fs::remove_all(m_folder);
        RegDeleteTreeW(HKEY_CURRENT_USER, kColorPageTestKey);
        OptionsPageFixture::TearDown();
    }
    QString SystemPath(const char* name) const { return QString::fromStdString((m_folder / "system" / name).string()); }
    static QComboBox* Combo(const orquil::ui::CDialog& page, int id)
    {
        // The cast gives null for a missing control or one of another class. Callers use the
        // result unchecked, so a wrong id ends the test program rather than failing one check.
        return qobject_cast<QComboBox*>(page.GetDlgItem(id));
    }
    static QAbstractButton* Check(const orquil::ui::CDialog& page, int id)
    {
        return qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
    }
    static QStringList Items(const QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    fs::path m_folder;
};

// Expects one line per listed file, not per distinct description. The blank first line stands for
// broken.icc, and Extra Space comes last as the one program profile that is listed.
TEST_F(OptionsColorMgtPageTest, ListsProfilesFirstPathWinsAndPreselectsSRGB)
{
    COptions options(kColorPageTestKey);
    CRecordingColorMgtDlg page(nullptr, &options, 0);
    ASSERT_TRUE(page.Create(nullptr));
    const QStringList expected{"", "Test Printer", "Twin Profile", "Twin Profile", "sRGB IEC61966-2.1", "Extra Space"};
    EXPECT_EQ(Items(Combo(page, IDC_COLORMGT_INPUT)), expected);
    EXPECT_EQ(Items(Combo(page, IDC_COLORMGT_PROOF_PROFILE)), expected);
    EXPECT_EQ(Combo(page, IDC_COLORMGT_INPUT)->currentText(), "sRGB IEC61966-2.1");
    EXPECT_EQ(Combo(page, IDC_COLORMGT_PROOF_PROFILE)->currentText(), "sRGB IEC61966-2.1");
    EXPECT_EQ(Combo(page, IDC_COLORMGT_INTENT)->currentIndex(), 1);
    EXPECT_EQ(Combo(page, IDC_COLORMGT_ENGINE)->currentData().toInt(), 0);
    // Both twins are in the list, but the map keeps the path found first, so the description leads
    // to twinA.icc.
    EXPECT_EQ(QString::fromStdU16String(page.GetProfileMap().at(CString(u"Twin Profile")).Str()),
              SystemPath("twinA.icc"));
    // The program folder has a printer.icc too, described as Program Printer; the system folder's
    // file is the one that counts.
    EXPECT_EQ(QString::fromStdU16String(page.GetProfileMap().at(CString(u"Test Printer")).Str()),
              SystemPath("printer.icc"));

    // The profile list: every listed description, the twins both standing for the first file.
    page.OnCommand(IDC_COLORMGT_PROFILE_LIST, 0);
    EXPECT_EQ(page.listsShown, 1);
    EXPECT_EQ(page.shownList.count(SystemPath("twinA.icc")), 2);
    EXPECT_EQ(page.shownList.count(SystemPath("twinB.icc")), 0);
    EXPECT_TRUE(page.shownList.startsWith("\r\n\r\n")) << "the unreadable file gives empty details";
}

// The rows cover the three forms of the device line: maker and model joined by a dash, the maker
// alone, and the description when neither tag is there. A damaged file and a missing one both give
// an empty text.
TEST_F(OptionsColorMgtPageTest, DetailsTextHasItsSixLines)
{
    const ColorProfileDetailLabels labels = LoadColorProfileDetailLabels();
    struct Row {
        const char* file;
        // The %1 takes the full path, which is known only at run time because the folder name
        // holds the process id.
        const char* expected;
    } const rows[] = {
        {"printer.icc", "File:\t\t%1\r\nDevice:\t\tMaker Co - Model P\r\nDescription:\tTest Printer\r\n"
                        "Rendering intent:\t\tRelative colorimetric\r\nDevice class:\t\tPrinter\r\nColour space:\tRGB"},
        {"twinA.icc", "File:\t\t%1\r\nDevice:\t\tTwin Maker\r\nDescription:\tTwin Profile\r\n"
                      "Rendering intent:\t\tPerceptual\r\nDevice class:\t\tInput device\r\nColour space:\tRGB"},
        {"twinB.icc", "File:\t\t%1\r\nDevice:\t\tTwin Profile\r\nDescription:\tTwin Profile\r\n"
                      "Rendering intent:\t\tPerceptual\r\nDevice class:\t\tInput device\r\nColour space:\tRGB"},
        {"broken.icc", ""},
        {"missing.icc", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const QString path = SystemPath(row.file);
        const CString details = BuildColorProfileDetails(CString(path.toStdU16String()), labels);
        // An empty expectation skips arg(), which would warn about a text without a place marker.
        // A null QString compares equal to an empty one.
        const QString expected = *row.expected ? QString::fromUtf8(row.expected).arg(path) : QString();
        EXPECT_EQ(QString::fromStdU16String(details.Str()), expected);
    }

    // The tooltip is the same text with its tabs as spaces.
    COptions options(kColorPageTestKey);
    COptionsColorMgtDlg page(nullptr, &options, 0);
    ASSERT_TRUE(page.Create(nullptr));
    QComboBox* input = Combo(page, IDC_COLORMGT_INPUT);
    input->setCurrentIndex(input->findText("Test Printer"));
    // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so the signal
    // that refreshes the tooltip is sent by hand.
    Q_EMIT input->activated(input->currentIndex());
    // Each tab becomes one space, so the two tabs after "File:" show up as two spaces.
    EXPECT_TRUE(input->toolTip().startsWith("File:  " + SystemPath("printer.icc") + "\r\nDevice:  Maker Co - Model P"));
    EXPECT_FALSE(input->toolTip().contains('\t'));
}

TEST_F(OptionsColorMgtPageTest, EnableRulesFollowBothCheckBoxes)
{
    // In the table proofBoxOn follows enabled alone, while proofProfileOn is true only in the row
    // with both boxes checked.
    struct Row {
        bool enabled, proof;
        bool inputOn, proofBoxOn, proofProfileOn;
    } const rows[] = {
        {true, true, true, true, true},
        {true, false, true, true, false},
        {false, true, false, false, false},
        {false, false, false, false, false},
    };
    COptions options(kColorPageTestKey);
    COptionsColorMgtDlg page(nullptr, &options, 0);
    ASSERT_TRUE(page.Create(nullptr));
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "enabled " << row.enabled << " proof " << row.proof);
        // click() toggles, so it is made only where the box differs from the row. The same page
        // serves all rows and carries its state from one to the next.
        if (Check(page, IDC_COLORMGT_ENABLED)->isChecked() != row.enabled)
            Check(page, IDC_COLORMGT_ENABLED)->click();
        if (Check(page, IDC_COLORMGT_PROOF)->isChecked() != row.proof)
            Check(page, IDC_COLORMGT_PROOF)->click();
        for (int id : {IDC_COLORMGT_INPUT, IDC_COLORMGT_INPUT_LABEL, IDC_COLORMGT_ENGINE, IDC_COLORMGT_PREVIEW})
            EXPECT_EQ(page.GetDlgItem(id)->isEnabled(), row.inputOn) << id;
        EXPECT_EQ(page.GetDlgItem(IDC_COLORMGT_PROOF)->isEnabled(), row.proofBoxOn);
        for (int id :
             {IDC_COLORMGT_PROOF_PROFILE, IDC_COLORMGT_PROOF_LABEL, IDC_COLORMGT_INTENT, IDC_COLORMGT_INTENT_LABEL})
            EXPECT_EQ(page.GetDlgItem(id)->isEnabled(), row.proofProfileOn) << id;
    }
}

// OK closes the dialog with IDCANCEL when nothing differs from the stored values, so the result,
// the flags and the sink count must agree in every row.
TEST_F(OptionsColorMgtPageTest, OkStoresWhatChangedAndReportsTheColourFlag)
{
    ASSERT_TRUE(IsFeatureEnabled(9));
    struct Row {
        const char* name;
        int engine;        // -1 keeps it
        const char* input; // null keeps it
        bool reset;
        int expectedResult;
        uint32_t flags;
        int engineAfter;
        const char* inputAfter; // file in the system folder
    } const rows[] = {
        {"nothing", -1, nullptr, false, IDCANCEL, 0, 0, "sRGB Color Space Profile.icm"},
        {"engine only", 1, nullptr, false, IDOK, 0x820000, 1, "sRGB Color Space Profile.icm"},
        {"twin chosen", -1, "Twin Profile", false, IDOK, 0x820000, 0, "twinA.icc"},
        {"reset all", 1, "Test Printer", true, IDCANCEL, 0, 0, "sRGB Color Space Profile.icm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty key, a cleared record and a new COptions, so the engine or
        // profile stored by the row before cannot pass for a default.
        RegDeleteTreeW(HKEY_CURRENT_USER, kColorPageTestKey);
        g_colorPageSink = {};
        COptions options(kColorPageTestKey);
        LockedSharedRef<CColorMgtOptions> holder = options.GetColorMgtOptions();
        // Loading the group may already call the sink, so the count at this point is the base for
        // the check after OK.
        const int handedAtLoad = g_colorPageSink.calls;
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_COLORMGT);
        ASSERT_TRUE(dlg.Create(nullptr));
        auto* page = dynamic_cast<COptionsColorMgtDlg*>(dlg.GetCurrentPage());
        ASSERT_NE(page, nullptr);
        if (row.engine >= 0)
            Combo(*page, IDC_COLORMGT_ENGINE)->setCurrentIndex(row.engine);
        // findText returns the first match: for Twin Profile that is index 2, the earlier of the
        // two equal lines. Either line would store twinA.icc, since the map has one path per
        // description.
        if (row.input)
            Combo(*page, IDC_COLORMGT_INPUT)->setCurrentIndex(Combo(*page, IDC_COLORMGT_INPUT)->findText(row.input));
        if (row.reset) {
            // The reset undoes the engine and profile chosen just above. The page then matches the
            // stored defaults again, so OK finds no change and ends with IDCANCEL and no flags.
            page->ResetPage();
            EXPECT_EQ(Combo(*page, IDC_COLORMGT_INPUT)->currentText(), "sRGB IEC61966-2.1");
        }
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        EXPECT_EQ(dlg.GetUpdateFlags(), row.flags);
        // The holder was taken before the dialog opened, so reading through it shows that OK wrote
        // into the shared group and not into a copy.
        auto guard = holder.GetGuard();
        EXPECT_EQ(guard.Lock()->GetEngine(), row.engineAfter);
        EXPECT_EQ(QString::fromStdU16String(guard.Lock()->GetInputProfile().Str()), SystemPath(row.inputAfter));
        // A change hands the group on to the data manager; no change hands nothing more.
        EXPECT_EQ(g_colorPageSink.calls, handedAtLoad + (row.flags ? 1 : 0));
        if (row.flags) {
            EXPECT_TRUE(g_colorPageSink.held.SharesWith(holder));
        }
    }
}

TEST_F(OptionsColorMgtPageTest, StandAloneFormKeepsPreviewDisabledAndOkStoresAtOnce)
{
    COptions options(kColorPageTestKey);
    // The last argument picks the form: 1 makes the stand-alone dialog, 0 the page used inside the
    // options dialog.
    COptionsColorMgtDlg dlg(nullptr, &options, 1);
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_TRUE(dlg.IsStandAlone());
    EXPECT_EQ(dlg.windowTitle(), "Colour management");
    // The dialog has not been shown, so isVisible() would be false for all three buttons;
    // isHidden() tells only whether one was hidden on purpose.
    for (int id : {IDOK, IDCANCEL, IDC_COLORMGT_HELP})
        EXPECT_FALSE(dlg.GetDlgItem(id)->isHidden()) << id;
    EXPECT_FALSE(dlg.GetDlgItem(IDC_COLORMGT_PREVIEW)->isEnabled());
    // Two clicks bring the box back to where it started and run the enable rules both ways. In the
    // page form those rules would switch the preview button on.
    Check(dlg, IDC_COLORMGT_ENABLED)->click();
    Check(dlg, IDC_COLORMGT_ENABLED)->click();
    EXPECT_FALSE(dlg.GetDlgItem(IDC_COLORMGT_PREVIEW)->isEnabled());

    Check(dlg, IDC_COLORMGT_PROOF)->click();
    Combo(dlg, IDC_COLORMGT_INTENT)->setCurrentIndex(3);
    dlg.accept();
    EXPECT_EQ(dlg.result(), IDOK);
    // Stored before the set goes: a fresh group of another set reads the new values.
    CColorMgtOptions fresh{std::u16string(kColorPageTestKey)};
    EXPECT_EQ(fresh.IsProof(), 1);
    EXPECT_EQ(fresh.GetProofIntent(), 3);
}

TEST_F(OptionsColorMgtPageTest, AStoredProfileThatCannotBeReadNeverSelectsAnUnreadableLine)
{
    COptions options(kColorPageTestKey);
    // The path has to be in the group before Create, which fills the boxes from it. The file does
    // not exist, so it has no description, and an empty description would match the blank line of
    // broken.icc.
    options.GetColorMgtOptions().GetGuard().Lock()->SetProofProfile(CString(u"/nowhere/gone.icc"));
    COptionsColorMgtDlg page(nullptr, &options, 0);
    ASSERT_TRUE(page.Create(nullptr));
    // The sRGB line stays selected rather than the empty line of the damaged file.
    EXPECT_EQ(Combo(page, IDC_COLORMGT_PROOF_PROFILE)->currentText(), "sRGB IEC61966-2.1");
}

TEST_F(OptionsColorMgtPageTest, WithoutProfilesThePageStillOpensWithEmptyLists)
{
    const fs::path empty = m_folder / "empty";
    fs::create_directories(empty);
    orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{empty}, {}});
    COptions options(kColorPageTestKey);
    COptionsColorMgtDlg page(nullptr, &options, 0);
    ASSERT_TRUE(page.Create(nullptr));
    // Not even a blank line is added, so the box has no current entry when ApplyPage reads it.
    EXPECT_EQ(Combo(page, IDC_COLORMGT_INPUT)->count(), 0);
    page.ApplyPage();
    EXPECT_FALSE(page.IsChanged()) << "no selection keeps the stored profile";
}

TEST_F(OptionsColorMgtPageTest, PictureForReview)
{
    // Only when a review folder is given (a real window under a display server).
    const char* folder = std::getenv("ORQUIL_REVIEW_PICTURES");
    if (!folder)
        GTEST_SKIP() << "no review folder";
    COptions options(kColorPageTestKey);
    COptionsDlg dlg(nullptr, &options, true);
    dlg.SetStartPage(IDD_OPTIONS_COLORMGT);
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.resize(760, 480);
    dlg.show();
    // Switching proofing on lets the picture show the proof controls in use.
    Check(*dlg.GetCurrentPage(), IDC_COLORMGT_PROOF)->click();
    // Pending layout and paint events have to run before the grab, or the picture could show an
    // unfinished window.
    QApplication::processEvents();
    EXPECT_TRUE(dlg.grab().save(QString::fromUtf8(folder) + "/colour-page.png"));
    COptionsColorMgtDlg standAlone(nullptr, &options, 1);
    ASSERT_TRUE(standAlone.Create(nullptr));
    standAlone.show();
    QApplication::processEvents();
    EXPECT_TRUE(standAlone.grab().save(QString::fromUtf8(folder) + "/colour-dialog.png"));
}

} // namespace
