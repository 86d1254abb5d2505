/*
 * Shows image entries on a web map page and passes events between that page, the map controller
 * and the surrounding frame. OpenMapPage loads the page and starts a timer; OnTimer polls until
 * the script reports the map ready, then applies the saved view, sets m_mapReady and fills the
 * map. Until that flag is set, reloads, selection updates, commands and drops have no effect. Page
 * calls enter through OnPageCall, which answers some at once and queues the rest for
 * RunDeferredCallBacks. Frame entries are wrapped as controller items on the way in and unwrapped
 * on the way out. Reloads and selection updates can be posted to the event queue, where a flag for
 * each merges repeated requests into one run.
 */
#include "browser/geotag/GeoTagMapWindow.h"

#include "browser/CGenericProgressDlg.h"
#include "browser/DataObjectMedia.h"
#include "core/ThreadStore.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/web/CWebViewerCtrl.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/CGroupingListCtrl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

/// Drag-over edge panning: the margin of the edges, the least time between pans and the step.
constexpr int kDragEdge = 10;
constexpr std::int64_t kDragPanIntervalMs = 350;
constexpr int kDragPanStep = 100;

// Serves both as the delay before the first readiness check and as the pause between later ones.
constexpr int kStartTimerMs = 1000;
constexpr UINT IDS_GEOTAG_ONE_REJECTED = 301;
constexpr UINT IDS_GEOTAG_SOME_REJECTED = 302;
constexpr UINT IDS_MESSAGE_CAPTION = 1034;
constexpr DWORD kCommandPlaceAtCentre = 22156;
constexpr DWORD kCommandShowOnMap = 22157;
constexpr DWORD kCommandRemoveLocations = 22158;
constexpr DWORD kCommandSaveView = 22314;

// Copies a fixed-size value out of the registry, and leaves data untouched on failure so that
// callers keep their defaults. Both the type and the exact byte count must match.
bool ReadValue(HKEY key, const char16_t* name, DWORD wantedType, void* data, DWORD size)
{
    DWORD type = 0;
    DWORD got = size;
    // The 16 spare bytes let a slightly oversized value be read and then turned down by the size
    // check: for an 8-byte double the buffer holds 24, so a 12-byte value arrives whole and fails
    // on 12 != 8. Anything above 24 bytes already fails in the query.
    std::vector<BYTE> buffer(size + 16);
    got = static_cast<DWORD>(buffer.size());
    if (RegQueryValueExW(key, name, nullptr, &type, buffer.data(), &got) != ERROR_SUCCESS || type != wantedType)
        return false;
    if (wantedType == REG_SZ)
        return false;
    if (got != size)
        return false;
    std::memcpy(data, buffer.data(), size);
    return true;
}

// Asks for the size first, then reads into a buffer of that size. The text argument is assigned
// only at the very end, so a missing, mistyped, oversized or empty value leaves the caller's
// default in place.
bool ReadText(HKEY key, const char16_t* name, std::u16string& text)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ ||
        size < 2 || size > 8192)
        return false;
    std::vector<BYTE> buffer(size);
    if (RegQueryValueExW(key, name, nullptr, &type, buffer.data(), &size) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    // The size counts bytes, while the string counts 16-bit units, so an odd last byte is dropped.
    // The registry does not guarantee exactly one terminator, hence the loop that strips every
    // trailing null: "abc" stored with its terminator is 8 bytes, becomes 4 units and ends as 3.
    std::u16string value(size / 2, u'\0');
    std::memcpy(value.data(), buffer.data(), value.size() * 2);
    while (!value.empty() && value.back() == u'\0')
        value.pop_back();
    if (value.empty())
        return false;
    text = value;
    return true;
}

