// The image proxy's plumbing over a recording host: which develop settings reach the decode,
// which saver call gets the rendition, when the file is replaced and the size stored, and that
// every failure answers 0. Also the calendar date range.

#include "FakeEntryServices.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CCalendarDateRange.h"
#include "filemodel/data/CImageProxyUtil.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orquil::test {
namespace {

struct ProxyScript {
    bool encoder = true;
    std::u16string developSource = u"<develop source/>";
    std::u16string developOther = u"<develop other/>";
    bool openFails = false;
    bool decodeResult = true;
    bool decodeThrows = false;
    bool saveResult = true;
    bool saveThrows = false;
    bool replaceResult = true;
};

class RecordingProxyHost final : public IImageProxyHost, public IDevelopedImageSaver {
public:
    explicit RecordingProxyHost(ProxyScript script) : m_script(std::move(script)) {}

    bool HasEncoderPlugIn(const DirEntryRefCountPtr&) override { return m_script.encoder; }
    std::u16string GetDevelopSource(const DirEntryRefCountPtr&) override { return m_script.developSource; }
    std::u16string GetDevelopSettings(const DirEntryRefCountPtr&) override { return m_script.developOther; }
    std::unique_ptr<IProxyDocument> OpenDocument(const DirEntryRefCountPtr&, bool cached) override;
    IDevelopedImageSaver* GetDevelopedImageSaver() override { return this; }
    void AnnounceEntryChanged(const DirEntryRefCountPtr&) override { ++announced; }
    void SetImageSize(const DirEntryRefCountPtr&, std::int32_t width, std::int32_t height) override
    {
        storedSize = SIZE{width, height};
    }

    bool SaveRendition(const CDIBPtr&, const std::u16string& settings, const DirEntryRefCountPtr&,
                       CThumbnailCache* target, SIZE size, int option, int flag, std::u16string& produced) override
    {
        calls.push_back("rendition");
        savedSettings = settings;
        savedTarget = target;
        savedSize = size;
        savedOption = option;
        savedFlag = flag;
        produced.clear();
        if (m_script.saveThrows)
            throw std::runtime_error("disk full");
        return m_script.saveResult;
    }
    bool SaveDeveloped(const DirEntryRefCountPtr&, const CDIBPtr&, const std::u16string& settings, int flag,
                       std::u16string& produced) override
    {
        calls.push_back("developed");
        savedSettings = settings;
        savedFlag = flag;
        produced = u"/tmp/ZEL_1.jpg";
        if (m_script.saveThrows)
            throw std::runtime_error("disk full");
        return m_script.saveResult;
    }
    bool ReplaceWithProduced(const DirEntryRefCountPtr&, const std::u16string& produced) override
    {
        calls.push_back("replace");
        replacedWith = produced;
        return !produced.empty() && m_script.replaceResult;
    }

    ProxyScript m_script;
    std::vector<std::string> calls;
    std::u16string decodedSettings;
    bool openedCached = false;
    int announced = 0;
    SIZE storedSize{0, 0};
    std::u16string savedSettings;
    CThumbnailCache* savedTarget = nullptr;
    SIZE savedSize{0, 0};
    int savedOption = 0;
    int savedFlag = -1;
    std::u16string replacedWith;
};

class RecordingDocument final : public IProxyDocument {
public:
    explicit RecordingDocument(RecordingProxyHost& host) : m_host(host) {}
    void SetDevelopSettings(const std::u16string& settings) override { m_host.decodedSettings = settings; }
    bool Decode(ProxyProgressCallback progress, void* context) override
    {
        m_host.calls.push_back("decode");
        if (m_host.m_script.decodeThrows)
            throw std::runtime_error("broken file");
        if (progress)
            progress(context, 100, 100);
        return m_host.m_script.decodeResult;
    }
    CDIBPtr GetPageBestDIB() override { return CDIBFactory::Acquire()->GetDIB(40, 30, 24); }

private:
    RecordingProxyHost& m_host;
};

std::unique_ptr<IProxyDocument> RecordingProxyHost::OpenDocument(const DirEntryRefCountPtr&, bool cached)
{
    openedCached = cached;
    if (m_script.openFails)
        return nullptr;
    return std::make_unique<RecordingDocument>(*this);
}

BOOL CountProgress(void* context, int, int)
{
    ++*static_cast<int*>(context);
    return 1;
}

class ImageProxyTest : public ::testing::Test {
protected:
    void SetUp() override { CDIBFactory::CreateInstance(); }
    DirEntryRefCountPtr Entry(const std::u16string& path)
    {
        auto asset =
            std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), &m_manager, false, false);
        return MakeDirEntry(std::move(asset), {}, &m_manager);
    }
    FakeDataManager m_manager;
    CThumbnailCache* const kTarget = reinterpret_cast<CThumbnailCache*>(0x1000);
};

