// The correction filters' services are bound by the call the program makes at start-up, before any
// develop render: this program runs nothing of the develop pipeline before it looks.

#include "imaging/develop/DevelopStages.h"
#include "imaging/develop/corrections/CorrectionServices.h"
#include "imaging/develop/tune/DevelopRenderTables.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CorrectionServicesBound, BeforeAnyDevelopRender)
{
    // Binding runs no render: it only puts the services in place (binding before main made the
    // leak checker fail in every program that links the stages).
    EXPECT_EQ(orquil::corrections::GetCorrectionServices().edgeDetect, nullptr);
    ASSERT_NE(BoundDevelopStageOperations(), nullptr);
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
