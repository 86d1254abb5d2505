/*
 * Supplies a data manager that only remembers its catalogue path. It starts no jobs, so
 * CancelAllJobsAndWait returns at once, and the factory ignores the tag and creation value.
 */
#include "app/StandInDataManager.h"

namespace {

class CStandInDataManager final : public IShellDataManager {
public:
    explicit CStandInDataManager(std::u16string path) : m_path(std::move(path)) {}
    std::u16string GetCatalogPath() const override { return m_path; }
    void CancelAllJobsAndWait() override {}

private:
    std::u16string m_path;
};

} // namespace

std::unique_ptr<IShellDataManager> CreateStandInDataManager(const std::u16string& catalogPath, const std::u16string&,
                                                            int)
{
    return std::make_unique<CStandInDataManager>(catalogPath);
}
