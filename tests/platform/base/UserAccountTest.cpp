// The user's full name from the account's comment field.
#include "platform/base/UserAccount.h"

#include <gtest/gtest.h>

// The name ends at the first comma and loses the spaces around it. Bytes are read as UTF-8, so C3
// A9 becomes the single unit U+00E9. An empty first part gives an empty name.
TEST(UserAccount, TheFullNameIsTheCommentsFirstPart)
{
    struct Case {
        const char* comment;
        std::u16string name;
    } cases[] = {
        {"Ada Lovelace,,,", u"Ada Lovelace"},
        {"Ada Lovelace,Room 4,555-1234,,", u"Ada Lovelace"},
        {"  Jos\xC3\xA9 Ni\xC3\xB1o ", u"Jos\u00E9 Ni\u00F1o"},
        {",,,", u""},
        {"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orquil::FullNameOfAccountComment(c.comment), c.name) << c.comment;
}
