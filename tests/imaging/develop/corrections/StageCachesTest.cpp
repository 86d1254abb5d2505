/*
 * Checks when the develop stages reuse or drop their results. InvalidateStageCaches compares the
 * settings and source with those of its previous call, so the table test calls it twice, fills the
 * caches in between and then reads which of them survived. The other tests run BuildEdgeMask with
 * a counting edge detector, put in through the replaceable correction services, and
 * RunVignetteCorrection on a flat picture.
 */
#include "CorrectionTestSupport.h"

#include "imaging/develop/corrections/CVignetteCorrection.h"
#include "imaging/develop/corrections/CorrectionServices.h"
#include "imaging/develop/corrections/DevelopStageCaches.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orquil::test;

class StageCachesTest : public ImagingTest {};

namespace {

// One flag per cache, true while it holds a DIB. Which() and the table rows fill it by position,
// so a new field order has to be followed in both.
struct Kept {
    bool edgeMask, detailViewRes, detailPreview, geometry, lensDistortion, repair;
};

void FillAll(DevelopStageCaches& c, const CDIBPtr& dummy)
{
    c.edgeMask = c.detailViewRes = c.detailPreview = c.geometry = c.lensDistortion = c.repair = dummy;
}

Kept Which(const DevelopStageCaches& c)
{
    // IsValid() yields a pointer here; the comparison turns it into the bool that the braced
    // return needs.
    const auto held = [](const CDIBPtr& dib) { return dib.IsValid() != nullptr; };
    return {held(c.edgeMask), held(c.detailViewRes),  held(c.detailPreview),
            held(c.geometry), held(c.lensDistortion), held(c.repair)};
}

} // namespace

TEST_F(StageCachesTest, WhatEachChangeDrops)
{
    struct Case {
        const char* name;
        std::function<void(CDevelopParams&)> change;
        bool newSource; // another picture of the same size
        // Expected survivors in the field order of Kept. The LensDistortion row, for example,
        // leaves only the fourth flag, geometry.
        Kept kept;
    } cases[] = {
        {"nothing", [](CDevelopParams&) {}, false, {true, true, true, true, true, true}},
        {"profile name",
         [](CDevelopParams& s) { s.ColorProfile.ProfileName = u"Other.icc"; },
         false,
         {true, false, false, false, false, false}},
        {"vignette strength",
         [](CDevelopParams& s) { s.Vignette.Strength = 40; },
         false,
         {false, false, false, false, false, false}},
        {"sharpening amount",
         [](CDevelopParams& s) { s.Sharpening.Amount = 60; },
         false,
         {true, true, true, false, false, true}},
        {"lens only drops the lens cache",
         [](CDevelopParams& s) { s.LensDistortion.bLegacyScaleCalculation = 1; },
         false,
         {false, false, false, true, false, false}},
        {"a new picture of that size", [](CDevelopParams&) {}, true, {false, false, false, false, false, false}},
    };
    const CDIBPtr dummy = Factory().GetDIB(2, 2, 24);
    for (const Case& c : cases) {
        DevelopStageCaches caches;
        int cleared = 0;
        caches.clearLocalContrast = [&] { ++cleared; };
        CDevelopParams settings;
        CDIBPtr source = Factory().GetDIB(20, 10, 64);
        // Sets the baseline for the second call. It has to come before FillAll, or the first
        // comparison, made without a known source, would be what decides about the filled caches.
        InvalidateStageCaches(caches, settings, source, source->GetSize(), true);
        FillAll(caches, dummy);
        c.change(settings);
        // The new DIB is made while source still holds the old one, so the two cannot share an
        // address and the change is visible although size and settings are equal.
        if (c.newSource)
            source = Factory().GetDIB(20, 10, 64);
        InvalidateStageCaches(caches, settings, source, source->GetSize(), true);
        const Kept k = Which(caches);
        EXPECT_EQ(k.edgeMask, c.kept.edgeMask) << c.name;
        EXPECT_EQ(k.detailViewRes, c.kept.detailViewRes) << c.name;
        EXPECT_EQ(k.detailPreview, c.kept.detailPreview) << c.name;
        EXPECT_EQ(k.geometry, c.kept.geometry) << c.name;
        EXPECT_EQ(k.lensDistortion, c.kept.lensDistortion) << c.name;
        EXPECT_EQ(k.repair, c.kept.repair) << c.name;
    }
}

TEST_F(StageCachesTest, EdgeMaskIsRebuiltForANewSizeAndStoredOnlyWhenAsked)
{
    // Static, so the lambda below can count without a capture; set to 0 again because the test may
    // be repeated in one process.
    static int calls = 0;
    calls = 0;
    // Put back at the end for the tests that follow. The checks in between are EXPECTs, which do
    // not return early, so a failed one does not skip the restore.
    const auto saved = orquil::corrections::GetCorrectionServices();
    orquil::corrections::CorrectionServices services;
    services.edgeDetect = [](const CDIBPtr& s, ImagingProgress, void*) {
        ++calls;
        return CDIBFactory::Acquire()->GetDIB(s->GetWidth(), s->GetHeight(), 24);
    };
    orquil::corrections::ReplaceCorrectionServices(services);
    DevelopStageCaches caches;
    CDevelopParams settings;
    settings.ChromaticAberration.nDefringeRadius = -5; // a negative radius blurs with the smallest one
    CDIBPtr out;
    CDIBPtr small = Factory().GetDIB(16, 8, 64);
    EXPECT_TRUE(BuildEdgeMask(caches, out, small, settings, 1.0, false).IsValid());
    EXPECT_FALSE(caches.edgeMask.IsValid());
    // The call before ran the detector without storing (1 run). This one runs it again and stores
    // (2), and the next is served from the cache, so the count stays at 2.
    EXPECT_TRUE(BuildEdgeMask(caches, out, small, settings, 1.0, true).IsValid());
    EXPECT_TRUE(BuildEdgeMask(caches, out, small, settings, 1.0, true).IsValid());
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(BuildEdgeMask(caches, out, Factory().GetDIB(12, 8, 64), settings, 1.0, true).IsValid());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(out->GetWidth(), 12);
    orquil::corrections::ReplaceCorrectionServices(saved);
}

TEST_F(StageCachesTest, VignetteStageMarksItsResult)
{
    CVignetteCorrection filter;
    CDevelopParams settings;
    settings.Vignette.Active = 1;
    settings.Vignette.Strength = 50;
    CDIBPtr source = MakePicture(30, 20, 64, [](int, int, BYTE* p) {
        WORD* w = Words(p);
        // Close below the white level of 4095: a gain above about 1.024 already takes 4000 past
        // it, so the corner pixel must end at exactly 4095.
        w[0] = w[1] = w[2] = 4000;
        w[3] = 0;
    });
    CDIBPtr out;
    ASSERT_TRUE(RunVignetteCorrection(filter, out, false, source, settings, nullptr, nullptr, true, 4095).IsValid());
    EXPECT_NE(out, source);
    EXPECT_TRUE(out->GetFlags() & kVignetteCorrectedFlag);
    EXPECT_EQ(Words(out->GetScanLine(0))[0], 4095) << "linear RAW gain clamps at the white level";
    // The rectangle spans 20 rows and the size names only 10; this mismatch must give no result.
    const RECT region{0, 0, 30, 20};
    const SIZE wrong{30, 10};
    EXPECT_FALSE(RunVignetteCorrection(filter, out, false, source, settings, &region, &wrong, true, 4095).IsValid());
}
