#pragma once
// "manifest.xml" of the transfer packages: the upload manifest the program writes and the download
// manifest it reads (version "1.0" both).

#include "platform/base/CString.h"

#include <cstdint>
#include <string>

struct PackageManifest {
    CString originalFileName;
    CString clientTime;
    bool edited = false;
    bool developed = false;
    CString originalFile;
    CString metadataFile;
    CString sidecarFile;
    CString editedFile;
};

struct UploadManifestFields {
    std::u16string originalFileName;
    CString clientTime;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool hasEditedVersion = false;
    bool hasSidecar = false;
    bool developed = false;
    bool edited = false;
    bool useOrigForXlar = false;
};

/// The upload manifest's bytes: lines end in "\n\r", the five XML specials of the file name as
/// decimal references.
std::string FormatUploadManifest(const UploadManifestFields& fields);
/// Reads a download (or upload) manifest; false for another root, another version, no original
/// file name or no file list.
bool ParsePackageManifest(std::string_view bytes, PackageManifest& out);
bool ReadPackageManifest(const std::u16string& path, PackageManifest& out);
