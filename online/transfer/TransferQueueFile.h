#pragma once
// The saved form of a transfer list: "UploadTransferQueue-<account>.dat" and
// "DownloadTransferQueue-<account>.dat" in the online temporary folder. Items that were on their
// way are saved as stopped, so nothing starts by itself after a sign-in.

#include "online/transfer/TransferItem.h"

#include <string>

inline constexpr char16_t kTransferQueueHeader[] = u"ZELONLINE_TRANSFERQUEUE_VER6";
inline constexpr char16_t kTransferQueueEnd[] = u"END";

namespace TransferQueueFile {

/// The file's bytes for the list (taken under the list's lock).
std::string Serialize(const TransferItemList& list);
/// Writes the list through a file beside the target that then takes its place: a failed write
/// leaves the old file as it was.
bool Write(const TransferItemList& list, const CString& path);
/// Adds the file's items to the list; a missing, foreign, cut or unterminated file empties the list
/// (without telling its listener) and answers false.
bool Read(TransferItemList& list, const CString& path);
/// The same from bytes already read; checks the package files the items name.
bool Parse(TransferItemList& list, const std::uint8_t* data, std::size_t size);

} // namespace TransferQueueFile
