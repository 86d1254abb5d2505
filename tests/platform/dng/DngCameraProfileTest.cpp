// The camera profile's setters drop its fingerprint, and its comparison looks at the colour data.

#include "platform/dng/dng_camera_profile.h"

#include <gtest/gtest.h>

#include <functional>

// Runs each setter on a fresh profile. Every one must drop the fingerprint and change the data
// that EqualData compares; a setter that forgot the first would leave a stale fingerprint behind.
TEST(DngCameraProfile, SettersDropTheFingerprintAndDataCompares)
{
    const std::function<void(dng_camera_profile&)> setters[] = {
        [](dng_camera_profile& p) { p.SetColorMatrix1(dng_matrix(3, 3)); },
        [](dng_camera_profile& p) { p.SetColorMatrix2(dng_matrix(3, 4)); },
        [](dng_camera_profile& p) { p.SetForwardMatrix1(dng_matrix(3, 3)); },
        [](dng_camera_profile& p) { p.SetForwardMatrix2(dng_matrix(4, 3)); },
        [](dng_camera_profile& p) { p.SetCalibrationIlluminant1(17); },
        [](dng_camera_profile& p) { p.SetCalibrationIlluminant2(21); },
    };
    for (const auto& set : setters) {
        dng_camera_profile p;
        // Asking for the fingerprint leaves the profile holding one, which gives the setter
        // something to drop.
        const std::uint64_t before = p.Fingerprint();
        EXPECT_TRUE(p.HasFingerprint());
        set(p);
        EXPECT_FALSE(p.HasFingerprint());
        // Asking again works it out from the changed data, so it must differ.
        EXPECT_NE(p.Fingerprint(), before);
        EXPECT_FALSE(p.EqualData(dng_camera_profile()));
        // A second profile given the same change must match, so the fingerprint depends on the
        // data and not on the object.
        dng_camera_profile q;
        set(q);
        EXPECT_TRUE(p.EqualData(q));
        EXPECT_EQ(p.Fingerprint(), q.Fingerprint());
    }
}