bool WriteValue(HKEY key, const char16_t* name, DWORD type, const void* data, DWORD size)
{
    return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// Replaces just the first "%d" by plain text substitution; a string without the marker comes back
// unchanged, so a translation may leave the number out.
std::u16string Format(UINT id, int number)
{
    std::u16string text = orquil::lang::LoadString(id);
    const std::size_t at = text.find(u"%d");
    if (at != std::u16string::npos)
        text.replace(at, 2, QString::number(number).toStdU16String());
    return text;
}

/// The expected argument types of each call-back, by dispatch identifier - 1.
const std::vector<VARTYPE>& CallBackTypes(DISPID id)
{
    // Row n belongs to dispatch identifier n + 1, so the order of the rows must follow the
    // identifiers. An identifier outside 1 to 16 gets the empty list, which means that no argument
    // is converted.
    static const std::vector<VARTYPE> table[16] = {
        {VT_I4},
        {VT_I4, VT_R8, VT_R8},
        {VT_I4},
        {VT_I4, VT_I4, VT_R8, VT_R8, VT_R8, VT_R8},
        {VT_R8, VT_R8, VT_R8, VT_R8},
        {VT_I4},
        {VT_I4, VT_I4, VT_I4},
        {VT_I4},
        {VT_I4},
        {},
        {VT_I4},
        {},
        {VT_I4},
        {VT_I4},
        {},
        {VT_BSTR, VT_BSTR, VT_BSTR, VT_BSTR, VT_BSTR, VT_BSTR, VT_BSTR, VT_BSTR},
    };
    static const std::vector<VARTYPE> none;
    return id >= 1 && id <= 16 ? table[id - 1] : none;
}

} // namespace

// Resolves the name to an identifier, converts the arguments and then invokes. An unknown name
// returns the lookup's error before anything is converted, and result stays as the caller made it.
HRESULT InvokeGeoTagCallBack(GeoTagDomExtension& external, const QString& name, const QVariantList& args,
                             VARIANT* result)
{
    const std::u16string text = name.toStdU16String();
    DISPID id = DISPID_UNKNOWN;
    const HRESULT found = external.GetIDsOfNames(&text, 1, &id);
    if (found != S_OK)
        return found;
    const std::vector<VARTYPE>& types = CallBackTypes(id);
    std::vector<VARIANT> values;
    values.reserve(static_cast<std::size_t>(args.size()));
    for (qsizetype i = 0; i < args.size(); ++i) {
        // Conversion goes by position. For identifier 2, whose types are I4, R8, R8, the arguments
        // 5, 48, 2.5 go out as integer 5, double 48.0 and double 2.5. Extra arguments beyond the
        // table row keep the type they came with.
        VARIANT value = ScriptToVariant(args[i]);
        // Script numbers carry no integer type: a whole number is a double where a double is due.
        if (value.vt == VT_I4 && static_cast<std::size_t>(i) < types.size() && types[static_cast<std::size_t>(i)] == VT_R8)
            value = VARIANT::R8(value.lVal);
        values.push_back(std::move(value));
    }
    return external.Invoke(id, values, result);
}

// ---- Settings ----

GeoTagMapSettings GeoTagMapSettings::Read(const std::u16string& mapKey)
{
    GeoTagMapSettings settings;
    HKEY key = nullptr;
    // A missing key is not an error: the result then holds the defaults of the struct.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, mapKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return settings;
    // Each coordinate is checked on its own, so a bad longitude does not discard a good latitude.
    // The isfinite test is needed because the eight raw bytes may spell a NaN or an infinity.
    double latitude = 0, longitude = 0;
    if (ReadValue(key, u"CenterLat", REG_BINARY, &latitude, 8) && std::isfinite(latitude) &&
        std::fabs(latitude) <= 90)
        settings.centerLat = latitude;
    if (ReadValue(key, u"CenterLng", REG_BINARY, &longitude, 8) && std::isfinite(longitude) &&
        std::fabs(longitude) <= 180)
        settings.centerLng = longitude;
    DWORD zoom = 0, type = 0;
    if (ReadValue(key, u"Zoom", REG_DWORD, &zoom, 4) && zoom <= 21)
        settings.zoom = zoom;
    if (ReadValue(key, u"Type", REG_DWORD, &type, 4))
        settings.type = type;
    // The results can be ignored here because ReadText writes to its target only when it succeeds.
    ReadText(key, u"TileServer", settings.tileServer);
    ReadText(key, u"GeocodingServer", settings.geocoder);
    ReadText(key, u"UserAgent", settings.userAgent);
    RegCloseKey(key);
    return settings;
}

bool GeoTagMapSettings::WriteView(const std::u16string& mapKey, double latitude, double longitude, double zoom,
                                  DWORD type)
{
    // The check comes before the key is created, so a bad view writes nothing. It also keeps the
    // cast to DWORD below defined, which it would not be for NaN or a negative zoom.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(zoom) || zoom < 0 || zoom > 64)
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, mapKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The fraction is cut off, not rounded: a zoom of 13.7 is stored as 13.
    const DWORD whole = static_cast<DWORD>(zoom);
    // In the lines that follow, the call stands to the left of "&& ok" on purpose: with the
    // operands swapped, one failed write would short-circuit and skip the remaining values.
    bool ok = WriteValue(key, u"CenterLat", REG_BINARY, &latitude, 8);
    ok = WriteValue(key, u"CenterLng", REG_BINARY, &longitude, 8) && ok;
    ok = WriteValue(key, u"Zoom", REG_DWORD, &whole, 4) && ok;
    ok = WriteValue(key, u"Type", REG_DWORD, &type, 4) && ok;
    RegCloseKey(key);
    return ok;
}

