#include "imageio/Image.h"
#include "onlineclient/Base64.h"
#include "onlineclient/COnlineStorageAccessProtocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Proto = COnlineStorageAccessProtocol;

CString Reply(const std::string& kind, const std::string& results)
{
    return CString::FromUtf8("<?xml version='1.0'?>\r\n<osap version='1.1'><protocol-id>" + kind +
                             "</protocol-id><protocol-results>" + results + "</protocol-results></osap>");
}

std::string B64(const std::string& text)
{
    return Base64EncodeToString(text.data(), text.size());
}

COSAItem ListingItem()
{
    COSAItem item;
    item.accountId = u"u1";
    item.folderPath = u"//orquil-online-root/u1/Photos";
    return item;
}

struct Lists {
    COSAccessResults results;
    Lists()
    {
        results.assetRecords = std::make_unique<std::vector<COnlineAssetRec>>();
        results.folderRecords = std::make_unique<std::vector<COnlineFolderRec>>();
        results.images = std::make_unique<std::vector<std::unique_ptr<Image>>>();
        results.itemResults = std::make_unique<std::vector<std::int32_t>>();
    }
};

TEST(OsapReply, LoginReplies)
{
    struct Case {
        const char* name;
        std::string kind;
        std::string results;
        BOOL understood;
        int status;
        int error;
        const char16_t* description;
        const char16_t* profile;
    };
    const Case cases[] = {
        {"signed in", "SignIn",
         "<action-result>1</action-result><uid>u1</uid><session-id>42</session-id>"
         "<session-secret>0123456789abcdefXYZ</session-secret><profile>" + B64("<p>A&#038;B</p>") + "</profile>",
         TRUE, 1, 0, u"", u"<p>A&B</p>"},
        {"bad profile", "SignIn",
         "<action-result>1</action-result><uid>u1</uid><session-id>42</session-id>"
         "<session-secret>s</session-secret><profile>!!</profile>",
         TRUE, 1, 0, u"", u""},
        {"missing secret", "SignIn", "<action-result>1</action-result><uid>u1</uid><session-id>42</session-id>",
         FALSE, 1, 0, u"", u""},
        {"code 201", "SignIn", "<action-result>0</action-result><error-code>201</error-code>", TRUE, 0, 5, u"", u""},
        {"code 202", "SignIn",
         "<action-result>0</action-result><error-code>202</error-code><error-description>Locked</error-description>",
         TRUE, 0, 7, u"Locked", u""},
        {"code 5", "SignIn", "<action-result>0</action-result><error-code>5</error-code>", TRUE, 0, 6, u"", u""},
        {"no code", "SignIn", "<action-result>0</action-result>", FALSE, 0, 0, u"", u""},
        {"sign out", "signout", "<action-result>1</action-result>", TRUE, 1, 0, u"", u""},
        {"profile", "GetProfile", "<action-result>1</action-result><profile>" + B64("pro") + "</profile>", TRUE, 1,
         0, u"", u"pro"},
        {"profile missing", "GetProfile", "<action-result>1</action-result>", FALSE, 1, 0, u"", u""},
        {"other group", "Ping", "<action-result>1</action-result>", FALSE, 0, 0, u"", u""},
        {"no result", "SignOut", "", FALSE, 0, 0, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COSLoginReply reply;
        EXPECT_EQ(Proto().ParseLoginReply(Reply(c.kind, c.results), reply), c.understood);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.error, c.error);
        EXPECT_EQ(reply.errorDescription, CString(c.description));
        EXPECT_EQ(reply.profile, CString(c.profile));
    }
    COSLoginReply reply;
    EXPECT_FALSE(Proto().ParseLoginReply(u"<osap><protocol-results/></osap>", reply));
    EXPECT_FALSE(Proto().ParseLoginReply(u"<osap><protocol-id>SignOut</protocol-id></osap>", reply));
    EXPECT_FALSE(Proto().ParseLoginReply(u"garbage", reply));
}

