#pragma once
// A tool host for the batch tool tests: entries by path, no refresh, every message accepted, and
// each question given the same answer (2, no, unless a test sets another).

#include "batch/tools/CBatchOperation.h"
#include "core/Volumes.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/filemodel/FakeFolderServices.h"

#include <filesystem>
#include <memory>

namespace batchtest {

class QuietToolHost : public IBatchToolHost {
public:
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override { return BatchFileTest::EntryOf(path); }
    void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override {}
    int AskYesNoAll(const std::u16string&, const std::u16string&) override { return answer; }
    bool ShowMessage(unsigned, bool) override { return true; }
    int answer = 2;
};

/// While it lives, the folder (made here) is the mount point of an optical disc and the only volume.
class OpticalDiscAt {
public:
    explicit OpticalDiscAt(const std::filesystem::path& folder) : m_previous(GetVolumeProvider())
    {
        std::filesystem::create_directories(folder);
        VolumeInfo disc;
        disc.root = folder.u16string();
        disc.optical = true;
        disc.removable = true;
        SetVolumeProvider(std::make_shared<orquil::test::FixedVolumes>(std::vector<VolumeInfo>{disc}));
    }
    ~OpticalDiscAt() { SetVolumeProvider(m_previous); }
    OpticalDiscAt(const OpticalDiscAt&) = delete;
    OpticalDiscAt& operator=(const OpticalDiscAt&) = delete;

    /// The line of a file that could not go onto the disc: its name, the separator and the text.
    static std::u16string Line(const std::u16string& name, const char16_t* separator = u" : ")
    {
        return name + separator + orquil::lang::LoadString(CBatchOperation::kOnOpticalDiscLine);
    }

private:
    std::shared_ptr<VolumeProvider> m_previous;
};

} // namespace batchtest
