// The map pane of the Manage frame: the map window over the frame's listing and selection.

#include "shell/services/ShellConstants.h"
#include "manage/CBrowser.h"
#include "manage/CFramePaneBar.h"
#include "browser/UpdateTypes.h"
#include "manage/DisplayThumbnail.h"
#include "browser/geotag/GeoTagMapWindow.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/gdi/CDC.h"
#include "platform/web/CWebViewerCtrl.h"
#include "properties/CLocationInfoWindow.h"


#include <QShowEvent>
#include <QUrl>

namespace {

// One flag for the whole process, off until EnableMapWindow turns it on. It is returned by
// reference so that the setter can assign through the call; Navigate and showEvent read it.
bool& MapWindowEnabled()
{
    static bool enabled = false;
    return enabled;
}

// Keeps the table's order and its length: null entries are copied too, so callers have to expect
// them.
std::vector<DirEntryRefCountPtr> ToVector(const CDirRefTable& table)
{
    std::vector<DirEntryRefCountPtr> entries;
    for (int i = 0; i < table.GetSize(); ++i)
        entries.push_back(table.GetAt(i));
    return entries;
}

CDirRefTable ToTable(const std::vector<DirEntryRefCountPtr>& entries)
{
    CDirRefTable table;
    for (const DirEntryRefCountPtr& entry : entries)
        table.Add(entry);
    return table;
}

} // namespace

CGeoTagMapBar::CGeoTagMapBar() = default;

// The hub holds a plain observer pointer, so the pane must leave it before it dies. The host
// browser therefore has to be alive here, or have been replaced with null through SetHostBrowser
// beforehand.
CGeoTagMapBar::~CGeoTagMapBar()
{
    if (m_browser)
        m_browser->GetNotificationHub().RemoveObserver(this);
}

// Keeps the pane registered with at most one hub, that of m_browser. Setting the same browser
// again returns early, so it is not added twice; null only detaches. Set the host before the first
// Navigate, because the map window's callbacks capture the browser when the window is made.
void CGeoTagMapBar::SetHostBrowser(CBrowser* browser)
{
    if (m_browser == browser)
        return;
    if (m_browser)
        m_browser->GetNotificationHub().RemoveObserver(this);
    m_browser = browser;
    if (m_browser)
        m_browser->GetNotificationHub().AddObserver(this);
}

// The hint is cast unchecked, so the hub must pass an UpdateType or null. True means that the
// notice led to a reload; without a window there is nothing to reload and the answer is false.
bool CGeoTagMapBar::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update || !m_window)
        return false;
    switch (update->GetCode()) {
    case UpdateCode::EntriesDeleted: {
        // Gone before the reload runs: a moved image of a deleted file is never offered for a commit.
        const CDirRefTable& gone = static_cast<const DirEntriesDeletedUT*>(update)->GetEntries();
        m_window->ForgetEntries(ToVector(gone));
        m_window->PostReload(false);
        return true;
    }
    case UpdateCode::EntriesAdded:
    case UpdateCode::EntriesUpdated:
    case UpdateCode::EntriesReplaced: m_window->PostReload(false); return true;
    default: return false;
    }
}

void CGeoTagMapBar::EnableMapWindow(bool enable)
{
    MapWindowEnabled() = enable;
}

// Once a window exists its own readiness decides, and the value from SetPageLoaded no longer
// counts.
bool CGeoTagMapBar::IsPageLoaded() const
{
    return m_window ? m_window->IsMapReady() : m_pageLoaded;
}

void CGeoTagMapBar::RunCommand(UINT command)
{
    m_commands.push_back(command);
    if (m_window)
        m_window->RunCommand(command);
}