TEST(OsapReply, ListingsFollowTheElementOrder)
{
    const std::string folders =
        "<folder-list><folder><folder-id>7</folder-id><name>A&amp;#038;B</name><time-creation>20120101000000"
        "</time-creation><time-modified>20130101000000</time-modified><folder-access>1</folder-access></folder>"
        "<folder><folder-id>8</folder-id><name></name></folder>"
        "<folder><folder-id>9</folder-id><name>C</name></folder></folder-list>";
    const std::string assets =
        "<asset-list><asset><name>a.jpg</name><filesize-bytes>1234</filesize-bytes><width>640</width>"
        "<height>480</height><developed>0</developed><edited>1</edited></asset>"
        "<asset><edited>1</edited><name>late.jpg</name><width>5</width></asset></asset-list>";
    Proto proto;
    const COSAItem item = ListingItem();
    {
        Lists lists;
        EXPECT_TRUE(proto.ParseStorageReply(Reply("GetAssetsAndSubFolders", folders + assets), item, lists.results));
        ASSERT_EQ(lists.results.folderRecords->size(), 2u);
        const COnlineFolderRec& first = (*lists.results.folderRecords)[0];
        EXPECT_EQ(first.path, CString(u"//orquil-online-root/u1/Photos/A&B"));
        EXPECT_EQ(first.folderId, 7);
        EXPECT_EQ(first.folderAccess, 1);
        EXPECT_EQ(first.modificationTime, CString(u"20130101000000"));
        EXPECT_EQ((*lists.results.folderRecords)[1].folderId, 9);
        ASSERT_EQ(lists.results.assetRecords->size(), 2u);
        const COnlineAssetRec& asset = (*lists.results.assetRecords)[0];
        EXPECT_EQ(asset.size, 1234u);
        EXPECT_EQ(asset.width, 640u);
        EXPECT_TRUE(asset.edited);
        EXPECT_FALSE(asset.developed);
        // "edited" before "name" is passed over by the forward search.
        const COnlineAssetRec& late = (*lists.results.assetRecords)[1];
        EXPECT_FALSE(late.edited);
        EXPECT_EQ(late.width, 5u);
    }
    {
        Lists lists;
        EXPECT_FALSE(proto.ParseStorageReply(Reply("GetAssetsAndSubFolders", assets + folders), item, lists.results));
        EXPECT_EQ(lists.results.folderRecords->size(), 2u); // what was read stays
        EXPECT_TRUE(lists.results.assetRecords->empty());
    }
    {
        COSAccessResults noLists;
        EXPECT_TRUE(proto.ParseStorageReply(Reply("GetSubFoldersOnly", folders), item, noLists));
        EXPECT_FALSE(proto.ParseStorageReply(Reply("GetAssetsOnly", folders), item, noLists));
    }
}

