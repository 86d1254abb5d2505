// The exchange document: the file's layout byte for byte, a round trip, the reader's grammar as a
// table of inputs with the message each refusal records, and files the import cannot use.

#include "catalog/exchange/CXMLZELDatabase.h"
#include "catalog/storage/DBResults.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

std::string Utf16Bytes(std::u16string_view text, bool bom = false)
{
    std::string bytes;
    if (bom)
        bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

class ExchangeDocumentTest : public ::testing::Test {
protected:
    std::filesystem::path File(const char* name) const { return temp.path() / name; }
    std::unique_ptr<CXMLZELDatabase> Read(std::u16string_view text, std::u16string* error = nullptr, bool bom = false)
    {
        orquil::test::WriteFile(File("input.txt"), Utf16Bytes(text, bom));
        return CXMLZELDatabase::Parse(File("input.txt"), error);
    }
    orquil::test::ScopedTempDir temp;
};

std::unique_ptr<CXMLZELDatabase> SampleDocument()
{
    auto made = std::make_unique<CXMLZELDatabase>();
    CXMLZELDatabase& document = *made;
    document.SetVersion(u"1.11.0");
    auto keyword = std::make_unique<CXMLKeyword>();
    keyword->SetName(u"Places");
    keyword->SetAttributes(2);
    auto child = std::make_unique<CXMLKeyword>();
    child->SetName(u"Paris & <Rome>");
    child->SetAttributes(0);
    keyword->AddKeyword(std::move(child));
    document.AddKeyword(std::move(keyword));
    auto category = std::make_unique<CXMLCategory>();
    category->SetName(u"Trips");
    category->SetAttributes(1);
    category->SetIconID(7);
    document.AddCategory(std::move(category));
    auto asset = std::make_unique<CXMLAsset>();
    asset->SetName(u"Été \"2024\".jpg");
    asset->SetFolder(u"<Local\\1A2B3C4D>\\Trips\\");
    asset->SetFileType(u"JPEG");
    asset->SetCRC(-12);
    asset->SetCaption(u" two\nlines ");
    asset->SetRating(4);
    asset->AddKeyword(std::make_unique<CXMLAssetKeyword>(u"Places\\Paris & <Rome>"));
    asset->AddKeyword(std::make_unique<CXMLAssetKeyword>(u"Places"));
    asset->AddCategory(std::make_unique<CXMLAssetCategory>(u"Trips"));
    document.AddAsset(std::move(asset));
    auto root = std::make_unique<CXMLFolderRoot>();
    root->SetName(u"/media/photos");
    root->SetDiscID(u"1A2B3C4D");
    root->SetRootType(u"Local");
    root->SetDBRootPath(u"Local\\1A2B3C4D");
    document.AddFolderRoot(std::move(root));
    return made;
}

constexpr std::u16string_view kSampleText =
    u"<ZELDB Version=\"1.11.0\">\n"
    u"<KeywordList>\n"
    u"<Keyword>\n<Name>Places</Name>\n<Attributes>2</Attributes>\n"
    u"<KeywordList>\n"
    u"<Keyword>\n<Name>Paris &amp; &lt;Rome&gt;</Name>\n<Attributes>0</Attributes>\n</Keyword>"
    u"</KeywordList>\n"
    u"</Keyword></KeywordList>\n"
    u"<CategoryList>\n"
    u"<Category>\n<Name>Trips</Name>\n<Attributes>1</Attributes>\n<IconID>7</IconID>\n</Category>"
    u"</CategoryList>\n"
    u"<AssetList>\n"
    u"<Asset>\n<Name>Été &quot;2024&quot;.jpg</Name>\n<Folder>&lt;Local\\1A2B3C4D&gt;\\Trips\\</Folder>\n"
    u"<FileType>JPEG</FileType>\n<ImageType></ImageType>\n<CRC>-12</CRC>\n<Caption> two\nlines </Caption>\n"
    u"<Rating>4</Rating>\n"
    u"<AssetKeywordList>\n<AssetKeyword>Places\\Paris &amp; &lt;Rome&gt;</AssetKeyword>"
    u"<AssetKeyword>Places</AssetKeyword></AssetKeywordList>\n"
    u"<AssetCategoryList>\n<AssetCategory>Trips</AssetCategory></AssetCategoryList>\n"
    u"</Asset></AssetList>\n"
    u"<FolderRootList>\n"
    u"<FolderRoot>\n<Name>/media/photos</Name>\n<DiscID>1A2B3C4D</DiscID>\n<RootType>Local</RootType>\n"
    u"<SysPath></SysPath>\n<DBRootPath>Local\\1A2B3C4D</DBRootPath>\n<VolumeLabel></VolumeLabel>\n"
    u"<FileSystemType></FileSystemType>\n</FolderRoot></FolderRootList>\n"
    u"</ZELDB>";

TEST_F(ExchangeDocumentTest, TheFileHoldsTheLayoutInUtf16AndReadsBackWhole)
{
    const auto sample = SampleDocument();
    const CXMLZELDatabase& document = *sample;
    EXPECT_EQ(kSampleText, document.ToText());
    ASSERT_TRUE(document.Write(File("export.txt")));
    EXPECT_EQ(Utf16Bytes(kSampleText), orquil::test::ReadFile(File("export.txt"))) << "no byte-order mark";

    std::u16string error;
    const auto back = CXMLZELDatabase::Parse(File("export.txt"), &error);
    ASSERT_NE(nullptr, back) << orquil::text::Utf16ToUtf8(error);
    EXPECT_EQ(kSampleText, back->ToText());
    ASSERT_EQ(1, back->GetKeywordCount());
    ASSERT_EQ(1u, back->GetKeyword(0)->Children().size());
    EXPECT_EQ(u"Paris & <Rome>", back->GetKeyword(0)->Children()[0]->GetAttribute(u"Name"));
    const CXMLAsset& asset = *back->GetAsset(0);
    EXPECT_EQ(u" two\nlines ", asset.GetAttribute(u"Caption")) << "blanks and line feeds stay";
    EXPECT_FALSE(asset.HasAttribute(u"ImageType")) << "empty content reads as absent";
    EXPECT_EQ(u"-12", asset.GetAttribute(u"CRC"));
    ASSERT_EQ(2u, asset.Keywords().size());
    EXPECT_EQ(u"Places\\Paris & <Rome>", asset.Keywords()[0]->GetText());
    EXPECT_EQ(nullptr, back->GetAsset(1));

    CXMLZELDatabase empty;
    empty.SetVersion(u"1.11.0");
    EXPECT_EQ(u"<ZELDB Version=\"1.11.0\">\n</ZELDB>", empty.ToText());
}

TEST_F(ExchangeDocumentTest, TheReaderFollowsTheGrammar)
{
    const std::u16string head = u"<ZELDB Version=\"1.11.0\">\n";
    const std::u16string keyword = u"<Keyword>\n<Name>k</Name>\n<Attributes>0</Attributes>\n</Keyword>";
    const std::u16string root = u"<FolderRoot>\n<Name>n</Name>\n<DiscID>d</DiscID>\n<RootType>Local</RootType>\n"
                                u"<SysPath>s</SysPath>\n<DBRootPath>p</DBRootPath>\n<VolumeLabel>v</VolumeLabel>\n";
    const auto asset = [](const std::u16string& name) {
        return u"<AssetList>\n<Asset>\n<Name>" + name +
               u"</Name>\n<Folder>f</Folder>\n<FileType>t</FileType>\n<ImageType></ImageType>\n</Asset></AssetList>\n";
    };
    struct Case {
        const char* what;
        std::u16string text;
        std::u16string error; ///< empty: read
    };
    const Case cases[] = {
        {"an empty catalogue", head + u"</ZELDB>", u""},
        {"an empty root element", u"<ZELDB Version='1.11.0'/>", u""},
        {"a byte-order mark, declaration, doctype and comments",
         u"\uFEFF<?xml version=\"1.0\"?><!DOCTYPE ZELDB [<!ELEMENT x (y)>]><!-- a -->" + head +
             u"<!-- b --></ZELDB> trailing text",
         u""},
        {"an empty keyword list", head + u"<KeywordList></KeywordList>\n</ZELDB>",
         u"At least one element expected in repetition"},
        {"a blank inside the keyword list's tag", head + u"<KeywordList >" + keyword + u"</KeywordList>\n</ZELDB>",
         u"Char expected: >\n"},
        {"a blank inside a keyword's tag", head + u"<KeywordList><Keyword >" + keyword.substr(9) +
                                               u"</KeywordList>\n</ZELDB>",
         u""},
        {"empty asset lists", head + u"<AssetList/><FolderRootList />\n</ZELDB>", u""},
        {"a name in empty-element form", head + u"<KeywordList><Keyword><Name/></Keyword></KeywordList></ZELDB>",
         u"Char expected: >\n"},
        {"leaves out of order",
         head + u"<KeywordList><Keyword><Attributes>0</Attributes><Name>k</Name></Keyword></KeywordList></ZELDB>",
         u"String expected: <Name\n"},
        {"a tag followed by a letter", head + u"<KeywordList><Keyword><NameX>k</NameX></Keyword></KeywordList></ZELDB>",
         u"White space expected after TAG"},
        {"a file system type in empty-element form",
         head + u"<FolderRootList>" + root + u"<FileSystemType />\n</FolderRoot></FolderRootList></ZELDB>", u""},
        {"a numeric character reference", head + asset(u"a&#38;b") + u"</ZELDB>", u"Other character expected (146)"},
        {"a wrong entity after a", head + asset(u"a&axx;") + u"</ZELDB>", u"Other character expected (145)"},
        {"a version with a blank before the equals sign", u"<ZELDB Version =\"1\"></ZELDB>",
         u"Mandatory attribute missing: Version in ZELDB"},
        {"two versions", u"<ZELDB Version=\"1\" Version=\"2\"></ZELDB>", u"Duplicate attribute: Version"},
        {"an unquoted version", u"<ZELDB Version=1></ZELDB>", u"Quote expected"},
        {"another root", u"<Other Version=\"1\"/>", u"String expected: <ZELDB\n"},
        {"a file cut inside a value", head + u"<AssetList>\n<Asset>\n<Name>abc", u"Unexpected end of file"},
        {"a file cut inside a comment", head + u"<!-- no end", u"Unexpected end of file"},
        {"the lowest attributes", head + u"<KeywordList><Keyword><Name>k</Name><Attributes>-2147483648</Attributes>"
                                         u"</Keyword></KeywordList></ZELDB>", u""},
        {"attributes past the range", head + u"<KeywordList><Keyword><Name>k</Name><Attributes>2147483648</Attributes>"
                                             u"</Keyword></KeywordList></ZELDB>", u"Value out of range"},
        {"an icon far past the range", head + u"<CategoryList><Category><Name>c</Name><Attributes>0</Attributes>"
                                              u"<IconID>-99999999999999999999</IconID></Category></CategoryList></ZELDB>",
         u"Value out of range"},
    };
    for (const Case& c : cases) {
        std::u16string error;
        const auto document = Read(c.text, &error);
        if (c.error.empty())
            EXPECT_NE(nullptr, document) << c.what << ": " << orquil::text::Utf16ToUtf8(error);
        else
            EXPECT_TRUE(document == nullptr && error == c.error)
                << c.what << ": " << orquil::text::Utf16ToUtf8(error);
    }
}

TEST_F(ExchangeDocumentTest, ValuesAreReadAsTheFileHoldsThem)
{
    const std::u16string head = u"<ZELDB Version=\"1.11.0\">\n";
    const auto document = Read(head +
                               u"<AssetList>\n<Asset>\n<Name>a&nbsp;b<![CDATA[<&x>]]>c</Name>\n<Folder>f</Folder>\n"
                               u"<FileType>t</FileType>\n<ImageType></ImageType>\n<Rating> </Rating>\n"
                               u"</Asset></AssetList>\n</ZELDB>",
                               nullptr, true);
    ASSERT_NE(nullptr, document);
    const CXMLAsset& asset = *document->GetAsset(0);
    EXPECT_EQ(u"a b<&x>c", asset.GetAttribute(u"Name")) << "&nbsp; is a plain space; CDATA is literal";
    EXPECT_EQ(u"0", asset.GetAttribute(u"Rating")) << "an integer without digits";
    EXPECT_EQ(u"1.11.0", document->GetVersion());
}

TEST_F(ExchangeDocumentTest, UnusableFilesAreRefusedAndAFailedWriteKeepsTheOldFile)
{
    const auto sample = SampleDocument();
    const CXMLZELDatabase& document = *sample;
    ASSERT_TRUE(document.Write(File("good.txt")));
    EXPECT_EQ(kDBSuccess, CheckExchangeFile(File("good.txt"), u"1.11.0"));
    EXPECT_EQ(kDBImportUnusable, CheckExchangeFile(File("good.txt"), u"1.11.1"));
    EXPECT_EQ(kDBImportUnusable, CheckExchangeFile(File("missing.txt"), u"1.11.0"));
    // The UTF-8 form of the same text is no exchange file.
    orquil::test::WriteFile(File("utf8.txt"), orquil::text::Utf16ToUtf8(std::u16string(kSampleText)));
    EXPECT_EQ(kDBImportUnusable, CheckExchangeFile(File("utf8.txt"), u"1.11.0"));
    // A document cut inside a code unit.
    orquil::test::WriteFile(File("odd.txt"), Utf16Bytes(kSampleText).substr(0, 101));
    EXPECT_EQ(kDBImportUnusable, CheckExchangeFile(File("odd.txt"), u"1.11.0"));

    EXPECT_FALSE(document.Write(File("no-such-folder") / "x.txt"));
    EXPECT_FALSE(std::filesystem::exists(File("no-such-folder")));
}


/// FNV-1a over the bytes: a short fixed record of a large file's exact content.
std::uint64_t Digest(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

std::u16string Digits(int n)
{
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

/// Enough assets for the reader's window to move many times, with values of every kind that
/// escape or decode, some crossing the window's pages.
std::unique_ptr<CXMLZELDatabase> LargeDocument()
{
    auto made = SampleDocument();
    for (int i = 0; i < 1500; ++i) {
        auto asset = std::make_unique<CXMLAsset>();
        asset->SetName(u"IMG_" + Digits(i) + u".JPG");
        asset->SetFolder(u"Local\\1A2B3C4D\\Pictures\\" + Digits(2000 + i % 7) + u"\\");
        asset->SetFileType(u"JPEG Files");
        if (i % 3 != 0)
            asset->SetImageType(u"JPEG");
        asset->SetSortOrder(i % 5);
        asset->SetCRC(i * 7919 - 5000000);
        if (i % 4 == 0)
            asset->SetDBDate(u"2013-05-10 12:30:00");
        asset->SetCaption(u"\"Sea\" & <sand> 'day' é " + Digits(i) + std::u16string(std::size_t(i % 97), u'x'));
        if (i % 11 == 0)
            asset->SetNotes(std::u16string(std::size_t(300 + i), u'n') + u"&\n");
        asset->SetRating(i % 6);
        if (i % 2 == 0)
            asset->AddKeyword(std::make_unique<CXMLAssetKeyword>(u"Places\\Paris & <Rome>"));
        if (i % 5 == 0)
            asset->AddCategory(std::make_unique<CXMLAssetCategory>(u"Trips"));
        made->AddAsset(std::move(asset));
    }
    return made;
}

TEST_F(ExchangeDocumentTest, ALargeDocumentKeepsItsExactBytesAndReadsBackAcrossTheWindow)
{
    const auto document = LargeDocument();
    const std::u16string text = document->ToText();
    ASSERT_TRUE(document->Write(File("large.txt")));
    const std::string bytes = orquil::test::ReadFile(File("large.txt"));
    EXPECT_EQ(Utf16Bytes(text), bytes);
    EXPECT_EQ(1494206u, bytes.size());
    EXPECT_EQ(17656544981219099205ull, Digest(bytes)) << std::hex << Digest(bytes);

    std::u16string error;
    const auto back = CXMLZELDatabase::Parse(File("large.txt"), &error);
    ASSERT_NE(nullptr, back) << orquil::text::Utf16ToUtf8(error);
    EXPECT_EQ(text, back->ToText());
    ASSERT_EQ(1501, back->GetAssetCount());
    const CXMLAsset& asset = *back->GetAsset(1001);
    EXPECT_EQ(u"\"Sea\" & <sand> 'day' é 1000" + std::u16string(30, u'x'), asset.GetAttribute(u"Caption"));
    EXPECT_EQ(u"2919000", asset.GetAttribute(u"CRC"));
    EXPECT_EQ(u"JPEG", asset.GetAttribute(u"ImageType"));
    EXPECT_FALSE(back->GetAsset(1000)->HasAttribute(u"ImageType")) << "an empty value reads as absent";
}

/// FNV-1a of the text and an end mark.
void Mix(std::uint64_t& hash, std::u16string_view text)
{
    for (char16_t unit : text)
        hash = (hash ^ unit) * 1099511628211ull;
    hash = (hash ^ 0xFFFF) * 1099511628211ull;
}

/// FNV-1a over every leaf of an element as read: each name with whether it is held and its value.
void HashLeaves(std::uint64_t& hash, const CXMLElement& element)
{
    static const char16_t* const names[] = {
        u"Name",    u"Folder",      u"FileType",       u"ImageType", u"SortOrder",  u"CRC",   u"DBDate",
        u"Caption", u"Label",       u"Author",         u"Notes",     u"Rating",     u"DiscID", u"RootType",
        u"SysPath", u"DBRootPath",  u"VolumeLabel",    u"FileSystemType", u"NewName", u"Attributes", u"IconID"};
    const auto add = [&hash](std::u16string_view text) { Mix(hash, text); };
    for (const char16_t* name : names) {
        add(name);
        add(element.HasAttribute(name) ? u"+" : u"-");
        add(element.GetAttribute(name));
    }
}

template <class Tree> void HashTree(std::uint64_t& hash, const Tree& node)
{
    HashLeaves(hash, node);
    hash = (hash ^ node.Children().size()) * 1099511628211ull;
    for (const auto& child : node.Children())
        HashTree(hash, *child);
}

TEST_F(ExchangeDocumentTest, EveryValueOfAManyAssetFileReadsAsBefore)
{
    // Every leaf kind, set, empty and absent, over enough assets for the reader's window to move.
    auto document = LargeDocument();
    for (int i = 0; i < 40; ++i) {
        auto asset = std::make_unique<CXMLAsset>();
        asset->SetName(u"Full " + Digits(i));
        asset->SetFolder(i % 2 ? u"Local\\1A2B3C4D\\" : u"");
        asset->SetFileType(u"TIFF");
        asset->SetImageType(u"TIFF");
        asset->SetSortOrder(-i);
        asset->SetCRC(i == 0 ? INT32_MIN : INT32_MAX - i);
        asset->SetDBDate(u"2020-01-0" + Digits(1 + i % 9) + u" 00:00:00");
        asset->SetCaption(std::u16string(std::size_t(i * 37), u'c') + u"&lt;");
        asset->SetLabel(i % 3 ? u"Red" : u"");
        asset->SetAuthor(u"A. \"Author\" " + Digits(i));
        asset->SetNotes(u"n<![CDATA[x]]>" + Digits(i));
        asset->SetRating(5);
        for (int k = 0; k < i % 4; ++k)
            asset->AddKeyword(std::make_unique<CXMLAssetKeyword>(u"K" + Digits(k)));
        if (i % 3 == 1)
            asset->AddCategory(std::make_unique<CXMLAssetCategory>(u""));
        document->AddAsset(std::move(asset));
    }
    auto category = std::make_unique<CXMLCategory>();
    category->SetName(u"People");
    category->SetAttributes(-3);
    category->SetNewName(u"Persons");
    auto child = std::make_unique<CXMLCategory>();
    child->SetName(u"Friends");
    child->SetAttributes(1);
    child->SetIconID(12);
    category->AddCategory(std::move(child));
    document->AddCategory(std::move(category));
    auto keyword = std::make_unique<CXMLKeyword>();
    keyword->SetName(u"Old");
    keyword->SetAttributes(1);
    keyword->SetNewName(u"New");
    document->AddKeyword(std::move(keyword));
    auto root = std::make_unique<CXMLFolderRoot>();
    root->SetName(u"D:\\");
    root->SetDiscID(u"99");
    root->SetRootType(u"CD/DVD");
    root->SetSysPath(u"/media/cd");
    root->SetDBRootPath(u"CD/DVD\\99");
    root->SetVolumeLabel(u"DISC & <1>");
    root->SetFileSystemType(u"iso9660");
    document->AddFolderRoot(std::move(root));
    ASSERT_TRUE(document->Write(File("full.txt")));

    std::u16string error;
    const auto back = CXMLZELDatabase::Parse(File("full.txt"), &error);
    ASSERT_NE(nullptr, back) << orquil::text::Utf16ToUtf8(error);
    std::uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < back->GetKeywordCount(); ++i)
        HashTree(hash, *back->GetKeyword(i));
    for (int i = 0; i < back->GetCategoryCount(); ++i)
        HashTree(hash, *back->GetCategory(i));
    for (int i = 0; i < back->GetAssetCount(); ++i) {
        const CXMLAsset& asset = *back->GetAsset(i);
        HashLeaves(hash, asset);
        for (const auto& path : asset.Keywords())
            Mix(hash, u"k" + path->GetText());
        for (const auto& path : asset.Categories())
            Mix(hash, u"c" + path->GetText());
    }
    for (int i = 0; i < back->GetFolderRootCount(); ++i)
        HashLeaves(hash, *back->GetFolderRoot(i));
    EXPECT_EQ(1541, back->GetAssetCount());
    EXPECT_EQ(13880851581255376997ull, hash) << "the values the reader handed out before: " << hash;
}

TEST_F(ExchangeDocumentTest, LongValuesAndFilesCutAtEveryPlaceReadAsBefore)
{
    const std::u16string head = u"<ZELDB Version=\"1.11.0\">\n<AssetList>\n";
    const auto asset = [](const std::u16string& name) {
        return u"<Asset>\n<Name>" + name +
               u"</Name>\n<Folder>f</Folder>\n<FileType>t</FileType>\n<ImageType></ImageType>\n</Asset>";
    };
    // A value read while the window moves on is too long once its start has left the window.
    struct Long {
        std::size_t units;
        const char16_t* error; ///< empty: read whole
    };
    const Long longs[] = {{16000, u""}, {16384, u""}, {32000, u""}, {32768, u""},
                          {33000, u""}, {40000, u""}, {49000, u""}, {49200, u"Value too long"},
                          {70000, u"Value too long"}};
    for (const Long& l : longs) {
        std::u16string error;
        const std::u16string name(l.units, u'a');
        const auto document = Read(head + asset(name) + u"</AssetList>\n</ZELDB>", &error);
        EXPECT_EQ(std::u16string(l.error), error) << l.units;
        if (document && error.empty()) {
            EXPECT_EQ(name, document->GetAsset(0)->GetAttribute(u"Name")) << l.units;
        }
    }

    // Every cut of a document that spans pages: the same message at each.
    std::u16string text = head;
    for (int i = 0; i < 120; ++i)
        text += asset(u"n&amp;" + Digits(i) + std::u16string(std::size_t(i * 9), u'z'));
    text += u"</AssetList>\n</ZELDB>";
    std::map<std::u16string, int> messages;
    for (std::size_t cut = 1; cut < text.size(); cut += 97) {
        std::u16string error;
        const auto document = Read(text.substr(0, cut), &error);
        EXPECT_EQ(nullptr, document) << cut;
        ++messages[error];
    }
    std::string seen;
    for (const auto& [message, count] : messages)
        seen += orquil::text::Utf16ToUtf8(message) + "=" + std::to_string(count) + ";";
    EXPECT_EQ("Other character expected (145)=2;Other character expected (146)=4;Unexpected end of file=786;", seen);
}

} // namespace
