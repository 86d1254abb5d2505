/*
 * Checks the sidecar path rule with a table: a raw file's extension gives way to .xmp, while other
 * files get .xmp appended.
 */
#include "core/SidecarPath.h"

#include <gtest/gtest.h>

namespace {

struct SidecarCase {
    const char16_t* path;
    bool raw;
    const char16_t* sidecar;
};

TEST(SidecarPath, OneRuleForRawAndOtherFiles)
{
    // The dot must belong to the file name and not lead it: archive.v2/NOEXT and .hidden just gain
    // .xmp.
    const SidecarCase cases[] = {
        {u"/p/IMG_1.CR2", true, u"/p/IMG_1.xmp"},
        {u"/p/photo.jpg", false, u"/p/photo.jpg.xmp"},
        {u"/p/archive.v2/IMG_1.NEF", true, u"/p/archive.v2/IMG_1.xmp"},
        {u"/p/archive.v2/NOEXT", true, u"/p/archive.v2/NOEXT.xmp"},
        {u"/p/.hidden", true, u"/p/.hidden.xmp"},
        {u"/p/[Originals]/photo.jpg", false, u"/p/[Originals]/photo.jpg.xmp"},
        {u"", true, u""},
    };
    for (const SidecarCase& c : cases)
        EXPECT_EQ(GetSidecarPath(c.path, c.raw), std::u16string(c.sidecar));
}

} // namespace
