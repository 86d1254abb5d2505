/*
 * Stands in, in memory, for the three things the geotag map code talks to: an image, a script page
 * and the pane's host. A test sets the plain public fields first, runs the code under test through
 * the interfaces, then reads the counters and lists the calls left behind. The failure switches
 * let it drive error paths without a real file or browser. Counters and lists are plain, unlocked
 * members, so the calls must come from one thread at a time, and they grow until the test clears
 * them.
 */
#pragma once
// Map images and a map pane host for the geotag tests: images with a location the test sets and
// writes it records, a page that answers from a table and records every call.

#include "browser/geotag/CGeoTagMapController.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orquil::test {

struct FakeGeoTagItem : IGeoTagItem {
    std::int64_t asset = 0;
    std::u16string path = u"/pictures/a.jpg";
    std::uint64_t size = 1000;
    FILETIME modified{0x2A3B4C5Du, 0x01D9A1B2u};
    std::int32_t width = 4000, height = 3000, bits = 24;
    std::optional<GeoTagLocation> stored;
    bool canGeotag = true;
    bool failWrites = false;
    int writes = 0;
    int removes = 0;
    std::vector<GeoTagPlace> places;

    std::int64_t GetAssetID() override { return asset; }
    std::u16string GetPath() override { return path; }
    std::uint64_t GetFileSize() override { return size; }
    FILETIME GetModifiedTime() override { return modified; }
    void GetDimensions(std::int32_t& w, std::int32_t& h, std::int32_t& b) override
    {
        w = width;
        h = height;
        b = bits;
    }
    bool CanGeotag() override { return canGeotag; }
    bool ReadLocation(double& latitude, double& longitude) override
    {
        if (!stored)
            return false;
        latitude = stored->latitude;
        longitude = stored->longitude;
        return true;
    }
    // A refused write returns before the counter and the location change, so writes counts
    // successes alone and stored still holds the earlier location.
    bool WriteLocation(double latitude, double longitude) override
    {
        if (failWrites)
            return false;
        ++writes;
        stored = GeoTagLocation{latitude, longitude};
        return true;
    }
    bool RemoveLocation() override
    {
        // Counts calls, not locations removed: an image without a location adds one too, and
        // failWrites has no effect here.
        ++removes;
        stored.reset();
        return true;
    }
    bool WritePlace(const GeoTagPlace& place) override
    {
        // The place is kept even when failWrites makes the call return false, so places lists
        // attempts, while writes above counts successes.
        places.push_back(place);
        return !failWrites;
    }
};

inline std::shared_ptr<FakeGeoTagItem> MakeItem(std::int64_t asset, std::optional<GeoTagLocation> where = {})
{
    auto item = std::make_shared<FakeGeoTagItem>();
    item->asset = asset;
    item->stored = where;
    // The letter repeats after 26 assets: asset 0 gives a.jpg, 1 gives b.jpg and 27 gives b.jpg
    // again. Tests that tell images by path need assets with different remainders, none of them
    // negative.
    item->path = u"/pictures/" + std::u16string(1, static_cast<char16_t>(u'a' + asset % 26)) + u".jpg";
    return item;
}

/// A page: answers each function from the table (missing functions fail) and records calls.
struct FakePage : IScriptHost {
    struct Call {
        std::u16string name;
        std::vector<VARIANT> args;
    };
    std::map<std::u16string, VARIANT> answers;
    std::vector<Call> calls;

    bool CallScriptFunction(const std::u16string& name, const std::vector<VARIANT>& args, VARIANT* result) override
    {
        // Recorded before the lookup, so Count also sees calls to functions that have no answer
        // and fail.
        calls.push_back({name, args});
        auto found = answers.find(name);
        if (found == answers.end())
            return false;
        if (result)
            *result = found->second;
        return true;
    }
    int Count(const std::u16string& name) const
    {
        int n = 0;
        for (const Call& call : calls)
            n += call.name == name ? 1 : 0;
        return n;
    }
    /// A page that shows the whole world at zoom 5 and says yes to everything else.
    void ShowWorld()
    {
        answers[u"GT_GetMapBounds"] = VARIANT::Bstr(u"-80|-179.5|80|179.5");
        answers[u"GT_GetMapZoom"] = VARIANT::R8(5);
        // These assignments replace earlier answers of the same names. A test that wants one of
        // the functions to fail erases its answer after this call, not before.
        for (const char16_t* name : {u"GT_DelAllEntities", u"GT_AddEntitySingle", u"GT_AddEntityCluster",
                                     u"GT_DelEntity", u"GT_SelectEntity", u"GT_UnselectEntity",
                                     u"GT_EnableReverseGeocodeBtn", u"GT_ReverseGeoCode", u"GT_SetMapBounds",
                                     u"GT_UpdateEntityPosition", u"GT_SetMapCenter"})
            answers[name] = VARIANT::Bool(true);
    }
};

struct FakeMapHost : IGeoTagMapHost {
    int selectionRebuilds = 0;
    int pauses = 0;
    int resumes = 0;
    std::vector<UINT> progressTitles;
    std::vector<std::vector<GeoTagItemPtr>> changed;
    std::vector<GeoTagItemPtr> selectedInBrowser;
    std::vector<std::pair<GeoTagGeocodeAnswer, std::vector<GeoTagItemPtr>>> places;
    std::vector<std::u16string> steps;
    bool quitProgress = false;
    int thumbnailsWritten = 0;
    bool thumbnailsWork = true;

    void PostSelectionRebuild() override { ++selectionRebuilds; }
    HWND GetOwnerWindow() override { return nullptr; }
    void PauseBrowsing(bool pause) override { ++(pause ? pauses : resumes); }
    void EntriesChanged(const std::vector<GeoTagItemPtr>& entries) override { changed.push_back(entries); }
    // Holds the latest selection only, unlike changed, which gains one list per call.
    void SelectInBrowser(const std::vector<GeoTagItemPtr>& entries) override { selectedInBrowser = entries; }
    void ShowPlace(const GeoTagGeocodeAnswer& answer, const std::vector<GeoTagItemPtr>& entries) override
    {
        places.emplace_back(answer, entries);
    }
    bool RunWithProgress(UINT title, int, const std::function<bool(const GeoTagProgress&)>& work) override
    {
        progressTitles.push_back(title);
        // Copied before the work starts, so a change to quitProgress while the work runs doesn't
        // reach it. The work runs inside this call, and its result is handed back.
        const bool quit = quitProgress;
        GeoTagProgress progress{[this](const std::u16string& name) { steps.push_back(name); }, [quit] { return quit; }};
        return work(progress);
    }
    bool WriteThumbnail(const GeoTagItemPtr&, int, int, const std::u16string& path, std::int32_t& width,
                        std::int32_t& height) override;
};

} // namespace orquil::test
