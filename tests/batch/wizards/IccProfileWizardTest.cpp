// The colour profile wizard offscreen: one entry converted from the first page to the end, with
// profiles made for the test.

#include "batch/wizards/CIccProfileWizard.h"
#include "tests/batch/wizards/WizardTestSupport.h"
#include "tests/core/utilities3/ColorTestSupport.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

using batchtest::kPng;

class IccProfileWizardTest : public batchtest::WizardToolTest {};

TEST_F(IccProfileWizardTest, OneEntryIsConvertedBesideItsSource)
{
    const auto srgb = Folder() / "srgb.icc";
    const auto adobe = Folder() / "adobe.icc";
    ASSERT_TRUE(orquil::test::WriteSRGBProfile(srgb));
    ASSERT_TRUE(orquil::test::WriteRgbProfile(adobe, orquil::test::kAdobeRGB));
    const IccProfileList profiles{{u"Adobe RGB (1998)", adobe.u16string()}, {u"sRGB IEC61966-2.1", srgb.u16string()}};
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 40, 20));
    entries.Add(Entry(source));
    CBatchIccProfile tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.destinationProfile = adobe.u16string();
    tool.sourceProfile = (Folder() / "gone.icc").u16string(); // not listed: the sRGB entry is chosen
    tool.readImageProfile = 0;
    tool.autoClose = 1;
    auto sheet = MakeIccProfileWizard(tool, nullptr, {}, &profiles);
    // The page starts the run; the folder is browsed for only when the outputs go there; the
    // settings are kept only when asked.
    QString nextCaption;
    bool backShown = true, browseEnabled = true;
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet,
                                          [&] {
                                              QWidget* page = sheet->GetActivePage();
                                              nextCaption = sheet->NextButton()->text();
                                              backShown = sheet->BackButton()->isVisible();
                                              browseEnabled =
                                                  page->findChild<QPushButton*>(QStringLiteral("browse"))->isEnabled();
                                              page->findChild<QCheckBox*>(QStringLiteral("saveSettings"))->setChecked(false);
                                          }),
              1);
    EXPECT_EQ(nextCaption.toStdU16String(), orquil::lang::LoadString(4287));
    EXPECT_FALSE(backShown);
    EXPECT_FALSE(browseEnabled);
    EXPECT_EQ(tool.rememberSettings, 0);
    EXPECT_EQ(tool.sourceProfile, srgb.u16string());
    const std::u16string name = u"one_" + orquil::lang::LoadString(4289) + u".png";
    EXPECT_EQ(Read(Folder() / std::filesystem::path(name)).width, 40);
    EXPECT_EQ(added.GetCount(), 1);
    EXPECT_TRUE(tool.GetErrorList().empty());
}

} // namespace
