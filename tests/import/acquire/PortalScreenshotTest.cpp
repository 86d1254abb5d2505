// Screen pictures through the desktop portal, over a private message bus with a scripted portal:
// the request's options, the picture it names, a user who gives up, and a bus without a portal.

#include "AcquireTestSupport.h"

#include "platform/capture/PortalScreenshot.h"
#include "tests/support/PumpUntil.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QImage>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>

namespace orquil::capture {
namespace {

namespace fs = std::filesystem;

/// A message bus of the test's own, ended with the test.
class PrivateBus {
public:
    // Leaves address empty when the daemon is not installed, does not start or ends before it
    // prints its address; the test skips on an empty address.
    PrivateBus()
    {
        if (!fs::exists("/usr/bin/dbus-daemon"))
            return;
        m_daemon.start(QStringLiteral("/usr/bin/dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(60000))
            return;
        // One wait may end with part of a line or with none, so the loop runs until a whole line
        // is there or the daemon has gone. In the second case readLine has nothing to give and
        // address stays empty.
        while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running)
            m_daemon.waitForReadyRead(60000);
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    // Qt keeps a named connection open until it is disconnected by that name, so these two names
    // must match the ones the test passes to Connect.
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-server"));
        m_daemon.kill();
        m_daemon.waitForFinished(60000);
    }
    QDBusConnection Connect(const QString& name) const { return QDBusConnection::connectToBus(address, name); }

    QString address;

private:
    QProcess m_daemon;
};

/// Answers Screenshot as the desktop's portal does: the request's object, then its Response.
class FakePortal : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Runs for calls to the registered path. Returning false makes Qt answer with a D-Bus error,
    // so a request of the wrong shape fails instead of being left without a reply.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.portal.Screenshot") ||
            message.member() != QLatin1String("Screenshot") || message.arguments().size() != 2)
            return false;
        options = qdbus_cast<QVariantMap>(message.arguments().at(1));
        // The request's path is built from the caller's unique name without its colon and with
        // dots as underscores. Sender :1.7 with the token abc gives a path that ends in
        // request/1_7/abc.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
                             options.value(QStringLiteral("handle_token")).toString();
        // The reply with the path goes out before the signal, both on the same connection, so the
        // caller learns the request's path before its Response arrives.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        QDBusMessage answer = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        // The address of the picture is sent with a refusal too, so the case where the user gives
        // up can only pass if the response code is looked at.
        answer << response << QVariantMap{{QStringLiteral("uri"), uri}};
        connection.send(answer);
        return true;
    }

    // The test sets response and uri before a request; options holds what the latest request
    // brought.
    uint response = 0;
    QString uri;
    QVariantMap options;
};

TEST(PortalScreenshot, ThePortalsPictureComesBackAndEveryOtherAnswerIsNoPicture)
{
    orquil::test::EnsureApplication();
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no message bus daemon";
    acquire_test::Scratch scratch("portal");
    QImage desktop(64, 48, QImage::Format_RGB32);
    desktop.fill(QColor(10, 200, 30));
    const fs::path png = scratch.Path() / "Screenshot.png";
    ASSERT_TRUE(desktop.save(QString::fromStdString(png.string())));
    acquire_test::WriteFile(scratch.Path() / "broken.png", "no picture");

    QDBusConnection server = bus.Connect(QStringLiteral("portal-server"));
    QDBusConnection client = bus.Connect(QStringLiteral("portal-client"));
    ASSERT_TRUE(server.isConnected() && client.isConnected());

    struct Case {
        const char* what;
        bool portal;
        uint response;
        fs::path file;
        bool interactive;
        PortalOutcome outcome;
    };
    FakePortal portal;
    bool registered = false;
    // The case without a portal has to come first: once registered, the portal stays on the bus
    // for the rest of the test.
    for (const Case& c : {
             Case{"no portal on the bus", false, 0, png, false, PortalOutcome::Unavailable},
             Case{"the picture", true, 0, png, false, PortalOutcome::Picture},
             Case{"the user picks a window", true, 0, png, true, PortalOutcome::Picture},
             Case{"the user gives up", true, 1, png, true, PortalOutcome::Declined},
             Case{"a file that is no picture", true, 0, scratch.Path() / "broken.png", false, PortalOutcome::Declined},
         }) {
        SCOPED_TRACE(c.what);
        if (c.portal && !registered) {
            ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
            ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
            registered = true;
        }
        portal.response = c.response;
        portal.uri = QUrl::fromLocalFile(QString::fromStdString(c.file.string())).toString();
        // Emptied so that the options of an earlier case cannot satisfy the checks below.
        portal.options.clear();
        QObject context;
        // Empty until the callback has run, which lets the callback notice a second answer.
        std::optional<PortalOutcome> outcome;
        QImage picture;
        RequestPortalScreenshot(c.interactive, &context,
                                [&](const QImage& image, PortalOutcome answer) {
                                    EXPECT_FALSE(outcome) << "one answer only";
                                    outcome = answer;
                                    picture = image;
                                },
                                client);
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, c.outcome);
        EXPECT_EQ(picture.isNull(), c.outcome != PortalOutcome::Picture);
        if (c.outcome == PortalOutcome::Picture) {
            EXPECT_EQ(picture.size(), desktop.size());
            EXPECT_EQ(picture.pixelColor(5, 5), QColor(10, 200, 30));
        }
        // Without a portal handleMessage never runs, so there are no options to check.
        if (c.portal) {
            EXPECT_EQ(portal.options.value(QStringLiteral("interactive")).toBool(), c.interactive);
            EXPECT_FALSE(portal.options.value(QStringLiteral("handle_token")).toString().isEmpty());
        }
    }

    // A context that goes first ends the request without a call.
    bool called = false;
    {
        QObject context;
        RequestPortalScreenshot(false, &context, [&](const QImage&, PortalOutcome) { called = true; }, client);
    }
    QObject later;
    std::optional<PortalOutcome> next;
    // The second request serves as a marker: by the time its answer is in, an answer to the first
    // would have had its chance to arrive. The portal still names the broken file, so only the
    // arrival counts, not the outcome.
    RequestPortalScreenshot(false, &later, [&](const QImage&, PortalOutcome answer) { next = answer; }, client);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return next.has_value(); }));
    EXPECT_FALSE(called);
}

} // namespace
} // namespace orquil::capture
