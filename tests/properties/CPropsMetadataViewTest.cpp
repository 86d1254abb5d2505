// Saved metadata views in the registry: rows round-trip in order, the names and types as stored,
// names compared without case, and damaged views that load what is there.
#include "properties/CPropsMetadataView.h"

#include "core/RegistrySettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// Saves metadata views under one program key of the registry and loads them back, partly through
// CPropsMetadataView and partly by raw value names. MakeSavedView derives each row from its index,
// so a test can work out what any stored row must hold. The damaged-view test goes round SaveView
// and writes the count and the tags itself, then loads them over a view that already has rows. The
// tests share the key, so they keep apart by using different view names.
const std::u16string kViewsProgramKey = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// A view is a subkey of the views root that bears the view's name, so "Dump" is opened as the
// root, a backslash and "Dump".
std::u16string SavedViewKey(const std::u16string& name) { return CPropsMetadataView::ViewsRoot(kViewsProgramKey) + u"\\" + name; }

// Mixes title rows and field rows. Rows 0, 7, 14 and so on are titles with tag and group -1; the
// others are fields with an empty title.
CPropsMetadataView MakeSavedView(int rows)
{
    CPropsMetadataView view;
    view.ShowMakerNotes = FALSE;
    for (int i = 0; i < rows; ++i) {
        CCustomPropertyData row;
        row.IsTitle = i % 7 == 0;
        // Row 7 becomes "Title H", as 7 counts on from 'A'. The letters start again after 26 rows.
        row.Title = row.IsTitle ? u"Title " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) : u"";
        // Multiples of 14 are also multiples of 7, so only title rows are ever collapsed.
        row.IsCollapsed = i % 14 == 0;
        // Field tags run from 50 to 449 and then repeat, so row 12 gets 62.
        row.Tag = row.IsTitle ? -1 : 50 + i % 400;
        row.Group = row.IsTitle ? -1 : i % 30;
        view.m_rows.push_back(row);
    }
    return view;
}

TEST(PropsMetadataViewTest, RowsRoundTripInOrder)
{
    // With 10001 rows the last index is 10000, one digit more than the four that names such as
    // Property0012Tag are padded to.
    for (const int rows : {0, 3, 10001}) {
        SCOPED_TRACE(rows);
        const CPropsMetadataView saved = MakeSavedView(rows);
        saved.SaveView(kViewsProgramKey, u"Mine");
        // The target starts with two rows and the opposite flag, so the load has to replace both.
        // For the saved view of 0 rows this means that the two rows must go.
        CPropsMetadataView loaded = MakeSavedView(2);
        loaded.ShowMakerNotes = TRUE;
        CPropsMetadataView::LoadMetadataView(loaded, kViewsProgramKey, u"Mine");
        EXPECT_EQ(loaded.ShowMakerNotes, FALSE);
        EXPECT_TRUE(loaded.m_rows == saved.m_rows);
        // Each pass saves under the same name, so the view is removed before a shorter or longer
        // one follows.
        CPropsMetadataView::DeleteMetadataView(kViewsProgramKey, u"Mine");
        EXPECT_FALSE(CPropsMetadataView::MetadataViewExists(kViewsProgramKey, u"Mine"));
    }
}

TEST(PropsMetadataViewTest, StoredNamesAndTypes)
{
    MakeSavedView(13).SaveView(kViewsProgramKey, u"Dump");
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, SavedViewKey(u"Dump").c_str());
    struct Case {
        const char16_t* name;
        DWORD type;
    };
    // Row 0 is a title and row 12 a field, the two ends of a 13-row view, so both kinds of row are
    // looked up by name.
    const Case cases[] = {
        {u"ShowMakerNotes", REG_DWORD},       {u"MetadataPaneInfoCount", REG_DWORD}, {u"Property0000IsTitle", REG_DWORD},
        {u"Property0000Title", REG_SZ},       {u"Property0012IsCollapsed", REG_DWORD}, {u"Property0012Tag", REG_DWORD},
        {u"Property0012Group", REG_DWORD},
    };
    for (const Case& c : cases) {
        DWORD type = 0;
        // Without a buffer the call is used for the value's type alone; the size is not checked.
        DWORD size = 0;
        EXPECT_EQ(key.ReadTyped(c.name, &type, nullptr, &size), ERROR_SUCCESS) << std::string(c.name, c.name + 5);
        EXPECT_EQ(type, c.type);
    }
    EXPECT_EQ(key.ReadInt(u"MetadataPaneInfoCount", -1), 13);
    // 12 is no multiple of 7, so row 12 is a field with tag 50 + 12. The default 0 would show a
    // missing value.
    EXPECT_EQ(key.ReadInt(u"Property0012Tag", 0), 62);
}

