#include "onlineclient/Base64.h"
#include "onlineclient/CBlockArrayFile.h"
#include "onlineclient/COnlineStorageAccessProtocol.h"
#include "onlineclient/TransferPayload.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Proto = COnlineStorageAccessProtocol;
using Lines = std::vector<std::string>;

std::string Request(const std::string& name, const Lines& params)
{
    std::string text = "<?xml version='1.0'?>\r\n<osap version='1.1'>\r\n<protocol-id>" + name +
                       "</protocol-id>\r\n<protocol-params>\r\n";
    for (const std::string& line : params)
        text += line + "\r\n";
    return text + "</protocol-params>\r\n</osap>\r\n";
}

const CString kRoot = u"//orquil-online-root/u123";

COSAItem Item()
{
    COSAItem item;
    item.accountId = u"u123";
    item.sessionId = 77;
    item.folderPath = kRoot + u"/A&B";
    item.assetPath = kRoot + u"/Photos/a.jpg";
    item.assetPaths = {kRoot + u"/Photos/a.jpg", kRoot + u"/Photos/b.jpeg"};
    item.folderPaths = {kRoot + u"/One", kRoot + u"/Two"};
    item.newFolderNames = {u"N&1", u"N2"};
    item.sourceAssetPath = kRoot + u"/x.png";
    item.targetAssetPath = kRoot + u"/y.png";
    item.sourceFolderPath = kRoot + u"/Src";
    item.destinationFolderPath = kRoot + u"/Dest";
    item.targetFolderPath = kRoot + u"/Target";
    item.newFolderName = u"A&B";
    item.overwrite = 5;
    item.folderAccessFlag = 2;
    return item;
}

