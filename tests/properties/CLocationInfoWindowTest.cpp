// The location window: the thumbnail stack, the values it hands over on OK, its close button's
// press-and-release rule, and values that start after their labels.

#include "properties/CLocationInfoWindow.h"

#include "imaging/CDIBFactory.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

// Drives CLocationInfoWindow directly, with fake picture entries on one side and a recording owner
// on the other. A test hands the window its entries and an answer of eight strings; the window
// asks the owner for thumbnails, and on accept passes it the records to apply. The owner keeps the
// paths and box sizes it was asked for and the last records it got, so the checks read the
// exchange from its vectors. The close button and label tests need neither, and build the window
// without an owner.
class FakeItem : public IGeoTagItem {
public:
    explicit FakeItem(std::u16string path) : m_path(std::move(path)) {}
    std::int64_t GetAssetID() override { return 0; }
    std::u16string GetPath() override { return m_path; }
    std::uint64_t GetFileSize() override { return 0; }
    FILETIME GetModifiedTime() override { return {}; }
    void GetDimensions(std::int32_t& width, std::int32_t& height, std::int32_t& bits) override
    {
        width = height = bits = 0;
    }
    bool CanGeotag() override { return true; }
    bool ReadLocation(double&, double&) override { return false; }
    bool WriteLocation(double, double) override { return false; }
    bool RemoveLocation() override { return false; }
    bool WritePlace(const GeoTagPlace&) override { return false; }

private:
    std::u16string m_path;
};

class RecordingOwner : public ILocationInfoOwner {
public:
    CDIBPtr GetLocationThumbnail(const GeoTagItemPtr& entry, int maxWidth, int maxHeight) override
    {
        asked.push_back(entry->GetPath());
        boxes.push_back({maxWidth, maxHeight});
        // The picture is smaller than the 90 by 60 box the window asks for, yet the frames
        // expected below stay 115 by 85: their size does not shrink with the thumbnail.
        return CDIBFactory::Acquire()->GetDIB(40, 30, 24);
    }
    void ApplyLocationRecords(const std::vector<LocationRecord>& records, CLocationInfoWindow*) override
    {
        applied = records;
    }
    std::vector<std::u16string> asked;
    std::vector<SIZE> boxes;
    std::vector<LocationRecord> applied;
};

// Gives each entry a path of its own by counting up from the letter a: a count of 3 yields
// /pictures/a.jpg, b.jpg and c.jpg, and 0 yields an empty list.
std::vector<GeoTagItemPtr> Items(int count)
{
    std::vector<GeoTagItemPtr> items;
    for (int i = 0; i < count; ++i)
        items.push_back(std::make_shared<FakeItem>(u"/pictures/" + std::u16string(1, char16_t(u'a' + i)) + u".jpg"));
    return items;
}

// The position decides the meaning: 1 is the sub-location, 2 the city, 3 the province, 5 the
// country and 6 its code. Slots 4 and 7 carry a marker text that must not turn up in a record.
const std::array<std::u16string, 8> kAnswer = {u"OK",     u"Old Town", u"Bergen", u"Vestland",
                                               u"unused", u"Norway",   u"NO",     u"unused"};

class LocationInfoWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        // GetLocationThumbnail acquires this factory, so it has to exist before a window with an
        // owner receives entries.
        CDIBFactory::CreateInstance();
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    }
};

TEST_F(LocationInfoWindowTest, TheThumbnailStackShowsAtMostTwoFramesSixPixelsApart)
{
    struct Case {
        int images;
        int frames;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{5, 2}}) {
        RecordingOwner owner;
        CLocationInfoWindow window(&owner, nullptr);
        window.SetEntries(Items(c.images));
        window.SetInfo(kAnswer);
        // The image count stays the full number while thumbnails are capped: 5 images count as 5
        // but lead to 2 requests.
        EXPECT_EQ(window.GetImageCount(), c.images);
        EXPECT_EQ(owner.asked.size(), std::size_t(c.frames)) << c.images;
        for (const SIZE& box : owner.boxes) {
            EXPECT_EQ(box.cx, 90);
            EXPECT_EQ(box.cy, 60);
        }
        const std::vector<QRect> frames = window.ThumbnailFrames();
        ASSERT_EQ(frames.size(), std::size_t(c.frames)) << c.images;
        if (c.frames == 1) {
            EXPECT_EQ(frames[0], QRect(55, 232, 115, 85));
        }
        // The rear frame comes first in the list, 6 pixels right and down (61 - 55, 238 - 232);
        // the front one keeps the place a single frame has.
        if (c.frames == 2) {
            EXPECT_EQ(frames[0], QRect(61, 238, 115, 85));
            EXPECT_EQ(frames[1], QRect(55, 232, 115, 85));
        }
        // Grabbing renders the window, so the painting code also runs for an empty stack.
        EXPECT_FALSE(window.grab().isNull());
    }
}

