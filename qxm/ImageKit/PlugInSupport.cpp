/*
 * Turns a host's image request into bytes an image decoder can read, and hands results back in
 * forms the host can keep. SourceBytes sends its sources to one span: host memory is borrowed,
 * while files pass through ReadBytes into an owned copy or a mapping. The path functions convert
 * between UTF-16 and raw file name bytes so that names that are not valid UTF-8 survive the round
 * trip. DIB blocks stay locked from allocation until they are released or detached.
 */
#include "qxm/ImageKit/PlugInSupport.h"

#include "qxm/ImageKit/ImageCodec.h"
#include "qxm/ImageKit/MetadataBlocks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::qxm {
namespace {

void* AllocateGlobal(std::size_t size, void** handle)
{
    // A moveable block's handle is not its address, so both are returned: the locked pointer for
    // writing pixels, the handle for releasing or handing over.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    *handle = block;
    return block != nullptr ? GlobalLock(block) : nullptr;
}

void ReleaseGlobal(void* handle)
{
    auto block = static_cast<HGLOBAL>(handle);
    GlobalUnlock(block);
    GlobalFree(block);
}

} // namespace

const DibAllocator& GlobalDibAllocator()
{
    // The static lives until the program ends, so a DIB may hold on to the reference.
    static const DibAllocator allocator{AllocateGlobal, ReleaseGlobal};
    return allocator;
}

HGLOBAL DetachGlobalDib(DibBuffer& dib)
{
    // Only for a DIB from GlobalDibAllocator, since the cast takes its handle for an HGLOBAL.
    // Unlocking undoes the lock AllocateGlobal took; after that the caller owns the block.
    auto block = static_cast<HGLOBAL>(dib.Detach());
    if (block != nullptr)
        GlobalUnlock(block);
    return block;
}