// ---- The window ----

namespace {

// One folder shared by all windows of the process. An empty string stands for the default, so
// setting an empty folder brings the default back.
QString& PageFolderSlot()
{
    static QString folder;
    return folder;
}

} // namespace

QString GeoTagMapWindow::PageFolder()
{
    const QString& folder = PageFolderSlot();
    return folder.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("GeoTag")) : folder;
}

void GeoTagMapWindow::SetPageFolder(QString folder)
{
    PageFolderSlot() = std::move(folder);
}

// The page learns its tile server and geocoder from the query of its own address, so changed
// settings take effect only in an address built afterwards. The user agent is not part of it; the
// constructor gives that to the web control.
QUrl GeoTagMapWindow::MapPageAddress(const GeoTagMapSettings& settings)
{
    QUrl address = QUrl::fromLocalFile(QDir(PageFolder()).filePath(QStringLiteral("map.html")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("tiles"), QString::fromStdU16String(settings.tileServer));
    query.addQueryItem(QStringLiteral("geocoder"), QString::fromStdU16String(settings.geocoder));
    address.setQuery(query);
    return address;
}

QUrl GeoTagMapWindow::OfflinePageAddress()
{
    return QUrl::fromLocalFile(QDir(PageFolder()).filePath(QStringLiteral("connect-to-internet.html")));
}

GeoTagMapWindow::GeoTagMapWindow(QWidget* parent, Frame frame, std::u16string mapKey, std::u16string cacheFolder)
    : QWidget(parent), m_frame(std::move(frame)), m_mapKey(std::move(mapKey)),
      m_external(nullptr, [](GeoTagDomExtension* external) { external->Release(); })
{
    setWindowTitle(QStringLiteral("WebBrowserView"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    // Without margins the web view fills the window, which is why the points of drags and drops
    // can be handed to the script as page coordinates without conversion.
    layout->setContentsMargins(0, 0, 0, 0);
    m_web = new CWebViewerCtrl(this);
    m_web->setProperty("controlId", 0xE900);
    m_web->SetMessageBoxCaption(orquil::lang::LoadString(IDS_MESSAGE_CAPTION));
    // Drops reach this window, not the page.
    m_web->SetPageAcceptsDrops(false);
    layout->addWidget(m_web);
    // The map page is opened from a local file, while its default tile server and geocoder are on
    // the web.
    m_web->AllowRemoteUrlsForLocalPages();
    const GeoTagMapSettings settings = GeoTagMapSettings::Read(m_mapKey);
    m_web->SetUserAgent(QString::fromStdU16String(settings.userAgent));

    // The order matters from here: the controller owns the script object, the script needs m_web
    // as its host, and the external object is built around the script. The page call-back comes
    // last because it uses m_external.
    m_controller = std::make_unique<CGeoTagMapController>(this, std::move(cacheFolder));
    m_controller->Script().SetHost(m_web);
    m_external.reset(new GeoTagDomExtension(&m_controller->Script()));
    m_web->SetExternal([this](const QString& name, const QVariantList& args) { return OnPageCall(name, args); });
    // Single shot, so OnTimer has to start it again for each further check and polling ends by
    // simply not doing so.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

GeoTagMapWindow::~GeoTagMapWindow()
{
    // The web control is a child widget and is destroyed by the QWidget base, after the members of
    // this class are gone. The call-back captures this and uses those members, so it must be
    // detached first.
    m_web->SetExternal({});
    // A window closed before its map started gives the lists their animations back.
    if (m_listAnimationsHeld)
        CGroupingListCtrl::RecreateAnimationSurfacesForAll();
}

QVariant GeoTagMapWindow::OnPageCall(const QString& name, const QVariantList& args)
{
    // The data requests answer at once; they never call the page.
    static const QStringList answeredAtOnce{
        QStringLiteral("GTCB_GeoNotifyInitResult"), QStringLiteral("GTCB_GeoNotifyMapTypeChanged"),
        QStringLiteral("GTCB_GeoCallbackGetAssetList"), QStringLiteral("GTCB_GeoCallbackGetTopEntityIDFromCluster"),
        QStringLiteral("GTCB_GeoCallbackIsEntityMoved")};
    // These calls run inside the page's own call and hand back a real result. If the name cannot
    // be resolved, the page gets the conversion of a default VARIANT.
    if (answeredAtOnce.contains(name)) {
        VARIANT result;
        InvokeGeoTagCallBack(*m_external, name, args, &result);
        return VariantToScript(result);
    }
    // The arguments are stored and the page is told true straight away, whatever the call later
    // returns. The flag lets calls that arrive close together share one run: three calls before
    // the queue is served give one posted run with three entries.
    m_deferred.emplace_back(name, args);
    if (!m_deferredPosted) {
        m_deferredPosted = true;
        QTimer::singleShot(0, this, [this] { RunDeferredCallBacks(); });
    }
    return QVariant(true);
}

void GeoTagMapWindow::RunDeferredCallBacks()
{
    // While a script call is still waiting for its answer, the run is put off by 10 ms at a time.
    // m_deferredPosted stays set meanwhile, so new page calls join the queue without posting a
    // second run.
    if (CWebViewerCtrl::IsWaitingForScript()) {
        QTimer::singleShot(10, this, [this] { RunDeferredCallBacks(); });
        return;
    }
    // The flag is cleared and the queue moved out before the first call-back. A call-back may
    // reach the page and bring in new page calls, which would otherwise grow the vector being
    // iterated; this way they land in the fresh queue and post their own run.
    m_deferredPosted = false;
    auto calls = std::move(m_deferred);
    m_deferred.clear();
    for (const auto& [name, args] : calls) {
        VARIANT ignored;
        InvokeGeoTagCallBack(*m_external, name, args, &ignored);
    }
}

void GeoTagMapWindow::OpenMapPage(const QUrl& address)
{
    // m_mapAddress doubles as the "already opened" mark. The offline page does not set it, so a
    // later call with a real address can still open the map.
    if (!m_mapAddress.isEmpty())
        return;
    if (address.isEmpty()) {
        m_web->Navigate(OfflinePageAddress());
        return;
    }
    m_mapAddress = address;
    // The grouped lists animate on surfaces of their own; they stand down while the page loads.
    CGroupingListCtrl::ReleaseAnimationSurfacesForAll();
    // Pairs the release above with exactly one recreation, done either by OnTimer once the map is
    // up or by the destructor.
    m_listAnimationsHeld = true;
    m_web->Navigate(address);
    m_timer.start(kStartTimerMs);
}

void GeoTagMapWindow::OnTimer()
{
    m_timer.stop();
    CGeoTagScript& script = m_controller->Script();
    // The check repeats once a second until the page reports its map; there is no limit on the
    // number of attempts.
    if (!script.IsMapInited()) {
        m_timer.start(kStartTimerMs);
        return;
    }
    if (m_listAnimationsHeld) {
        m_listAnimationsHeld = false;
        CGroupingListCtrl::RecreateAnimationSurfacesForAll();
    }
    script.AllowPopUps(false);
    const GeoTagMapSettings settings = GeoTagMapSettings::Read(m_mapKey);
    script.SetMapCenter(settings.centerLat, settings.centerLng);
    script.SetMapZoom(settings.zoom);
    m_controller->mapType = static_cast<std::int32_t>(settings.type);
    script.SetMapType(static_cast<std::int32_t>(settings.type));
    // Has to be set before OnReload, which returns at once while it is false.
    m_mapReady = true;
    OnReload(true);
    // Resize events before this point were not passed on, so the page is given the current size
    // here.
    script.ResizeMap(width(), height());
}

// Wraps entries for the controller and skips null ones. Each call creates new item objects, so two
// calls never give the same pointer for the same entry.
std::vector<GeoTagItemPtr> GeoTagMapWindow::Items(const std::vector<DirEntryRefCountPtr>& entries)
{
    std::vector<GeoTagItemPtr> items;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry)
            items.push_back(std::make_shared<GeoTagDirEntryItem>(entry, m_frame.metadataHandler));
    }
    return items;
}

// The way back from Items. Items of another class, or null ones, are left out, so the result may
// be shorter than the input.
std::vector<DirEntryRefCountPtr> GeoTagMapWindow::Entries(const std::vector<GeoTagItemPtr>& items)
{
    std::vector<DirEntryRefCountPtr> entries;
    for (const GeoTagItemPtr& item : items) {
        if (auto* own = dynamic_cast<GeoTagDirEntryItem*>(item.get()))
            entries.push_back(own->GetEntry());
    }
    return entries;
}

void GeoTagMapWindow::OnReload(bool fit)
{
    if (!m_mapReady)
        return;
    // Pending moves are dealt with before Rebuild hands the controller a new set of items. A frame
    // without a listing function counts as an empty folder.
    m_controller->AskCommitPendingMoves();
    m_controller->Rebuild(Items(m_frame.listing ? m_frame.listing() : std::vector<DirEntryRefCountPtr>()), fit);
    m_controller->Script().SaveMapPosition();
}

// Sending false, true, false before the queue is served leads to a single OnReload(true), because
// a fit once asked for is kept until the run.
void GeoTagMapWindow::PostReload(bool fit)
{
    m_reloadFit = m_reloadFit || fit;
    if (m_reloadPosted)
        return;
    m_reloadPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the reload starts, so a request made during it is posted anew and not
            // lost. The exchange takes the fit and resets it in the same step.
            m_reloadPosted = false;
            OnReload(std::exchange(m_reloadFit, false));
        },
        Qt::QueuedConnection);
}

