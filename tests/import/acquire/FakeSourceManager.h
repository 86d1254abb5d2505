/*
 * Answers TWAIN triplet calls from a script: FakeEntry has the shape of the source manager's entry
 * point and takes its replies from the FakeDsm that g_dsm points to. A test fills that struct,
 * sets the pointer, and can afterwards read back the log and the recorded capability sets. Images
 * are served from the front of a queue, and ending a transfer drops the front one and rewinds the
 * chunk and row counters. The helper functions at the end build container bytes and images in the
 * layout FakeEntry hands out.
 */
#pragma once
// A scripted scan source manager for the acquire tests: sources, capability containers, images
// to hand over natively or by memory, the events the source raises, and a log of the calls.

#include "platform/scan/Twain.h"

#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace fake_dsm {

// A scripted source manager: what each triplet answers, and a log of the calls.
struct FakeImage {
    TW_IMAGEINFO info{};
    bool memory = false;
    std::vector<std::uint8_t> native; // packed DIB
    std::vector<std::uint8_t> rows;    // memory rows, top row first, aligned
    // FakeEntry divides the buffer length by this, so it must be non-zero before a memory
    // transfer.
    std::uint32_t rowBytes = 0;
    // Counted from 0: a value of 2 lets two chunks through and fails the third, while -1 never
    // matches the counter.
    int failAfterChunks = -1;  // memory: fail on this chunk
    std::uint32_t extraRows = 0; // memory: claims more rows than asked for
};

struct FakeDsm {
    std::vector<std::string> sources = {"Flatbed One", "Camera Two"};
    // A capability without an entry here makes MSG_GET fail; its container type has to be put in
    // conTypes as well.
    std::map<TW_UINT16, std::vector<std::uint8_t>> containers; // cap -> container bytes
    std::map<TW_UINT16, TW_UINT16> conTypes;
    // Sets are only recorded; they do not change containers, so a later MSG_GET still gives the
    // scripted value.
    std::vector<std::pair<TW_UINT16, std::vector<std::uint8_t>>> sets; // caps set, with container bytes
    std::deque<FakeImage> images;
    std::deque<TW_UINT16> events;
    int identityCalls = 0;
    int chunk = 0;
    std::uint32_t sentRows = 0;
    std::vector<TW_UINT16> log; // messages seen
    // Id of the open source, or 0 when none is open; the Ids handed out start at 1.
    TW_UINT16 openSource = 0;
    bool refuseOpen = false;
};

// Has to point to a live FakeDsm before FakeEntry is called; the entry point has no parameter that
// could carry the script.
inline FakeDsm* g_dsm = nullptr;

