// The selections page against a recording selection host: first-start settings, the registry,
// the mask commands and saved selections in a folder per picture size.

#include "edit/pages/effects/SelectionToolsPage.h"
#include "imaging/CDIB.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include "../PagesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

// The page loads its settings from this key and stores them there when it is destroyed. SetUp
// deletes it with all its values, so every test begins as a first start.
constexpr char16_t kKey[] = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Selections";

/// A plain file format for the store: "MASK", width, height, bits, then the rows. Anything else
/// (a truncated or foreign file) does not decode.
SavedSelections::Codec RawCodec()
{
    SavedSelections::Codec codec;
    codec.write = [](const CDIBPtr& mask, const std::u16string& path) {
        std::ofstream out(std::filesystem::path(path), std::ios::binary);
        // Three 32-bit numbers follow the four letters, so the rows begin at byte 16.
        const std::int32_t head[3] = {mask->GetWidth(), mask->GetHeight(), mask->GetBitCount()};
        out.write("MASK", 4);
        out.write(reinterpret_cast<const char*>(head), sizeof head);
        // Only pixel bytes are written, without any row padding: 300 pixels take 300 bytes at 8
        // bits and 900 at 24. The reader has to use the same formula.
        const int rowBytes = mask->GetWidth() * mask->GetBitCount() / 8;
        for (int y = 0; y < mask->GetHeight(); ++y)
            out.write(reinterpret_cast<const char*>(mask->GetScanLine(y)), rowBytes);
        // A stream that failed to open or to write stays failed, so one test at the end covers all
        // the calls above.
        return static_cast<bool>(out);
    };
    codec.read = [](const std::u16string& path) -> CDIBPtr {
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        char magic[4] = {};
        std::int32_t head[3] = {};
        // The checks run from left to right, so the head is read only after the letters match, and
        // the size limits are applied before any picture is allocated from them. Depths of 8 and
        // 24 both decode; refusing a colour picture as a mask is left to the code under test.
        if (!in.read(magic, 4) || std::memcmp(magic, "MASK", 4) != 0 ||
            !in.read(reinterpret_cast<char*>(head), sizeof head) || head[0] <= 0 || head[1] <= 0 || head[0] > 10000 ||
            head[1] > 10000 || (head[2] != 8 && head[2] != 24))
            return {};
        // The zero fill is only a starting state, as the loop below overwrites each row.
        CDIBPtr dib = orquil::test::MakePicture(head[0], head[1], [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 0; },
                                                head[2]);
        const int rowBytes = head[0] * head[2] / 8;
        // A file that ends early fails at the first incomplete row, and the half-filled picture is
        // dropped with the return.
        for (int y = 0; y < head[1]; ++y)
            if (!in.read(reinterpret_cast<char*>(dib->GetScanLine(y)), rowBytes))
                return {};
        return dib;
    };
    return codec;
}

// An 8-bit picture whose pattern shifts with the seed, so masks of different seeds can be told
// apart: the first pixel is 7 for seed 1, 28 for seed 4 and 63 for seed 9.
CDIBPtr Mask(int width, int height, int seed)
{
    return orquil::test::MakePicture(width, height, [&](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(((x + seed) * 7 + y * 3) % 256);
    }, 8);
}

// Plays both the page's ordinary host and its selection host. The tests set the mask and picture
// size directly and read what the page did to them.
class SelectionHost : public orquil::test::FakeHost, public ISelectionHost {
public:
    void SelectDrawingTool(int tool, int variant) override { tools.push_back({tool, variant}); }
    void SetMagicWand(int threshold, int global, int mode) override { wand = {threshold, global, mode}; }
    // The mask is passed on as the same picture and never copied here, so a test can compare
    // pointers to see whether the page replaced it.
    CDIBPtr GetSelectionMask() override { return mask; }
    void SetSelectionMask(const CDIBPtr& m) override { mask = m; }
    SIZE GetImageSize() override { return size; }
    // Only whether a mask was given is noted, not its pixels.
    void ShowMask(const CDIBPtr& m) override { shown.push_back(m.IsValid()); }

    std::vector<std::pair<int, int>> tools;
    // Begins at -1, a value the tests never set, so a wand call that was not made cannot pass for
    // a real one.
    std::array<int, 3> wand{-1, -1, -1};
    CDIBPtr mask;
    // The picture size is independent of the mask, and a test that changes one has to change the
    // other to match when it saves or loads.
    SIZE size{300, 200};
    std::vector<bool> shown;
};

