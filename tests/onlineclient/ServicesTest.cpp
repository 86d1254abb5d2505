/*
 * Checks how COnlineServices finds its hosts, how a host value is split from its port, and how the
 * managers live between Start and Shutdown. The hosts come from the program's registry key, so the
 * first test looks at a fresh store before it writes values and builds a second object. The
 * managers can be had after Start, though uploads still need a sign-in, and Shutdown takes them
 * away again.
 */
#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "onlineclient/COnlineLoginManager.h"
#include "onlineclient/COnlineServices.h"
#include "onlineclient/COnlineTransferManager.h"
#include "onlineclient/OnlineHosts.h"

#include <gtest/gtest.h>

namespace {

TEST(OnlineServices, HostsComeFromTheRegistryOrTheReservedDefaults)
{
    {
        COnlineServices defaults;
        EXPECT_EQ(defaults.GetHosts().apiHost, CString(kDefaultOnlineApiHost));
        EXPECT_EQ(defaults.GetHosts().uploadHost, CString(kDefaultOnlineUploadHost));
        EXPECT_EQ(defaults.GetHosts().webHost, CString(kDefaultOnlineWebHost));
        EXPECT_EQ(defaults.GetHosts().clientVersion, CString(u"1.0.0"));
    }
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    const CString empty;
    const CString api = u"api.test:8080";
    // The size is in bytes and counts the closing zero: 13 characters of "api.test:8080" plus one,
    // at two bytes each, make 28.
    settings.WriteValue(u"OnlineAPIServerHostName", api.GetString(), (api.GetLength() + 1) * 2, REG_SZ);
    settings.WriteValue(u"OnlineUploadServerHostName", empty.GetString(), 2, REG_SZ);
    settings.Close();
    COnlineServices configured;
    EXPECT_EQ(configured.GetHosts().apiHost, api);
    EXPECT_EQ(configured.GetHosts().uploadHost, CString(kDefaultOnlineUploadHost)); // empty: the default
}

TEST(OnlineServices, HostValuesMayCarryAPort)
{
    struct Case {
        const char16_t* value;
        const char16_t* host;
        int port;
    };
    // A suffix counts as a port only when it is a number in range and a host stands before it: 1
    // and 8080 are taken, while 0, 99999, x1 and a bare ":80" leave the whole text as the host,
    // with the default 80.
    const Case cases[] = {
        {u"api.test", u"api.test", 80},      {u"api.test:8080", u"api.test", 8080},
        {u"127.0.0.1:1", u"127.0.0.1", 1},   {u"api.test:0", u"api.test:0", 80},
        {u"api.test:99999", u"api.test:99999", 80}, {u"api.test:x1", u"api.test:x1", 80},
        {u":80", u":80", 80},                {u"", u"", 80},
    };
    for (const Case& c : cases) {
        CString host;
        int port = 0;
        SplitHostPort(c.value, 80, host, port);
        EXPECT_EQ(host, CString(c.host)) << CString(c.value).ToUtf8();
        EXPECT_EQ(port, c.port) << CString(c.value).ToUtf8();
    }
}

TEST(OnlineServices, StartAndShutdownMakeAndEndTheManagers)
{
    COnlineServices services;
    EXPECT_EQ(services.Start(), 1);
    ASSERT_NE(services.GetLoginManager(), nullptr);
    EXPECT_EQ(services.GetLoginManager()->GetState(), COnlineLoginManager::kSignedOut);
    ASSERT_NE(services.GetTransferManager(), nullptr);
    std::vector<CUploadJob> jobs(1);
    EXPECT_FALSE(services.GetTransferManager()->AddUploadJobs(jobs)); // not signed in
    services.Shutdown();
    EXPECT_EQ(services.GetLoginManager(), nullptr);
    EXPECT_EQ(services.GetStorageManager(), nullptr);
    // A second shutdown finds the managers already gone and must do no harm.
    services.Shutdown();
}

} // namespace
