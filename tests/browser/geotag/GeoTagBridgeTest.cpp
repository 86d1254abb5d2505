// The page's external object: its names, the argument types each call-back takes (a call with
// any other count or type is ignored and answers nothing), and the program's calls of the page.

#include "GeoTagTestSupport.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

/// Records which call-back ran with what.
struct RecordingScript : CGeoTagScript {
    // Names in the order the call-backs ran; the tests compare the whole list, so an extra call
    // fails too.
    std::vector<std::string> ran;
    // The comma operator records the name first and then yields the answer. This one answers true,
    // yet the table below expects the page to get false, so the page's answer does not follow the
    // handler here.
    bool OnInitResult(std::int32_t) override { return Ran("init"), true; }
    bool OnEntityMoved(std::int32_t, double, double) override { return Ran("moved"), true; }
    bool OnEntityDelete(std::int32_t) override { return Ran("delete"), true; }
    // Answers false on purpose of the check below, which expects the page to receive true: the
    // result for this call-back is fixed and not taken from the handler.
    bool OnZoomChanged(std::int32_t, std::int32_t) override { return Ran("zoom"), false; }
    bool OnBoundsChanged(const GeoTagBounds&) override { return Ran("bounds"), false; }
    bool OnMapTypeChanged(std::int32_t) override { return Ran("type"), false; }
    std::u16string OnGetAssetList(std::int32_t, std::int32_t, std::int32_t) override
    {
        Ran("assets");
        return u"<AssetList/>";
    }
    // A recognisable number, so the test can see the handler's integer reach the page unchanged.
    std::int32_t OnGetTopEntityOfCluster(std::int32_t) override { return Ran("top"), 100007; }
    bool OnCommitEntityLocation(std::int32_t) override { return Ran("commit"), true; }
    bool OnCommitAllLocations() override { return Ran("commit all"), true; }
    bool OnDiscardEntityMove(std::int32_t) override { return Ran("discard"), true; }
    bool OnDiscardAllMoves() override { return Ran("discard all"), true; }
    bool OnDoubleClicked(std::int32_t) override { return Ran("double"), false; }
    bool OnIsEntityMoved(std::int32_t) override { return Ran("is moved"), true; }
    bool OnReverseGeocodeButton() override { return Ran("geocode button"), false; }
    bool OnReverseGeocodeResult(const GeoTagGeocodeAnswer&) override { return Ran("geocode result"), false; }
    void Ran(const char* what) { ran.emplace_back(what); }
};

TEST(GeoTagDomExtensionTest, NamesAreLookedUpExactly)
{
    RecordingScript script;
    GeoTagDomExtension external(&script);
    const auto& names = GeoTagDomExtension::Names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::u16string name = names[i];
        DISPID id = 0;
        EXPECT_EQ(external.GetIDsOfNames(&name, 1, &id), S_OK);
        // Identifiers are the position in Names plus one, leaving 0 unused. Reordering that list
        // would renumber the members which the next test calls by number.
        EXPECT_EQ(id, static_cast<DISPID>(i + 1));
    }
    // Other letter case, a bare prefix, an empty name and a trailing blank must all miss, so
    // neither folding nor trimming takes place.
    for (const std::u16string& name : {std::u16string(u"gtcb_geonotifyinitresult"), std::u16string(u"GTCB_"),
                                      std::u16string(u""), std::u16string(u"GTCB_GeoNotifyInitResult ")}) {
        DISPID id = 0;
        EXPECT_EQ(external.GetIDsOfNames(&name, 1, &id), DISP_E_UNKNOWNNAME);
        // A failed lookup also overwrites the identifier, so a caller that skips the return code
        // does not go on with the 0 set above.
        EXPECT_EQ(id, DISPID_UNKNOWN);
    }
}