void GeoTagMapWindow::ForgetEntries(const std::vector<DirEntryRefCountPtr>& gone)
{
    m_controller->ForgetEntries(Items(gone));
}

void GeoTagMapWindow::OnSelectionChanged()
{
    // Cleared even when the map is not ready; otherwise PostSelectionRebuild would find it set and
    // would never post again.
    m_selectionPosted = false;
    if (!m_mapReady)
        return;
    m_controller->SyncSelection(Items(m_frame.selection ? m_frame.selection() : std::vector<DirEntryRefCountPtr>()));
}

// False means that the command is unknown, the map is not ready, the page could not name its
// centre or the view could not be saved. Placing, showing and removing report true even when the
// selection is empty.
bool GeoTagMapWindow::RunCommand(UINT command)
{
    if (!m_mapReady)
        return false;
    CGeoTagScript& script = m_controller->Script();
    const std::vector<GeoTagItemPtr> selected =
        Items(m_frame.selection ? m_frame.selection() : std::vector<DirEntryRefCountPtr>());
    switch (command) {
    case kCommandPlaceAtCentre: {
        GeoTagLocation centre;
        if (!script.GetMapCenter(centre.latitude, centre.longitude))
            return false;
        // Only items that can take a location are passed on; the others are dropped without a
        // message, unlike in DropPaths, which counts them.
        std::vector<GeoTagItemPtr> placeable;
        for (const GeoTagItemPtr& item : selected) {
            if (item->CanGeotag())
                placeable.push_back(item);
        }
        m_controller->PlaceEntries(placeable, centre);
        return true;
    }
    case kCommandShowOnMap: m_controller->FitToEntries(selected); return true;
    case kCommandRemoveLocations: m_controller->RemoveLocations(selected); return true;
    case kCommandSaveView: {
        double latitude = 0, longitude = 0;
        if (!script.GetMapCenter(latitude, longitude))
            return false;
        return GeoTagMapSettings::WriteView(m_mapKey, latitude, longitude, script.GetMapZoom(),
                                            static_cast<DWORD>(script.GetMapType()));
    }
    default: return false;
    }
}

