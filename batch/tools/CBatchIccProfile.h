#pragma once
// The batch colour profile tool: the pixels of every page of every file converted from a source
// ICC profile (the one the picture carries, or one chosen) into a destination profile with a
// rendering intent, written in the file's own format with the destination profile embedded where
// the format holds one.

#include "batch/tools/CBatchOperation.h"

#include <cstdint>
#include <string>

class CFileMetadataItem;

class CBatchIccProfile : public CBatchOperation {
public:
    enum Output : int { REPLACE_SOURCE = 0, BESIDE_SOURCE = 1, OUTPUT_FOLDER = 2 };
    enum Overwrite : int { ASK = 0, SKIP = 1, REPLACE = 2, NEW_NAME = 3 };
    enum Intent : int { PERCEPTUAL = 0, RELATIVE_COLORIMETRIC = 1, SATURATION = 2, ABSOLUTE_COLORIMETRIC = 3 };

    CBatchIccProfile(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                     const std::u16string& helpFileName);

    /// The colour-management input profile: when not empty it becomes the destination at load.
    void SetInputProfile(const std::u16string& path) { m_inputProfile = path; }
    void LoadSettings(const std::u16string& keyPath, const std::u16string& defaultFolder, CDirRefTable* entries);
    void SaveSettings();
    /// 1 when the file was written.
    bool ConvertFile(int index);
    std::u16string MakeOutputName(const std::u16string& source) const;

    std::u16string destinationProfile;
    std::u16string sourceProfile;
    int readImageProfile = 1;
    int intent = PERCEPTUAL;
    int output = BESIDE_SOURCE;
    int overwrite = ASK;
    int keepLastModified = 0;
    int rememberSettings = 1;
    int autoClose = 0;
    std::u16string outputFolder;
    int keepCatalogueInfo = 1;
    int keepMetadata = 1;

protected:
    /// The destination profile as the colour-profile item to embed, holding the whole file; null
    /// when its bytes cannot be had (the converted pages are then not written).
    virtual CFileMetadataItem* ReadProfileItem(const std::u16string& path) const;

private:
    /// The profile the page's pixels are in: the picture's own when asked and present, else the
    /// chosen source profile, else sRGB. A profile taken out of the picture is a temporary file.
    std::u16string SourceProfileOf(Image& image, std::string& temporary) const;

    std::u16string m_keyPath;
    std::u16string m_inputProfile;
};