TEST(PropsMetadataViewTest, NamesIgnoreCaseAndTheCurrentNameIsTheDefaultValue)
{
    MakeSavedView(1).SaveView(kViewsProgramKey, u"Travel");
    EXPECT_TRUE(CPropsMetadataView::MetadataViewExists(kViewsProgramKey, u"tRAVEL"));
    EXPECT_FALSE(CPropsMetadataView::MetadataViewExists(kViewsProgramKey, u"Travels"));
    // The name already in the vector shows that the views found are appended to what the caller
    // has.
    std::vector<std::u16string> names{u"kept"};
    EXPECT_TRUE(CPropsMetadataView::EnumMetadataViews(kViewsProgramKey, names));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"kept", u"Travel"}));

    // Before a current name is stored, the caller's string has to stay as it was.
    std::u16string current = u"unchanged";
    CPropsMetadataView::GetCurrentMetadataViewName(kViewsProgramKey, current);
    EXPECT_EQ(current, u"unchanged");
    CPropsMetadataView::SetCurrentMetadataViewName(kViewsProgramKey, u"Travel");
    CPropsMetadataView::GetCurrentMetadataViewName(kViewsProgramKey, current);
    EXPECT_EQ(current, u"Travel");

    // An unsaved name leaves the rows.
    CPropsMetadataView view = MakeSavedView(4);
    CPropsMetadataView::LoadMetadataView(view, kViewsProgramKey, u"Nowhere");
    EXPECT_EQ(view.m_rows.size(), 4u);
}

TEST(PropsMetadataViewTest, DamagedViewsLoadWhatIsThere)
{
    struct Case {
        const char* name;
        std::int32_t count;
        std::vector<int> rowsWritten;  // indices written (tag = 100 + index)
        std::vector<int> tagsOverride; // per written row, a tag to store instead (0 none)
        std::size_t loaded;            // rows loaded; npos: the view keeps its rows
    };
    // With rows 0 and 3 written under a count of 4, the gap is skipped and two rows load. The tags
    // 520 and -3 drop their rows, which leaves one of three. A count of 1 hides the rows written
    // behind it, and a negative count leaves the view's own rows in place.
    const Case cases[] = {
        {"huge count", 2000000000, {0, 1}, {0, 0}, 2},
        {"negative count", -5, {0, 1}, {0, 0}, std::string::npos},
        {"rows missing", 4, {0, 3}, {0, 0}, 2},
        {"tags beyond the last", 3, {0, 1, 2}, {0, 520, -3}, 1},
        {"count below the rows", 1, {0, 1, 2}, {0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPropsMetadataView::DeleteMetadataView(kViewsProgramKey, u"Broken");
        {
            // The block ends the key object's lifetime before the view is loaded.
            CRegistrySettings key;
            key.Open(HKEY_CURRENT_USER, SavedViewKey(u"Broken").c_str());
            key.WriteInt(u"MetadataPaneInfoCount", c.count);
            for (std::size_t i = 0; i < c.rowsWritten.size(); ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "Property%04dTag", c.rowsWritten[i]);
                const std::u16string value(name, name + std::strlen(name));
                // Row 3 stores tag 103 unless an override is given. 0 means no override, so a tag
                // of 0 cannot be written this way.
                key.WriteInt(value.c_str(), c.tagsOverride[i] ? c.tagsOverride[i] : 100 + c.rowsWritten[i]);
            }
        }
        // Seven rows differ from every loaded count in the table, so a size of 7 can only mean
        // that the view kept its own.
        CPropsMetadataView view = MakeSavedView(7);
        CPropsMetadataView::LoadMetadataView(view, kViewsProgramKey, u"Broken");
        EXPECT_EQ(view.m_rows.size(), c.loaded == std::string::npos ? 7u : c.loaded);
        if (c.loaded != std::string::npos && c.loaded > 0) {
            // Index 0 is written without an override in each case, so the first row loaded carries
            // tag 100.
            EXPECT_EQ(view.m_rows[0].Tag, 100);
        }
    }
}

} // namespace