TEST(OsapRequest, KindsAndNames)
{
    const std::pair<const char16_t*, int> cases[] = {
        {u"signin", 201}, {u"DOWNLOADBLOCK", 225}, {u"Ping", 219}, {u"RemoveDownload", 226},
        {u"Pong", 200}, {u"", 200}, {u"SignIn ", 200},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(Proto::GetProtocolKind(name), kind) << CString(name).ToUtf8();
    EXPECT_TRUE(Proto::GetProtocolName(200).IsEmpty());
    EXPECT_TRUE(Proto::GetProtocolName(227).IsEmpty());
    for (int kind = 201; kind <= 226; ++kind)
        EXPECT_EQ(Proto::GetProtocolKind(Proto::GetProtocolName(kind)), kind);
}

TEST(OsapRequest, LoginRequestsAreExact)
{
    Proto proto;
    CString text;
    proto.BuildLoginRequest(201, text, u"7.0<1", u"me&you", u"p<w'd", 99);
    EXPECT_EQ(text.ToUtf8(), "<?xml version='1.0'?>\r\n<osap version='1.1'>\r\n<protocol-id>SignIn</protocol-id>\r\n"
                             "<protocol-params>\r\n<online-client-version>7.0<1</online-client-version>\r\n"
                             "<username>me&#038;you</username>\r\n<password>p&#060;w&#039;d</password>\r\n"
                             "</protocol-params>\r\n</osap>\r\n");
    EXPECT_EQ(text.Find(u"session-id"), -1);
    proto.BuildLoginRequest(202, text, u"", u"", u"", -5);
    EXPECT_EQ(text.ToUtf8(), Request("SignOut", {"<session-id>-5</session-id>"}));
    proto.BuildLoginRequest(203, text, u"", u"", u"", 12);
    EXPECT_EQ(text.ToUtf8(), Request("GetProfile", {"<session-id>12</session-id>"}));
    proto.BuildLoginRequest(227, text, u"", u"", u"", 12);
    EXPECT_EQ(text.ToUtf8(), Request("", {}));
}

TEST(OsapRequest, StorageRequestsAreExact)
{
    const std::string sid = "<session-id>77</session-id>";
    const std::string assets = "<assetpath>/Photos/a.jpg</assetpath>";
    const std::string assets2 = "<assetpath>/Photos/b.jpeg/</assetpath>";
    const std::string folder = "<folderpath>/A&#038;B/</folderpath>";
    const std::pair<int, Lines> cases[] = {
        {204, {sid, folder}},
        {205, {sid, folder}},
        {206, {sid, folder}},
        {207, {sid, assets, assets2}},
        {208, {sid, assets}},
        {209, {sid, assets, assets2, folder, "<overwrite>1</overwrite>"}},
        {210, {sid, assets, assets2, folder, "<overwrite>1</overwrite>"}},
        {211, {sid, assets, assets2}},
        {212, {sid, "<src-assetpath>/x.png</src-assetpath>", "<target-assetpath>/y.png</target-assetpath>"}},
        {213, {sid, "<src-folderpath>/Src/</src-folderpath>", "<dest-folderpath>/Dest/</dest-folderpath>",
               "<overwrite>1</overwrite>"}},
        {214, {sid, "<src-folderpath>/Src/</src-folderpath>", "<dest-folderpath>/Dest/</dest-folderpath>",
               "<folder-newname>A&#038;B</folder-newname>", "<overwrite>1</overwrite>"}},
        {215, {sid, folder}},
        {216, {sid, "<src-folderpath>/Src/</src-folderpath>", "<target-folderpath>/Target/</target-folderpath>"}},
        {217, {sid, folder}},
        {218, {sid, folder, "<folder-access-flag>2</folder-access-flag>"}},
        {219, {sid}},
        {220, {sid, "<src-folderpath>/One/</src-folderpath>", "<folder-newname>N&#038;1</folder-newname>",
               "<src-folderpath>/Two/</src-folderpath>", "<folder-newname>N2</folder-newname>",
               "<dest-folderpath>/A&#038;B/</dest-folderpath>",
               "<overwrite>1</overwrite>"}},
        {221, {sid, "<folderpath>/One/</folderpath>", "<folderpath>/Two/</folderpath>"}},
        // Kinds of other groups give an empty block.
        {201, {}},
        {222, {}},
    };
    Proto proto;
    const COSAItem item = Item();
    for (const auto& [kind, lines] : cases) {
        SCOPED_TRACE(kind);
        CString text;
        EXPECT_TRUE(proto.BuildStorageRequest(kind, text, item));
        EXPECT_EQ(text.ToUtf8(), Request(Proto::GetProtocolName(kind).ToUtf8(), lines));
    }
    COSAItem empty = Item();
    empty.assetPaths.clear();
    empty.overwrite = 0;
    CString text;
    proto.BuildStorageRequest(211, text, empty);
    EXPECT_EQ(text.ToUtf8(), Request("DeleteMultiOnlineAssets", {sid}));
    proto.BuildStorageRequest(209, text, empty);
    EXPECT_EQ(text.ToUtf8(), Request("CopyMultiOnlineAssets", {sid, folder, "<overwrite>0</overwrite>"}));
}

class OsapTransferRequest : public ::testing::Test {
protected:
    CString MakePackage(std::size_t size)
    {
        const auto path = orquil::test::TestHome() / "package.zip";
        m_bytes.assign(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            m_bytes[i] = static_cast<char>(i % 251);
        orquil::test::WriteFile(path, m_bytes);
        return CString::FromUtf8(path.string());
    }
    std::string m_bytes;
};

TEST_F(OsapTransferRequest, UploadRequestsAreExact)
{
    CUploadJob job;
    job.sessionId = 5;
    job.uid = u"u123";
    job.onlinePath = kRoot + u"/Photos/a.jpg";
    job.metadataText = u"<x/>";
    job.fileTime = u"20120102030405";
    CBlockArrayFile file;
    ASSERT_TRUE(file.Open(MakePackage(70000), CBlockArrayFile::kReading, nullptr, 0));
    Proto proto;
    COTMOutputPayload payload;
    proto.BuildUploadRequest(222, payload, job, file, -1, 0);
    const char16_t metadata[] = u"<x/>";
    const std::string metadataBase64 = Base64EncodeToString(metadata, 8); // UTF-16LE, no terminator
    EXPECT_EQ(metadataBase64, "PAB4AC8APgA=");
    EXPECT_EQ(payload.GetText().ToUtf8(),
              Request("CreateUpload", {"<session-id>5</session-id>", "<assetpath>/Photos/a.jpg</assetpath>",
                                       "<completedblocks>0</completedblocks>", "<totalblocks>2</totalblocks>",
                                       "<assetsize>70000</assetsize>", "<blocksize>65536</blocksize>",
                                       "<metadata-xml>PAB4AC8APgA=</metadata-xml>",
                                       "<time-modified>20120102030405</time-modified>"}));
    EXPECT_EQ(payload.GetData().GetLength(), 0u);

    proto.BuildUploadRequest(223, payload, job, file, 1, 1);
    EXPECT_EQ(payload.GetText().ToUtf8(),
              Request("UploadBlock", {"<session-id>5</session-id>", "<multithumbs-package>1</multithumbs-package>",
                                      "<assetpath>/Photos/a.jpg</assetpath>", "<blockindex>1</blockindex>",
                                      "<totalblocks>2</totalblocks>", "<assetsize>70000</assetsize>",
                                      "<blocksize>65536</blocksize>", "<lastblock>1</lastblock>"}));
    ASSERT_EQ(payload.GetData().GetLength(), 4464u);
    EXPECT_EQ(std::string(payload.GetData().Bytes().begin(), payload.GetData().Bytes().end()),
              m_bytes.substr(65536));

    job.blockTable.Reset(2);
    job.blockTable.SetDone(0);
    proto.BuildUploadRequest(222, payload, job, file, -1, 0);
    EXPECT_NE(payload.GetText().Find(u"<completedblocks>1</completedblocks>"), -1);
}

TEST_F(OsapTransferRequest, DownloadRequestsAreExact)
{
    CDownloadJob job;
    job.sessionId = 6;
    job.uid = u"u123";
    job.onlinePath = kRoot + u"/a&b.jpg";
    job.servicePackagePath = u"/packages/pkg&1.zip";
    CBlockArrayFile file;
    ASSERT_TRUE(file.Open(MakePackage(200000), CBlockArrayFile::kReading, nullptr, 0));
    Proto proto;
    COTMOutputPayload payload;
    const std::string sid = "<session-id>6</session-id>";
    const std::string asset = "<assetpath>/a&#038;b.jpg</assetpath>";
    const std::string package = "<temp-download-package-apath>/packages/pkg&1.zip</temp-download-package-apath>";
    const std::pair<int, Lines> cases[] = {
        {224, {sid, asset}},
        {225, {sid, asset, package, "<blockindex>3</blockindex>", "<totalblocks>4</totalblocks>",
               "<blocksize>65536</blocksize>"}},
        {226, {sid, asset, package}},
        {223, {}},
    };
    for (const auto& [kind, lines] : cases) {
        SCOPED_TRACE(kind);
        proto.BuildDownloadRequest(kind, payload, job, file, 3);
        EXPECT_EQ(payload.GetText().ToUtf8(), Request(Proto::GetProtocolName(kind).ToUtf8(), lines));
        EXPECT_EQ(payload.GetData().GetLength(), 0u);
    }
}

} // namespace
