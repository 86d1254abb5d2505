// Which metadata kinds the encoder of a file's format takes.

#include "tests/imageio/document/DocumentTestSupport.h"

#include "imageio/EncoderMetadataSupport.h"
#include "qxm/common/MD_MetadataList.h"

using namespace orquil::test;

class EncoderMetadataSupport : public DocumentTest {};

TEST_F(EncoderMetadataSupport, AnswersFromTheEncoderOfTheExtension)
{
    const GUID kinds[] = {MetadataKind::Exif, MetadataKind::Iptc};
    std::int32_t flags[2] = {7, 7};
    std::int32_t rawWriter = 5;
    // No extension: no plug-in is asked.
    EXPECT_EQ(
        QueryEncoderMetadataSupport(U16(DataFolder() / "plain").c_str(), kinds, 2, flags, false, false, &rawWriter), 0);
    EXPECT_EQ(rawWriter, 0);
    EXPECT_EQ(flags[0], 7);
    // An encoder without a supported-metadata entry supports nothing.
    const auto path = WriteDoc("one.tdc", doc::File{0, {PatternPage(2, 2, 8, 0)}});
    EXPECT_EQ(QueryEncoderMetadataSupport(U16(path).c_str(), kinds, 2, flags, false, true, &rawWriter), 1);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 0);
    // Without a native list the flags stay as they were.
    flags[0] = 3;
    EXPECT_EQ(QueryEncoderMetadataSupport(U16(path).c_str(), kinds, 2, flags, true, false, &rawWriter), 1);
    EXPECT_EQ(flags[0], 3);
    EXPECT_TRUE(IsMetadataUnsupportedNatively(U16(path).c_str(), &rawWriter));
    EXPECT_TRUE(IsMetadataUnsupportedNatively(U16(DataFolder() / "file.unknown").c_str(), &rawWriter));
}