TEST(OsapReply, OperationRepliesGiveTheirResults)
{
    struct Case {
        const char* name;
        std::string kind;
        std::string results;
        BOOL understood;
        int status;
        int folderId;
        std::vector<std::int32_t> items;
    };
    const Case cases[] = {
        {"delete asked as create", "DeleteOnlineFolder",
         "<folder><folderpath>/x/</folderpath><action-result>1</action-result><folder-id>5</folder-id></folder>",
         TRUE, 1, 0, {}},
        {"create", "CreateOnlineFolder",
         "<folder><folderpath>/x/</folderpath><action-result>1</action-result><folder-id>5</folder-id></folder>",
         TRUE, 1, 5, {}},
        {"id before result", "CreateOnlineFolder",
         "<folder><folder-id>5</folder-id><action-result>1</action-result></folder>", TRUE, 1, 0, {}},
        {"refused rename", "RenameOnlineAsset",
         "<asset><src-assetpath>a</src-assetpath><target-assetpath>b</target-assetpath>"
         "<action-result>0</action-result></asset>",
         TRUE, 0, 0, {}},
        {"no folder", "MoveOnlineFolder", "<action-result>1</action-result>", FALSE, 0, 0, {}},
        {"ping without result", "Ping", "", TRUE, 0, 0, {}},
        {"ping", "Ping", "<action-result>1</action-result>", TRUE, 1, 0, {}},
        {"asset list", "DeleteMultiOnlineAssets",
         "<asset-list><asset><assetpath>a</assetpath><action-result>1</action-result></asset>"
         "<asset><assetpath>b</assetpath></asset><asset><action-result>0</action-result></asset></asset-list>",
         TRUE, 0, 0, {1, 0}},
        {"folder list", "MoveMultiOnlineFolders",
         "<folder-list><folder><folderpath>a</folderpath><action-result>3</action-result></folder></folder-list>",
         TRUE, 0, 0, {3}},
        {"login kind", "SignOut", "<action-result>1</action-result>", FALSE, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lists lists;
        EXPECT_EQ(Proto().ParseStorageReply(Reply(c.kind, c.results), ListingItem(), lists.results), c.understood);
        EXPECT_EQ(lists.results.status, c.status);
        EXPECT_EQ(lists.results.newFolderId, c.folderId);
        EXPECT_EQ(*lists.results.itemResults, c.items);
    }
}

TEST(OsapReply, ImagesAreHandedOnEvenUndecoded)
{
    const std::string mini = "<asset-mini-original>" + B64("not really a jpeg") + "</asset-mini-original>";
    const std::string reply = "<asset-list><asset><assetpath>a</assetpath>" + mini + "</asset>"
                              "<asset><assetpath>b</assetpath><asset-mini-original>%%</asset-mini-original></asset>"
                              "<asset><assetpath>c</assetpath>" + mini + "</asset></asset-list>";
    Lists lists;
    EXPECT_TRUE(Proto().ParseStorageReply(Reply("GetMultiAssetsMiniOriginals", reply), ListingItem(), lists.results));
    EXPECT_EQ(lists.results.images->size(), 2u);

    COSAccessResults preview;
    const std::string large = "<asset><assetpath>a</assetpath><asset-large-preview>" + B64("x") +
                              "</asset-large-preview><metadata-xml>" + B64("<m a=\"1\"/>") + "</metadata-xml></asset>";
    EXPECT_TRUE(Proto().ParseStorageReply(Reply("GetAssetLargePreview", large), ListingItem(), preview));
    EXPECT_NE(preview.previewImage, nullptr);
    EXPECT_EQ(preview.text, CString(u"<m a=\"1\"/>"));
}

TEST(OsapReply, TransferReplies)
{
    Proto proto;
    std::int32_t value = -9, parent = -1, restart = -1, size = -1;
    CString profile, payload, path;
    EXPECT_TRUE(proto.ParseUploadReply(
        Reply("CreateUpload", "<clientupload-id>31</clientupload-id><clientuploadrestart>2</clientuploadrestart>"),
        value, profile, parent, restart));
    EXPECT_EQ(value, 31);
    EXPECT_EQ(restart, 1);
    EXPECT_TRUE(proto.ParseUploadReply(Reply("CreateUpload", "<clientupload-id>31</clientupload-id>"), value,
                                       profile, parent, restart));
    EXPECT_EQ(restart, 0);
    EXPECT_TRUE(proto.ParseUploadReply(
        Reply("UploadBlock", "<blockresult>2</blockresult><profile>" + B64("P") +
                                 "</profile><parentfolder-id>12</parentfolder-id>"),
        value, profile, parent, restart));
    EXPECT_EQ(profile, CString(u"P"));
    EXPECT_EQ(parent, 12);
    EXPECT_FALSE(proto.ParseUploadReply(Reply("UploadBlock", "<blockresult>2</blockresult>"), value, profile,
                                        parent, restart));
    EXPECT_FALSE(proto.ParseUploadReply(Reply("CreateDownload", ""), value, profile, parent, restart));

    EXPECT_TRUE(proto.ParseDownloadReply(Reply("CreateDownload",
                                               "<temp-download-package-apath></temp-download-package-apath>"
                                               "<temp-download-package-filesize>100</temp-download-package-filesize>"),
                                         value, payload, path, size));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(size, 100);
    EXPECT_TRUE(proto.ParseDownloadReply(Reply("CreateDownload",
                                               "<temp-download-package-apath>/t&amp;#038;</temp-download-package-apath>"
                                               "<temp-download-package-filesize>100</temp-download-package-filesize>"),
                                         value, payload, path, size));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(path, CString(u"/t&#038;")); // not unescaped
    EXPECT_TRUE(proto.ParseDownloadReply(
        Reply("DownloadBlock", "<blockresult>3</blockresult><blockpayload>xx</blockpayload>"), value, payload, path,
        size));
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(payload.IsEmpty());
    EXPECT_TRUE(proto.ParseDownloadReply(
        Reply("DownloadBlock", "<blockresult>1</blockresult><blockpayload>QUJD</blockpayload>"), value, payload, path,
        size));
    EXPECT_EQ(payload, CString(u"QUJD"));
    EXPECT_FALSE(proto.ParseDownloadReply(Reply("RemoveDownload", ""), value, payload, path, size));
}

} // namespace
