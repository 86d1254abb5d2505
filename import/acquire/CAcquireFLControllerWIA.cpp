#include "import/acquire/CAcquireFLControllerWIA.h"

#include "import/acquire/AcquireNaming.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orquil::acquire {

CAcquireFLControllerWIA::CAcquireFLControllerWIA(std::shared_ptr<IImportController> device)
    : m_device(std::move(device))
{
    std::vector<orquil::devices::DeviceObject> objects;
    if (m_device)
        m_device->ListObjects(objects);
    for (orquil::devices::DeviceObject& object : objects) {
        // A name that is not one plain local name, or a size no device holds, is a garbled
        // answer: the file is left out rather than written where it does not belong.
        if (!orquil::devices::IsSafeObjectName(object.name) || (object.hasSize && object.size > kMaxDeviceObjectBytes))
            continue;
        m_files.push_back(std::move(object));
    }
    ResetChecks();
}

std::u16string CAcquireFLControllerWIA::GetItemFileName(int row) const
{
    if (row < 0 || row >= GetCount())
        return {};
    return orquil::text::Utf8ToUtf16(m_files[static_cast<std::size_t>(row)].name);
}

std::u16string CAcquireFLControllerWIA::GetItemSourcePath(int row) const
{
    if (row < 0 || row >= GetCount())
        return {};
    const orquil::devices::DeviceObject& file = m_files[static_cast<std::size_t>(row)];
    return orquil::text::Utf8ToUtf16(file.folder + "/" + file.name);
}

std::uint64_t CAcquireFLControllerWIA::GetItemSize(int row) const
{
    return row >= 0 && row < GetCount() ? m_files[static_cast<std::size_t>(row)].size : 0;
}

std::uint64_t CAcquireFLControllerWIA::GetItemTime(int row) const
{
    if (row < 0 || row >= GetCount() || m_files[static_cast<std::size_t>(row)].mtime <= 0)
        return 0;
    return (static_cast<std::uint64_t>(m_files[static_cast<std::size_t>(row)].mtime) + 11644473600ULL) * 10000000ULL;
}

bool CAcquireFLControllerWIA::TransferItem(int row, const std::u16string& destination)
{
    if (row < 0 || row >= GetCount() || destination.empty() || !m_device)
        return false;
    const orquil::devices::DeviceObject& file = m_files[static_cast<std::size_t>(row)];
    // Written beside its name and renamed into place once whole: a cut or refused transfer (a
    // device unplugged, a full disk) leaves neither a partial file nor a damaged one it replaced.
    const fs::path target(destination);
    // A file of the user's that happens to carry the beside name is left alone.
    const fs::path partial(FreeBesidePath(destination));
    std::error_code error;
    const bool copied = m_device->TransferToFile(file, partial.u16string(),
                                                 [this](std::uint64_t bytes) { return ReportTransfer(bytes); });
    const std::uintmax_t size = copied ? fs::file_size(partial, error) : 0;
    if (!copied || error || (file.hasSize && size != file.size)) {
        fs::remove(partial, error);
        return false;
    }
    fs::rename(partial, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return false;
    }
    return true;
}

bool CAcquireFLControllerWIA::DeleteItems(const std::vector<int>& rows)
{
    if (!m_device)
        return false;
    for (int row : rows) {
        if (row < 0 || row >= GetCount())
            continue;
        if (!m_device->DeleteObject(m_files[static_cast<std::size_t>(row)]))
            return false;
    }
    return true;
}

std::vector<std::uint8_t> CAcquireFLControllerWIA::ReadItemThumbnail(int row)
{
    std::vector<std::uint8_t> data;
    if (row < 0 || row >= GetCount() || !m_device ||
        !m_device->GetThumbnail(m_files[static_cast<std::size_t>(row)], data) ||
        data.size() > orquil::devices::kMaxThumbnailBytes)
        return {};
    return data;
}

} // namespace orquil::acquire