std::filesystem::path PathFromWide(const char16_t* text)
{
    if (text == nullptr)
        return {};
    std::string utf8;
    utf8.reserve(std::char_traits<char16_t>::length(text));
    for (const char16_t* p = text; *p != 0; ++p) {
        char32_t c = *p;
        // Reading p[1] stays in bounds because at worst it is the closing zero. The pair test
        // comes before the escape test, so the low half of a real pair is not taken for an escaped
        // byte.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            // The host's escape for a name byte that is not UTF-8: the byte itself.
            utf8 += static_cast<char>(c - 0xDC00);
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate has no UTF-8 form, so it becomes the replacement character and the
            // original unit is lost.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return std::filesystem::path(std::move(utf8));
}

std::u16string WideFromPath(const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    std::u16string text;
    const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char lead = at(i);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // The length is checked against the bytes left before the loop reads any continuation
        // byte, so a name cut off inside a sequence is not read past its end.
        bool whole = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            whole = (at(i + k) & 0xC0) == 0x80;
            c = (c << 6) | (at(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        // Testing whole first keeps length 0 away from the table. C0 AF decodes to 0x2F, below the
        // least value 0x80 for two bytes, so C0 becomes DCC0 and AF, looked at by itself next,
        // becomes DCAF.
        if (!whole || c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            text += static_cast<char16_t>(0xDC00 + lead);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
        i += length;
    }
    return text;
}

SourceBytes::~SourceBytes()
{
    // Just the mapping needs explicit release; a small file's copy belongs to m_copy, and host
    // bytes are not owned.
    if (m_mapping != nullptr)
        munmap(m_mapping, m_mappedSize);
}

std::int32_t SourceBytes::Open(const ImageOpenRecord& record)
{
    if (record.data != nullptr && record.size > 0) {
        // A source still arriving is read once all of it is there.
        if (record.callback != nullptr) {
            std::int32_t available = 0;
            // The callback is asked for the full size, and a zero answer fails the open before any
            // byte is used.
            if (record.callback(record.context, static_cast<std::uint32_t>(record.size), &available) == 0)
                return kCodecReadFailed;
        }
        // No copy is made, so the record's data must outlive this object and its spans.
        m_bytes = {static_cast<const std::uint8_t*>(record.data), static_cast<std::size_t>(record.size)};
        return kCodecOk;
    }
    if ((record.flags & IMAGE_OPEN_DISPLAY_NAME) || record.name == nullptr || record.name[0] == 0)
        return kCodecReadFailed;
    const std::filesystem::path path = PathFromWide(record.name);
    // Non-blocking, so a FIFO given as an image cannot hang the open (ReadFrom refuses it).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return kCodecReadFailed;
    // The descriptor can be closed right after this, because a mapping remains valid without it.
    const std::int32_t result = ReadFrom(fd);
    ::close(fd);
    return result;
}

std::int32_t SourceBytes::OpenDescriptor(int fd)
{
    return fd >= 0 ? ReadFrom(fd) : kCodecReadFailed;
}

std::int32_t SourceBytes::OpenDescriptor(int fd, std::int64_t knownSize)
{
    if (fd < 0 || knownSize <= 0 || static_cast<std::uint64_t>(knownSize) > SIZE_MAX)
        return kCodecReadFailed;
    // A large file is mapped, and the mapping's length is the file's own as it stands now.
    if (static_cast<std::uint64_t>(knownSize) > kReadLimit)
        return ReadFrom(fd);
    const std::int32_t result = ReadBytes(fd, static_cast<std::size_t>(knownSize), true);
    m_fromFile = false;
    return result;
}

std::int32_t SourceBytes::ReadFrom(int fd)
{
    struct stat& info = m_status;
    // Besides refusing pipes, devices and directories, this keeps a size of zero from reaching the
    // cast and the mapping.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return kCodecReadFailed;
    return ReadBytes(fd, static_cast<std::size_t>(info.st_size), false);
}

std::int32_t SourceBytes::ReadBytes(int fd, std::size_t size, bool mayHaveGrown)
{
    if (size <= kReadLimit) {
        // Decode threads open pictures side by side: each map and unmap takes the process's
        // address-space lock for writing, and under load they queued on it for milliseconds.
        // A small file read once costs less, and a file cut short meanwhile cannot fault.
        // A size read earlier is asked for one byte more: a file grown since is refused, not
        // taken cut short.
        const std::size_t room = size + (mayHaveGrown ? 1 : 0);
        // A failed allocation leaves m_copy null, which skips the loop and ends as a read failure
        // instead of an exception.
        m_copy.reset(new (std::nothrow) std::uint8_t[room]);
        std::size_t done = 0;
        while (m_copy && done < size) {
            // pread may return fewer bytes than asked, so the loop continues at done. With an
            // expected size of 1000 and one spare byte, a read of 1001 leaves done unequal to size
            // and the file is refused.
            const ssize_t n = ::pread(fd, m_copy.get() + done, room - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the file ended early; done is then short of size and the check below
            // rejects it.
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        if (!m_copy || done != size) {
            m_copy.reset();
            return kCodecReadFailed;
        }
        m_fromFile = true;
        m_bytes = {m_copy.get(), size};
        return kCodecOk;
    }
    m_mappedSize = size;
    void* mapping = mmap(nullptr, m_mappedSize, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED)
        return kCodecReadFailed;
    // Stored only after success, so the destructor does not try to unmap MAP_FAILED.
    m_mapping = mapping;
    m_fromFile = true;
    m_bytes = {static_cast<const std::uint8_t*>(mapping), m_mappedSize};
    return kCodecOk;
}

HGLOBAL GlobalKindList(const std::vector<GUID>& kinds)
{
    if (kinds.empty())
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, kinds.size() * sizeof(GUID));
    if (block == nullptr)
        return nullptr;
    // A moveable block has to be locked to get an address; it is unlocked again before the handle
    // goes out.
    std::memcpy(GlobalLock(block), kinds.data(), kinds.size() * sizeof(GUID));
    GlobalUnlock(block);
    return block;
}

std::int32_t WriteEmbeddedColorProfile(ImageDecoder& decoder, const char16_t* fileName)
{
    MetadataBlocks blocks;
    if (const std::int32_t result = decoder.GetMetadata(0, blocks); result != kCodecOk)
        return result;
    if (blocks.icc.empty())
        return static_cast<std::int32_t>(kCodecFailed);
    SafeFileWriter writer;
    // The steps run left to right and stop at the first failure, so Commit is reached only once
    // the whole profile has been written.
    if (!writer.Open(PathFromWide(fileName)) || !writer.Write(blocks.icc.data(), blocks.icc.size()) ||
        !writer.Commit())
        return static_cast<std::int32_t>(kCodecWriteFailed);
    return static_cast<std::int32_t>(kCodecOk);
}

std::int32_t CopyCodecErrorText(std::uint32_t code, char* buffer, std::uint32_t size)
{
    const char* text = CodecErrorText(static_cast<std::int32_t>(code));
    if (text == nullptr || buffer == nullptr || size == 0)
        return kCodecFailed;
    // strncpy adds no zero when the text fills the space, hence the explicit one: a buffer of 8
    // gets at most 7 characters and the terminator.
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = 0;
    return 0;
}

std::int32_t AnswerKinds(std::span<const GUID> kinds, std::int32_t* count, const GUID** out)
{
    // The host receives a pointer into the span, not a copy, so the GUIDs must remain in place
    // after the call.
    if (count == nullptr || out == nullptr)
        return kCodecBadArgument;
    *count = static_cast<std::int32_t>(kinds.size());
    *out = kinds.data();
    return 0;
}

} // namespace orquil::qxm