void GeoTagMapWindow::DropPaths(const std::vector<std::u16string>& paths, QPoint point, int& placed, int& rejected)
{
    // Both counters are zeroed first, so leaving early because the map is not ready or the point
    // has no location reports 0 and 0.
    placed = rejected = 0;
    GeoTagLocation where;
    if (!m_mapReady || !m_controller->Script().GetGeoLocation(point.x(), point.y(), where.latitude, where.longitude))
        return;
    std::vector<GeoTagItemPtr> accepted;
    for (const std::u16string& path : paths) {
        if (GeoTagItemPtr item = GeotaggableItem(path))
            accepted.push_back(std::move(item));
        else
            ++rejected;
    }
    // When no file qualifies, no box appears; rejected still holds the count, and dropEvent
    // refuses the drop because placed is 0.
    if (accepted.empty())
        return;
    for (const GeoTagItemPtr& item : accepted)
        m_controller->SetEntityLocation(item, where, false, true);
    // One refresh after the loop covers all the placed items. With five files of which two
    // qualify, placed becomes 2, rejected 3, and the box with the number is shown.
    m_controller->Refresh();
    placed = static_cast<int>(accepted.size());
    const std::u16string caption = orquil::lang::LoadString(IDS_MESSAGE_CAPTION);
    if (rejected == 1)
        MessageBoxW(GetOwnerWindow(), orquil::lang::LoadString(IDS_GEOTAG_ONE_REJECTED).c_str(), caption.c_str(),
                    MB_OK | MB_ICONINFORMATION);
    else if (rejected > 1)
        MessageBoxW(GetOwnerWindow(), Format(IDS_GEOTAG_SOME_REJECTED, rejected).c_str(), caption.c_str(),
                    MB_OK | MB_ICONINFORMATION);
}

