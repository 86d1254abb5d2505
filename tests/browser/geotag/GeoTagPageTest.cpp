// The map window with the real map page in the browser engine, on tiles from a local file and a
// geocoder on the loopback interface: start-up with the saved view, markers, drops, the saved
// view's values, reverse geocoding with the program's user agent, the navigation guard and the
// offline page.

#include "GeoTagTestSupport.h"

#include "browser/DataObjectMedia.h"
#include "browser/geotag/GeoTagMapWindow.h"
#include "filemodel/CAsset.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestCatalogManager.h"
#include "platform/dataxfer/ClipboardFormats.h"
#include "platform/registry/Registry.h"
#include "platform/web/CWebViewerCtrl.h"
#include "platform/widgets/CWnd.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"
#include "ui/CGroupingListCtrl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace orquil::test {

bool FakeMapHost::WriteThumbnail(const GeoTagItemPtr&, int, int, const std::u16string&, std::int32_t&, std::int32_t&)
{
    return false;
}

namespace {

namespace fs = std::filesystem;

const std::u16string kMapKey = u"Software\\GeoTagPageTest\\Map";

/// Pumps events until done; the limit only ends a hang.
bool Pump(const std::function<bool()>& done)
{
    QElapsedTimer hang;
    hang.start();
    while (!done()) {
        if (hang.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

/// Answers every request with a place, or with an error for latitude 0, and keeps the agents.
class FakeGeocoder : public QTcpServer {
public:
    FakeGeocoder()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
            }
        });
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/reverse").arg(serverPort()); }
    QStringList agents;
    QStringList paths;

private:
    void Answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> lines = request.split('\n');
        paths << QString::fromUtf8(lines.value(0).split(' ').value(1));
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("user-agent:"))
                agents << QString::fromUtf8(line.mid(11).trimmed());
        }
        const bool nowhere = paths.back().contains(QStringLiteral("lat=0&"));
        const QByteArray body = nowhere ? QByteArray(R"({"error":"Unable to geocode"})")
                                        : QByteArray(R"({"address":{"suburb":"Bryggen","city":"Bergen",)"
                                                     R"("state":"Vestland","country":"Norway","country_code":"no"}})");
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n"
                      "Connection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
};

void WriteDouble(HKEY key, const char16_t* name, double value)
{
    RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value), 8);
}

class GeoTagPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        EnsureApplication();
        CWebViewerCtrl::SetEngineModule(QStringLiteral(ORQUIL_WEB_ENGINE_MODULE));
    }

    void SetUp() override
    {
        GeoTagMapWindow::SetPageFolder(QStringLiteral(ORQUIL_GEOTAG_PAGES));
        if (!fs::exists(fs::path(ORQUIL_GEOTAG_PAGES) / "map.html"))
            GTEST_SKIP() << "the map page is not built";
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(QColor(222, 236, 214));
        QPainter painter(&tile);
        painter.setPen(QColor(150, 170, 150));
        painter.drawRect(0, 0, 255, 255);
        painter.end();
        m_tile = m_dir.path() / "tile.png";
        ASSERT_TRUE(tile.save(QString::fromStdString(m_tile.string())));

        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kMapKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        WriteDouble(key, u"CenterLat", 60.39);
        WriteDouble(key, u"CenterLng", 5.32);
        const DWORD zoom = 6;
        RegSetValueExW(key, u"Zoom", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zoom), 4);
        const std::u16string tiles =
            QUrl::fromLocalFile(QString::fromStdString(m_tile.string())).toString().toStdU16String() +
            u"#{z}/{x}/{y}";
        RegSetValueExW(key, u"TileServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(tiles.c_str()),
                       static_cast<DWORD>((tiles.size() + 1) * 2));
        const std::u16string geocoder = m_geocoder.Address().toStdU16String();
        RegSetValueExW(key, u"GeocodingServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(geocoder.c_str()),
                       static_cast<DWORD>((geocoder.size() + 1) * 2));
        RegCloseKey(key);

        m_window = std::make_unique<GeoTagMapWindow>(nullptr, GeoTagMapWindow::Frame{}, kMapKey,
                                                     orquil::text::Utf8ToUtf16((m_dir.path() / "cache").string()));
        m_window->resize(900, 600);
        m_window->show();
        m_window->WebControl()->SetExternalOpener([this](const QUrl& url) { m_opened << url; });
    }

    /// Opens the page and runs its start-up timer until the page is ready.
    void OpenMap()
    {
        m_window->OpenMapPage(GeoTagMapWindow::MapPageAddress(GeoTagMapSettings::Read(kMapKey)));
        ASSERT_TRUE(Pump([this] {
            if (m_window->StartTimer().isActive())
                m_window->OnTimer();
            return m_window->IsMapReady();
        }));
    }

    /// A script expression's value on the page.
    QVariant Evaluate(const QString& script)
    {
        QVariant value;
        bool done = false;
        m_window->WebControl()->RunScript(script, [&](const QVariant& v) {
            value = v;
            done = true;
        });
        Pump([&] { return done; });
        return value;
    }

    ScopedTempDir m_dir;
    fs::path m_tile;
    FakeGeocoder m_geocoder;
    std::unique_ptr<GeoTagMapWindow> m_window;
    QList<QUrl> m_opened;
};

