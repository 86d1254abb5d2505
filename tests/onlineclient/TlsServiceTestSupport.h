#pragma once
// A fixture for tests that sign in over TLS to the fake service: the suite's certificates, made once
// in a folder of this process, and the test CA trusted for the test's length. Without openssl or
// python3 the tests are skipped.

#include "onlineclient/CSecureHTTP.h"
#include "tests/onlineclient/FakeOnlineService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace orquil::test {

class TlsServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Before the first test there is no test home: a folder of this process's own.
        s_folder = MakeSuiteFolder("certs");
        s_certificates = MakeTestCertificates(s_folder);
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        std::filesystem::remove_all(s_folder, ignored);
    }

    /// Derived set-ups go on only when this did not skip the test (IsSkipped()).
    void SetUp() override
    {
        if (!s_certificates.ok || !HaveProgram("/usr/bin/python3"))
            GTEST_SKIP() << "openssl or python3 is not installed";
        CSecureHTTP::SetExtraAuthority(s_certificates.caCert.string());
    }
    void TearDown() override { CSecureHTTP::SetExtraAuthority({}); }

    static inline std::filesystem::path s_folder;
    static inline TestCertificates s_certificates;
};

} // namespace orquil::test
