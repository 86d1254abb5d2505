/*
 * Turns the lens-distortion data of DNG files into log records. MakeDngDistortionReport pairs each
 * file name with the text DngDistortionText makes from the file's status, and
 * AddDngDistortionRecords later copies those rows into the log. A file that cannot be read or
 * holds damaged data still gets its row, with a message in place of the values.
 */
#include "manage/DngDistortionReport.h"

#include "platform/dng/dng_warp_rectilinear.h"
#include "ui/CImageProcessingErrorLog.h"

#include <cstdio>
#include <filesystem>

std::u16string DngDistortionText(const std::u16string& path)
{
    const dng_opcode_result result = ReadWarpRectilinearFile(std::filesystem::path(path));
    switch (result.status) {
    case dng_opcode_status::found: {
        char text[64];
        std::snprintf(text, sizeof text, "Has Radial = %d, Has Tangential = %d\n", result.warp->HasRadial() ? 1 : 0,
                      result.warp->HasTangential() ? 1 : 0);
        // Widening char by char is enough, since the text is plain ASCII.
        return std::u16string(text, text + std::char_traits<char>::length(text));
    }
    case dng_opcode_status::damaged: return u"The lens-distortion data of this file is damaged.";
    case dng_opcode_status::unreadable: return u"The file could not be read.";
    case dng_opcode_status::none:
    // A file that is not a TIFF reads the same as one without distortion data: both report zeros.
    case dng_opcode_status::not_tiff: break;
    }
    return u"Has Radial = 0, Has Tangential = 0";
}

std::vector<DngDistortionRow> MakeDngDistortionReport(const std::vector<std::u16string>& paths)
{
    std::vector<DngDistortionRow> rows;
    rows.reserve(paths.size());
    for (const std::u16string& path : paths)
        rows.push_back({std::filesystem::path(path).filename().u16string(), DngDistortionText(path)});
    return rows;
}

void AddDngDistortionRecords(CImageProcessingErrorLog& log, const std::vector<DngDistortionRow>& rows)
{
    for (const DngDistortionRow& row : rows) {
        std::u16string text = row.text;
        // Strips on a copy, so the caller's rows keep the line end that the found text carries.
        while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
            text.pop_back();
        log.AddRecord(CString(), CString(std::move(text)), CString(), CString(row.file));
    }
}
