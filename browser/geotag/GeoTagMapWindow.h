#pragma once
// The map window of the geotag pane: the web view with the map page, the page's start-up timer,
// the saved view, the map settings, drops of image files, and the frame services the controller
// needs (progress dialogs, selection, change notices) over the frame's entries.

#include "browser/geotag/CGeoTagMapController.h"
#include "filemodel/DirEntryRefCountPtr.h"

#include <QTimer>
#include <QUrl>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWebViewerCtrl;
class CMetadataHandler;

/// The `Map` settings under the program's key; a missing or wrongly typed value gives its default.
struct GeoTagMapSettings {
    double centerLat = 20.0;
    double centerLng = 0.0;
    DWORD zoom = 2;
    DWORD type = 0;
    std::u16string tileServer = u"https://tile.openstreetmap.org/{z}/{x}/{y}.png";
    std::u16string geocoder = u"https://nominatim.openstreetmap.org/reverse";
    std::u16string userAgent = u"OrquilVantor7/7.0 (geotag map; photo manager)";

    static GeoTagMapSettings Read(const std::u16string& mapKey);
    /// The saved view; false when a value could not be written.
    static bool WriteView(const std::u16string& mapKey, double latitude, double longitude, double zoom, DWORD type);
};

class GeoTagMapWindow : public QWidget, public IGeoTagMapHost {
public:
    /// What the window reads of and tells its frame.
    struct Frame {
        std::function<std::vector<DirEntryRefCountPtr>()> listing;
        std::function<std::vector<DirEntryRefCountPtr>()> selection;
        std::function<void(const std::vector<DirEntryRefCountPtr>&)> select;
        std::function<void(const std::vector<DirEntryRefCountPtr>&)> changed;
        std::function<void(bool)> pauseBrowsing;
        /// The entry of a dropped path; null when there is none.
        std::function<DirEntryRefCountPtr(const std::u16string&)> entryOfPath;
        /// The entry's thumbnail from the data manager's thumbnail service for the box (it may
        /// be larger); null when the service has none.
        std::function<QImage(const DirEntryRefCountPtr&, QSize)> thumbnail;
        CMetadataHandler* metadataHandler = nullptr;
    };

    GeoTagMapWindow(QWidget* parent, Frame frame, std::u16string mapKey, std::u16string cacheFolder);
    ~GeoTagMapWindow() override;

    /// The map page beside the executable with the settings' tile server and geocoder.
    static QUrl MapPageAddress(const GeoTagMapSettings& settings);
    /// The folder of the pages: "GeoTag" beside the executable, unless a test moved it.
    static QString PageFolder();
    static void SetPageFolder(QString folder);
    static QUrl OfflinePageAddress();

    /// Opens the page once; the start-up timer then waits for it to report itself ready.
    void OpenMapPage(const QUrl& address);
    bool IsMapReady() const { return m_mapReady; }
    bool IsPageOpened() const { return !m_mapAddress.isEmpty(); }
    /// Timer 1: the page is asked whether it is ready; once it is, the saved view is applied.
    void OnTimer();
    /// WM_APP+1 and WM_APP+2.
    void OnReload(bool fit);
    void OnSelectionChanged();
    /// A reload from the window's queue; several before it runs make one, with a fit when any asked.
    void PostReload(bool fit);
    /// Entries deleted from the frame: their images leave the map at once.
    void ForgetEntries(const std::vector<DirEntryRefCountPtr>& gone);
    /// The frame's map commands: 22156 place the selection at the centre, 22157 show it, 22158
    /// remove its locations, 22314 save the view.
    bool RunCommand(UINT command);
    /// Places dropped files at a window point: the number placed and rejected.
    void DropPaths(const std::vector<std::u16string>& paths, QPoint point, int& placed, int& rejected);
    /// Whether a drag of these files is taken: the map is ready and one of them can be geotagged.
    bool CanDropPaths(const std::vector<std::u16string>& paths);
    /// A key typed into a field of the page is the page's, not a shortcut of the frame: true while
    /// the keyboard is on this window and the page says its field takes the keys.
    bool WantsKeysUntranslated();