void CGeoTagMapBar::Navigate(std::u16string address)
{
    // Stored before the checks, so GetAddress answers even when map windows are disabled.
    m_address = std::move(address);
    if (!MapWindowEnabled())
        return;
    CreateMapWindow();
    if (!m_window)
        return;
    const QUrl url(QString::fromStdU16String(m_address));
    // The page beside the program opens with the Map settings; the offline page is only shown.
    if (url.isLocalFile() && url.fileName() == QStringLiteral("map.html"))
        m_window->OpenMapPage(url);
    else if (url.isLocalFile())
        m_window->WebControl()->Navigate(url);
}

namespace {

/// The location window's owner over the map: thumbnails decoded from the images' files, and the
/// place the window confirmed kept for the map to write.
class MapLocationOwner : public ILocationInfoOwner {
public:
    // Holds the caller's place by reference, so that object must outlive the owner.
    MapLocationOwner(IBrowser* browser, GeoTagPlace& place) : m_browser(browser), m_place(place) {}
    /// The frame's cached thumbnail with the display gamma; the file decoded only when the cache has none.
    CDIBPtr GetLocationThumbnail(const GeoTagItemPtr& entry, int maxWidth, int maxHeight) override
    {
        if (!entry)
            return {};
        // Only items backed by a directory entry can be looked up in the frame's cache; other
        // items, or a missing browser, go straight to decoding the file.
        if (const auto* item = dynamic_cast<const GeoTagDirEntryItem*>(entry.get()); item && m_browser) {
            const CDIBPtr cached = orquil::browserframe::CachedThumbnailToFit(
                *m_browser, item->GetEntry(), orquil::browserframe::FrameThumbnailBox(*m_browser), maxWidth, maxHeight);
            if (cached.IsValid())
                return orquil::browserframe::WithDisplayGamma(*m_browser, cached);
        }
        const std::u16string path = entry->GetPath();
        Image image(path.c_str(), 0);
        ImageDecodeRequest request;
        request.width = maxWidth;
        request.height = maxHeight;
        if (!image.CanOpen() || !image.Decode(request))
            return {};
        const CDIBPtr decoded = image.GetPageDIB(-1);
        return m_browser ? orquil::browserframe::WithDisplayGamma(*m_browser, decoded) : decoded;
    }
    void ApplyLocationRecords(const std::vector<LocationRecord>& records, CLocationInfoWindow*) override
    {
        if (records.empty())
            return;
        // Only the first record counts, as the map takes a single place. An empty list leaves the
        // caller's place unchanged.
        const LocationRecord& record = records.front();
        m_place = GeoTagPlace{record.country, record.countryCode, record.provinceState, record.city, record.subLocation};
    }

private:
    IBrowser* m_browser;
    GeoTagPlace& m_place;
};

/// The page answers sub-location, city, an empty field, state, country and country code after its
/// status; the window takes its values from the second, third, fourth, sixth and seventh texts.
bool RunLocationWindow(IBrowser* browser, QWidget* parent, const GeoTagGeocodeAnswer& answer,
                       const std::vector<GeoTagItemPtr>& entries, GeoTagPlace& place)
{
    // Declared before the window so that it is destroyed after it: the window is given a pointer
    // to this owner.
    MapLocationOwner owner(browser, place);
    CLocationInfoWindow window(&owner, parent);
    window.SetEntries(entries);
    // Indexes 3 and 4 are swapped: the state, answer[4], must arrive as the fourth text, and the
    // empty answer[3] moves to fifth. The answer needs at least eight elements.
    window.SetInfo({answer[0], answer[1], answer[2], answer[4], answer[3], answer[5], answer[6], answer[7]});
    return window.exec() == QDialog::Accepted;
}

} // namespace

