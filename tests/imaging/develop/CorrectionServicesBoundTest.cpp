// The correction filters' services are bound when the program starts, before any develop render:
// this program runs nothing of the develop pipeline before it looks.

#include "imaging/develop/DevelopStages.h"
#include "imaging/develop/corrections/CorrectionServices.h"
#include "imaging/develop/tune/DevelopRenderTables.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CorrectionServicesBound, BeforeAnyDevelopRender)
{
    // Only the address: the stages are linked in, never called before the checks.
    volatile auto linked = &BoundDevelopStageOperations;
    ASSERT_NE(linked, nullptr);
    const auto& services = orquil::corrections::GetCorrectionServices();
    EXPECT_NE(services.edgeDetect, nullptr);
    EXPECT_NE(services.perspectiveQuad, nullptr);
    EXPECT_NE(services.perspectiveMap, nullptr);
    EXPECT_NE(services.perspectiveUnmap, nullptr);
    EXPECT_NE(services.perspectiveRegion, nullptr);
    EXPECT_NE(services.cloneHealRegion, nullptr);
    // The curves of the tune tables are splines from the start: a bend, not a straight line.
    const double x[3] = {0.0, 0.5, 1.0}, y[3] = {0.0, 0.7, 1.0};
    std::vector<double> curve(256);
    EvaluateToneCurve(x, y, 3, 256, curve.data());
    EXPECT_GT(curve[64], 0.35 * 255 + 3);
}
