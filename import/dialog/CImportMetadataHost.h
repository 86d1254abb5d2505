#pragma once
// The program's side of an import run: the file fields of a file's import-time record (its
// IPTC values) are written into the file through the format's encoder, as the properties pane
// writes them. What the catalogue keeps is left to the catalogue, which takes the files in when
// their folder is browsed.

#include "import/IImportHost.h"

class CMetadataHandler;

namespace orquil::importdialog {

class CImportMetadataHost final : public IImportHost {
public:
    /// Without a handler nothing is written.
    explicit CImportMetadataHost(CMetadataHandler* handler) : m_handler(handler) {}

    void ApplyFileMetadata(const std::u16string& path, const CImportFileMetadata& record, int counter) override;
    /// The result of the last write (1 written, 0 failed, -1 nothing to write).
    int LastResult() const { return m_lastResult; }

private:
    CMetadataHandler* m_handler;
    int m_lastResult = -1;
};

} // namespace orquil::importdialog