    CWebViewerCtrl* WebControl() const { return m_web; }
    CGeoTagMapController& Controller() { return *m_controller; }
    QTimer& StartTimer() { return m_timer; }

    // IGeoTagMapHost
    void PostSelectionRebuild() override;
    HWND GetOwnerWindow() override;
    void PauseBrowsing(bool pause) override;
    void EntriesChanged(const std::vector<GeoTagItemPtr>& entries) override;
    void SelectInBrowser(const std::vector<GeoTagItemPtr>& entries) override;
    void ShowPlace(const GeoTagGeocodeAnswer& answer, const std::vector<GeoTagItemPtr>& entries) override;
    bool RunWithProgress(UINT title, int range, const std::function<bool(const GeoTagProgress&)>& work) override;
    bool WriteThumbnail(const GeoTagItemPtr& entry, int maxWidth, int maxHeight, const std::u16string& path,
                        std::int32_t& width, std::int32_t& height) override;

    /// Tests answer the location window's question themselves: the rows to apply, or none.
    using PlaceConfirmer = std::function<bool(const GeoTagGeocodeAnswer&, GeoTagPlace&)>;
    void SetPlaceConfirmer(PlaceConfirmer confirmer) { m_confirmer = std::move(confirmer); }
    /// The frame's location window: asked with the images at the place when no confirmer is set.
    using PlaceWindow =
        std::function<bool(const GeoTagGeocodeAnswer&, const std::vector<GeoTagItemPtr>&, GeoTagPlace&)>;
    void SetPlaceWindow(PlaceWindow window) { m_placeWindow = std::move(window); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

private:
    std::vector<GeoTagItemPtr> Items(const std::vector<DirEntryRefCountPtr>& entries);
    /// The dropped file as a map image when it exists and can carry a location, else null.
    GeoTagItemPtr GeotaggableItem(const std::u16string& path);
    /// A page call-back arrives inside the engine's own task, where the engine answers no script
    /// call: those that call the page back run afterwards, from the window's queue.
    QVariant OnPageCall(const QString& name, const QVariantList& args);
    void RunDeferredCallBacks();
    static std::vector<DirEntryRefCountPtr> Entries(const std::vector<GeoTagItemPtr>& items);

    Frame m_frame;
    std::u16string m_mapKey;
    CWebViewerCtrl* m_web = nullptr;
    std::unique_ptr<GeoTagDomExtension, void (*)(GeoTagDomExtension*)> m_external;
    std::unique_ptr<CGeoTagMapController> m_controller;
    QTimer m_timer;
    QUrl m_mapAddress;
    bool m_mapReady = false;
    /// The grouped lists' animations are held off while this window's map page loads.
    bool m_listAnimationsHeld = false;
    /// The pointer of the running drag has been inside the inner rectangle: the edges may pan now.
    bool m_dragEntered = false;
    /// When the map last panned during a drag (milliseconds of the monotonic clock; 0 never).
    std::int64_t m_lastPanTick = 0;
    bool m_selectionPosted = false;
    bool m_reloadPosted = false;
    bool m_reloadFit = false;
    PlaceWindow m_placeWindow;
    PlaceConfirmer m_confirmer;
    std::vector<std::pair<QString, QVariantList>> m_deferred;
    bool m_deferredPosted = false;
};

/// The picture scaled to fit the box (each side at least 1 pixel), written as a JPEG.
bool WriteGeoTagThumbnailImage(QImage image, int maxWidth, int maxHeight, const std::u16string& path,
                               std::int32_t& width, std::int32_t& height);
/// The picture file scaled to fit the box (each side at least 1 pixel), written as a JPEG.
bool WriteGeoTagThumbnail(const std::u16string& picture, int maxWidth, int maxHeight, const std::u16string& path,
                          std::int32_t& width, std::int32_t& height);

/// A page call as the web view hands it over, typed by the call-back table: a number goes as
/// VT_R8 where the table takes a double, as VT_I4 only when it is integral.
HRESULT InvokeGeoTagCallBack(GeoTagDomExtension& external, const QString& name, const QVariantList& args,
                             VARIANT* result);
