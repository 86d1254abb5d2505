/*
 * Moves the address text into the entry, which keeps it as its content.
 */
#include "filemodel/CDirEntryURL.h"

CDirEntryURL::CDirEntryURL(std::u16string url)
    : CDirEntry(nullptr, nullptr, DirEntryRefCountPtr(), nullptr, 0, kEntryOrdinary, nullptr), m_url(std::move(url))
{
}
