/*
 * Carries calls both ways between the map page's script and the map controller. The page looks up
 * a callback name with GetIDsOfNames, then calls Invoke with the number it got. Invoke checks the
 * arguments and passes them to the CGeoTagScript handler, which forwards them to m_controller. In
 * the other direction, the CGeoTagScript wrappers pack arguments into VARIANTs and go through Call
 * to the host, then reduce the page's answer to a bool, a number or a set of numbers. A missing
 * script, controller or host is tolerated throughout and gives a fixed fallback answer.
 */
#include "browser/geotag/GeoTagDomExtension.h"

#include "browser/geotag/CGeoTagMapController.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Demands the exact number and types of arguments, with no conversion: a VT_I4 where VT_R8 is
// listed is a mismatch. Because the sizes are compared first, args[i++] below cannot run past the
// end.
bool Is(const std::vector<VARIANT>& args, std::initializer_list<VARTYPE> types)
{
    if (args.size() != types.size())
        return false;
    std::size_t i = 0;
    for (VARTYPE type : types) {
        if (args[i++].vt != type)
            return false;
    }
    return true;
}

// The result pointer may be null when the caller wants no return value. The value is worked out
// before this is entered, so a handler called inside the argument still runs when its answer is
// dropped.
void Answer(VARIANT* result, const VARIANT& value)
{
    if (result)
        *result = value;
}

