// Which metadata kinds the encoder of a file's format takes.

#include "tests/imageio/document/DocumentTestSupport.h"

#include "imageio/EncoderMetadataSupport.h"
#include "platform/qxm/MD_MetadataList.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace orquil::test;

class EncoderMetadataSupport : public DocumentTest {};

TEST_F(EncoderMetadataSupport, AnswersFromTheEncoderOfTheExtension)
{
    const GUID kinds[] = {MetadataKind::Exif, MetadataKind::Iptc};
    std::int32_t flags[2] = {7, 7};
    std::int32_t rawWriter = 5;
    // No extension: no plug-in is asked.
    EXPECT_EQ(
        QueryEncoderMetadataSupport(U16(DataFolder() / "plain").c_str(), kinds, 2, flags, false, false, &rawWriter), 0);
    EXPECT_EQ(rawWriter, 0);
    EXPECT_EQ(flags[0], 7);
    // An encoder without a supported-metadata entry supports nothing.
    const auto path = WriteDoc("one.tdc", doc::File{0, {PatternPage(2, 2, 8, 0)}});
    EXPECT_EQ(QueryEncoderMetadataSupport(U16(path).c_str(), kinds, 2, flags, false, true, &rawWriter), 1);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 0);
    // Without a native list the flags stay as they were.
    flags[0] = 3;
    EXPECT_EQ(QueryEncoderMetadataSupport(U16(path).c_str(), kinds, 2, flags, true, false, &rawWriter), 1);
    EXPECT_EQ(flags[0], 3);
    EXPECT_TRUE(IsMetadataUnsupportedNatively(U16(path).c_str(), &rawWriter));
    EXPECT_TRUE(IsMetadataUnsupportedNatively(U16(DataFolder() / "file.unknown").c_str(), &rawWriter));
}

namespace {

// The events of the folder since the watch began, as the program's folder watcher would hear them.
std::uint32_t FolderEventsAfter(const std::filesystem::path& folder, const std::function<void()>& act)
{
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher < 0)
        return ~0u;
    ::inotify_add_watch(watcher, folder.c_str(), IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE);
    act();
    std::uint32_t seen = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            seen |= event->mask;
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watcher);
    return seen;
}

} // namespace

TEST_F(EncoderMetadataSupport, AskingWhetherAFileCanBeWrittenLeavesItsFolderQuiet)
{
    // Showing a picture's properties asks whether it can be written; a folder watcher took the
    // trial for a write and the list remade every thumbnail of the folder.
    const std::filesystem::path folder = DataFolder() / "asked";
    std::filesystem::create_directories(folder);
    const std::filesystem::path picture = folder / "picture.jpg";
    std::ofstream(picture) << "bytes";
    const std::filesystem::path fifo = folder / "fifo.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(picture.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    struct Case {
        const char* what;
        std::filesystem::path path;
        bool locked;
        bool writable;
    };
    const Case cases[] = {
        {"a plain picture", picture, false, true},
        {"a picture another open holds locked", picture, true, false},
        {"a FIFO without a reader", fifo, false, false},
        {"a missing file", folder / "missing.jpg", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct flock lock {};
        lock.l_type = c.locked ? F_RDLCK : F_UNLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(reader, F_OFD_SETLK, &lock), 0);
        bool answer = !c.writable;
        const std::uint32_t events =
            FolderEventsAfter(folder, [&] { answer = CanOpenFileForWriting(U16(c.path).c_str(), 1); });
        EXPECT_EQ(answer, c.writable);
        EXPECT_EQ(events & (IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE), 0u);
    }
    ::close(reader);
    std::ifstream read(picture);
    std::string text;
    read >> text;
    EXPECT_EQ(text, "bytes");
}
