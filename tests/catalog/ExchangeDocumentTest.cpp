// The exchange document: written and read back whole, refused when damaged, of another version or
// when it asks for outside entities.

#include "catalog/exchange/CXMLZELDatabase.h"
#include "catalog/storage/DBResults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class ExchangeDocumentTest : public ::testing::Test {
protected:
    std::filesystem::path File(const char* name) const { return temp.path() / name; }
    orquil::test::ScopedTempDir temp;
};

TEST_F(ExchangeDocumentTest, WrittenDocumentReadsBackWhole)
{
    CXMLZELDatabase document;
    document.SetVersion(u"1.11.0");
    auto root = std::make_unique<CXMLFolderRoot>();
    root->SetName(u"Photos");
    root->SetRootType(u"Local");
    root->SetDBRootPath(u"Local/1234-ABCD");
    document.AddFolderRoot(std::move(root));
    auto asset = std::make_unique<CXMLAsset>();
    asset->SetName(u"Été <2024> & \"friends\".jpg");
    asset->SetFolder(u"Holidays/Alps");
    asset->SetRating(4);
    asset->SetCRC(-123456789);
    asset->AddKeyword(std::make_unique<CXMLAssetKeyword>(u"mountain"));
    asset->AddCategory(std::make_unique<CXMLAssetCategory>(u"Travel/Europe"));
    document.AddAsset(std::move(asset));
    auto keyword = std::make_unique<CXMLElement>();
    keyword->SetAttribute(u"Name", u"mountain");
    document.AddKeyword(std::move(keyword));
    ASSERT_TRUE(document.Write(File("export.xml")));

    const auto back = CXMLZELDatabase::Parse(File("export.xml"));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(u"1.11.0", back->GetVersion());
    EXPECT_EQ(1, back->GetKeywordCount());
    EXPECT_EQ(0, back->GetCategoryCount());
    ASSERT_EQ(1, back->GetFolderRootCount());
    EXPECT_EQ(u"Local/1234-ABCD", back->GetFolderRoot(0)->GetAttribute(u"DBRootPath"));
    ASSERT_EQ(1, back->GetAssetCount());
    const CXMLAsset& read = *back->GetAsset(0);
    EXPECT_EQ(u"Été <2024> & \"friends\".jpg", read.GetAttribute(u"Name"));
    EXPECT_EQ(u"4", read.GetAttribute(u"Rating"));
    EXPECT_EQ(u"-123456789", read.GetAttribute(u"CRC"));
    ASSERT_EQ(1u, read.Keywords().size());
    EXPECT_EQ(u"mountain", read.Keywords()[0]->GetText());
    ASSERT_EQ(1u, read.Categories().size());
    EXPECT_EQ(u"Travel/Europe", read.Categories()[0]->GetText());
    EXPECT_EQ(nullptr, back->GetAsset(1));
}

TEST_F(ExchangeDocumentTest, UnusableFilesAreRefused)
{
    CXMLZELDatabase document;
    document.SetVersion(u"1.11.0");
    ASSERT_TRUE(document.Write(File("good.xml")));
    EXPECT_EQ(kDBSuccess, CheckExchangeFile(File("good.xml"), u"1.11.0"));
    EXPECT_EQ(kDBImportUnusable, CheckExchangeFile(File("good.xml"), u"1.11.1"));
    EXPECT_EQ(kDBImportUnusable, CheckExchangeFile(File("missing.xml"), u"1.11.0"));

    orquil::test::WriteFile(File("cut.xml"), "<?xml version=\"1.0\"?><ZELDatabase Version=\"1.11.0\"><Assets>");
    orquil::test::WriteFile(File("other.xml"), "<?xml version=\"1.0\"?><Other Version=\"1.11.0\"/>");
    orquil::test::WriteFile(File("secret.txt"), "1.11.0");
    orquil::test::WriteFile(File("entity.xml"), "<?xml version=\"1.0\"?><!DOCTYPE ZELDatabase [<!ENTITY v SYSTEM \"" +
                                                    File("secret.txt").string() +
                                                    "\">]><ZELDatabase Version=\"&v;\"/>");
    for (const char* name : {"cut.xml", "other.xml", "entity.xml"})
        EXPECT_EQ(kDBImportUnusable, CheckExchangeFile(File(name), u"1.11.0")) << name;
}

} // namespace