TEST_F(GeoTagPage, MapThumbnailsComeFromTheThumbnailServiceBeforeTheFile)
{
    // The service's thumbnail of a dropped entry, larger than the map's box.
    int asked = 0;
    QSize askedBox;
    GeoTagMapWindow::Frame frame;
    frame.thumbnail = [&](const DirEntryRefCountPtr&, QSize box) {
        ++asked;
        askedBox = box;
        QImage image(640, 400, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    };
    GeoTagMapWindow window(nullptr, std::move(frame), kMapKey,
                           orquil::text::Utf8ToUtf16((m_dir.path() / "cache2").string()));
    const std::u16string out = (m_dir.path() / "thumb.jpg").u16string();
    std::int32_t width = 0, height = 0;
    auto entry = std::make_shared<GeoTagDirEntryItem>(DirEntryRefCountPtr(), nullptr);
    ASSERT_TRUE(window.WriteThumbnail(entry, 320, 240, out, width, height));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedBox, QSize(320, 240));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(QImage(QString::fromStdU16String(out)).size(), QSize(320, 200));

    // An item the service does not know is decoded from its file.
    const fs::path picture = m_dir.path() / "small.png";
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(QString::fromStdString(picture.string())));
    auto file = std::make_shared<FakeGeoTagItem>();
    file->path = picture.u16string();
    ASSERT_TRUE(window.WriteThumbnail(file, 320, 240, out, width, height));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 50);

    // The box is kept with each side at least one pixel; nothing is written for no picture.
    struct Case {
        QSize picture;
        QSize written;
    };
    for (const Case& c : {Case{{4000, 3000}, {320, 240}}, Case{{3000, 4000}, {180, 240}},
                          Case{{5000, 2}, {320, 1}}, Case{{10, 10}, {10, 10}}}) {
        QImage image(c.picture, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(WriteGeoTagThumbnailImage(image, 320, 240, out, width, height)) << c.picture.width();
        EXPECT_EQ(QSize(width, height), c.written) << c.picture.width();
    }
    EXPECT_FALSE(WriteGeoTagThumbnailImage(QImage(), 320, 240, out, width, height));
}

