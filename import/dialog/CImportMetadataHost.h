#pragma once
// The program's side of an import run: the file fields of a file's import-time record (EXIF,
// IPTC and the rest, with "*" standing for the file's own value, tokens and the counter
// expanded, the IPTC keywords added to the file's) are written into the file as the properties
// pane writes them; then the file goes into the catalogue with its catalogue fields, keywords,
// categories and date, and is turned upright by its orientation.

#include "import/IImportHost.h"

class CDataManager;
class CMetadataHandler;

namespace orquil::importdialog {

class CImportMetadataHost final : public IImportHost {
public:
    /// Without a handler or data nothing is written or catalogued.
    explicit CImportMetadataHost(CMetadataHandler* handler, CDataManager* data = nullptr)
        : m_handler(handler), m_data(data)
    {
    }

    /// The backup folder's copies stay out of the catalogue.
    void ExcludeFromCatalogue(const std::u16string& folder) override;
    void ApplyFileMetadata(const std::u16string& path, const CImportFileMetadata& record, int counter) override;
    void CatalogueFile(const std::u16string& path) override;
    void ApplyCatalogueMetadata(const std::u16string& path, const CImportFileMetadata& record) override;
    void SetCatalogueDate(const std::u16string& path, const FILETIME& time, bool toLocal) override;
    /// The date taken as the file holds it (wall time), given as UTC: the run keeps it as local.
    bool GetExifDate(const std::u16string& path, FILETIME& date) override;
    int ReadOrientation(const std::u16string& path) override;
    bool IsExifAutoRotateEnabled() override;
    bool RotateFile(const std::u16string& path, int angle) override;

    /// The result of the last write (1 written, 0 failed, -1 nothing to write).
    int LastResult() const { return m_lastResult; }

private:
    CMetadataHandler* m_handler;
    CDataManager* m_data;
    int m_lastResult = -1;
};

} // namespace orquil::importdialog
