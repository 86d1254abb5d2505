// The develop call outside Develop mode (Save As, the viewer, batch develop) with the hook the
// application installs: a settings text whose brush entry holds a stroke develops the brushed
// pixels only, and a stroke that does not replay leaves the picture developed without it.

#include "app/DevelopMaskHook.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/develop/ApplyDevelopProcessing.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStages.h"
#include "imaging/repair/DrawingInstructions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 60;

CDIBPtr Grey()
{
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y)
        std::fill_n(dib->GetScanLine(y), 3 * kWidth, BYTE{100});
    return dib;
}

int Level(const CDIBPtr& image, int x, int y)
{
    const BYTE* p = image->GetScanLine(image->GetHeight() - 1 - y) + 3 * x;
    return (p[0] + p[1] + p[2]) / 3;
}

/// Settings text with one brushed entry of exposure +1 holding the stroke.
std::u16string BrushedText(const std::u16string& stroke)
{
    CDevelopParams settings(0);
    settings.TuningBrushes.Active = 1;
    AdjustmentLayer& entry = settings.TuningBrushes.entries[0];
    entry.Enabled = entry.Active = 1;
    entry.Exposure = 1.0;
    entry.strokes = {stroke};
    DevelopGroupMask all;
    all.SetAll();
    std::u16string text;
    WriteDevelopSettings(settings, all, text);
    return text;
}

CDIBPtr Develop(const std::u16string& text)
{
    DevelopRenderArguments arguments;
    arguments.settingsText = text.c_str();
    arguments.outputOption = 1;
    return ApplyDevelopProcessing(Grey(), arguments);
}

} // namespace

TEST(DevelopMaskHook, PicturesDevelopedOutsideDevelopModePaintTheirBrushedEntries)
{
    SetDevelopProcessorMaker([] {
        auto processor = std::make_unique<CDevelopProcessor>();
        processor->SetStageOperations(BoundDevelopStageOperations());
        return std::unique_ptr<CDevelopProcessorBase>(std::move(processor));
    });
    InstallDevelopPreparationHook();
    ASSERT_NE(GetDevelopPreparationHook(), nullptr);

    CAirbrushInstructions stroke;
    stroke.mode = 7;
    stroke.colour = 0xFFFFFF;
    stroke.opacity = 100;
    stroke.size = 0.05f;
    for (int x = 20; x <= 80; ++x)
        stroke.points.push_back({x / 100.0f, 0.5f});

    const CDIBPtr plain = Develop(u"");
    const CDIBPtr brushed = Develop(BrushedText(stroke.ToText()));
    const CDIBPtr broken = Develop(BrushedText(u"not, a, stroke"));
    ASSERT_TRUE(plain.IsValid());
    ASSERT_TRUE(brushed.IsValid());
    ASSERT_TRUE(broken.IsValid());
    EXPECT_GT(Level(brushed, 50, 30), Level(plain, 50, 30) + 20);
    EXPECT_EQ(Level(brushed, 50, 5), Level(plain, 50, 5));
    EXPECT_EQ(Level(brushed, 5, 30), Level(plain, 5, 30));
    EXPECT_EQ(Level(broken, 50, 30), Level(plain, 50, 30));
    SetDevelopProcessorMaker(nullptr);
}