class SelectionTools : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
    // The store, host and callbacks are in place before LoadSettings, so whatever loading triggers
    // finds them ready. The store's folder is not created here; a first save has to do that.
    std::unique_ptr<CSelectionToolsDlg> Open()
    {
        auto page = std::make_unique<CSelectionToolsDlg>();
        page->SetStore(SavedSelections(folder.path() / "Saved Selections", RawCodec()));
        PageInfo info;
        page->AttachManager(info, &host);
        // The answer is read when the question is asked, so a test can change overwrite after the
        // page is open.
        page->askOverwrite = [this](const std::u16string&) { return overwrite; };
        page->askDelete = [](const std::u16string&) { return true; };
        page->report = [this](const std::u16string& text) { reports.push_back(text); };
        page->LoadSettings();
        return page;
    }
    // Takes the type and the raw bytes apart from each other, so a test can store a value under
    // the wrong type as well as an odd number. Key creation is checked because the write needs the
    // handle.
    void PutDword(const char16_t* name, DWORD type, const std::string& bytes)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }
    // The length is passed explicitly, since the bytes can hold zeros: 5000 is 0x1388 and has two
    // zero bytes among its four.
    static std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

    orquil::test::ScopedTempDir folder;
    SelectionHost host;
    bool overwrite = false;
    std::vector<std::u16string> reports;
};

TEST_F(SelectionTools, FirstStartAndTheRegistry)
{
    {
        // The inner scope matters: settings are stored by the page's destructor, so a second page
        // can read them only after the first is gone.
        auto page = Open();
        EXPECT_EQ(page->GetToolType(), 0);
        EXPECT_EQ(page->GetThreshold(), 20);
        EXPECT_EQ(page->GetMode(), 0);
        EXPECT_TRUE(page->IsContiguous());
        EXPECT_TRUE(page->IsRectangle());
        page->SwitchTool(3);
        ASSERT_FALSE(host.tools.empty());
        EXPECT_EQ(host.tools.back(), (std::pair<int, int>{13, 0}));
        page->SetThreshold(77);
        page->SetMode(1);
        page->SetContiguous(false);
        // The three parts are threshold, the opposite of contiguous, and mode: 77, then 1 for not
        // contiguous, then 1.
        EXPECT_EQ(host.wand, (std::array<int, 3>{77, 1, 1}));
        page->SetRectangle(false);
        EXPECT_EQ(host.tools.back(), (std::pair<int, int>{2, 1}));
    } // written when the page goes
    auto again = Open();
    // Type 3 was chosen first, but turning the rectangle off afterwards selected drawing tool 2
    // with variant 1, and that later choice is the one stored.
    EXPECT_EQ(again->GetToolType(), 2);
    EXPECT_EQ(again->GetThreshold(), 77);
    EXPECT_EQ(again->GetMode(), 1);

    // Values of the wrong type or out of range read as defaults or into range (written after the
    // page above has stored its own).
    again.reset();
    PutDword(u"ToolType", REG_SZ, "3");
    PutDword(u"MagicWandThreshold", REG_DWORD, Dword(5000));
    PutDword(u"MagicWandType", REG_DWORD, Dword(9));
    auto odd = Open();
    // 5000 is brought down to 255, the top of the threshold range, and below a mode of 9 becomes
    // 2.
    EXPECT_EQ(odd->GetThreshold(), 255);
    EXPECT_EQ(odd->GetMode(), 2);
}