inline TW_UINT16 FakeEntry(TW_IDENTITY*, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    FakeDsm& d = *g_dsm;
    // Logged before any branch, so refused calls appear too.
    d.log.push_back(msg);
    if (dg == DG_CONTROL && dat == DAT_PARENT)
        return TWRC_SUCCESS;
    if (dg == DG_CONTROL && dat == DAT_IDENTITY) {
        auto* id = static_cast<TW_IDENTITY*>(data);
        if (msg == MSG_GETFIRST || msg == MSG_GETNEXT) {
            if (msg == MSG_GETFIRST)
                d.identityCalls = 0;
            // With two sources the calls yield Ids 1 and 2 and then end; an empty list ends at
            // MSG_GETFIRST.
            if (d.identityCalls >= static_cast<int>(d.sources.size()))
                return TWRC_ENDOFLIST;
            std::memset(id, 0, sizeof *id);
            id->Id = static_cast<TW_UINT32>(d.identityCalls + 1);
            std::strncpy(id->ProductName, d.sources[static_cast<std::size_t>(d.identityCalls)].c_str(), 33);
            ++d.identityCalls;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_OPENDS) {
            if (d.refuseOpen)
                return TWRC_FAILURE;
            d.openSource = static_cast<TW_UINT16>(id->Id);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDS) {
            d.openSource = 0;
            return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
    }
    // Everything below is addressed to a source: with Id 1 open, a call for Id 2 fails. Parent and
    // identity calls are handled earlier because they are made when no source is open yet.
    if (!dest || dest->Id != d.openSource)
        return TWRC_FAILURE;
    if (dg == DG_CONTROL && dat == DAT_CAPABILITY) {
        auto* cap = static_cast<TW_CAPABILITY*>(data);
        if (msg == MSG_GET) {
            const auto it = d.containers.find(cap->Cap);
            if (it == d.containers.end())
                return TWRC_FAILURE;
            cap->ConType = d.conTypes[cap->Cap];
            // A new block for every call, and the fake keeps no handle to it, so freeing it falls
            // to the caller.
            cap->hContainer = TwainAlloc(it->second.size());
            std::memcpy(TwainLock(cap->hContainer), it->second.data(), it->second.size());
            return TWRC_SUCCESS;
        }
        if (msg == MSG_SET) {
            const auto* bytes = static_cast<const std::uint8_t*>(TwainLock(cap->hContainer));
            d.sets.emplace_back(cap->Cap, std::vector<std::uint8_t>(bytes, bytes + TwainSize(cap->hContainer)));
            return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
    }
    if (dg == DG_CONTROL && dat == DAT_USERINTERFACE)
        return TWRC_SUCCESS;
    if (dg == DG_CONTROL && dat == DAT_EVENT) {
        auto* event = static_cast<TW_EVENT*>(data);
        if (d.events.empty())
            return TWRC_NOTDSEVENT;
        event->TWMessage = d.events.front();
        d.events.pop_front();
        return TWRC_DSEVENT;
    }
    if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS) {
        auto* pending = static_cast<TW_PENDINGXFERS*>(data);
        // Only MSG_ENDXFER drops an image, so Count is what remains after it: from three queued
        // images it reports 2. Both counters restart here, or the next image would begin in the
        // middle.
        if (msg == MSG_ENDXFER && !d.images.empty()) {
            d.images.pop_front();
            d.chunk = 0;
            d.sentRows = 0;
        }
        pending->Count = static_cast<TW_UINT16>(d.images.size());
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_SETUPMEMXFER) {
        auto* setup = static_cast<TW_SETUPMEMXFER*>(data);
        setup->MinBufSize = 64;
        setup->MaxBufSize = 4096;
        setup->Preferred = 0; // the minimum is taken
        return TWRC_SUCCESS;
    }
    if (d.images.empty())
        return TWRC_FAILURE;
    FakeImage& image = d.images.front();
    if (dg == DG_IMAGE && dat == DAT_IMAGEINFO) {
        *static_cast<TW_IMAGEINFO*>(data) = image.info;
        return TWRC_SUCCESS;
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER) {
        if (image.native.empty())
            return TWRC_FAILURE;
        TW_HANDLE h = TwainAlloc(image.native.size());
        std::memcpy(TwainLock(h), image.native.data(), image.native.size());
        *static_cast<TW_HANDLE*>(data) = h;
        return TWRC_XFERDONE;
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGEMEMXFER) {
        auto* x = static_cast<TW_IMAGEMEMXFER*>(data);
        if (d.chunk++ == image.failAfterChunks)
            return TWRC_FAILURE; // the source went away mid-page
        const std::uint32_t total = static_cast<std::uint32_t>(image.info.ImageLength);
        // Whole rows only: with a 64-byte buffer and 32-byte rows, a five-row image goes out as 2,
        // 2 and 1.
        std::uint32_t rows = std::min(x->Memory.Length / image.rowBytes, total - d.sentRows);
        std::memcpy(x->Memory.TheMem, image.rows.data() + std::size_t{d.sentRows} * image.rowBytes,
                    std::size_t{rows} * image.rowBytes);
        d.sentRows += rows;
        // A faulty source may claim more than it was given room for.
        x->BytesWritten = (rows + image.extraRows) * image.rowBytes;
        // TWRC_XFERDONE comes with the chunk that holds the last row, not on a call after it.
        return d.sentRows >= total ? TWRC_XFERDONE : TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}

inline std::vector<std::uint8_t> OneValue(TW_UINT16 type, TW_UINT32 item)
{
    TW_ONEVALUE v{type, item};
    std::vector<std::uint8_t> bytes(sizeof v);
    std::memcpy(bytes.data(), &v, sizeof v);
    return bytes;
}

// current is an index into items, not a value. The items are copied in at the offset of ItemList,
// two bytes each to match TWTY_UINT16.
inline std::vector<std::uint8_t> Enumeration(const std::vector<TW_UINT16>& items, TW_UINT32 current)
{
    std::vector<std::uint8_t> bytes(offsetof(TW_ENUMERATION, ItemList) + items.size() * 2);
    TW_ENUMERATION head{};
    head.ItemType = TWTY_UINT16;
    head.NumItems = static_cast<TW_UINT32>(items.size());
    head.CurrentIndex = current;
    std::memcpy(bytes.data(), &head, offsetof(TW_ENUMERATION, ItemList));
    std::memcpy(bytes.data() + offsetof(TW_ENUMERATION, ItemList), items.data(), items.size() * 2);
    return bytes;
}

inline std::vector<std::uint8_t> PackedDib(int width, int height, int bpp, std::uint8_t fill)
{
    // Rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 gives 3
    // words, so 12 bytes.
    const std::size_t row = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
    std::vector<std::uint8_t> dib(40 + row * static_cast<std::size_t>(height), fill);
    // The fill value also went over the header, and the fields not set below must read as zero.
    std::memset(dib.data(), 0, 40);
    dib[0] = 40;
    std::memcpy(&dib[4], &width, 4);
    std::memcpy(&dib[8], &height, 4);
    dib[12] = 1;
    dib[14] = static_cast<std::uint8_t>(bpp);
    return dib;
}

inline FakeImage MemoryImage(int width, int height, int samples, int bitsPerSample)
{
    FakeImage image;
    image.memory = true;
    image.info.ImageWidth = width;
    image.info.ImageLength = height;
    image.info.SamplesPerPixel = static_cast<TW_INT16>(samples);
    for (int i = 0; i < samples; ++i)
        image.info.BitsPerSample[i] = static_cast<TW_INT16>(bitsPerSample);
    image.info.BitsPerPixel = static_cast<TW_INT16>(samples * bitsPerSample);
    image.info.PixelType = samples == 3 ? TWPT_RGB : TWPT_GRAY;
    image.rowBytes = (static_cast<std::uint32_t>(width) * image.info.BitsPerPixel + 31) / 32 * 4;
    image.rows.resize(std::size_t{image.rowBytes} * static_cast<std::size_t>(height));
    // The first row is filled with 1, the second with 2 and so on, so a lost or swapped row shows
    // in the result.
    for (std::size_t r = 0; r < static_cast<std::size_t>(height); ++r)
        std::memset(image.rows.data() + r * image.rowBytes, static_cast<int>(r + 1), image.rowBytes);
    return image;
}

// rowBytes stays 0 and rows empty, so this image is for DAT_IMAGENATIVEXFER only.
inline FakeImage NativeImage(int width, int height)
{
    FakeImage image;
    image.info.ImageWidth = width;
    image.info.ImageLength = height;
    image.info.SamplesPerPixel = 3;
    image.info.BitsPerSample[0] = image.info.BitsPerSample[1] = image.info.BitsPerSample[2] = 8;
    image.info.BitsPerPixel = 24;
    image.info.PixelType = TWPT_RGB;
    image.native = PackedDib(width, height, 24, 0x40);
    return image;
}


} // namespace fake_dsm
