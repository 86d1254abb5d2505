#pragma once
// Small helpers the filter pages share: the title a page hands its sheet, factory presets and
// sliders laid out at their ideal size.

#include "edit/pages/PageControls.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/PageTypes.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/CImageFilter.h"

#include <algorithm>
#include <string>

namespace orquil::pages {

/// The sheet's title field holds 255 characters and a terminating NUL; longer titles are cut.
inline void CopyTitle(PageInfo& info, const std::u16string& title)
{
    const std::size_t count = std::min<std::size_t>(title.size(), 255);
    std::copy_n(title.begin(), count, info.title);
    info.title[count] = 0;
}

inline std::u16string WriteParameters(CEITCCXMLParser& parser)
{
    std::u16string text;
    parser.Write(text);
    return text;
}

/// A factory preset: its name, its byte count with the terminating NUL, its text.
inline void HandPreset(IDefaultConfigListSet& list, int nameId, const std::u16string& text)
{
    list.AddDefaultConfig(PageString(nameId), static_cast<int>((text.size() + 1) * 2), text);
}

inline void HandPreset(IDefaultConfigListSet& list, int nameId, CEITCCXMLParser& parser)
{
    HandPreset(list, nameId, WriteParameters(parser));
}

/// An absent id reads as the fallback.
inline int ReadIntOr(CEITCCXMLParser& parser, std::u16string_view id, int fallback)
{
    std::int32_t value = fallback;
    parser.ReadInt(id, value);
    return value;
}

/// A captioned slider at the left margin, sized to its ideal size.
inline CFancySlider* MakeCaptionedSlider(CSafeFancySlider& slider, QWidget* surface, int id, int y, int captionId,
                                         int minimum, int maximum, int style)
{
    CFancySlider* control = slider.Create(surface, id, 7, y, PageString(captionId), minimum, maximum, style);
    const QSize size = control->GetIdealSize();
    control->setGeometry(7, y, size.width(), size.height());
    return control;
}

/// Runs the engine on the source with the host's progress; the output is set only on success.
inline BOOL ApplyFilter(CImageFilter& engine, CFilterParams& params, const CDIBPtr& source, CDIBPtr& output,
                        ImagingProgress progress, void* context)
{
    params.progress = progress;
    params.progressUser = context;
    CDIBPtr result;
    result = engine.Apply(result, source, params);
    if (!result.IsValid())
        return FALSE;
    output = result;
    return TRUE;
}

} // namespace orquil::pages