TEST_F(LocationInfoWindowTest, OkHandsTheFiveValuesAndTheImagesToTheOwner)
{
    RecordingOwner owner;
    CLocationInfoWindow window(&owner, nullptr);
    window.SetEntries(Items(3));
    window.SetInfo(kAnswer);
    window.accept();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // One record covers all three images; they are not split into a record each.
    ASSERT_EQ(owner.applied.size(), 1u);
    const LocationRecord& record = owner.applied[0];
    EXPECT_EQ(record.country, u"Norway");
    EXPECT_EQ(record.countryCode, u"NO");
    EXPECT_EQ(record.provinceState, u"Vestland");
    EXPECT_EQ(record.city, u"Bergen");
    EXPECT_EQ(record.subLocation, u"Old Town");
    EXPECT_EQ(record.entries.size(), 3u);

    // Without an owner OK only closes.
    CLocationInfoWindow alone(nullptr, nullptr);
    alone.SetEntries(Items(1));
    alone.SetInfo(kAnswer);
    // Thumbnails come from the owner, so without one the stack stays empty although an entry is
    // set.
    EXPECT_EQ(alone.GetThumbnailCount(), 0);
    alone.accept();
    EXPECT_EQ(alone.result(), QDialog::Accepted);
}

TEST_F(LocationInfoWindowTest, TheCloseButtonClosesOnlyWhenPressedAndReleasedOnIt)
{
    CLocationInfoWindow window(nullptr, nullptr);
    window.show();
    const QPoint button = window.CloseButtonRect().center();
    const QPoint elsewhere(100, 100);

    QTest::mouseMove(&window, button);
    EXPECT_EQ(window.GetCloseState(), 1);
    QTest::mousePress(&window, Qt::LeftButton, {}, button);
    EXPECT_EQ(window.GetCloseState(), 2);
    // Leaving the button while it is held drops the state from 2 (pressed) to 0, so the release
    // that follows closes nothing.
    QTest::mouseMove(&window, elsewhere);
    EXPECT_EQ(window.GetCloseState(), 0);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, elsewhere);
    EXPECT_TRUE(window.isVisible());

    QTest::mousePress(&window, Qt::LeftButton, {}, button);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, button);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(LocationInfoWindowTest, EachValueStartsTenPixelsAfterItsLabel)
{
    CLocationInfoWindow window(nullptr, nullptr);
    // The measuring font must equal the window's label font, bold at 14 pixels, or the widths
    // below would not match.
    const QFontMetrics metrics([] {
        QFont label(QStringLiteral("MS Shell Dlg 2"));
        label.setPixelSize(14);
        label.setWeight(QFont::Bold);
        return label;
    }());
    // Rows from the top: country, country code, province, city, sub-location.
    const UINT labels[5] = {22728, 22729, 22727, 22726, 22725};
    for (int row = 0; row < 5; ++row) {
        const QString label = QString::fromStdU16String(orquil::lang::LoadString(labels[row])) + QLatin1Char(':');
        // A label 60 pixels wide with its colon puts its value at 50 + 60 + 10 = 120.
        EXPECT_EQ(window.ValueLeft(row), 50 + metrics.horizontalAdvance(label) + 10) << row;
    }
    // The rows do not share a value column: the longer label pushes its value further right.
    EXPECT_GT(window.ValueLeft(1), window.ValueLeft(0));
}

} // namespace
} // namespace orquil::test
