#include "edit/CFullScreenPreview.h"

#include "EditTestSupport.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class FullScreenPreview : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    orquil::test::TestClock clock;
};

} // namespace

TEST_F(FullScreenPreview, SmallPicturesAreCentredLargeOnesScaledDown)
{
    struct Case {
        QSize image;
        QRect expected;
    } cases[] = {
        {{400, 300}, {760, 390, 400, 300}},  // fits: its own size, centred
        {{3840, 1080}, {0, 270, 1920, 540}}, // too wide: scaled by the width
        {{1000, 2160}, {710, 0, 500, 1080}}, // too tall: scaled by the height
        {{1920, 1080}, {0, 0, 1920, 1080}},  // exactly the monitor
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFullScreenPreview::ImageRect(c.image, QRect(0, 0, 1920, 1080)), c.expected)
            << c.image.width() << "x" << c.image.height();
}

TEST_F(FullScreenPreview, AHeldKeyClosesOnce)
{
    QWidget owner;
    CFullScreenPreview preview(&owner);
    ASSERT_TRUE(preview.Prepare(edit_test::MakeImage(64, 48, 30)));
    preview.show();
    int finished = 0;
    QObject::connect(&preview, &QDialog::finished, [&](int) { ++finished; });
    QTest::keyPress(&preview, Qt::Key_A);
    QTest::keyPress(&preview, Qt::Key_A, Qt::NoModifier, -1); // a repeat of the held key
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&preview, &repeat);
    EXPECT_TRUE(preview.IsClosing());
    EXPECT_EQ(finished, 0); // fading out
    clock.AdvanceMs(500);
    preview.GetFader().OnTimer();
    EXPECT_EQ(finished, 1);
    QTest::mouseClick(&preview, Qt::LeftButton);
    EXPECT_EQ(finished, 1);
}
