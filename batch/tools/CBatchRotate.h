#pragma once
// The batch rotate tool: every file turned or mirrored by one operation (or one per file), JPEG
// files losslessly where the encoder's transform allows, written in place, beside the source or
// into an output folder.

#include "batch/tools/CBatchOperation.h"

#include <cstdint>
#include <string>
#include <vector>

class Image;

class CBatchRotate : public CBatchOperation {
public:
    enum Operation : int {
        NONE = 0,
        TURN_LEFT = 1,
        TURN_180 = 2,
        TURN_RIGHT = 3,
        AUTOMATIC = 4,
        MIRROR = 5,
        FLIP = 6,
        TURN_RIGHT_MIRROR = 7,
        TURN_LEFT_MIRROR = 8,
        AS_DECODED = 9,
    };
    enum OutputMode : int { REPLACE_ORIGINAL = 0, SAME_FOLDER_SUFFIX = 1, OUTPUT_FOLDER = 2 };
    enum Overwrite : int { ASK = 0, SKIP = 1, OVERWRITE = 2, NUMBERED = 3 };

    struct RotateFile {
        int operation = NONE;
        int allPages = 0;
    };

    CBatchRotate(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                 const std::u16string& helpFileName);

    void LoadSettings(const std::u16string& keyPath, const std::u16string& defaultFolder, CDirRefTable* entries);
    void SaveSettings(bool severalEntries);
    /// Turns entry index; false when the file was passed over or failed.
    bool ProcessFile(int index);

    /// The EXIF orientation (1 to 8) that an operation undoes; 0 for none and automatic.
    static int OrientationOf(int operation);
    /// The stored EXIF orientation of the document's first page; 0 when it has none.
    static int ExifOrientationOf(Image& image);
    /// What "automatic" does to a file of that stored orientation: a turn right (6) or left (8),
    /// AS_DECODED where the decoder turns by the tag itself, else NONE.
    static int AutomaticOperation(int storedOrientation, bool decoderTurns);

    int forceLossless = 1;
    int outputMode = REPLACE_ORIGINAL;
    int overwrite = ASK;
    int operation = NONE;
    int previousOperation = NONE;
    int usePreviousOperation = 1;
    int keepLastModified = 0;
    int rememberSettings = 1;
    int applyToAll = 1;
    int allPages = 0;
    int autoClose = 0;
    std::u16string outputFolder;
    int keepCatalogueInfo = 1;
    int keepMetadata = 1;
    std::vector<RotateFile> files;

private:
    std::u16string MakeOutputPath(const std::u16string& source) const;
    bool CheckExistingOutput(std::u16string& output);

    std::u16string m_keyPath;
    bool m_overwriteAll = false;
    bool m_skipAll = false;
    bool m_readOnlyYesAll = false;
    bool m_readOnlyNoAll = false;
};