// Shared by CanDropPaths and DropPaths, so that the cursor during a drag and the result of the
// drop follow the same rule.
GeoTagItemPtr GeoTagMapWindow::GeotaggableItem(const std::u16string& path)
{
    const DirEntryRefCountPtr entry = m_frame.entryOfPath ? m_frame.entryOfPath(path) : DirEntryRefCountPtr();
    if (entry.IsNull())
        return nullptr;
    auto item = std::make_shared<GeoTagDirEntryItem>(entry, m_frame.metadataHandler);
    return item->CanGeotag() ? item : nullptr;
}

bool GeoTagMapWindow::CanDropPaths(const std::vector<std::u16string>& paths)
{
    if (!m_mapReady)
        return false;
    // Stops at the first file that qualifies. This matters because dragMoveEvent asks again on
    // every move, and each path tested costs an entry lookup. An empty list gives false.
    return std::any_of(paths.begin(), paths.end(),
                       [this](const std::u16string& path) { return GeotaggableItem(path) != nullptr; });
}

bool GeoTagMapWindow::WantsKeysUntranslated()
{
    // The page's field keeps its focus when the user moves to another pane: ask only while the
    // keyboard is on the map, or the frame's shortcuts would stay dead there.
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf does not count a widget as its own ancestor, hence the separate comparison with
    // this. The script is asked last, after the local tests have ruled out most key presses.
    if (!m_mapReady || !focus || (focus != this && !isAncestorOf(focus)))
        return false;
    return m_controller->Script().WantsUntranslatedCharacters();
}

namespace {

/// The dropped files, read as every drop on the program is: a file manager's list, the program's
/// own drags. Files that only exist as data are not written out: there is no file to place.
std::vector<std::u16string> LocalPaths(const QMimeData* data)
{
    DataObjectMedia media;
    media.Attach(data);
    // Any failure gives an empty list, which CanDropPaths takes as a refusal and DropPaths as
    // nothing to place.
    if (!media.HasAnyMedium() || !media.ExtractItems(false, false) ||
        (media.GetFlags() & DataObjectMedia::MEDIA_VIRTUAL_FILES))
        return {};
    return media.GetPaths();
}

} // namespace

void GeoTagMapWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Before the map is ready there is nothing to resize; OnTimer sends the size once it is.
    if (m_mapReady)
        m_controller->Script().ResizeMap(width(), height());
}

void GeoTagMapWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Resetting the flag makes each drag earn edge panning afresh. The enter event is then handled
    // like a move, so both accept or refuse by the same test.
    m_dragEntered = false;
    dragMoveEvent(event);
}

