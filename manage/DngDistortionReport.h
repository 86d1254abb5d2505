#pragma once
// The lens-distortion report of the Manage frame's tools: one row per file with its name and what
// the file's lens-distortion data holds, shown in the processing log.

#include <string>
#include <vector>

class CImageProcessingErrorLog;

struct DngDistortionRow {
    std::u16string file;
    std::u16string text;
};

/// The lens-distortion report's row text of one file.
std::u16string DngDistortionText(const std::u16string& path);

/// The lens-distortion report over files, in their order: the file name and its text.
std::vector<DngDistortionRow> MakeDngDistortionReport(const std::vector<std::u16string>& paths);

/// One record per row: the file and its text as the message; a line end of the text is dropped,
/// as a cell shows one line.
void AddDngDistortionRecords(CImageProcessingErrorLog& log, const std::vector<DngDistortionRow>& rows);

inline constexpr char16_t kDngDistortionTitle[] = u"DNG Distortion Info";