double ParseNumber(const std::u16string& text)
{
    // Leading blanks and a trailing remainder are passed over, as the C runtime's reader does.
    std::string narrow;
    // from_chars needs narrow characters. Anything outside ASCII becomes '?', which ends the
    // number: digits before it still count, and text starting with it reads as 0.
    for (char16_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    std::size_t start = narrow.find_first_not_of(" \t");
    if (start == std::string::npos)
        return 0;
    // from_chars accepts a minus sign but not a plus sign, so a leading plus is stepped over here.
    if (narrow[start] == '+')
        ++start;
    // from_chars leaves the value alone when it finds no number or one out of range, so this 0 is
    // the answer in both cases.
    double value = 0;
    std::from_chars(narrow.data() + start, narrow.data() + narrow.size(), value);
    // from_chars also reads "inf" and "nan"; both are turned into 0 so that callers only get
    // finite numbers.
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

// Splits on '|' and fills exactly the requested number of values. Runs of separators count as one,
// so with two parts "47.5||8.25" gives 47.5 and 8.25. Further fields are ignored: "1|2|3" gives 1
// and 2. With too few fields it returns false and leaves out untouched. A field that is present
// but not numeric counts as 0 and does not fail the parse.
bool ParseGeoTagNumbers(const std::u16string& text, double* out, int parts)
{
    std::vector<std::u16string> tokens;
    std::size_t pos = 0;
    while (static_cast<int>(tokens.size()) < parts) {
        pos = text.find_first_not_of(u'|', pos);
        if (pos == std::u16string::npos)
            break;
        const std::size_t end = text.find(u'|', pos);
        tokens.push_back(text.substr(pos, end == std::u16string::npos ? std::u16string::npos : end - pos));
        // After the last field this is npos, and the next find_first_not_of then also returns
        // npos, which ends the loop.
        pos = end;
    }
    if (static_cast<int>(tokens.size()) != parts)
        return false;
    for (int i = 0; i < parts; ++i)
        out[i] = ParseNumber(tokens[static_cast<std::size_t>(i)]);
    return true;
}

// ---- The external object ----

const std::array<const char16_t*, 16>& GeoTagDomExtension::Names()
{
    // The position in this table is the contract: entry i has dispatch id i + 1, and the switch in
    // Invoke uses those numbers. Inserting or reordering a name without renumbering the cases
    // would send calls to the wrong handler.
    static const std::array<const char16_t*, 16> names{
        u"GTCB_GeoNotifyInitResult",
        u"GTCB_GeoNotifyEntityMoved",
        u"GTCB_GeoNotifyEntityDelete",
        u"GTCB_GeoNotifyZoomChanged",
        u"GTCB_GeoNotifyBoundsChanged",
        u"GTCB_GeoNotifyMapTypeChanged",
        u"GTCB_GeoCallbackGetAssetList",
        u"GTCB_GeoCallbackGetTopEntityIDFromCluster",
        u"GTCB_GeoNotifyCommitEntityLocation",
        u"GTCB_GeoNotifyCommitAllLocations",
        u"GTCB_GeoNotifyDiscardEntityMove",
        u"GTCB_GeoNotifyDiscardAllMoves",
        u"GTCB_GeoCallbackIsEntityMoved",
        u"GTCB_GeoNotifyDoubleClicked",
        u"GTCB_GeoReverseGeocodeBtnClicked",
        u"GTCB_GeoCallbackReverseGeocode",
    };
    return names;
}

std::uint32_t GeoTagDomExtension::Release()
{
    // The count is kept in a local because the member no longer exists once the object has deleted
    // itself.
    const std::uint32_t left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

// Resolves only names[0], by exact, case-sensitive comparison; further names, which would be
// argument names, are not looked at. For example, "GTCB_GeoNotifyEntityDelete" is at index 2 and
// gets id 3.
HRESULT GeoTagDomExtension::GetIDsOfNames(const std::u16string* names, std::uint32_t count, DISPID* ids) const
{
    if (names == nullptr || ids == nullptr || count == 0)
        return E_INVALIDARG;
    const auto& table = Names();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (names[0] == table[i]) {
            ids[0] = static_cast<DISPID>(i + 1);
            return S_OK;
        }
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

// Arguments are read in call order, a[0] being the first. A call whose arguments do not match is
// skipped without an error: the handler does not run, result is left as it was, and S_OK is still
// returned.
HRESULT GeoTagDomExtension::Invoke(DISPID id, const std::vector<VARIANT>& a, VARIANT* result)
{
    if (id < 1 || id > 16)
        return DISP_E_MEMBERNOTFOUND;
    CGeoTagScript* s = m_script;
    // With no script attached, a known id succeeds and does nothing, so the page sees no error
    // from the call.
    if (s == nullptr)
        return S_OK;
    switch (id) {
    case 1:
        if (Is(a, {VT_I4})) {
            s->OnInitResult(a[0].lVal);
            Answer(result, VARIANT::Bool(false));
        }
        break;
    case 2:
        if (Is(a, {VT_I4, VT_R8, VT_R8}))
            Answer(result, VARIANT::Bool(s->OnEntityMoved(a[0].lVal, a[1].dblVal, a[2].dblVal)));
        break;
    case 3:
        if (Is(a, {VT_I4}))
            Answer(result, VARIANT::Bool(s->OnEntityDelete(a[0].lVal)));
        break;
    case 4:
        // All six arguments must be present with these types, although only the first two, the old
        // and new zoom, are passed on.
        if (Is(a, {VT_I4, VT_I4, VT_R8, VT_R8, VT_R8, VT_R8})) {
            s->OnZoomChanged(a[0].lVal, a[1].lVal);
            Answer(result, VARIANT::Bool(true));
        }
        break;
    case 5:
        if (Is(a, {VT_R8, VT_R8, VT_R8, VT_R8})) {
            s->OnBoundsChanged(GeoTagBounds{a[0].dblVal, a[1].dblVal, a[2].dblVal, a[3].dblVal});
            Answer(result, VARIANT::Bool(true));
        }
        break;
    case 6:
        if (Is(a, {VT_I4})) {
            s->OnMapTypeChanged(a[0].lVal);
            Answer(result, VARIANT::Bool(true));
        }
        break;
    case 7:
        if (Is(a, {VT_I4, VT_I4, VT_I4}))
            Answer(result, VARIANT::Bstr(s->OnGetAssetList(a[0].lVal, a[1].lVal, a[2].lVal)));
        break;
    case 8:
        if (Is(a, {VT_I4}))
            Answer(result, VARIANT::Int(s->OnGetTopEntityOfCluster(a[0].lVal)));
        break;
    case 9:
        if (Is(a, {VT_I4}))
            Answer(result, VARIANT::Bool(s->OnCommitEntityLocation(a[0].lVal)));
        break;
    case 10:
        if (a.empty())
            Answer(result, VARIANT::Bool(s->OnCommitAllLocations()));
        break;
    case 11:
        if (Is(a, {VT_I4}))
            Answer(result, VARIANT::Bool(s->OnDiscardEntityMove(a[0].lVal)));
        break;
    case 12:
        if (a.empty())
            Answer(result, VARIANT::Bool(s->OnDiscardAllMoves()));
        break;
    case 13:
        if (Is(a, {VT_I4}))
            Answer(result, VARIANT::Bool(s->OnIsEntityMoved(a[0].lVal)));
        break;
    case 14:
        if (Is(a, {VT_I4})) {
            s->OnDoubleClicked(a[0].lVal);
            Answer(result, VARIANT::Bool(true));
        }
        break;
    case 15:
        if (a.empty()) {
            s->OnReverseGeocodeButton();
            Answer(result, VARIANT::Bool(true));
        }
        break;
    case 16:
        // Only the count is checked here. An element that is not a string becomes an empty one, so
        // a partly filled answer still reaches the controller with each part at its own position.
        if (a.size() == 8) {
            GeoTagGeocodeAnswer answer;
            for (std::size_t i = 0; i < 8; ++i)
                answer[i] = a[i].vt == VT_BSTR ? a[i].bstrVal : std::u16string();
            s->OnReverseGeocodeResult(answer);
            Answer(result, VARIANT::Bool(true));
        }
        break;
    default: break;
    }
    return S_OK;
}

// ---- Call-backs to the controller ----

bool CGeoTagScript::OnInitResult(std::int32_t)
{
    return false;
}

bool CGeoTagScript::OnEntityMoved(std::int32_t id, double latitude, double longitude)
{
    return m_controller && m_controller->MoveEntity(id, {latitude, longitude});
}

bool CGeoTagScript::OnEntityDelete(std::int32_t id)
{
    return m_controller && m_controller->DeleteLocation(id, true);
}

bool CGeoTagScript::OnZoomChanged(std::int32_t, std::int32_t newZoom)
{
    if (m_controller)
        m_controller->OnZoomChanged(newZoom);
    return true;
}

bool CGeoTagScript::OnBoundsChanged(const GeoTagBounds& bounds)
{
    if (m_controller)
        m_controller->ShowVisibleMarkers(bounds);
    return true;
}

// Accepted without passing the type on; the current type can be asked of the page through
// GetMapType.
bool CGeoTagScript::OnMapTypeChanged(std::int32_t)
{
    return true;
}

std::u16string CGeoTagScript::OnGetAssetList(std::int32_t id, std::int32_t first, std::int32_t count)
{
    std::u16string xml;
    if (m_controller)
        m_controller->BuildAssetList(id, first, count, xml);
    return xml;
}

// Without a controller the answer is -1.
std::int32_t CGeoTagScript::OnGetTopEntityOfCluster(std::int32_t index)
{
    return m_controller ? m_controller->GetTopEntityOfCluster(index) : -1;
}

// Commits one image non-interactively, whereas OnCommitAllLocations passes -1 in place of an id
// and asks for the interactive form.
bool CGeoTagScript::OnCommitEntityLocation(std::int32_t id)
{
    return m_controller && m_controller->CommitAndNotify(id, false, true);
}

bool CGeoTagScript::OnCommitAllLocations()
{
    return m_controller && m_controller->CommitAndNotify(-1, true, true);
}

bool CGeoTagScript::OnDiscardEntityMove(std::int32_t id)
{
    return m_controller && m_controller->DiscardMove(id, true);
}

bool CGeoTagScript::OnDiscardAllMoves()
{
    return m_controller && m_controller->DiscardAllMoves();
}

bool CGeoTagScript::OnDoubleClicked(std::int32_t id)
{
    if (m_controller)
        m_controller->SelectInBrowser(id);
    return true;
}

bool CGeoTagScript::OnIsEntityMoved(std::int32_t id)
{
    return m_controller && m_controller->IsEntityMoved(id);
}

bool CGeoTagScript::OnReverseGeocodeButton()
{
    if (m_controller)
        m_controller->RequestReverseGeocode();
    return true;
}

bool CGeoTagScript::OnReverseGeocodeResult(const GeoTagGeocodeAnswer& answer)
{
    if (m_controller)
        m_controller->OnReverseGeocodeResult(answer);
    return true;
}

// ---- Calls of the page ----

bool CGeoTagScript::Call(const char16_t* name, const std::vector<VARIANT>& args, VARIANT* result)
{
    VARIANT ignored;
    return m_host && m_host->CallScriptFunction(name, args, result ? result : &ignored);
}

// Reduces the page's answer to a bool, with any non-zero number counting as true. A function that
// returns nothing or a string gives false even though it ran, so false does not prove the call
// failed.
bool CGeoTagScript::CallBool(const char16_t* name, const std::vector<VARIANT>& args)
{
    VARIANT result;
    if (!Call(name, args, &result))
        return false;
    switch (result.vt) {
    case VT_BOOL: return result.boolVal != 0;
    case VT_I4:
    case VT_INT: return result.lVal != 0;
    case VT_R8: return result.dblVal != 0;
    default: return false;
    }
}

// For page functions that answer with several numbers in one '|' separated string. Any other
// result type is a failure, and out is written only on success.
bool CGeoTagScript::CallNumbers(const char16_t* name, const std::vector<VARIANT>& args, double* out, int parts)
{
    VARIANT result;
    if (!Call(name, args, &result) || result.vt != VT_BSTR)
        return false;
    return ParseGeoTagNumbers(result.bstrVal, out, parts);
}

bool CGeoTagScript::IsMapInited()
{
    return CallBool(u"GT_IsMapInited");
}

bool CGeoTagScript::AllowPopUps(bool allow)
{
    return CallBool(u"GT_AllowPopUps", {VARIANT::Bool(allow)});
}

bool CGeoTagScript::SetMapCenter(double latitude, double longitude)
{
    return CallBool(u"GT_SetMapCenter", {VARIANT::R8(latitude), VARIANT::R8(longitude)});
}

bool CGeoTagScript::GetMapCenter(double& latitude, double& longitude)
{
    // Parsed into a local first, so the caller's latitude and longitude keep their values when the
    // call fails.
    double parts[2];
    if (!CallNumbers(u"GT_GetMapCenter", {}, parts, 2))
        return false;
    latitude = parts[0];
    longitude = parts[1];
    return true;
}

bool CGeoTagScript::SetMapZoom(double zoom)
{
    return CallBool(u"GT_SetMapZoom", {VARIANT::R8(zoom)});
}

// Accepts a fractional or a whole zoom, since the page may return either type. A failed call,
// another type or a non-finite number gives 1.0.
double CGeoTagScript::GetMapZoom()
{
    VARIANT result;
    if (!Call(u"GT_GetMapZoom", {}, &result))
        return 1.0;
    if (result.vt == VT_R8 && std::isfinite(result.dblVal))
        return result.dblVal;
    if (result.vt == VT_I4 || result.vt == VT_INT)
        return result.lVal;
    return 1.0;
}

bool CGeoTagScript::SetMapType(std::int32_t type)
{
    return CallBool(u"GT_SetMapType", {VARIANT::Int(type)});
}

std::int32_t CGeoTagScript::GetMapType()
{
    VARIANT result;
    if (!Call(u"GT_GetMapType", {}, &result))
        return 0;
    if (result.vt == VT_I4 || result.vt == VT_INT)
        return result.lVal;
    // The range is checked before the cast because converting a double that does not fit in 32
    // bits is undefined. The cast drops the fraction, so 3.7 becomes 3.
    if (result.vt == VT_R8 && std::isfinite(result.dblVal) && std::fabs(result.dblVal) < 2147483647.0)
        return static_cast<std::int32_t>(result.dblVal);
    return 0;
}

// The page takes the edges in the order south, west, north, east.
bool CGeoTagScript::SetMapBounds(const GeoTagBounds& b)
{
    return CallBool(u"GT_SetMapBounds", {VARIANT::R8(b.south), VARIANT::R8(b.west), VARIANT::R8(b.north),
                                         VARIANT::R8(b.east)});
}

bool CGeoTagScript::GetMapBounds(GeoTagBounds& bounds)
{
    double parts[4];
    if (!CallNumbers(u"GT_GetMapBounds", {}, parts, 4))
        return false;
    // The four numbers fill the members of GeoTagBounds in their declared order, just as Invoke
    // does for a bounds change, so reordering that struct would affect both places.
    bounds = GeoTagBounds{parts[0], parts[1], parts[2], parts[3]};
    return true;
}

bool CGeoTagScript::ResizeMap(std::int32_t width, std::int32_t height)
{
    return CallBool(u"GT_ResizeMap", {VARIANT::Int(width), VARIANT::Int(height)});
}

bool CGeoTagScript::SaveMapPosition()
{
    return CallBool(u"GT_SaveMapPosition");
}

bool CGeoTagScript::DelAllEntities()
{
    return CallBool(u"GT_DelAllEntities");
}

bool CGeoTagScript::AddEntitySingle(std::int32_t id, double latitude, double longitude, bool moved)
{
    return CallBool(u"GT_AddEntitySingle",
                    {VARIANT::Int(id), VARIANT::R8(latitude), VARIANT::R8(longitude), VARIANT::Int(moved ? 1 : 0)});
}

// The two flags travel differently: colocated as a boolean, moved as the integer 1 or 0, as in
// AddEntitySingle.
bool CGeoTagScript::AddEntityCluster(std::int32_t index, double latitude, double longitude, std::int32_t count,
                                     bool colocated, bool moved)
{
    return CallBool(u"GT_AddEntityCluster", {VARIANT::Int(index), VARIANT::R8(latitude), VARIANT::R8(longitude),
                                             VARIANT::Int(count), VARIANT::Bool(colocated),
                                             VARIANT::Int(moved ? 1 : 0)});
}

bool CGeoTagScript::DelEntity(std::int32_t id)
{
    return CallBool(u"GT_DelEntity", {VARIANT::Int(id)});
}

bool CGeoTagScript::UpdateEntityPosition(std::int32_t id, double latitude, double longitude)
{
    return CallBool(u"GT_UpdateEntityPosition", {VARIANT::Int(id), VARIANT::R8(latitude), VARIANT::R8(longitude)});
}

bool CGeoTagScript::SelectEntity(std::int32_t id)
{
    return CallBool(u"GT_SelectEntity", {VARIANT::Int(id)});
}

bool CGeoTagScript::UnselectEntity(std::int32_t id)
{
    return CallBool(u"GT_UnselectEntity", {VARIANT::Int(id)});
}

bool CGeoTagScript::EnableReverseGeocodeBtn(bool enable)
{
    return CallBool(u"GT_EnableReverseGeocodeBtn", {VARIANT::Bool(enable)});
}

// The return value only tells how the page answered the request. The place itself comes in
// separately, through dispatch id 16 and OnReverseGeocodeResult.
bool CGeoTagScript::ReverseGeoCode(double latitude, double longitude)
{
    return CallBool(u"GT_ReverseGeoCode", {VARIANT::R8(latitude), VARIANT::R8(longitude)});
}

// Asks the page which position lies at the point x, y. The outputs are left alone when it gives no
// pair of numbers.
bool CGeoTagScript::GetGeoLocation(std::int32_t x, std::int32_t y, double& latitude, double& longitude)
{
    double parts[2];
    if (!CallNumbers(u"GT_GetGeoLocation", {VARIANT::Int(x), VARIANT::Int(y)}, parts, 2))
        return false;
    latitude = parts[0];
    longitude = parts[1];
    return true;
}

bool CGeoTagScript::ZoomMapIn(double latitude, double longitude)
{
    return CallBool(u"GT_ZoomMapIn", {VARIANT::R8(latitude), VARIANT::R8(longitude), VARIANT::Int(1)});
}

bool CGeoTagScript::ZoomMapOut(double latitude, double longitude)
{
    return CallBool(u"GT_ZoomMapOut", {VARIANT::R8(latitude), VARIANT::R8(longitude)});
}

bool CGeoTagScript::PanMapBy(std::int32_t dx, std::int32_t dy)
{
    return CallBool(u"GT_PanMapBy", {VARIANT::Int(dx), VARIANT::Int(dy)});
}

bool CGeoTagScript::WantsUntranslatedCharacters()
{
    return CallBool(u"GT_WantsUntranslatedCharacters");
}
