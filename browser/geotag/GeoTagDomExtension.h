#pragma once
// The bridge between the map page and the program: the page's external object, whose GTCB_
// call-backs reach a CGeoTagScript, and the script object's calls of the page's GT_ functions.

#include "browser/geotag/CGeoEntitySet.h"
#include "platform/web/DispatchTypes.h"
#include "platform/web/IScriptHost.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CGeoTagMapController;

/// The eight strings of a reverse-geocode answer, in the page's order.
using GeoTagGeocodeAnswer = std::array<std::u16string, 8>;

class CGeoTagScript {
public:
    explicit CGeoTagScript(CGeoTagMapController* controller = nullptr) : m_controller(controller) {}
    virtual ~CGeoTagScript() = default;
    CGeoTagScript(const CGeoTagScript&) = delete;
    CGeoTagScript& operator=(const CGeoTagScript&) = delete;

    void SetHost(IScriptHost* host) { m_host = host; }
    IScriptHost* GetHost() const { return m_host; }
    void SetController(CGeoTagMapController* controller) { m_controller = controller; }

    // Call-backs from the page.
    virtual bool OnInitResult(std::int32_t result);
    virtual bool OnEntityMoved(std::int32_t id, double latitude, double longitude);
    virtual bool OnEntityDelete(std::int32_t id);
    virtual bool OnZoomChanged(std::int32_t oldZoom, std::int32_t newZoom);
    virtual bool OnBoundsChanged(const GeoTagBounds& bounds);
    virtual bool OnMapTypeChanged(std::int32_t type);
    virtual std::u16string OnGetAssetList(std::int32_t id, std::int32_t first, std::int32_t count);
    virtual std::int32_t OnGetTopEntityOfCluster(std::int32_t index);
    virtual bool OnCommitEntityLocation(std::int32_t id);
    virtual bool OnCommitAllLocations();
    virtual bool OnDiscardEntityMove(std::int32_t id);
    virtual bool OnDiscardAllMoves();
    virtual bool OnDoubleClicked(std::int32_t id);
    virtual bool OnIsEntityMoved(std::int32_t id);
    virtual bool OnReverseGeocodeButton();
    virtual bool OnReverseGeocodeResult(const GeoTagGeocodeAnswer& answer);

    // The page's functions; false (outputs untouched) when the page cannot be reached.
    bool IsMapInited();
    bool AllowPopUps(bool allow);
    bool SetMapCenter(double latitude, double longitude);
    bool GetMapCenter(double& latitude, double& longitude);
    bool SetMapZoom(double zoom);
    /// 1.0 when the page cannot answer.
    double GetMapZoom();
    bool SetMapType(std::int32_t type);
    /// 0 when the page cannot answer.
    std::int32_t GetMapType();
    bool SetMapBounds(const GeoTagBounds& bounds);
    bool GetMapBounds(GeoTagBounds& bounds);
    bool ResizeMap(std::int32_t width, std::int32_t height);
    bool SaveMapPosition();
    bool DelAllEntities();
    bool AddEntitySingle(std::int32_t id, double latitude, double longitude, bool moved);
    bool AddEntityCluster(std::int32_t index, double latitude, double longitude, std::int32_t count, bool colocated,
                          bool moved);
    bool DelEntity(std::int32_t id);
    bool UpdateEntityPosition(std::int32_t id, double latitude, double longitude);
    bool SelectEntity(std::int32_t id);
    bool UnselectEntity(std::int32_t id);
    bool EnableReverseGeocodeBtn(bool enable);
    bool ReverseGeoCode(double latitude, double longitude);
    bool GetGeoLocation(std::int32_t x, std::int32_t y, double& latitude, double& longitude);
    bool ZoomMapIn(double latitude, double longitude);
    bool ZoomMapOut(double latitude, double longitude);
    bool PanMapBy(std::int32_t dx, std::int32_t dy);
    bool WantsUntranslatedCharacters();

private:
    bool Call(const char16_t* name, const std::vector<VARIANT>& args, VARIANT* result = nullptr);
    bool CallBool(const char16_t* name, const std::vector<VARIANT>& args = {});
    /// Splits a "a|b|..." answer into exactly `parts` numbers.
    bool CallNumbers(const char16_t* name, const std::vector<VARIANT>& args, double* out, int parts);

    CGeoTagMapController* m_controller;
    IScriptHost* m_host = nullptr;
};

/// The page's external object. Arguments arrive in the page's order.
class GeoTagDomExtension {
public:
    explicit GeoTagDomExtension(CGeoTagScript* script) : m_script(script) {}

    std::uint32_t AddRef() { return ++m_references; }
    std::uint32_t Release();

    /// Only the first name is looked up, exactly as written.
    HRESULT GetIDsOfNames(const std::u16string* names, std::uint32_t count, DISPID* ids) const;
    /// S_OK for every known identifier, whether or not the arguments suited its handler; a
    /// handler whose count or types do not match does nothing and leaves the result alone.
    HRESULT Invoke(DISPID id, const std::vector<VARIANT>& args, VARIANT* result);

    /// The call-back names, indexed by dispatch identifier - 1.
    static const std::array<const char16_t*, 16>& Names();

private:
    std::atomic<std::uint32_t> m_references{1};
    CGeoTagScript* m_script;
};

/// Splits a page answer at "|" (runs count as one) into exactly `parts` non-empty numbers.
bool ParseGeoTagNumbers(const std::u16string& text, double* out, int parts);