// Makes the window once; later calls return at once. Without a host browser the frame's callbacks
// stay unset.
void CGeoTagMapBar::CreateMapWindow()
{
    if (m_window)
        return;
    GeoTagMapWindow::Frame frame;
    CBrowser* browser = m_browser;
    if (browser) {
        // This and the selection callback differ only in the last argument of GetEntries: 0 gives
        // the whole listing, 1 the selected entries.
        frame.listing = [browser] {
            CDirRefTable entries;
            browser->GetEntries(kSourceFileList, entries, 0);
            return ToVector(entries);
        };
        frame.selection = [browser] {
            CDirRefTable entries;
            browser->GetEntries(kSourceFileList, entries, 1);
            return ToVector(entries);
        };
        frame.select = [browser](const std::vector<DirEntryRefCountPtr>& entries) {
            browser->SelectEntries(ToTable(entries));
        };
        frame.changed = [browser](const std::vector<DirEntryRefCountPtr>& entries) {
            browser->OnDirEntriesChanged(ToTable(entries));
        };
        frame.thumbnail = [browser](const DirEntryRefCountPtr& entry, QSize box) {
            CThumbnailCache* cache = browser->GetThumbnailCache();
            if (!cache || entry.IsNull())
                return QImage();
            const SIZE wanted{box.width(), box.height()};
            // Made (and kept) by the cache when it has none yet, as the file list's are.
            cache->FetchThumbnail(entry, wanted, wanted, false, true, true);
            CDIBPtr thumbnail;
            if (!cache->GetEntryThumbnail(entry, wanted, 1, thumbnail, false, true) || !thumbnail.IsValid())
                return QImage();
            // The copy gives the image its own pixels, since the local thumbnail reference ends
            // with this call.
            return DibToQImage(thumbnail->GetBitmapInfo(), thumbnail->GetBits()).copy();
        };
        if (CDataManager* data = browser->GetDataManager()) {
            frame.metadataHandler = data->GetMetadataHandler();
            frame.entryOfPath = [data](const std::u16string& path) {
                return data->GetDirEntryFromPath(path, DirEntryRefCountPtr());
            };
        }
    }
    const std::u16string mapKey = std::u16string(kProgramRegistryKey) + u"\\Map";
    const std::u16string cache = orquil::text::Utf8ToUtf16((orquil::store::CacheFolder() / "GeoTag").string());
    m_window = new GeoTagMapWindow(nullptr, std::move(frame), mapKey, cache);
    // The window is captured as well, to be the parent of the modal location dialog.
    m_window->SetPlaceWindow(
        [browser, window = m_window](const GeoTagGeocodeAnswer& answer, const std::vector<GeoTagItemPtr>& entries,
                                     GeoTagPlace& place) {
            return RunLocationWindow(browser, window, answer, entries, place);
        });
    setWidget(m_window);
}

void CGeoTagMapBar::showEvent(QShowEvent* event)
{
    CFramePaneBar::showEvent(event);
    // Queued, so the opener runs from the event loop after this show event is finished, and is
    // dropped if the pane is destroyed first. The lambda owns a copy of the opener, so a later
    // SetPageOpener does not affect it. Once the page is opened, showing the pane again does
    // nothing here.
    if (MapWindowEnabled() && m_pageOpener && (!m_window || !m_window->IsPageOpened()))
        QMetaObject::invokeMethod(this, [opener = m_pageOpener] { opener(); }, Qt::QueuedConnection);
}

// Goes to the window directly rather than through the pane's RunCommand, so the save does not
// appear in GetCommands.
bool CGeoTagMapBar::SaveMapView()
{
    return m_window && m_window->RunCommand(CBrowser::MAP_SAVEPOSITION);
}

bool CGeoTagMapBar::WantsKeysUntranslated() const
{
    return m_window && m_window->WantsKeysUntranslated();
}

// A new selection leaves the listing as it was, so a selection rebuild is enough and no reload is
// posted.
void CGeoTagMapBar::OnFrameSelectionChanged()
{
    if (m_window)
        m_window->PostSelectionRebuild();
}

void CGeoTagMapBar::OnFrameBrowseFinished()
{
    // Passes true, unlike the entry notices in Update, because here the whole listing was
    // replaced.
    if (m_window)
        m_window->PostReload(true);
}
