#include "online/transfer/TransferQueueFile.h"

#include "core/PathFunctions.h"
#include "core/ReplaceFileSafely.h"
#include "online/transfer/ArchiveIO.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace {

// A queue file holds paths and block tables; anything far beyond this is not one of ours.
constexpr std::uintmax_t kMaxQueueFileSize = 256u << 20;

std::filesystem::path NativePath(const CString& path)
{
    return std::filesystem::path(path.ToUtf8());
}

std::int32_t ClampToInt32(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < 0)
        return 0;
    return static_cast<std::int32_t>(value);
}

bool IsSaved(std::int32_t state)
{
    return state >= 0 && state <= 7 && ((0xDDu >> state) & 1u) != 0;
}

void WriteItem(ArchiveWriter& out, const TransferItem& item)
{
    std::int32_t state = item.state;
    bool keepTable = true;
    switch (item.state) {
    case TRANSFER_ITEM_WAITING:
    case TRANSFER_ITEM_RUNNING:
    case TRANSFER_ITEM_STOP_REQUESTED:
        state = TRANSFER_ITEM_STOPPED;
        keepTable = false;
        break;
    case TRANSFER_ITEM_CANCEL_REQUESTED:
        state = TRANSFER_ITEM_CANCELLED;
        keepTable = false;
        break;
    default: break;
    }
    out.WriteInt32(item.itemId);
    out.WriteString(item.sourcePath);
    out.WriteString(item.packagePath);
    out.WriteString(item.destinationPath);
    out.WriteString(item.cachePath);
    out.WriteInt32(item.packageMade);
    out.WriteInt32(state);
    out.WriteInt32(item.sessionNumber);
    out.WriteInt32(ClampToInt32(item.size));
    out.WriteInt32(ClampToInt32(item.bytesDone));
    out.WriteInt32(item.uploadType);
    out.WriteInt32(item.packageWidth);
    out.WriteInt32(item.packageHeight);
    out.WriteInt32(item.originalSize);
    out.WriteInt32(item.packageSize);
    const std::vector<std::uint8_t> table = keepTable ? item.blockTable.ToBytes() : std::vector<std::uint8_t>();
    out.WriteInt32(static_cast<std::int32_t>(table.size()));
    out.WriteBytes(table.data(), table.size());
}

bool ReadItem(ArchiveReader& in, TransferItem& item)
{
    std::int32_t size = 0, bytesDone = 0, tableLength = 0;
    if (!in.ReadInt32(item.itemId) || !in.ReadString(item.sourcePath) || !in.ReadString(item.packagePath) ||
        !in.ReadString(item.destinationPath) || !in.ReadString(item.cachePath) || !in.ReadInt32(item.packageMade) ||
        !in.ReadInt32(item.state) || !in.ReadInt32(item.sessionNumber) || !in.ReadInt32(size) ||
        !in.ReadInt32(bytesDone) || !in.ReadInt32(item.uploadType) || !in.ReadInt32(item.packageWidth) ||
        !in.ReadInt32(item.packageHeight) || !in.ReadInt32(item.originalSize) || !in.ReadInt32(item.packageSize) ||
        !in.ReadInt32(tableLength))
        return false;
    // Older builds kept the online root with backslashes; local paths are left as they are.
    item.sourcePath = CString(OnlineStoragePathFromStored(item.sourcePath.Str()));
    item.destinationPath = CString(OnlineStoragePathFromStored(item.destinationPath.Str()));
    item.size = size;
    item.bytesDone = bytesDone;
    if (tableLength < 0)
        return false;
    if (tableLength > 0) {
        std::vector<std::uint8_t> bytes;
        if (!in.ReadBytes(bytes, static_cast<std::size_t>(tableLength)))
            return false;
        item.blockTable.FromBytes(bytes.data(), bytes.size());
    }
    return true;
}

} // namespace

namespace TransferQueueFile {

std::string Serialize(const TransferItemList& list)
{
    ArchiveWriter out;
    out.WriteString(kTransferQueueHeader);
    std::lock_guard guard(list.Lock());
    std::vector<TransferItem> items = list.Snapshot();
    std::int32_t count = 0;
    for (const TransferItem& item : items)
        count += IsSaved(item.state);
    out.WriteInt32(count);
    for (const TransferItem& item : items)
        if (IsSaved(item.state))
            WriteItem(out, item);
    out.WriteString(kTransferQueueEnd);
    return out.Bytes();
}

bool Write(const TransferItemList& list, const CString& path)
{
    // The lock stays held until the file is in place, as job threads must not change items meanwhile.
    std::lock_guard guard(list.Lock());
    const std::string bytes = Serialize(list);
    SafeFileWriter writer;
    if (!writer.Open(path.Str()))
        return false;
    if (!writer.WriteAll(bytes.data(), bytes.size()) || !writer.Commit()) {
        writer.Discard();
        return false;
    }
    return true;
}

bool Parse(TransferItemList& list, const std::uint8_t* data, std::size_t size)
{
    ArchiveReader in(data, size);
    CString header;
    std::int32_t count = 0;
    bool ok = in.ReadString(header, 64) && header.Str() == kTransferQueueHeader && in.ReadInt32(count) && count >= 0;
    for (std::int32_t i = 0; ok && i < count; ++i) {
        TransferItem item;
        if (!ReadItem(in, item)) {
            ok = false;
            break;
        }
        if (!item.packagePath.IsEmpty()) {
            std::error_code error;
            const std::filesystem::path package = NativePath(item.packagePath);
            const std::uintmax_t length = std::filesystem::file_size(package, error);
            if (error || !std::filesystem::is_regular_file(package, error)) {
                item.state = TRANSFER_ITEM_FAILED;
                item.blockTable.Clear();
            } else if (static_cast<std::int64_t>(length) != item.size) {
                // Another package under that name: its blocks are sent again from the first.
                item.blockTable.Clear();
            }
        }
        list.Add(std::move(item));
    }
    CString end;
    if (ok)
        ok = in.ReadString(end, 16) && end.Str() == kTransferQueueEnd;
    if (!ok)
        list.ClearQuietly();
    return ok;
}

bool Read(TransferItemList& list, const CString& path)
{
    std::error_code error;
    const std::filesystem::path native = NativePath(path);
    const std::uintmax_t length = std::filesystem::file_size(native, error);
    std::vector<std::uint8_t> bytes;
    bool ok = !error && length <= kMaxQueueFileSize;
    if (ok) {
        std::ifstream file(native, std::ios::binary);
        bytes.resize(static_cast<std::size_t>(length));
        ok = file && file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (!ok) {
        list.ClearQuietly();
        return false;
    }
    return Parse(list, bytes.data(), bytes.size());
}

} // namespace TransferQueueFile
