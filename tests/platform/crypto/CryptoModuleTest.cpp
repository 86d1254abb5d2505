/*
 * Tests the crypto module that is opened at run time: when its libraries are loaded, how a module
 * that cannot be used is reported, and whether its ciphers give known results. The first test must
 * run before the others, because they open the real module and its libraries then stay visible in
 * the process. The cipher tests get the module through one helper, encrypt, compare with fixed
 * bytes and decrypt again. Refused input is checked beside the good cases.
 */
#include "platform/crypto/Crypto.h"

#include "platform/base/Text.h"
#include "tests/support/ModuleRefusals.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orquil::crypto::ICryptoModule;
using orquil::test::IsMapped;

// Reads two digits per byte. Empty text gives no bytes, and a single digit left at the end is
// ignored.
std::vector<unsigned char> Hex(const std::string& text)
{
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Sets the module name back to empty before opening, so a name left by the refused-module test
// cannot affect later tests.
ICryptoModule& Module()
{
    orquil::crypto::SetCryptoModule({});
    std::u16string error;
    ICryptoModule* module = orquil::crypto::OpenCryptoModule(error);
    if (!module)
        ADD_FAILURE() << orquil::text::Utf16ToUtf8(error);
    return *module;
}

// First in the program: nothing before it has opened the module.
TEST(CryptoModule, TheLibrariesWaitForTheFirstUseAndAMissingModuleIsNamed)
{
    // If the module is already mapped, the checks that the libraries are not yet loaded would mean
    // nothing, so they are passed over.
    const bool opened = IsMapped(orquil::crypto::kCryptoModuleName);
    ASSERT_TRUE(opened || (!IsMapped("libcrypto.so") && !IsMapped("libssl.so"))) << "the crypto libraries are loaded at start";
    orquil::test::ScopedTempDir dir;
    // Each unusable module must give a null result and an error text containing the name expected
    // for that case. The temporary directory outlives the loop that uses its path.
    for (const orquil::test::RefusedModule& c : orquil::test::RefusedModules(dir.path(), orquil::crypto::kCryptoEntryName)) {
        SCOPED_TRACE(c.what);
        orquil::crypto::SetCryptoModule(orquil::text::Utf8ToUtf16(c.module));
        std::u16string error;
        EXPECT_EQ(orquil::crypto::OpenCryptoModule(error), nullptr);
        EXPECT_NE(orquil::text::Utf16ToUtf8(error).find(c.named), std::string::npos) << orquil::text::Utf16ToUtf8(error);
    }
    // Failed attempts must not have pulled in the library either; only the successful open below
    // may do so.
    EXPECT_TRUE(opened || !IsMapped("libcrypto.so"));

    // Beside the program, as the programs open it.
    unsigned char bytes[32] = {};
    EXPECT_TRUE(Module().RandomBytes(bytes, sizeof bytes));
    EXPECT_TRUE(IsMapped("libcrypto.so"));
    EXPECT_TRUE(IsMapped("libssl.so"));
}

TEST(CryptoModule, AesGcmMatchesThePublishedValuesAndRefusesAChangedTag)
{
    struct Case {
        const char* plain;
        const char* body;
        const char* tag;
    };
    // The zero key and nonce of the cipher's published test cases.
    const Case cases[] = {
        {"", "", "530f8afbc74536b9a963b4f1c4cb738b"},
        {"00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    };
    const std::vector<unsigned char> key(orquil::crypto::kAesKeySize, 0);
    const std::vector<unsigned char> nonce(orquil::crypto::kGcmNonceSize, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const std::vector<unsigned char> plain = Hex(c.plain);
        // One byte longer than the text and filled with 0xEE. If the cipher writes past the end,
        // that last byte changes. It also gives the empty case a real buffer.
        std::vector<unsigned char> body(plain.size() + 1, 0xEE);
        std::vector<unsigned char> tag(orquil::crypto::kGcmTagSize);
        ASSERT_TRUE(Module().SealAes256Gcm(key.data(), nonce.data(), plain.data(), plain.size(), body.data(), tag.data()));
        EXPECT_EQ(std::vector<unsigned char>(body.begin(), body.end() - 1), Hex(c.body));
        EXPECT_EQ(body.back(), 0xEE) << "written past the body";
        EXPECT_EQ(tag, Hex(c.tag));

        std::vector<unsigned char> back(plain.size() + 1, 0xEE);
        ASSERT_TRUE(Module().OpenAes256Gcm(key.data(), nonce.data(), body.data(), plain.size(), tag.data(), back.data()));
        EXPECT_EQ(std::vector<unsigned char>(back.begin(), back.end() - 1), plain);
        EXPECT_EQ(back.back(), 0xEE) << "written past the plain text";
        // A single changed bit in the tag must make the opening fail, although key, nonce and body
        // are still right.
        tag[0] ^= 1;
        EXPECT_FALSE(Module().OpenAes256Gcm(key.data(), nonce.data(), body.data(), plain.size(), tag.data(), back.data()));
    }
}

TEST(CryptoModule, BlowfishMatchesThePublishedValues)
{
    // The cipher's classic CBC test: 29 bytes of text padded with zeros to four blocks.
    const std::vector<unsigned char> key = Hex("0123456789abcdeff0e1d2c3b4a59687");
    // Must come through both calls unchanged: decryption starts from the same vector as
    // encryption, and a module that chained in the caller's buffer would spoil the first block.
    const std::vector<unsigned char> iv = Hex("fedcba9876543210");
    std::vector<unsigned char> bytes(32, 0);
    const std::string text = "7654321 Now is the time for ";
    std::copy(text.begin(), text.end(), bytes.begin());
    // Encryption works in place, so the plain bytes are kept here for the comparison after
    // decryption.
    const std::vector<unsigned char> plain = bytes;
    ASSERT_TRUE(Module().BlowfishCbc(key.data(), key.size(), iv.data(), bytes.data(), bytes.size(), true));
    EXPECT_EQ(bytes, Hex("6b77b4d63006dee605b156e27403979358deb9e7154616d959f1652bd5ff92cc"));
    ASSERT_TRUE(Module().BlowfishCbc(key.data(), key.size(), iv.data(), bytes.data(), bytes.size(), false));
    EXPECT_EQ(bytes, plain);
    EXPECT_EQ(iv, Hex("fedcba9876543210")) << "the caller's vector is not changed";
    // Blocks are 8 bytes and the call adds no padding, so 7 bytes are refused. The next line shows
    // that a key of length 0 is refused as well.
    EXPECT_FALSE(Module().BlowfishCbc(key.data(), key.size(), iv.data(), bytes.data(), 7, true)) << "a part block";
    EXPECT_FALSE(Module().BlowfishCbc(key.data(), 0, iv.data(), bytes.data(), 8, true)) << "no key";
}

TEST(CryptoModule, ATlsClientNeedsAHost)
{
    // An empty host and a null one are both turned down with a null client. The socket is -1, so
    // no connection is involved.
    EXPECT_EQ(Module().NewTlsClient(-1, "", ""), nullptr);
    EXPECT_EQ(Module().NewTlsClient(-1, nullptr, nullptr), nullptr);
}

} // namespace
