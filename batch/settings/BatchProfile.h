#pragma once
// All settings of one batch run: one settings object per operation, the display names of the
// operations, and the profile file text.

#include "batch/settings/CBatchChannelMixer.h"
#include "batch/settings/CBatchColor.h"
#include "batch/settings/CBatchCrop.h"
#include "batch/settings/CBatchExposure.h"
#include "batch/settings/CBatchImageOverlay.h"
#include "batch/settings/CBatchLCE.h"
#include "batch/settings/CBatchNoiseRemoval.h"
#include "batch/settings/CBatchOutputOption.h"
#include "batch/settings/CBatchProResize.h"
#include "batch/settings/CBatchProRotate.h"
#include "batch/settings/CBatchSepia.h"
#include "batch/settings/CBatchSharpness.h"
#include "batch/settings/CBatchTextOverlay.h"
#include "batch/settings/CBatchVignette.h"

#include <string>
#include <vector>

class BatchProfile {
public:
    /// Table order, the operation index of the wizard, its pages and the preview chain.
    enum Operation : int {
        ROTATE,
        CROP,
        RESIZE,
        COLOR,
        CHANNEL_MIXER,
        SEPIA,
        EXPOSURE,
        LCE,
        NOISE_REMOVAL,
        SHARPNESS,
        VIGNETTE,
        TEXT_OVERLAY,
        IMAGE_OVERLAY,
        OPERATION_COUNT
    };

    BatchProfile();
    ~BatchProfile();
    BatchProfile(const BatchProfile&) = delete;
    BatchProfile& operator=(const BatchProfile&) = delete;

    void FillOperationNames();
    /// The display names of the active operations, in display-name order (a run sharpens before
    /// it removes noise); answers their number.
    int GetActiveOperationNames(std::vector<CString>& names) const;
    /// The display-name index of the name in any case; -1 when none.
    int FindOperationIndex(const CString& name) const;
    /// The whole profile file text, lines ended by line feeds.
    CString ToXml() const;

    int GetCount() const { return static_cast<int>(m_table.size()); }
    CBatchProOperation* GetAt(int index) const;
    const std::vector<std::pair<CString, int>>& GetOperationNames() const { return m_operationNames; }

    CString ProfileName;
    CString ProfileFolder;

    CBatchCrop Crop;
    CBatchProResize Resize;
    CBatchProRotate Rotate;
    CBatchVignette Vignette;
    CBatchExposure Exposure;
    CBatchLCE Lce;
    CBatchSharpness Sharpness;
    CBatchColor Color;
    CBatchChannelMixer ChannelMixer;
    CBatchSepia Sepia;
    CBatchTextOverlay TextOverlay;
    CBatchImageOverlay ImageOverlay;
    CBatchNoiseRemoval NoiseRemoval;
    CBatchOutputOption OutputOption;

private:
    std::vector<CBatchProOperation*> m_table; ///< not owned
    std::vector<std::pair<CString, int>> m_operationNames;
};

/// The bytes of a profile file: UTF-8 without a signature, lines ended by CR LF.
std::string ProfileFileBytes(const BatchProfile& profile);
/// Writes the profile file through a temporary file renamed into place; false when it cannot be
/// written (the system's message for the error shown), the old file then untouched.
bool WriteProfileFile(const CString& path, const BatchProfile& profile);

/// Writes the 8-bit text as a text file, every line feed stored as CR LF, through a temporary
/// file renamed into place: 1, or 0 after showing the system's message for the error.
int WriteTextFile(const CString& path, const std::string& text);
/// Gives a file without any write permission its owner's write permission back.
void ClearReadOnly(const CString& path);
