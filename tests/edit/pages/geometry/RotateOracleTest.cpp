// The rotate page's quarter turn beside libvips's vips_rot on the same pixels, rows read top down.

#include "edit/pages/geometry/RotatePages.h"

#include "geometry/GeometryTestSupport.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cstring>
#include <vector>

namespace {

std::vector<BYTE> TopDown(const CDIBPtr& dib)
{
    const int w = dib->GetWidth(), h = dib->GetHeight();
    std::vector<BYTE> rows(static_cast<std::size_t>(w) * 3 * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(rows.data() + static_cast<std::size_t>(y) * 3 * w, dib->GetScanLine(h - 1 - y),
                    static_cast<std::size_t>(w) * 3);
    return rows;
}

TEST(RotateOracle, AQuarterTurnEqualsVipsRot)
{
    orquil::test::EnsurePagesBundle();
    ASSERT_EQ(VIPS_INIT("test_edit_geometry"), 0);
    // Width and height differ and both are odd, so swapped sides show up. The casts keep the low
    // byte: at x = 36, y = 22 the product 792 is stored as 24.
    const CDIBPtr source = orquil::test::MakePicture(37, 23, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x * 5);
        p[1] = static_cast<BYTE>(y * 9);
        p[2] = static_cast<BYTE>(x * y);
    });
    orquil::test::GeometryHost host;
    host.image = source;
    struct Case {
        const char16_t* angle;
        VipsAngle vips;
    } cases[] = {{u"90", VIPS_ANGLE_D90}, {u"180", VIPS_ANGLE_D180}, {u"270", VIPS_ANGLE_D270}};
    for (const Case& c : cases) {
        CRotateAngleDlg page;
        PageInfo info;
        page.AttachManager(info, &host);
        page.SetXMLParameterString(
            PresetEntry{std::u16string(u"<?xml version=\"1.0\"?><command><name>AngleRotate</name><parameters>"
                                       u"<float id=\"Angle\">") +
                            c.angle + u"</float><int id=\"Color\">0</int><int id=\"AutoCrop\">1</int></parameters>"
                                      u"</command>",
                        u""},
            0);
        CDIBPtr ours;
        RenderRequest request;
        ASSERT_TRUE(page.RenderFilteredImage(source, ours, source->GetRect(), 1, 1, nullptr, nullptr, request));
        // libvips does not copy this buffer, so it has to outlive the image made from it.
        std::vector<BYTE> in = TopDown(source);
        VipsImage* image = vips_image_new_from_memory(in.data(), in.size(), 37, 23, 3, VIPS_FORMAT_UCHAR);
        ASSERT_NE(image, nullptr);
        VipsImage* turned = nullptr;
        ASSERT_EQ(vips_rot(image, &turned, c.vips, nullptr), 0);
        std::size_t bytes = 0;
        auto* theirs = static_cast<BYTE*>(vips_image_write_to_memory(turned, &bytes));
        ASSERT_EQ(ours->GetWidth(), vips_image_get_width(turned));
        ASSERT_EQ(ours->GetHeight(), vips_image_get_height(turned));
        const std::vector<BYTE> mine = TopDown(ours);
        // The sizes must agree before memcmp, which reads that many bytes from both buffers.
        ASSERT_EQ(bytes, mine.size());
        EXPECT_EQ(0, std::memcmp(mine.data(), theirs, bytes));
        // The written pixels come from GLib's allocator, hence g_free; the images are reference
        // counted.
        g_free(theirs);
        g_object_unref(turned);
        g_object_unref(image);
    }
}

} // namespace
