// The map page's call-backs with arbitrary identifiers, counts, types and values, against a
// controller with a few images and clusters: nothing the page sends may crash the program.
#include "browser/geotag/CGeoTagMapController.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Plays the input as a run of script calls into a controller built anew for every input. Item,
// Page and Host answer the controller with fixed or simply computed values, while Reader cuts the
// bytes into call numbers, arguments and zooms. Each round makes one Invoke, then sets the zoom
// that the page reports from then on. Call results are not checked.
struct Item : IGeoTagItem {
    std::int64_t asset;
    explicit Item(std::int64_t id) : asset(id) {}
    std::int64_t GetAssetID() override { return asset; }
    std::u16string GetPath() override { return u"/a/<b>&'c\".jpg"; }
    std::uint64_t GetFileSize() override { return ~0ull; }
    FILETIME GetModifiedTime() override { return FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu}; }
    void GetDimensions(std::int32_t& w, std::int32_t& h, std::int32_t& b) override { w = h = b = -1; }
    bool CanGeotag() override { return true; }
    bool ReadLocation(double& lat, double& lng) override
    {
        // The remainders keep latitude within -90 to 89 and longitude within -180 to 179, inside
        // the bounds Page reports: asset 185 gives -85 and 5.
        lat = static_cast<double>(asset % 180) - 90;
        lng = static_cast<double>(asset % 360) - 180;
        return true;
    }
    // Fails for odd assets, so a write over several items can succeed for some and fail for
    // others.
    bool WriteLocation(double, double) override { return asset % 2 == 0; }
    bool RemoveLocation() override { return true; }
    bool WritePlace(const GeoTagPlace&) override { return true; }
};

struct Page : IScriptHost {
    bool CallScriptFunction(const std::u16string& name, const std::vector<VARIANT>&, VARIANT* result) override
    {
        if (name == u"GT_GetMapBounds")
            *result = VARIANT::Bstr(u"-90|-180|90|180");
        else if (name == u"GT_GetMapZoom")
            *result = VARIANT::R8(zoom);
        else
            *result = VARIANT::Bool(true);
        return true;
    }
    double zoom = 5;
};

struct Host : IGeoTagMapHost {
    void PostSelectionRebuild() override {}
    HWND GetOwnerWindow() override { return nullptr; }
    void PauseBrowsing(bool) override {}
    void EntriesChanged(const std::vector<GeoTagItemPtr>&) override {}
    void SelectInBrowser(const std::vector<GeoTagItemPtr>&) override {}
    void ShowPlace(const GeoTagGeocodeAnswer&, const std::vector<GeoTagItemPtr>&) override {}
    bool RunWithProgress(UINT, int, const std::function<bool(const GeoTagProgress&)>& work) override
    {
        // Runs the work at once on the calling thread, so it has finished when this returns.
        return work(GeoTagProgress{[](const std::u16string&) {}, {}});
    }
    bool WriteThumbnail(const GeoTagItemPtr&, int, int, const std::u16string&, std::int32_t&,
                        std::int32_t&) override
    {
        return false;
    }
};

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    // Bytes past the end read as zero, so a call always yields a value: with three bytes left, a
    // double gets those three and five zero bytes, and size drops to 0.
    template <typename T> T Take()
    {
        T value{};
        const std::size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Host and page are declared before the controller that is given their addresses, so both
    // outlive it.
    Host host;
    Page page;
    CGeoTagMapController controller(&host, u"");
    controller.Script().SetHost(&page);
    std::vector<GeoTagItemPtr> items;
    // Assets run from 37 to 444, six odd and six even.
    for (int i = 1; i <= 12; ++i)
        items.push_back(std::make_shared<Item>(i * 37));
    controller.Rebuild(items, false);
    GeoTagDomExtension external(&controller.Script());
    Reader in{data, size};
    // Each round takes at least the byte of the call number, so the loop ends with the input.
    while (in.size > 0) {
        const auto id = static_cast<DISPID>(in.Take<std::uint8_t>() % 20);
        const std::size_t count = in.Take<std::uint8_t>() % 10;
        std::vector<VARIANT> args;
        // Stops early when the input runs out, so a call may get fewer arguments than count.
        for (std::size_t k = 0; k < count && in.size > 0; ++k) {
            switch (in.Take<std::uint8_t>() % 4) {
            case 0: args.push_back(VARIANT::I4(in.Take<std::int32_t>())); break;
            case 1: args.push_back(VARIANT::R8(in.Take<double>())); break;
            case 2: args.push_back(VARIANT::Bool(in.Take<std::uint8_t>() & 1)); break;
            default: args.push_back(VARIANT::Bstr(std::u16string(in.Take<std::uint8_t>() % 8, u'R'))); break;
            }
        }
        VARIANT result;
        external.Invoke(id, args, &result);
        page.zoom = static_cast<double>(in.Take<std::int8_t>());
    }
    return 0;
}