TEST_F(SelectionTools, InvertClearAndRestore)
{
    auto page = Open();
    const CDIBPtr first = Mask(30, 20, 1);
    host.mask = first;
    page->Invert();
    ASSERT_TRUE(host.mask.IsValid());
    // The first pixel goes from 7 to 248. As it is compared with the old mask, this also shows
    // that Invert builds a new picture: had it worked in place, both sides would have read the
    // changed byte.
    EXPECT_EQ(host.mask->GetScanLine(0)[0], 255 - first->GetScanLine(0)[0]);
    // Hands over the mask from before the inversion as the one to go back to.
    page->KeepPreviousSelection(first);
    const CDIBPtr inverted = host.mask;
    // Undo exchanges the current and the kept mask, so the same exchange in Restore returns to the
    // inverted one. Pointers are compared because no copy should be made.
    EXPECT_EQ(page->UndoLastSelection(), 1);
    EXPECT_EQ(host.mask.Get(), first.Get());
    page->Restore(); // twice: back to where it was
    EXPECT_EQ(host.mask.Get(), inverted.Get());
    page->Clear();
    EXPECT_FALSE(host.mask.IsValid());
    page->ShowMask(true); // no selection: nothing shown
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(SelectionTools, SavedSelectionsListOnlyForTheirSizeAndReloadAsTheSameMask)
{
    auto page = Open();
    // Size and mask are set together, since the folder name comes from the picture size and the
    // mask must fit it.
    host.size = SIZE{3000, 2000};
    host.mask = Mask(3000, 2000, 4);
    ASSERT_EQ(page->SaveSelection(u"Sky"), SavedSelections::Result::Saved);
    EXPECT_EQ(page->SavedNames(), std::vector<std::u16string>{u"Sky"});
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Saved Selections" / "3000x2000" / "Sky.bmp"));
    // Keeps the mask alive after Clear empties the host. The reloaded one is another object, so
    // bytes are compared and not pointers.
    const CDIBPtr saved = host.mask;
    page->Clear();
    ASSERT_TRUE(page->LoadSelection(u"Sky"));
    EXPECT_TRUE(orquil::test::SameBytes(host.mask, saved));

    // The same number of pixels the other way round is still a different size and has its own
    // folder, so the list is empty.
    host.size = SIZE{2000, 3000};
    EXPECT_TRUE(page->SavedNames().empty());
    host.size = SIZE{3000, 2000};

    // Overwriting asks; no leaves the file as it was.
    host.mask = Mask(3000, 2000, 9);
    overwrite = false;
    EXPECT_EQ(page->SaveSelection(u"Sky"), SavedSelections::Result::Cancelled);
    ASSERT_TRUE(page->LoadSelection(u"Sky"));
    EXPECT_TRUE(orquil::test::SameBytes(host.mask, saved));
    overwrite = true;
    // The reload above replaced the host's mask, so the new one has to be set again before the
    // accepted save.
    host.mask = Mask(3000, 2000, 9);
    EXPECT_EQ(page->SaveSelection(u"Sky"), SavedSelections::Result::Saved);
    EXPECT_TRUE(page->DeleteSelection(u"Sky"));
    EXPECT_TRUE(page->SavedNames().empty());
}

TEST_F(SelectionTools, NamesThatAreNotFileNamesAreRefused)
{
    // The list covers the empty name, dots alone, both separators, a control character, a colon
    // and a question mark, a dot or space at the end and a dot at the start. The accepted names
    // show that inner spaces, dots, accents and apostrophes are allowed.
    for (const char16_t* bad : {u"", u".", u"..", u"a/b", u"a\\b", u"../up", u"tab\there", u"c:d", u"what?", u"end.",
                                u"end ", u".hidden"}) {
        EXPECT_FALSE(SavedSelections::IsAcceptableName(bad));
    }
    for (const char16_t* good : {u"Sky", u"Sky 2", u"Ciel d'été", u"a.b"})
        EXPECT_TRUE(SavedSelections::IsAcceptableName(good));
    auto page = Open();
    host.mask = Mask(300, 200, 1);
    EXPECT_EQ(page->SaveSelection(u"../escape"), SavedSelections::Result::Refused);
    EXPECT_FALSE(reports.empty());
    // From the folder 300x200 the refused name would lead one level up, to exactly this path.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Saved Selections" / "escape.bmp"));
}

TEST_F(SelectionTools, FilesThatAreNoMaskOfThePictureAreNotTaken)
{
    auto page = Open();
    host.mask = Mask(300, 200, 2);
    // A proper save comes first: it creates the folder and gives a file from which the short copy
    // is made.
    ASSERT_EQ(page->SaveSelection(u"Good"), SavedSelections::Result::Saved);
    const auto folderOf = folder.path() / "Saved Selections" / "300x200";
    // Truncated, 24-bit, another size, not a mask at all.
    std::filesystem::copy_file(folderOf / "Good.bmp", folderOf / "Short.bmp");
    // The full file has 16 + 300 * 200 = 60016 bytes. After the cut 84 bytes of pixels remain,
    // less than the first row of 300.
    std::filesystem::resize_file(folderOf / "Short.bmp", 100);
    SavedSelections::Codec codec = RawCodec();
    // This file and the small one below decode without error, so they can only be turned away by a
    // check of depth and size after decoding. The short file and the text fail in the codec
    // itself.
    codec.write(orquil::test::MakeRamp(300, 200), (folderOf / "Colour.bmp").u16string());
    codec.write(Mask(30, 20, 1), (folderOf / "Small.bmp").u16string());
    std::ofstream(folderOf / "Text.bmp") << "not a picture";
    // The list applies the same test as loading: files that could not be loaded are left out and
    // not shown as broken entries.
    EXPECT_EQ(page->SavedNames(), std::vector<std::u16string>{u"Good"});
    host.mask = Mask(300, 200, 3);
    const CDIBPtr before = host.mask;
    for (const char16_t* name : {u"Short", u"Colour", u"Small", u"Text", u"Missing"}) {
        EXPECT_FALSE(page->LoadSelection(name));
        EXPECT_EQ(host.mask.Get(), before.Get()); // the selection stays
    }
}

TEST_F(SelectionTools, AFolderThatCannotBeMadeIsReported)
{
    // A file where the store's folder should be.
    std::ofstream(folder.path() / "Blocked") << "x";
    // Built by hand because Open always uses the good store. No overwrite question is set, as no
    // file can exist to ask about.
    auto page = std::make_unique<CSelectionToolsDlg>();
    page->SetStore(SavedSelections(folder.path() / "Blocked" / "Saved Selections", RawCodec()));
    PageInfo info;
    page->AttachManager(info, &host);
    page->report = [this](const std::u16string& text) { reports.push_back(text); };
    host.mask = Mask(300, 200, 1);
    EXPECT_EQ(page->SaveSelection(u"Sky"), SavedSelections::Result::Failed);
    EXPECT_FALSE(reports.empty());

    // A fresh profile: the whole path is made.
    auto fresh = Open();
    EXPECT_EQ(fresh->SaveSelection(u"Deep"), SavedSelections::Result::Saved);
}

} // namespace