TEST(GeoTagDomExtensionTest, EachCallBackTakesOnlyItsTypes)
{
    const VARIANT i = VARIANT::I4(100001), d = VARIANT::R8(1.5), s = VARIANT::Bstr(u"x");
    // Booleans are compared in their VARIANT form, where true is -1 and false is 0.
    const struct {
        DISPID id;
        std::vector<VARIANT> good;
        std::vector<VARIANT> wrongType;
        const char* ran;
        VARTYPE resultType;
        std::int32_t resultValue; // the Boolean or integer answered
    } cases[] = {
        {1, {i}, {d}, "init", VT_BOOL, 0},
        {2, {i, d, d}, {i, i, d}, "moved", VT_BOOL, -1},
        {3, {i}, {s}, "delete", VT_BOOL, -1},
        {4, {i, i, d, d, d, d}, {i, i, d, d, d, i}, "zoom", VT_BOOL, -1},
        {5, {d, d, d, d}, {d, d, d, i}, "bounds", VT_BOOL, -1},
        {6, {i}, {VARIANT::Bool(true)}, "type", VT_BOOL, -1},
        {7, {i, i, i}, {i, d, i}, "assets", VT_BSTR, 0},
        {8, {i}, {d}, "top", VT_INT, 100007},
        {9, {i}, {d}, "commit", VT_BOOL, -1},
        {10, {}, {i}, "commit all", VT_BOOL, -1},
        {11, {i}, {s}, "discard", VT_BOOL, -1},
        {12, {}, {i}, "discard all", VT_BOOL, -1},
        {13, {i}, {d}, "is moved", VT_BOOL, -1},
        {14, {i}, {d}, "double", VT_BOOL, -1},
        {15, {}, {s}, "geocode button", VT_BOOL, -1},
        // Only the count of eight is checked.
        {16, {s, s, s, i, s, s, s, d}, {s, s, s, s, s, s, s}, "geocode result", VT_BOOL, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ran);
        RecordingScript script;
        GeoTagDomExtension external(&script);
        // VT_I4 with 77 is a marker: no call-back answers with that type, so a changed type proves
        // that a result was written.
        VARIANT result = VARIANT::I4(77);
        ASSERT_EQ(external.Invoke(c.id, c.good, &result), S_OK);
        ASSERT_EQ(script.ran, std::vector<std::string>{c.ran});
        EXPECT_EQ(result.vt, c.resultType);
        // The text result of the asset list is checked by type alone; the 0 in its row is not
        // compared.
        if (c.resultType == VT_BOOL) {
            EXPECT_EQ(result.boolVal, c.resultValue);
        }
        if (c.resultType == VT_INT) {
            EXPECT_EQ(result.lVal, c.resultValue);
        }
        // Without a result it still runs.
        EXPECT_EQ(external.Invoke(c.id, c.good, nullptr), S_OK);
        EXPECT_EQ(script.ran.size(), 2u);

        // One integer more than the valid list, so the count is wrong while the leading arguments
        // still fit. For the call-backs without parameters the wrong-type list is an extra
        // argument as well.
        std::vector<VARIANT> tooMany = c.good;
        tooMany.push_back(i);
        for (const auto& bad : {c.wrongType, tooMany}) {
            VARIANT untouched = VARIANT::I4(77);
            // An ignored call still returns S_OK; that the result stays untouched is the page's
            // only sign of it.
            EXPECT_EQ(external.Invoke(c.id, bad, &untouched), S_OK);
            EXPECT_EQ(untouched.vt, VT_I4);
            EXPECT_EQ(untouched.lVal, 77);
        }
        EXPECT_EQ(script.ran.size(), 2u) << "a call with wrong arguments is ignored";
    }
}

TEST(GeoTagDomExtensionTest, UnknownIdentifiersAreNoMembers)
{
    RecordingScript script;
    GeoTagDomExtension external(&script);
    // Valid identifiers run from 1 to 16, so 0 and 17 are the nearest misses and the other two the
    // extremes. Unlike wrong arguments, an unknown identifier is answered with an error.
    for (DISPID id : {DISPID{0}, DISPID{17}, DISPID{-1}, DISPID{0x7FFFFFFF}}) {
        VARIANT result;
        EXPECT_EQ(external.Invoke(id, {}, &result), DISP_E_MEMBERNOTFOUND);
    }
    EXPECT_TRUE(script.ran.empty());
}

