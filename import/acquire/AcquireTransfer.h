#pragma once
// Copying a device's ticked files into the destination folder, one after the other: each keeps
// its name or gets one from the template, a taken name is settled by one choice for the whole
// run, pictures are turned upright by their orientation and handed to the catalogue; at the end
// the copied files can be deleted from the device. Runs on the caller's thread (a worker).

#include "import/acquire/AcquireNaming.h"
#include "import/acquire/CAcquireFLController.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orquil::acquire {

struct AcquireTransferSettings {
    bool rename = false;
    std::u16string nameTemplate;
    std::u16string destination;
    bool rotate = true;
    bool deleteAfter = false;
    /// Not 0: the run cannot start, and this message (with the destination for %1) ends the
    /// wizard.
    unsigned refusal = 0;
};

struct AcquireTransferServices {
    /// The duplicate choice (0 number, 1 skip, 2 replace; -1 cancels the run), asked once a run.
    DuplicateNameQuestion askDuplicate;
    /// The template made a file name for the copied file (without its extension); false: none.
    std::function<bool(const std::u16string& nameTemplate, const std::u16string& path, int counter,
                       std::u16string& name)>
        expandName;
    /// The EXIF orientation of a file (1-8), 0 without one.
    std::function<int(const std::u16string& path)> readOrientation;
    /// The decoder's own turning by orientation ("ExifRotate").
    std::function<bool()> exifRotateOn;
    /// A still picture (videos and other files are never turned).
    std::function<bool(const std::u16string& path)> isStillImage;
    /// Turns the file: 0 upright by its tag, else by the angle.
    std::function<bool(const std::u16string& path, int angle)> rotate;
    /// Hands a written file to the catalogue.
    std::function<void(const std::u16string& path)> catalogue;
    /// A picture of the file being copied: the device's own small image of it (encoded) before
    /// the copy, or else, once it is in the destination, the file there (path).
    std::function<void(const std::vector<std::uint8_t>& deviceImage, const std::u16string& path)> preview;
    /// Progress: bytes done of the total, the file being written.
    std::function<void(std::uint64_t done, std::uint64_t total, const std::u16string& target)> progress;
};

struct AcquireTransferResult {
    std::vector<std::u16string> written;  ///< the files made, in order
    std::vector<int> transferredRows;     ///< rows whose file is now in the destination
    std::vector<std::u16string> failed;   ///< names of the rows whose copy failed
    bool cancelled = false;               ///< stopped by cancel or the duplicate question
    bool aborted = false;                 ///< a copied file could not be put in place
    bool deleteFailed = false;            ///< deleting from the device failed (the copies stay)

    /// The failed names, each followed by "\r\n".
    std::u16string FailureText() const;
};

AcquireTransferResult RunAcquireTransfer(CAcquireFLController& controller, const AcquireTransferSettings& settings,
                                         const AcquireTransferServices& services, const std::atomic<bool>& cancel);

/// The name template's name made a path in folder: cut so the whole path stays below 260
/// characters, the extension kept.
std::u16string TemplatePath(const std::u16string& folder, std::u16string name, const std::u16string& extension);

} // namespace orquil::acquire
