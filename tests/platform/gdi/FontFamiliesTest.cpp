// The face lists' family names: the font database's foundry suffix goes, each family once.
#include "platform/gdi/FontFamilies.h"

#include <gtest/gtest.h>

using orquil::gdi::UserFontFamilies;

// Only a bracketed part that ends a longer name is removed. Names that become equal merge into the
// first of them and the order stays: the two C059 entries and Z003 give C059, Z003.
TEST(FontFamilies, TheFoundrySuffixGoesAndEachFamilyStandsOnce)
{
    struct Case {
        const char* what;
        QStringList families;
        QStringList shown;
    } cases[] = {
        {"plain names stay", {"DejaVu Sans", "Noto Serif"}, {"DejaVu Sans", "Noto Serif"}},
        {"one foundry's suffix", {"C059 [UKWN]", "DejaVu Sans"}, {"C059", "DejaVu Sans"}},
        {"two foundries give one family", {"C059 [UKWN]", "C059 [URW]", "Z003"}, {"C059", "Z003"}},
        {"a plain name beside its suffixed twin", {"Nimbus Sans", "Nimbus Sans [URW]"}, {"Nimbus Sans"}},
        {"brackets inside a name are its own", {"Font [Beta] Sans"}, {"Font [Beta] Sans"}},
        {"a name that is only a suffix is kept", {"[UKWN]"}, {"[UKWN]"}},
        {"nothing installed", {}, {}},
    };
    // The row's description is printed on failure, to tell which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(UserFontFamilies(c.families), c.shown) << c.what;
}
