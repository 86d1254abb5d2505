#pragma once
// Makes every option group of a set, so that a load or save covers all of them.
#include "options/COptions.h"

namespace options_test {

inline void AskEveryGroup(COptions& set)
{
    set.GetViewerOptions();
    set.GetEditModeOptions();
    set.GetDevelopModeOptions();
    set.GetGenericOptions();
    set.GetDisplayOptions();
    set.GetFolderTreeOptions();
    set.GetCategoryTreeOptions();
    set.GetCalendarViewOptions();
    set.GetMoveCopyOptions();
    set.GetFileListOptions();
    set.GetBurnBasketOptions();
    set.GetFileOperationOptions();
    set.GetBrowserOptions();
    set.GetThumbnailOptions();
    set.GetScannerOptions();
    set.GetSearchOptions();
    set.GetAcquireOptions();
    set.GetColorMgtOptions();
    set.GetPropertiesOptions();
    set.GetCompareOptions();
    set.GetRawProcessFileListOptions();
    set.GetOnlineFileListOptions();
    set.GetOnlineThumbnailOptions();
    set.GetOnlineOptions();
    set.GetMediaOptions();
}

} // namespace options_test
