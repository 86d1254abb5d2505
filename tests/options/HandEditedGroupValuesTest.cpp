#include "options/AcquireOptions.h"
#include "options/CompareOptions.h"
#include "options/GeneralOptions.h"
#include "options/GlobalOptions.h"
#include "options/OnlineOptions.h"
#include "options/ScannerOptions.h"
#include "options/TreeOptions.h"
#include "options/ViewerOptions.h"
#include "tests/options/GroupRowChecks.h"

#include <gtest/gtest.h>

namespace hand_edited_group_values_test {

using namespace options_test;

// Names whose stored form is not a plain number: texts, blocks, lists and numbered rows.
const char16_t* const kOddlyStoredNames[] = {
    u"DBFile",
    u"DBFileHistory",
    u"ViewerBackgroundImage",
    u"ViewerPanLockPositionX",
    u"PropertyPaneInfoCount",
    u"PropertyPaneTitle",
    u"Property00Title",
    u"Property00Tag",
    u"ExifGroupPropertyStates",
    u"IptcGroupPropertyStates",
    u"BurnBasketTempFolder",
    u"PaneSizeRatio",
    u"BurnBasketLoadSaveFolder",
    u"CalendarDayTime",
    u"CategoryBurnImageLocation",
    u"CommonlyUsedSize",
    u"CommonlyUsedSizeBytes",
    u"scanner-pidl-0",
    u"scanner-pidl-1",
    u"AcquireNameTemplate",
    u"ImageMetaDataFields",
    u"OnlineTempFolder",
    u"ColorScheme",
    u"VaultrineIdMode",
};

void SaveAllMyGroups()
{
    const std::u16string key(kOptionKey);
    CGlobalOptions global(key);
    CViewerOptions viewer(key);
    viewer.Save();
    CGenericOptions generic(key);
    CPropertiesOptions properties(key);
    CBurnBasketOptions basket(key + u"\\BurnBasket");
    CCalendarViewOptions calendar(key);
    CCategoryTreeOptions category(key);
    CScannerOptions scanner(key);
    CAcquireOptions acquire(key);
    CCompareOptions compare(key);
    COnlineOptions online(key);
    online.Save();
}

TEST(HandEditedGroupValues, AnyTypeAndLengthLoadsAndSavesWithoutHarm)
{
    ASSERT_TRUE(LoadOptionsBundle());
    const std::vector<std::vector<BYTE>> contents = {
        {},
        {0x41},
        {0xFF, 0xFF, 0xFF},
        {0x41, 0x00, 0x42, 0x00}, // text without its NUL
        {0x41, 0x00, 0x42},       // odd length
        std::vector<BYTE>(4096, 0xFF),
    };
    const DWORD types[] = {REG_SZ, REG_DWORD, REG_BINARY, REG_MULTI_SZ};
    for (const std::vector<BYTE>& bytes : contents) {
        for (DWORD type : types) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << bytes.size() << " bytes");
            for (const char16_t* name : kOddlyStoredNames) {
                ASSERT_TRUE(WriteStored(kOptionKey, name, type, bytes));
                ASSERT_TRUE(WriteStored(std::u16string(kOptionKey) + u"\\BurnBasket", name, type, bytes));
                ASSERT_TRUE(WriteStored(std::u16string(kOptionKey) + u"\\ZELOnline", name, type, bytes));
            }
            ASSERT_TRUE(WriteStored(std::u16string(kOptionKey) + u"\\ImpRenameTemplates\\0", u"Name", type, bytes));
            SaveAllMyGroups();
            // What Save wrote loads again as it was written.
            SaveAllMyGroups();
            EXPECT_EQ(ReadStored(std::u16string(kOptionKey) + u"\\BurnBasket", u"PaneSizeRatio")->bytes.size(), 8u);
            EXPECT_EQ(ReadStored(kOptionKey, u"ExifGroupPropertyStates")->bytes.size(), 144u);
            EXPECT_EQ(ReadStored(kOptionKey, u"ColorScheme")->bytes.size(), 4u);
        }
    }
    orquil::lang::UnloadBundle();
}

} // namespace hand_edited_group_values_test