void GeoTagMapWindow::dragMoveEvent(QDragMoveEvent* event)
{
    // The cursor says no to a drag of nothing that can carry a location.
    if (!CanDropPaths(LocalPaths(event->mimeData()))) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    CGeoTagScript& script = m_controller->Script();
    // Ctrl zooms in, Shift zooms out, around the point under the pointer, on every move while held.
    const Qt::KeyboardModifiers keys = event->modifiers();
    // With both keys held, Ctrl wins and the map zooms in. A point without a location on the map
    // leaves the zoom alone.
    if (keys & (Qt::ControlModifier | Qt::ShiftModifier)) {
        double latitude = 0, longitude = 0;
        if (script.GetGeoLocation(point.x(), point.y(), latitude, longitude)) {
            if (keys & Qt::ControlModifier)
                script.ZoomMapIn(latitude, longitude);
            else
                script.ZoomMapOut(latitude, longitude);
        }
    }
    // A drag resting at an edge pans the map that way, once the pointer has been well inside.
    const QRect inner = rect().adjusted(kDragEdge, kDragEdge, -kDragEdge, -kDragEdge);
    // A drag coming from outside has to cross the margin, and without this step it would pan the
    // map on its way in. The move that first lands inside only arms the panning.
    if (!m_dragEntered) {
        m_dragEntered = inner.contains(point);
    } else if (!inner.contains(point)) {
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        // Move events can come far faster than the map should scroll, so pans are at least 350 ms
        // apart. The time is kept across drags.
        if (m_lastPanTick == 0 || now - m_lastPanTick > kDragPanIntervalMs) {
            m_lastPanTick = now;
            // In an 800 by 600 window the inner rectangle runs from 10 to 789 and from 10 to 589.
            // A pointer at x = 5 gives dx = 100, one at x = 795 gives -100. The sides are tested
            // before top and bottom, so in a corner the map pans sideways only.
            int dx = 0, dy = 0;
            if (point.x() < inner.left())
                dx = kDragPanStep;
            else if (point.x() > inner.right())
                dx = -kDragPanStep;
            else if (point.y() < inner.top())
                dy = kDragPanStep;
            else
                dy = -kDragPanStep;
            script.PanMapBy(dx, dy);
        }
    }
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

void GeoTagMapWindow::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dragEntered = false;
    QWidget::dragLeaveEvent(event);
}

