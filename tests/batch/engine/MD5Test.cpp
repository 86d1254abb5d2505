// The MD5 digest against the test suite of RFC 1321.

#include "batch/engine/CBatchMD5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BatchMD5Test, Rfc1321Vectors)
{
    struct Case {
        const char* message;
        const char16_t* digest;
    };
    const Case cases[] = {
        {"", u"d41d8cd98f00b204e9800998ecf8427e"},
        {"a", u"0cc175b9c0f1b6a831c399e269772661"},
        {"abc", u"900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", u"f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", u"c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", u"d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         u"57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        const std::string message(c.message);
        // The length is passed separately, so the empty message goes in as a valid pointer with
        // length 0. The expected texts also fix the digits as lower case.
        EXPECT_EQ(MD5Text(message.data(), static_cast<unsigned>(message.size())), CString(c.digest)) << c.message;
    }
}

TEST(BatchMD5Test, PiecewiseUpdatesGiveTheWholeDigest)
{
    const std::string message(1000, 'q');
    CBatchMD5 md5;
    // 1000 bytes in steps of 37 make 27 full pieces and a last one of 1 byte. As 37 does not
    // divide MD5's block of 64 bytes, pieces cross block borders and the object must carry the
    // rest over between calls.
    for (std::size_t at = 0; at < message.size(); at += 37)
        md5.Update(reinterpret_cast<const unsigned char*>(message.data() + at),
                   static_cast<unsigned>(std::min<std::size_t>(37, message.size() - at)));
    CString pieces;
    md5.Final(pieces);
    EXPECT_EQ(pieces, MD5Text(message.data(), static_cast<unsigned>(message.size())));
    // A digest of 16 bytes, written with two hex digits for each.
    EXPECT_EQ(pieces.GetLength(), 32);
}

} // namespace
