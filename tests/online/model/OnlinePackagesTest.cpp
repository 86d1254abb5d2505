/*
 * Packs folders into zip files and unpacks them again in a temporary folder, checking both the
 * content and the time at which the zip library is loaded. Python's zipfile serves as an
 * independent second party: it lists what CreatePackage wrote and builds archives with member
 * names that ExtractPackage must refuse. The first test depends on process-wide state, the loaded
 * libraries and the chosen package module, so it has to run before the others.
 */
#include "online/model/OnlinePackages.h"
#include "platform/base/Text.h"
#include "tests/support/ModuleRefusals.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace online_packages_test {

namespace fs = std::filesystem;

std::u16string U16(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// Runs a short python3 script with the arguments; its output, or nothing when it failed.
std::string Python(const char* script, const QStringList& args)
{
    if (!fs::exists("/usr/bin/python3"))
        return {};
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    // A script that takes longer than a minute counts as failed, just like one with a non-zero
    // exit code.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().toStdString();
}

// First in its suite's process: the zip library and the crypto library it links wait for the
// first package; a missing module packs and unpacks nothing and is named.
TEST(OnlinePackages, TheZipLibraryWaitsForTheFirstPackageAndAMissingModuleIsNamed)
{
    // If the package module is already in the process, nothing can be said about late loading, and
    // the checks that a library is absent are passed over.
    const bool opened = orquil::test::IsMapped(kPackageModuleName);
    EXPECT_TRUE(opened || (!orquil::test::IsMapped("libzip.so") && !orquil::test::IsMapped("libcrypto.so")))
        << "the zip library is loaded at start";
    orquil::test::ScopedTempDir dir;
    const fs::path source = dir.path() / "package";
    fs::create_directories(source);
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // packing starts.
    std::ofstream(source / "orig.bin") << "bytes";
    for (const orquil::test::RefusedModule& c : orquil::test::RefusedModules(dir.path(), kPackageEntryName)) {
        SCOPED_TRACE(c.what);
        // This choice outlasts the loop turn. The checks in the loop do not leave the test, so the
        // reset below is reached even when one fails.
        SetPackageModule(orquil::text::Utf8ToUtf16(c.module));
        EXPECT_FALSE(CreatePackage(U16(source), U16(dir.path() / "a.zip"), U16(dir.path())));
        EXPECT_NE(orquil::text::Utf16ToUtf8(PackageModuleError()).find(c.named), std::string::npos)
            << orquil::text::Utf16ToUtf8(PackageModuleError());
        EXPECT_FALSE(fs::exists(dir.path() / "a.zip"));
    }
    // The refused modules must not have pulled in the zip library on their way to failing.
    EXPECT_TRUE(opened || !orquil::test::IsMapped("libzip.so"));

    // An empty name selects the usual module again, and the success that follows must also clear
    // the error of the last refusal.
    SetPackageModule({});
    ASSERT_TRUE(CreatePackage(U16(source), U16(dir.path() / "a.zip"), U16(dir.path())));
    EXPECT_TRUE(PackageModuleError().empty());
    ASSERT_TRUE(ExtractPackage(U16(dir.path() / "a.zip"), U16(dir.path()), U16(dir.path() / "out")));
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "orig.bin"));
    EXPECT_TRUE(orquil::test::IsMapped("libzip.so"));
}

TEST(OnlinePackages, StoredAndDeflatedMembersAndTheWayBack)
{
    orquil::test::ScopedTempDir dir;
    const fs::path source = dir.path() / "package";
    fs::create_directories(source / "sub");
    std::ofstream(source / "orig.bin") << std::string(5000, 'b');
    std::ofstream(source / "side.xmp") << std::string(5000, 'x');
    // A file in a subfolder, which must be missing from the listing below: only the files directly
    // in the folder are packed.
    std::ofstream(source / "sub" / "left.txt") << "not packed";
    const fs::path archive = dir.path() / "package.zip";
    ASSERT_TRUE(CreatePackage(U16(source), U16(archive), U16(dir.path())));

    const std::string listing = Python("import sys, zipfile\n"
                                       "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename, i.compress_type)\n",
                                       {QString::fromStdString(archive.string())});
    if (listing.empty())
        GTEST_SKIP() << "no python3 zipfile";
    // In the zip format method 0 is stored and 8 is deflated, so orig.bin is kept as it is and
    // side.xmp is compressed. The test is skipped before this point without Python, and the
    // unpacking below is then skipped too.
    EXPECT_EQ(listing, "orig.bin 0\nside.xmp 8\n");

    const fs::path out = dir.path() / "out";
    ASSERT_TRUE(ExtractPackage(U16(archive), U16(dir.path()), U16(out)));
    EXPECT_EQ(fs::file_size(out / "orig.bin"), 5000u);
    EXPECT_EQ(fs::file_size(out / "side.xmp"), 5000u);
}

TEST(OnlinePackages, HostileMembersExtractNothing)
{
    orquil::test::ScopedTempDir dir;
    struct HostileCase {
        const char* name;
        const char* member;
    };
    const HostileCase cases[] = {
        {"parent", "../x"},
        {"parent inside", "a/../../x"},
        {"absolute", "/abs/x"},
        {"backslash", "..\\x"},
        {"drive", "C:x"},
    };
    for (const HostileCase& c : cases) {
        const fs::path archive = dir.path() / (std::string(c.name) + ".zip");
        // The harmless member comes first. An extractor that checked each name only when its turn
        // came would already have written good.txt before meeting the bad one.
        const std::string made = Python("import sys, zipfile\n"
                                        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                        "z.writestr('good.txt', 'good')\n"
                                        "z.writestr(zipfile.ZipInfo(sys.argv[2]), 'evil')\n"
                                        "z.close(); print('ok')\n",
                                        {QString::fromStdString(archive.string()), QString::fromLatin1(c.member)});
        if (made.empty())
            GTEST_SKIP() << "no python3 zipfile";
        // The target lies two levels down, so both "../x" and "a/../../x" would end up as x in
        // dest, still inside the temporary folder where the checks can find it.
        const fs::path out = dir.path() / "dest" / c.name;
        EXPECT_FALSE(ExtractPackage(U16(archive), U16(dir.path()), U16(out))) << c.name;
        EXPECT_FALSE(fs::exists(out / "good.txt")) << c.name << ": nothing is written";
        EXPECT_FALSE(fs::exists(dir.path() / "dest" / "x")) << c.name;
        EXPECT_FALSE(fs::exists(dir.path() / "x")) << c.name;
    }

    // Not a zip at all.
    const fs::path junk = dir.path() / "junk.zip";
    // Starts with the two letters of a zip signature but has no archive behind them.
    std::ofstream(junk) << "PK not really";
    EXPECT_FALSE(ExtractPackage(U16(junk), U16(dir.path()), U16(dir.path() / "junk")));

    struct NameCase {
        const char* name;
        bool safe;
    };
    // Two dots are refused only as a whole path part, so "a..b.jpg" passes while ".." and "dir/.."
    // do not. An empty name and one with a drive letter are refused as well.
    const NameCase names[] = {{"a.jpg", true}, {"dir/a.jpg", true}, {"a..b.jpg", true}, {"..", false},
                              {"", false}, {"dir/..", false}, {"d:/x", false}};
    for (const NameCase& c : names)
        EXPECT_EQ(IsSafePackageMemberName(c.name), c.safe) << c.name;
}

} // namespace online_packages_test
