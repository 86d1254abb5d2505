#pragma once
// What the batch settings tests share: the language bundle, profile texts parsed through a file,
// and the operation elements of a document handed to their readers (the batch profile parser's
// walk, which the engine brings).

#include "batch/settings/BatchProfile.h"
#include "imaging/CDIBFactory.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace batchtest {

using orquil::test::ReadFile;
using orquil::test::TestHome;
using orquil::test::WriteFile;

class BatchSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CDIBFactory::CreateInstance();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
};

inline CString U(const char* utf8)
{
    return CString::FromUtf8(utf8);
}

/// Writes the bytes to a new file of the test home and parses it.
inline ProfileDocument ParseBytes(const std::string& bytes)
{
    static std::atomic<int> counter{0};
    const auto path = TestHome() / ("profile-" + std::to_string(counter++) + ".xml");
    WriteFile(path, bytes);
    return ParseProfileDocument(CString::FromUtf8(path.string()));
}

/// A profile text whose BatchProcess element holds the given elements.
inline std::string Wrap(const std::string& elements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZELSystems><Orquil package=\"vantor\" version=\"2.0\">"
           "<BatchProcess>" +
           elements + "</BatchProcess></Orquil></ZELSystems>\n";
}

/// Every element of the document whose path equals the text in any case, in document order.
inline std::vector<const ProfileNode*> ElementsAt(const ProfileXml* document, const CString& path)
{
    std::vector<const ProfileNode*> found;
    if (!document)
        return found;
    std::vector<const ProfileNode*> stack{document->DocumentElement()};
    while (!stack.empty()) {
        const ProfileNode* node = stack.back();
        stack.pop_back();
        if (!node || node->type != orquil::xml::NodeType::Element)
            continue;
        if (GetElementPath(node).CompareNoCase(path) == 0)
            found.push_back(node);
        std::vector<const ProfileNode*> children;
        for (const ProfileNode* child = node->firstChild; child; child = child->nextSibling)
            children.push_back(child);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return found;
}

/// The one operation element of that name under BatchProcess.
inline const ProfileNode* OperationElement(const ProfileXml* document, const char* name)
{
    auto found = ElementsAt(document, CString(u"ZELSystems.Orquil.BatchProcess.") + CString(name));
    return found.empty() ? nullptr : found.front();
}

/// Hands every operation element of the document to its reader, in document order.
inline void ReadOperations(const ProfileXml* document, BatchProfile& profile)
{
    auto each = [&](const char* name, auto&& read) {
        for (const ProfileNode* element :
             ElementsAt(document, CString(u"ZELSystems.Orquil.BatchProcess.") + CString(name)))
            read(element);
    };
    each("Crop", [&](auto* e) { BatchCropImpl().Load(&profile.Crop, e); });
    each("Rotate", [&](auto* e) { BatchProRotateImpl().Load(&profile.Rotate, e); });
    each("Resize", [&](auto* e) { BatchResizeImpl().Load(&profile.Resize, e); });
    each("OutputOption", [&](auto* e) { BatchOutputOptionImpl().Load(&profile.OutputOption, e); });
    each("ChannelMixer", [&](auto* e) { BatchChannelMixerImpl().Load(&profile.ChannelMixer, e); });
    each("Color", [&](auto* e) { BatchColorImpl().Load(&profile.Color, e); });
    each("Exposure", [&](auto* e) { BatchExposureImpl().Load(&profile.Exposure, e); });
    each("NoiseRemoval", [&](auto* e) { BatchNoiseRemovalImpl().Load(&profile.NoiseRemoval, e); });
    each("LCE", [&](auto* e) { BatchLCEImpl().Load(&profile.Lce, e); });
    each("Sharpness", [&](auto* e) { BatchSharpnessImpl().Load(&profile.Sharpness, e); });
    each("Sepia", [&](auto* e) { BatchSepiaImpl().Load(&profile.Sepia, e); });
    each("Vignette", [&](auto* e) { BatchVignetteImpl().Load(&profile.Vignette, e); });
    each("ImageOverlay", [&](auto* e) { BatchImageOverlayImpl().Load(&profile.ImageOverlay, e); });
    each("TextOverlay", [&](auto* e) { BatchTextOverlayImpl().Load(&profile.TextOverlay, e); });
}

/// The number of lines of the debug information.
inline int DebugLines(const CBatchProOperation& operation)
{
    int lines = 0;
    for (char16_t ch : operation.GetDebugInfo().View())
        lines += ch == u'\n';
    return lines;
}

} // namespace batchtest