TEST_F(ImageProxyTest, AWritableFileRendersItsOwnSettingsAndIsReplacedOnlyWithoutATarget)
{
    struct Case {
        const char* name;
        bool target;
        std::vector<std::string> calls;
        bool sizeStored;
    };
    const Case cases[] = {
        {"rendition for a cache leaves the file", true, {"decode", "rendition", "replace"}, false},
        {"developed picture replaces the file", false, {"decode", "developed", "replace"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProxyHost host(ProxyScript{});
        CImageProxyUtil proxy(&host);
        int progressCalls = 0;
        EXPECT_EQ(proxy.GetImage(Entry(u"/p/a.jpg"), c.target ? kTarget : nullptr, 320, SIZE{130, 97}, &CountProgress,
                                 &progressCalls, 1),
                  1);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(host.decodedSettings, u"<develop source/>");
        EXPECT_EQ(host.savedSettings, u"<develop source/>");
        EXPECT_EQ(host.savedFlag, 0) << "the saver flag is only for files no encoder writes";
        EXPECT_TRUE(host.openedCached);
        EXPECT_EQ(progressCalls, 1);
        EXPECT_EQ(host.announced, 1);
        EXPECT_EQ(host.storedSize.cx, c.sizeStored ? 40 : 0);
        EXPECT_EQ(host.storedSize.cy, c.sizeStored ? 30 : 0);
        if (c.target) {
            EXPECT_EQ(host.savedTarget, kTarget);
            EXPECT_EQ(host.savedSize.cx, 130);
            EXPECT_EQ(host.savedSize.cy, 97);
            EXPECT_EQ(host.savedOption, 320);
        }
    }
}

TEST_F(ImageProxyTest, AFileNoEncoderWritesKeepsItsBytesAndPassesTheFlag)
{
    ProxyScript script;
    script.encoder = false;
    RecordingProxyHost host(script);
    CImageProxyUtil proxy(&host);
    EXPECT_EQ(proxy.GetImage(Entry(u"/p/a.cr2"), kTarget, 320, SIZE{130, 97}, nullptr, nullptr, 1), 1);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"decode", "rendition"}));
    EXPECT_EQ(host.decodedSettings, u"<develop other/>");
    EXPECT_EQ(host.savedFlag, 1);
    EXPECT_FALSE(host.openedCached);
}

TEST_F(ImageProxyTest, EveryFailureAnswersZero)
{
    struct Case {
        const char* name;
        ProxyScript script;
        int announced;
    };
    ProxyScript noSettings;
    noSettings.developSource.clear();
    ProxyScript noDocument;
    noDocument.openFails = true;
    ProxyScript decodeFails;
    decodeFails.decodeResult = false;
    ProxyScript decodeThrows;
    decodeThrows.decodeThrows = true;
    ProxyScript saveFails;
    saveFails.saveResult = false;
    ProxyScript saveThrows;
    saveThrows.saveThrows = true;
    const Case cases[] = {
        {"no develop settings: nothing rendered, nothing announced", noSettings, 0},
        {"no document", noDocument, 1},
        {"decode fails", decodeFails, 1},
        {"decode throws", decodeThrows, 1},
        {"saver refuses", saveFails, 1},
        {"saver throws", saveThrows, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProxyHost host(c.script);
        CImageProxyUtil proxy(&host);
        EXPECT_EQ(proxy.GetImage(Entry(u"/p/a.jpg"), nullptr, 0, SIZE{0, 0}, nullptr, nullptr, 0), 0);
        EXPECT_EQ(host.announced, c.announced);
        EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "replace"), 0);
        EXPECT_EQ(host.storedSize.cx, 0);
    }
    CImageProxyUtil withoutHost(nullptr);
    EXPECT_EQ(withoutHost.GetImage(Entry(u"/p/a.jpg"), nullptr, 0, SIZE{0, 0}, nullptr, nullptr, 0), 0);
    RecordingProxyHost host(ProxyScript{});
    CImageProxyUtil proxy(&host);
    EXPECT_EQ(proxy.GetImage({}, nullptr, 0, SIZE{0, 0}, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST(CalendarDateRange, StartsEmptyAndCopiesBothEnds)
{
    CCalendarDateRange range;
    FILETIME start{1, 1};
    range.GetStart(start);
    EXPECT_EQ(start, FILETIME{});
    range.SetStart(FILETIME{0x89ABCDEF, 0x01D9A000});
    range.SetEnd(FILETIME{0xFFFFFFFF, 0x7FFFFFFF});
    const CCalendarDateRange copy(range);
    FILETIME end;
    copy.GetStart(start);
    copy.GetEnd(end);
    EXPECT_EQ(start, (FILETIME{0x89ABCDEF, 0x01D9A000}));
    EXPECT_EQ(end, (FILETIME{0xFFFFFFFF, 0x7FFFFFFF}));
}

} // namespace
} // namespace orquil::test