TEST_F(GeoTagPage, PicturesDroppedOnTheMapArePlacedWhereTheyFellAndOtherFilesAreRefused)
{
#ifndef ZELSTD_PLUGIN_PATH
    GTEST_SKIP() << "no standard decoder in this build";
#else
    DecoderPlugIns decoders;
    // A JPEG of the catalogue's folder, and a file that is no picture.
    TestCatalogVolume catalog(m_dir.path() / "catalogue");
    CDataManager& manager = catalog.Manager();
    const fs::path pictures = fs::path(orquil::text::Utf16ToUtf8(catalog.Volume())) / "pics";
    fs::create_directories(pictures);
    const fs::path picture = pictures / "drop.jpg";
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "JPEG"));
    const fs::path notes = pictures / "notes.txt";
    WriteFile(notes, "no picture");
    const DirEntryRefCountPtr folder = manager.GetDirEntryFromPath(pictures.u16string(), {});
    ASSERT_FALSE(folder.IsNull());
    std::int64_t folderId = 0;
    ASSERT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
    std::int64_t assetId = 0;
    ASSERT_TRUE(manager.GetCatalogGateway()->AddAsset(u"drop.jpg", folderId, assetId, 2));
    // The window holds entries of the data manager: it goes before it, whatever happens.
    struct WindowFirst {
        std::unique_ptr<GeoTagMapWindow>& window;
        ~WindowFirst() { window.reset(); }
    } windowFirst{m_window};
    GeoTagMapWindow::Frame frame;
    frame.metadataHandler = manager.GetMetadataHandler();
    frame.entryOfPath = [&](const std::u16string& path) { return manager.GetDirEntryFromPath(path, {}); };
    m_window = std::make_unique<GeoTagMapWindow>(nullptr, std::move(frame), kMapKey,
                                                 orquil::text::Utf8ToUtf16((m_dir.path() / "cache").string()));
    m_window->resize(900, 600);
    m_window->show();
    int placed = -1, rejected = -1;
    // Before the map is ready nothing is placed or refused.
    m_window->DropPaths({picture.u16string()}, QPoint(450, 300), placed, rejected);
    EXPECT_EQ(placed, 0);
    EXPECT_EQ(rejected, 0);

    // The cursor says yes only over a drag that holds a file the map can place.
    // A file manager's drag offers a list of addresses; the program's own may offer only its block.
    const auto dragTaken = [&](const std::vector<fs::path>& files, bool ownBlockOnly = false) {
        QMimeData data;
        QList<QUrl> urls;
        std::vector<std::u16string> paths;
        for (const fs::path& file : files) {
            urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
            paths.push_back(file.u16string());
        }
        if (ownBlockOnly)
            data.setData(QString::fromLatin1(dataobject::kHDropMimeType), dataxfer::BuildDropFilesBlock(paths));
        else
            data.setUrls(urls);
        QDragEnterEvent enter(QPoint(450, 300), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(m_window.get(), &enter);
        QDragMoveEvent move(QPoint(460, 310), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(m_window.get(), &move);
        EXPECT_EQ(enter.isAccepted(), move.isAccepted());
        return move.isAccepted() && move.dropAction() == Qt::LinkAction;
    };
    EXPECT_FALSE(dragTaken({picture})) << "not before the map is ready";
    OpenMap();
    const struct {
        const char* name;
        std::vector<fs::path> files;
        bool taken;
    } drags[] = {
        {"a picture", {picture}, true},
        {"a file that is no picture", {notes}, false},
        {"a missing file", {pictures / "gone.jpg"}, false},
        {"a folder", {pictures}, false},
        {"no picture first, then one", {notes, picture}, true},
        {"nothing", {}, false},
    };
    for (const auto& drag : drags) {
        EXPECT_EQ(dragTaken(drag.files), drag.taken) << drag.name;
        EXPECT_EQ(dragTaken(drag.files, true), drag.taken) << drag.name << ", the program's own block";
    }
    EXPECT_FALSE(dragTaken({pictures / "sub" / ".." / "drop.jpg"})) << "a path with steps back is refused";

    // Over the map a drag zooms at the pointer with Ctrl (in) or Shift (out), and pans from the
    // edges once the pointer has been inside, at most once every 350 ms.
    {
        CGeoTagScript& script = m_window->Controller().Script();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(picture.string()))});
        const auto moveTo = [&](QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
            QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, keys);
            QCoreApplication::sendEvent(m_window.get(), &move);
            EXPECT_TRUE(move.isAccepted());
        };
        const auto centre = [&] {
            double latitude = 0, longitude = 0;
            EXPECT_TRUE(script.GetMapCenter(latitude, longitude));
            return std::pair{latitude, longitude};
        };
        const QPoint leftEdge(3, 300);
        QDragEnterEvent enter(leftEdge, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window.get(), &enter);
        const double zoom = script.GetMapZoom();
        auto before = centre();
        moveTo(leftEdge);
        EXPECT_EQ(centre(), before) << "no pan before the pointer was inside";
        // The page may animate a zoom: wait for it to land.
        moveTo(QPoint(450, 300), Qt::ControlModifier);
        EXPECT_TRUE(Pump([&] { return script.GetMapZoom() == zoom + 1; }));
        moveTo(QPoint(450, 300), Qt::ShiftModifier);
        EXPECT_TRUE(Pump([&] { return script.GetMapZoom() == zoom; }));
        before = centre();
        moveTo(QPoint(450, 300));
        EXPECT_EQ(centre(), before) << "no pan inside";
        moveTo(leftEdge);
        const auto panned = centre();
        EXPECT_LT(panned.second, before.second) << "the map moved to show what lies left";
        moveTo(QPoint(896, 300));
        EXPECT_EQ(centre(), panned) << "not again within 350 ms";
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(m_window.get(), &leave);
    }

    orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    const QPoint at(450, 300);
    m_window->DropPaths({picture.u16string(), notes.u16string()}, at, placed, rejected);
    EXPECT_EQ(placed, 1);
    EXPECT_EQ(rejected, 1);
    ASSERT_EQ(prompts.Questions().size(), 1u) << "one refusal told once";
    // Over the map, under the program's caption.
    EXPECT_EQ(prompts.Questions()[0].owner, orquil::widgets::HandleFromWidget(m_window.get()));
    EXPECT_FALSE(prompts.Questions()[0].caption.empty());
    EXPECT_EQ(prompts.Questions()[0].caption, orquil::lang::LoadString(1034));
    orquil::lang::UnloadBundle();

    // The picture is where the page says the point lies, not yet written to its file.
    double latitude = 0, longitude = 0;
    ASSERT_TRUE(m_window->Controller().Script().GetGeoLocation(at.x(), at.y(), latitude, longitude));
    CGeoEntitySet& entities = m_window->Controller().Entities();
    ASSERT_EQ(entities.GetCount(), 1);
    const GeoEntity& entity = entities.Entities().begin()->second;
    EXPECT_EQ(entity.entry->GetPath(), picture.u16string());
    EXPECT_NEAR(entity.location.latitude, latitude, 1e-9);
    EXPECT_NEAR(entity.location.longitude, longitude, 1e-9);
    EXPECT_EQ(entity.atOriginal, 0);

    // Its file deleted, the moved picture leaves the map before anything could commit it.
    m_window->ForgetEntries({manager.GetDirEntryFromPath(picture.u16string(), {})});
    EXPECT_EQ(entities.GetCount(), 0);
