#pragma once
// What an import run asks of the program around it: the catalogue, the metadata writers, the
// picture turner. The catalogue-backed host is the
// program's; a run without one still copies, names, backs up and deletes.

#include "import/CImportFileMetadata.h"
#include "platform/base/WinTypes.h"

#include <string>

class IImportHost {
public:
    virtual ~IImportHost() = default;
    /// The backup folder stays out of the catalogue.
    virtual void ExcludeFromCatalogue(const std::u16string& /*folder*/) {}
    /// Writes the record's file fields into the file before it is catalogued.
    virtual void ApplyFileMetadata(const std::u16string& /*path*/, const CImportFileMetadata& /*record*/,
                                   int /*counter*/) {}
    /// Catalogues the file with its thumbnail, on the calling thread.
    virtual void CatalogueFile(const std::u16string& /*path*/) {}
    /// The EXIF orientation (1-8), 0 without one.
    virtual int ReadOrientation(const std::u16string& /*path*/) { return 0; }
    /// The image decoder's own turning by orientation ("ExifRotate").
    virtual bool IsExifAutoRotateEnabled() { return true; }
    /// Turns the file losslessly: 0 upright by its tag, else by the angle.
    virtual bool RotateFile(const std::u16string& /*path*/, int /*angle*/) { return false; }
    /// The record's catalogue fields, keywords and categories, once the file is catalogued.
    virtual void ApplyCatalogueMetadata(const std::u16string& /*path*/, const CImportFileMetadata& /*record*/) {}
    /// The EXIF date taken (UTC); false when the file has none.
    virtual bool GetExifDate(const std::u16string& /*path*/, FILETIME& /*date*/) { return false; }
    /// The catalogue date of the file; toLocal: the time is UTC and is kept as local time.
    virtual void SetCatalogueDate(const std::u16string& /*path*/, const FILETIME& /*time*/, bool /*toLocal*/) {}
};