TEST(GeoTagPageAnswers, NumbersSplitAtBars)
{
    const struct {
        std::u16string text;
        int parts;
        bool ok;
        std::vector<double> values;
    } cases[] = {
        {u"1.5|-2.25", 2, true, {1.5, -2.25}},
        {u"||1.5|||-2.25|", 2, true, {1.5, -2.25}},
        {u"1|2|3", 4, false, {}},
        {u"", 2, false, {}},
        {u"|||", 1, false, {}},
        {u" 7|x", 2, true, {7, 0}},
        {u"nan|inf", 2, true, {0, 0}},
        {u"1e400|2", 2, true, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        double out[4] = {9, 9, 9, 9};
        ASSERT_EQ(ParseGeoTagNumbers(c.text, out, c.parts), c.ok);
        // Failing rows list no values, so nothing is claimed about the output after a failure.
        for (std::size_t k = 0; k < c.values.size(); ++k)
            EXPECT_EQ(out[k], c.values[k]);
    }
}

TEST(GeoTagScriptCalls, FailedCallsGiveTheDefaults)
{
    FakePage page;
    CGeoTagScript script;
    EXPECT_EQ(script.GetMapZoom(), 1.0) << "no page at all";
    script.SetHost(&page);
    EXPECT_EQ(script.GetMapZoom(), 1.0) << "no such function";
    EXPECT_EQ(script.GetMapType(), 0);
    // Preset to distinct values, so a failed call that wrote even part of its answer would show.
    GeoTagBounds bounds{1, 2, 3, 4};
    // Three numbers where four are needed: the first would parse, but south must still keep its 1.
    page.answers[u"GT_GetMapBounds"] = VARIANT::Bstr(u"10|20|30");
    EXPECT_FALSE(script.GetMapBounds(bounds));
    EXPECT_EQ(bounds.south, 1);
    EXPECT_EQ(bounds.east, 4);
    page.answers[u"GT_GetMapBounds"] = VARIANT::R8(3);
    EXPECT_FALSE(script.GetMapBounds(bounds)) << "not a text";
    page.answers[u"GT_GetMapBounds"] = VARIANT::Bstr(u"10|20|30|40");
    EXPECT_TRUE(script.GetMapBounds(bounds));
    // The page's text runs south, west, north, east.
    EXPECT_EQ(bounds.west, 20);
    EXPECT_EQ(bounds.east, 40);

    // The text reads as a number but is not converted, so the default of 1 stands.
    page.answers[u"GT_GetMapZoom"] = VARIANT::Bstr(u"12");
    EXPECT_EQ(script.GetMapZoom(), 1.0) << "a text is no zoom";
    // An integer answer is accepted as well and widened to 12.0.
    page.answers[u"GT_GetMapZoom"] = VARIANT::I4(12);
    EXPECT_EQ(script.GetMapZoom(), 12.0);
    page.answers[u"GT_IsMapInited"] = VARIANT::Bstr(u"true");
    EXPECT_FALSE(script.IsMapInited());
    page.answers[u"GT_IsMapInited"] = VARIANT::Bool(true);
    EXPECT_TRUE(script.IsMapInited());
}

TEST(GeoTagScriptCalls, ArgumentsGoWithTheirTypes)
{
    FakePage page;
    page.ShowWorld();
    CGeoTagScript script;
    script.SetHost(&page);
    // The two flags travel differently: the fifth argument goes out as a Boolean, the sixth as an
    // integer.
    script.AddEntityCluster(3, 1.5, -2.5, 4, true, false);
    script.ZoomMapIn(1, 2);
    ASSERT_EQ(page.calls.size(), 2u);
    const auto& cluster = page.calls[0].args;
    ASSERT_EQ(cluster.size(), 6u);
    const VARTYPE expected[] = {VT_INT, VT_R8, VT_R8, VT_INT, VT_BOOL, VT_INT};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(cluster[k].vt, expected[k]) << k;
    // VARIANT_TRUE is -1; a plain 1 would not compare equal.
    EXPECT_EQ(cluster[4].boolVal, VARIANT_TRUE);
    EXPECT_EQ(page.calls[1].args.size(), 3u);
    // ZoomMapIn is given two numbers but sends three; the last is an integer 1 added by the call
    // itself.
    EXPECT_EQ(page.calls[1].args[2].lVal, 1);
}

} // namespace
} // namespace orquil::test