#endif
}

TEST_F(GeoTagPage, ReloadsAskedTogetherMakeOneWithTheFitAnyOfThemAsked)
{
    int listings = 0;
    GeoTagMapWindow::Frame frame;
    frame.listing = [&] {
        ++listings;
        return std::vector<DirEntryRefCountPtr>();
    };
    m_window = std::make_unique<GeoTagMapWindow>(nullptr, std::move(frame), kMapKey,
                                                 orquil::text::Utf8ToUtf16((m_dir.path() / "cache").string()));
    m_window->resize(900, 600);
    m_window->show();
    m_window->PostReload(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(listings, 0) << "nothing before the map is ready";
    OpenMap();
    const int started = listings;
    EXPECT_GE(started, 1) << "the start-up reloads";
    m_window->PostReload(false);
    m_window->PostReload(false);
    EXPECT_EQ(listings, started) << "the reload runs from the queue";
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(listings, started + 1);
}

TEST_F(GeoTagPage, StartsAtTheSavedViewAndShowsMarkers)
{
    OpenMap();
    CGeoTagScript& script = m_window->Controller().Script();
    double latitude = 0, longitude = 0;
    ASSERT_TRUE(script.GetMapCenter(latitude, longitude));
    // Within a few pixels: the map keeps its centre on whole pixels.
    EXPECT_NEAR(latitude, 60.39, 0.1);
    EXPECT_NEAR(longitude, 5.32, 0.1);
    EXPECT_EQ(script.GetMapZoom(), 6.0);

    auto near = MakeItem(1, GeoTagLocation{60.4, 5.3});
    auto alsoNear = MakeItem(2, GeoTagLocation{60.4, 5.3});
    auto far = MakeItem(3, GeoTagLocation{-33.9, 151.2});
    m_window->Controller().Rebuild({near, alsoNear, far}, false);
    EXPECT_EQ(Evaluate(QStringLiteral("Object.keys(markers).length")).toInt(), 1) << "one cluster in view";
    EXPECT_EQ(Evaluate(QStringLiteral("document.querySelectorAll('.cluster').length")).toInt(), 1);

    // The page's drag of the cluster arrives as a move with whole-number coordinates.
    const std::int32_t cluster = m_window->Controller().Entities().GetClusterOfEntity(100001);
    Evaluate(QStringLiteral("window.external.GTCB_GeoNotifyEntityMoved(%1, 61, 6)").arg(cluster));
    ASSERT_TRUE(Pump([&] { return m_window->Controller().IsEntityMoved(100001); }));
    EXPECT_EQ(m_window->Controller().Entities().FindEntity(100002)->location, (GeoTagLocation{61, 6}));

    // The asset list reaches the page through the bridge.
    Evaluate(QStringLiteral("window.external.GTCB_GeoCallbackGetAssetList(100003, 0, -1)"
                            ".then(function (x) { window.lastXml = x; })"));
    ASSERT_TRUE(Pump([&] { return Evaluate(QStringLiteral("typeof window.lastXml")).toString() == "string"; }));
    EXPECT_TRUE(Evaluate(QStringLiteral("window.lastXml")).toString().contains(QStringLiteral("<EntityID>100003")));

    if (const QByteArray shot = qgetenv("ORQUIL_GEOTAG_SCREENSHOT"); !shot.isEmpty()) {
        m_window->Controller().FitToEntries({near, far});
        Pump([&] {
            return Evaluate(QStringLiteral("document.querySelectorAll('.leaflet-tile-loaded').length")).toInt() > 0 &&
                   Evaluate(QStringLiteral("document.querySelectorAll('.single, .cluster').length")).toInt() >= 2;
        });
        m_window->Controller().SyncSelection({far});
        Pump([&] { return Evaluate(QStringLiteral("document.querySelectorAll('.selected').length")).toInt() > 0; });
        m_window->grab().save(QString::fromUtf8(shot));
    }
}

TEST_F(GeoTagPage, SavingTheViewStoresTheCentreByteForByte)
{
    OpenMap();
    CGeoTagScript& script = m_window->Controller().Script();
    ASSERT_TRUE(script.SetMapCenter(-41.2865, 174.7762));
    ASSERT_TRUE(script.SetMapZoom(9));
    double latitude = 0, longitude = 0;
    ASSERT_TRUE(script.GetMapCenter(latitude, longitude));
    ASSERT_TRUE(m_window->RunCommand(22314));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kMapKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    const struct {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> bytes;
    } cases[] = {
        {u"CenterLat", REG_BINARY, std::vector<BYTE>(reinterpret_cast<BYTE*>(&latitude), reinterpret_cast<BYTE*>(&latitude) + 8)},
        {u"CenterLng", REG_BINARY, std::vector<BYTE>(reinterpret_cast<BYTE*>(&longitude), reinterpret_cast<BYTE*>(&longitude) + 8)},
        {u"Zoom", REG_DWORD, {9, 0, 0, 0}},
        {u"Type", REG_DWORD, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        DWORD type = 0, size = 16;
        BYTE data[16] = {};
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, data, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(std::vector<BYTE>(data, data + size), c.bytes);
    }
    RegCloseKey(key);
}

TEST_F(GeoTagPage, ReverseGeocodingGoesWithTheProgramsAgent)
{
    OpenMap();
    GeoTagPlace confirmed;
    int answers = 0;
    m_window->SetPlaceConfirmer([&](const GeoTagGeocodeAnswer&, GeoTagPlace& place) {
        confirmed = place;
        ++answers;
        return false;
    });
    auto bergen = MakeItem(5, GeoTagLocation{60.3975, 5.3245});
    m_window->Controller().Rebuild({bergen}, false);
    m_window->Controller().SyncSelection({bergen});
    m_window->Controller().RequestReverseGeocode();
    ASSERT_TRUE(Pump([&] { return answers == 1; }));
    EXPECT_EQ(confirmed.city, u"Bergen");
    EXPECT_EQ(confirmed.countryCode, u"NO");
    EXPECT_EQ(confirmed.subLocation, u"Bryggen");
    ASSERT_EQ(m_geocoder.agents.size(), 1);
    EXPECT_EQ(m_geocoder.agents[0], QString::fromStdU16String(GeoTagMapSettings().userAgent));
    EXPECT_FALSE(m_window->Controller().IsReverseGeocodePending());
}

TEST_F(GeoTagPage, ForeignAddressesOpenOutsideAndNeverGetTheBridge)
{
    OpenMap();
    const QUrl page = m_window->WebControl()->GetLocation();
    const struct {
        const char* name;
        QString script;
        QString opened;
    } cases[] = {
        {"a link away", QStringLiteral("location.href = 'https://example.invalid/steal'"),
         QStringLiteral("https://example.invalid/steal")},
        {"the hook to a foreign page", QStringLiteral("location.href = 'file:///map-hook?GOTO_URL=https://example.invalid/x'"),
         QStringLiteral("https://example.invalid/x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_opened.clear();
        Evaluate(c.script);
        ASSERT_TRUE(Pump([&] { return !m_opened.isEmpty(); }));
        EXPECT_EQ(m_opened.front().toString(), c.opened);
        EXPECT_EQ(m_window->WebControl()->GetLocation(), page);
    }
    EXPECT_FALSE(m_window->WebControl()->IsAllowedAddress(QUrl(QStringLiteral("https://example.invalid/"))));
    EXPECT_TRUE(m_window->WebControl()->IsAllowedAddress(QUrl::fromLocalFile(QStringLiteral("/tmp/x.html"))));
}

TEST_F(GeoTagPage, GroupedListsAnimateAgainOnceTheMapHasStarted)
{
    const auto madeNow = [] {
        auto list = std::make_unique<CGroupingListCtrl>();
        list->Create(RECT{0, 0, 120, 120}, nullptr, 1);
        return list;
    };
    // A window closed before its map started gives the animations back.
    m_window->OpenMapPage(GeoTagMapWindow::MapPageAddress(GeoTagMapSettings::Read(kMapKey)));
    EXPECT_FALSE(madeNow()->HasAnimationSurfaces()) << "held off while the page loads";
    m_window.reset();
    EXPECT_TRUE(madeNow()->HasAnimationSurfaces());

    m_window = std::make_unique<GeoTagMapWindow>(nullptr, GeoTagMapWindow::Frame{}, kMapKey,
                                                 orquil::text::Utf8ToUtf16((m_dir.path() / "cache").string()));
    m_window->show();
    const std::unique_ptr<CGroupingListCtrl> before = madeNow();
    OpenMap();
    EXPECT_TRUE(before->HasAnimationSurfaces()) << "lists made before the page animate again";
    EXPECT_TRUE(madeNow()->HasAnimationSurfaces());
}

TEST_F(GeoTagPage, KeysTypedIntoAFieldOfThePageAreThePagesOnlyWhileTheMapHasTheKeyboard)
{
    QLineEdit elsewhere;
    elsewhere.show();
    const auto focusOn = [](QWidget* window, QWidget* widget) {
        window->activateWindow();
        widget->setFocus();
        return Pump([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == widget || widget->isAncestorOf(focus));
        });
    };
    ASSERT_TRUE(focusOn(m_window.get(), m_window->WebControl()));
    EXPECT_FALSE(m_window->WantsKeysUntranslated()) << "not before the map is ready";
    OpenMap();
    EXPECT_FALSE(m_window->WantsKeysUntranslated()) << "the map itself takes the frame's shortcuts";
    ASSERT_EQ(Evaluate(QStringLiteral("var f = document.createElement('input'); document.body.appendChild(f); "
                                      "f.focus(); document.activeElement.tagName"))
                  .toString(),
              QStringLiteral("INPUT"));
    ASSERT_TRUE(focusOn(m_window.get(), m_window->WebControl()));
    EXPECT_TRUE(m_window->WantsKeysUntranslated()) << "the page's field takes the keys";
    ASSERT_TRUE(focusOn(&elsewhere, &elsewhere));
    EXPECT_FALSE(m_window->WantsKeysUntranslated()) << "the field keeps its focus, but the keyboard is elsewhere";
}

TEST_F(GeoTagPage, WithoutAConnectionTheLocalPageShowsAndTheMapNeverStarts)
{
    m_window->OpenMapPage(QUrl());
    ASSERT_TRUE(Pump([&] { return m_window->WebControl()->IsLoaded(); }));
    EXPECT_TRUE(m_window->WebControl()->GetLocation().toString().endsWith(QStringLiteral("/GeoTag/connect-to-internet.html")));
    EXPECT_FALSE(m_window->StartTimer().isActive());
    EXPECT_FALSE(m_window->IsMapReady());
    EXPECT_FALSE(m_window->Controller().Script().IsMapInited());
}

} // namespace
} // namespace orquil::test