void GeoTagMapWindow::dropEvent(QDropEvent* event)
{
    m_dragEntered = false;
    int placed = 0, rejected = 0;
    DropPaths(LocalPaths(event->mimeData()), event->position().toPoint(), placed, rejected);
    // The drop counts as taken when at least one file was placed. The link action tells the drag's
    // source that the files were not moved, so it has no cause to remove them.
    if (placed > 0) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- What the controller asks of the pane ----

void GeoTagMapWindow::PostSelectionRebuild()
{
    // Several requests before the queue is served become one update, which reads the frame's
    // selection at the time it runs.
    if (m_selectionPosted)
        return;
    m_selectionPosted = true;
    QMetaObject::invokeMethod(this, [this] { OnSelectionChanged(); }, Qt::QueuedConnection);
}

HWND GeoTagMapWindow::GetOwnerWindow()
{
    // The map's boxes stay above the frame that holds it.
    return orquil::widgets::HandleFromWidget(this);
}

void GeoTagMapWindow::PauseBrowsing(bool pause)
{
    if (m_frame.pauseBrowsing)
        m_frame.pauseBrowsing(pause);
}

void GeoTagMapWindow::EntriesChanged(const std::vector<GeoTagItemPtr>& entries)
{
    if (m_frame.changed)
        m_frame.changed(Entries(entries));
}

void GeoTagMapWindow::SelectInBrowser(const std::vector<GeoTagItemPtr>& entries)
{
    if (m_frame.select)
        m_frame.select(Entries(entries));
}

// The answer comes from the first source available: the confirmer, then the frame's window, then
// the dialog built here. Each may edit row.place, and the row reaches the controller only when it
// was confirmed.
void GeoTagMapWindow::ShowPlace(const GeoTagGeocodeAnswer& answer, const std::vector<GeoTagItemPtr>& entries)
{
    GeoTagLocationRow row;
    row.entries = entries;
    row.place = GeoTagPlace{answer[5], answer[6], answer[4], answer[2], answer[1]};
    bool confirmed = false;
    if (m_confirmer) {
        confirmed = m_confirmer(answer, row.place);
    } else if (m_placeWindow) {
        confirmed = m_placeWindow(answer, entries, row.place);
    } else {
        // The location window: the place found, which the user may correct before it is written.
        QDialog dialog(this);
        dialog.setWindowTitle(QString::fromStdU16String(orquil::lang::LoadString(IDS_GEOTAG_APPLYING_PLACE)));
        auto* form = new QFormLayout(&dialog);
        // The four arrays in this branch share one order, so index i means the same field in each;
        // a new field must be added at the same position in all of them and in the loop bounds.
        QLineEdit* fields[5];
        const std::u16string* values[5] = {&row.place.countryName, &row.place.countryCode, &row.place.provinceState,
                                           &row.place.city, &row.place.subLocation};
        const char* labels[5] = {"Country", "Country code", "State or province", "City", "Sub-location"};
        for (int i = 0; i < 5; ++i) {
            fields[i] = new QLineEdit(QString::fromStdU16String(*values[i]), &dialog);
            form->addRow(QString::fromLatin1(labels[i]), fields[i]);
        }
        form->addRow(new QLabel(tr("%n picture(s)", nullptr, static_cast<int>(entries.size())), &dialog));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        form->addRow(buttons);
        confirmed = dialog.exec() == QDialog::Accepted;
        // The edits are read while the dialog still exists, since it owns the line edits. They are
        // copied after a cancel too, but the row is then discarded.
        std::u16string* targets[5] = {&row.place.countryName, &row.place.countryCode, &row.place.provinceState,
                                      &row.place.city, &row.place.subLocation};
        for (int i = 0; i < 5; ++i)
            *targets[i] = fields[i]->text().toStdU16String();
    }
    if (confirmed)
        m_controller->ApplyLocationRows({row});
}

bool GeoTagMapWindow::RunWithProgress(UINT title, int range, const std::function<bool(const GeoTagProgress&)>& work)
{
    // The quit object is shared by the dialog and the work: the work polls it through the second
    // function of steps and is expected to stop by itself.
    CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
    CGenericProgressDlg dialog(this, orquil::lang::LoadString(title), orquil::lang::LoadString(title), quit);
    bool result = false;
    int done = 0;
    // result and done are captured by reference, so this relies on Run returning only when the
    // work is over. Each step raises the count by one: the third step of a range of 10 reports 3
    // of 10. The text passed with a step is not used.
    dialog.Run([&](CGenericProgressDlg& progress) {
        GeoTagProgress steps{[&](const std::u16string&) { progress.SetProgress(++done, range); },
                             [quit] { return quit->IsQuitRequested() != 0; }};
        result = work(steps);
        progress.PostDone();
    });
    return result;
}

bool GeoTagMapWindow::WriteThumbnail(const GeoTagItemPtr& entry, int maxWidth, int maxHeight,
                                     const std::u16string& path, std::int32_t& width, std::int32_t& height)
{
    if (!entry)
        return false;
    // The data manager's thumbnail (a catalogued or cached one, a camera file's) comes first; the
    // picture file is decoded only when the service has none.
    if (auto* own = dynamic_cast<GeoTagDirEntryItem*>(entry.get()); own && m_frame.thumbnail)
        if (QImage image = m_frame.thumbnail(own->GetEntry(), QSize(maxWidth, maxHeight)); !image.isNull())
            return WriteGeoTagThumbnailImage(std::move(image), maxWidth, maxHeight, path, width, height);
    // Reached when the item is of another class, the frame has no thumbnail function or the
    // service returned a null image. A service image that cannot be saved returns false above
    // without coming here.
    return WriteGeoTagThumbnail(entry->GetPath(), maxWidth, maxHeight, path, width, height);
}

// Shrinks but never enlarges: an image already within the box is saved at its own size. width and
// height are set only after a successful save.
bool WriteGeoTagThumbnailImage(QImage image, int maxWidth, int maxHeight, const std::u16string& path,
                               std::int32_t& width, std::int32_t& height)
{
    if (image.isNull() || maxWidth < 1 || maxHeight < 1)
        return false;
    // The integer arithmetic can round a side to 0: 4000 by 10 in a box of 100 by 100 gives 100 by
    // 0, which expandedTo lifts to 100 by 1. The aspect ratio is already in that size, so the
    // scaling itself must ignore it, or the side would shrink to 0 again.
    if (image.width() > maxWidth || image.height() > maxHeight)
        image = image.scaled(QSize(image.width(), image.height()).scaled(maxWidth, maxHeight, Qt::KeepAspectRatio)
                                 .expandedTo(QSize(1, 1)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!image.save(QString::fromStdU16String(path), "JPEG", 85))
        return false;
    width = image.width();
    height = image.height();
    return true;
}

bool WriteGeoTagThumbnail(const std::u16string& picture, int maxWidth, int maxHeight, const std::u16string& path,
                          std::int32_t& width, std::int32_t& height)
{
    QImageReader reader(QString::fromStdU16String(picture));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The decoder scales while it reads where it can (a JPEG's DCT), so a large picture is never whole.
    if (size.isValid() && (size.width() > maxWidth || size.height() > maxHeight))
        reader.setScaledSize(size.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    // The size above is the one before the picture's orientation is applied, so a turned picture
    // may still exceed the box. A 4000 by 3000 picture in a box of 160 by 120 is read at 160 by
    // 120, turned to 120 by 160, and reduced here to 90 by 120. A failed read gives a null image,
    // which is refused there.
    return WriteGeoTagThumbnailImage(reader.read(), maxWidth, maxHeight, path, width, height);
}
