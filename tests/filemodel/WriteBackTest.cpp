// Catalogue information of an asset: the setters by update mode (record, catalogue, embed
// pending), the file attributes, and writing the record back into a real JPEG file.

#include "FakeEntryServices.h"
#include "core/LocaleFormat.h"
#include "core/ReplaceFileSafely.h"
#include "filemodel/CAsset.h"
#include "imageio/Image.h"
#include "imageio/FileMetadataWriter.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugInManager.h"
#include "tests/metadata/fields/FakeMetadataCatalog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

class CatalogueInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_manager.Folder(U16(m_dir.path()));
        WriteFile(m_dir.path() / "a.jpg", "x");
        AssetRecord row;
        // The starting caption, rating and label differ from the values the setters write later
        // (new, 4 and Blue), so the first set of each is a real change.
        row.NAME = u"a.jpg";
        row.IMAGE_TYPE = kJpegTypeId;
        row.CAPTION = u"old";
        row.RATING = 1;
        row.LABEL = u"Red";
        m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
        m_entry = m_manager.Child(m_folder, u"a.jpg");
        // The id is asked for here, after the row was added, so that tests can later read it with
        // GetAssetID(0) and look up the row in the catalogue.
        m_entry->GetAsset()->GetAssetID(1);
    }

    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    DirEntryRefCountPtr m_entry;
};

TEST_F(CatalogueInfo, SettersByUpdateMode)
{
    using Setter = std::function<bool(CAsset&, int, bool)>;
    // One row per setter, wrapped to a common signature so that the same checks run over each of
    // them. The bit is the one that must then count as loaded in the record.
    const struct {
        const char* name;
        Setter set;
        std::uint64_t bit;
    } setters[] = {
        {"caption", [](CAsset& a, int mode, bool quiet) { return a.SetCaption(u"new", mode, quiet); }, kFieldCaption},
        {"rating", [](CAsset& a, int mode, bool quiet) { return a.SetRating(4, mode, quiet); }, kFieldRating},
        {"label", [](CAsset& a, int mode, bool quiet) { return a.SetLabel(u"Blue", mode, quiet); }, kFieldLabel},
    };
    for (const auto& setter : setters) {
        for (const int mode : {kUpdateFileFirst, kUpdateStore, kUpdateRecordOnly}) {
            SCOPED_TRACE(std::string(setter.name) + " mode " + std::to_string(mode));
            // Called again by hand for a fresh row and entry. With those of the round before, the
            // value would already be set and the setter would have no change to note.
            SetUp();
            CAsset& asset = *m_entry->GetAsset();
            // Read after SetUp, so that updates made while preparing the row do not count as the
            // setter's.
            const int updatesBefore = m_manager.catalog.updateCalls;
            ASSERT_TRUE(setter.set(asset, mode, false));
            const AssetRecord record = asset.GetRecord();
            EXPECT_EQ(record.ZELDBUPOFF, kTriYes) << "a changed value waits to be written into the file";
            // The high half of a FILETIME grows by one about every seven minutes from 1601 on
            // (2^32 steps of 100 ns), so a real time of today cannot have zero there.
            EXPECT_NE(record.ZELDBLMT.dwHighDateTime, 0u);
            EXPECT_TRUE(record.IsLoaded(setter.bit));
            EXPECT_EQ(m_manager.catalog.updateCalls > updatesBefore, mode != kUpdateRecordOnly);
            // The same value again is no change; quiet never notes one.
            AssetRecord* editable = asset.LockRecord();
            // The mark is cleared by hand, so that a second one would show. The setter then gets
            // the value it has just stored and must leave the mark at kTriNo.
            editable->ZELDBUPOFF = kTriNo;
            asset.UnlockRecord();
            setter.set(asset, mode, false);
            EXPECT_EQ(asset.GetRecord().ZELDBUPOFF, kTriNo);
        }
    }
}

TEST_F(CatalogueInfo, AFolderPositionIsStoredWithoutWaitingForTheFile)
{
    for (const int mode : {kUpdateStore, kUpdateRecordOnly}) {
        SCOPED_TRACE(mode);
        SetUp();
        CAsset& asset = *m_entry->GetAsset();
        const std::int64_t id = asset.GetAssetID(0);
        ASSERT_NE(id, 0);
        ASSERT_TRUE(asset.SetSortOrder(3, mode));
        // The record takes the new order in both modes; the catalogue's row follows in
        // kUpdateStore alone, which the last check of the loop compares.
        EXPECT_EQ(asset.GetSortOrder(kReadRecordOnly), 3);
        EXPECT_NE(asset.GetRecord().ZELDBUPOFF, kTriYes) << "an order is never written into the file";
        ASSERT_NE(m_manager.catalog.Row(id), nullptr);
        EXPECT_EQ(m_manager.catalog.Row(id)->SORT_ORDER == 3, mode == kUpdateStore);
    }
}

TEST_F(CatalogueInfo, QuietAndOutsideTheCatalogue)
{
    CAsset& asset = *m_entry->GetAsset();
    // The quiet flag is the one difference from the loud setters above: the value is stored as
    // usual, but the record is not marked as waiting for the file.
    ASSERT_TRUE(asset.SetCaption(u"quiet", kUpdateStore, true));
    EXPECT_NE(asset.GetRecord().ZELDBUPOFF, kTriYes);
    // Switched on before the folder is asked for, so that the folder and its child are made under
    // the new rule.
    m_manager.foldersOutsideCatalog = true;
    DirEntryRefCountPtr outsideFolder = m_manager.Folder(U16(m_dir.path() / "out"));
    fs::create_directories(m_dir.path() / "out");
    WriteFile(m_dir.path() / "out" / "b.jpg", "x");
    DirEntryRefCountPtr outside = m_manager.Child(m_manager.Folder(U16(m_dir.path() / "out")), u"b.jpg");
    // The refusal is expected where the entry itself says that it lies outside; the setter then
    // returns false although the mode asks for the catalogue to be updated.
    if (outside->IsOutsideCatalog(0, true)) {
        EXPECT_FALSE(outside->GetAsset()->SetRating(3, kUpdateStore, false));
    }
}

TEST_F(CatalogueInfo, ReadOnlyInModeZeroChangesTheDiskFirst)
{
    CAsset& asset = *m_entry->GetAsset();
    const std::u16string path = U16(m_dir.path() / "a.jpg");
    ASSERT_TRUE(asset.SetReadOnly(true, kUpdateFileFirst));
    // The attribute is read from the disk and not from the asset, as this mode has to change the
    // real file as well as the record.
    EXPECT_NE(GetFileAttributesW(path) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(asset.GetRecord().ISREADONLY, kTriYes);
    // Already read-only: nothing at all changes, not even the record.
    AssetRecord* record = asset.LockRecord();
    // A value the call would overwrite if it touched the record. It is still unknown after the
    // second, successful SetReadOnly, so that call left the record alone.
    record->ISREADONLY = kTriUnknown;
    asset.UnlockRecord();
    ASSERT_TRUE(asset.SetReadOnly(true, kUpdateFileFirst));
    EXPECT_EQ(asset.GetRecord().ISREADONLY, kTriUnknown);
    ASSERT_TRUE(asset.SetReadOnly(false, kUpdateFileFirst));
    EXPECT_EQ(GetFileAttributesW(path) & FILE_ATTRIBUTE_READONLY, 0u);
}

// Writing the record back into a real file through the encoder plug-ins.

class WriteBack : public ::testing::Test {
protected:
    // A skip or a failed ASSERT in here keeps the test body from running, but TearDown still runs.
    // That is why m_started is set only once the plug-in manager is up.
    void SetUp() override
    {
        const fs::path standard = fs::path(ORQUIL_BIN_DIR) / "PlugIns" / "IDE_ZELStd.qxm";
        if (!fs::exists(standard) || !HaveProgram("/usr/bin/convert") || !HaveProgram("/usr/bin/exiftool"))
            GTEST_SKIP() << "needs the standard plug-in, convert and exiftool";
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        CDIBFactory::CreateInstance();
        RegisterXmpNamespaces();
        fs::create_directories(m_home.path() / "PlugIns");
        // The plug-in is copied into a home of the test's own, so the scan finds this one and
        // nothing that happens to be installed beside it.
        fs::copy_file(standard, m_home.path() / "PlugIns" / "IDE_ZELStd.qxm");
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = U16(m_home.path());
        ThePlugInManager().Init(startup);
        // Both kinds are needed: the decoder to recognise the picture, the encoder to write
        // metadata back into it.
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        m_started = true;

        // The tests use these numbers directly: 19 is the program's caption, 21 its rating, 53 the
        // file comment, 54 the EXIF description, 506 the IPTC caption, 500 the country, 488 the
        // keywords and 491 the IPTC date created. A tag a new test needs is bound here, before
        // Build.
        for (auto [tag, type] : {std::pair{53, kFieldTypeString}, {500, kFieldTypeString}, {19, kFieldTypeString},
                                 {54, kFieldTypeString}, {506, kFieldTypeString},
                                 {21, kFieldTypeInteger}, {83, kFieldTypeDateTime},
                                 {488, kFieldTypeMultiLookupList}, {491, kFieldTypeDateTime}})
            m_fields.Bind(tag, type);
        m_handler.Build();
        // The manager gets the handler and the field catalogue before the first entry is asked
        // for, so no entry is made without them.
        m_manager.metadataHandler = &m_handler;
        m_manager.metadataCatalog = &m_fields;
        m_path = m_dir.path() / "photo.jpg";
        // Starts at a failure value, so a program that does not run at all cannot pass for one
        // that succeeded.
        int status = -1;
        RunProgram({"/usr/bin/convert", "-size", "32x24", "xc:red", m_path.string()}, &status);
        ASSERT_EQ(status, 0);
        m_entry = m_manager.Child(m_manager.Folder(U16(m_dir.path())), u"photo.jpg");
        // Checked here because a decoder that does not load would otherwise show up as a puzzling
        // failure in each of the write tests.
        ASSERT_NE(Image(U16(m_path).c_str(), 0).GetFormatCode(), 0u) << "the standard decoder reads the JPEG";
        // The catalogue knows the file as a JPEG, which carries EXIF, IPTC and a comment.
        m_entry->GetAsset()->SetMetadataKinds(kJpegCode, kJpegTypeId);
    }
    void TearDown() override
    {
        if (m_started)
            ThePlugInManager().Shutdown();
    }

    std::string Tag(const std::string& name)
    {
        // A separate program reads the file from disk, so the writer is not checked by its own
        // reader. With -s3 it prints the bare value and a line break, hence the \n in the
        // expectations; a tag that is absent gives an empty string.
        return RunProgram({"/usr/bin/exiftool", "-s3", "-" + name, m_path.string()});
    }
    void SetText(int tag, const std::u16string& text)
    {
        MetadataValue value;
        ASSERT_TRUE(value.SetString(m_handler.GetField(tag), text));
        // Changes the record alone. The file stays as it is until a test calls WriteMetadataToFile
        // with this tag.
        ASSERT_TRUE(m_entry->GetAsset()->SetMetadataValue(tag, value, kUpdateRecordOnly, 0, 0));
    }

    ScopedTempDir m_home;
    ScopedTempDir m_dir;
    FakeMetadataCatalog m_fields;
    // Built on m_fields and so declared after it. The manager and the entry come later still and
    // are destroyed first, while the handler they point to is alive.
    CMetadataHandler m_handler{&m_fields};
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_entry;
    fs::path m_path;
    bool m_started = false;
};

TEST_F(WriteBack, CommentProgramFieldsAndIptcReachTheFile)
{
    CAsset& asset = *m_entry->GetAsset();
    ASSERT_TRUE(asset.SetCaption(u"Harbour at dusk", kUpdateRecordOnly, false));
    ASSERT_TRUE(asset.SetRating(4, kUpdateRecordOnly, false));
    SetText(53, u"A comment");
    SetText(500, u"Norway");
    // One call writes three kinds of field: the comment, the caption and rating as XMP of the
    // program's own, and the country as IPTC.
    ASSERT_TRUE(asset.WriteMetadataToFile({19, 21, 53, 500}, false));
    EXPECT_EQ(Tag("Comment"), "A comment\n");
    EXPECT_EQ(Tag("XMP-orquil:Caption"), "Harbour at dusk\n");
    EXPECT_EQ(Tag("XMP-orquil:Rating"), "4\n");
    // The dataset reaches the file's own IPTC block, made for it where the file had none.
    EXPECT_EQ(Tag("IPTC:Country-PrimaryLocationName"), "Norway\n")
        << RunProgram({"/usr/bin/exiftool", "-a", "-G1", "-s", m_path.string()});
}

// A list field reaches the file as one element per value, never as its joined display text.
TEST_F(WriteBack, EachValueOfAListFieldIsItsOwnElement)
{
    const MetadataValue::LookupItemList items{{1, 0, "1", u"sea"}, {2, 0, "2", u"sand"}};
    for (const MetadataLookupItem& item : items)
        m_manager.catalog.lookupItems[item.itemId] = item;
    MetadataValue keywords;
    ASSERT_TRUE(keywords.SetStringList(m_handler.GetField(488), items));
    ASSERT_TRUE(m_entry->GetAsset()->SetMetadataValue(488, keywords, kUpdateRecordOnly, 0, 0));
    ASSERT_TRUE(m_entry->GetAsset()->WriteMetadataToFile({488}, false));
    // With -sep the tool puts a bar between the elements of a list. Two elements read sea|sand,
    // while a single element holding a joined text would come out with no bar.
    const std::string iptc = RunProgram({"/usr/bin/exiftool", "-s3", "-sep", "|", "-IPTC:Keywords", m_path.string()});
    const std::string xmp = RunProgram({"/usr/bin/exiftool", "-s3", "-sep", "|", "-XMP-dc:Subject", m_path.string()});
    EXPECT_EQ(iptc, "sea|sand\n");
    // The XMP copy may be absent, but if it is there it must hold the two values separately as
    // well.
    EXPECT_TRUE(xmp.empty() || xmp == "sea|sand\n") << "XMP: " << xmp
        << RunProgram({"/usr/bin/exiftool", "-a", "-G1", "-s", m_path.string()});
}

// The rating set as a metadata value is the record's column, and so reaches the file.
TEST_F(WriteBack, ARatingSetAsAValueIsTheRecordsRating)
{
    CAsset& asset = *m_entry->GetAsset();
    MetadataValue rating;
    ASSERT_TRUE(rating.SetInt(m_handler.GetField(21), 3));
    ASSERT_TRUE(asset.SetMetadataValue(21, rating, kUpdateRecordOnly, 0, 0));
    // The general setter fills the same RATING column as SetRating and marks it as changed.
    // Reading it back through the general getter closes the circle before the file is written.
    EXPECT_EQ(asset.GetRecord().RATING, 3);
    EXPECT_TRUE(asset.GetRecord().changedMask & kFieldRating);
    MetadataValue read;
    std::int32_t value = 0;
    ASSERT_TRUE(asset.GetMetadataValue(21, read, kReadRecordOnly));
    ASSERT_TRUE(read.GetInt(value));
    EXPECT_EQ(value, 3);
    ASSERT_TRUE(asset.WriteMetadataToFile({21}, false));
    EXPECT_EQ(Tag("XMP-orquil:Rating"), "3\n");
}

// A date created set to none takes the file's own away; one the record merely lacks leaves it.
TEST_F(WriteBack, ADateSetToNoneClearsTheFilesDateCreated)
{
    // The first round leaves the record without the date, the second sets it to none. The tool
    // puts the date into the file anew in both, so neither depends on what the other did.
    for (const bool cleared : {false, true}) {
        SCOPED_TRACE(cleared);
        int status = -1;
        RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-IPTC:DateCreated=2020:01:02",
                    "-IPTC:TimeCreated=03:04:05", m_path.string()},
                   &status);
        ASSERT_EQ(status, 0);
        DirEntryRefCountPtr entry = m_manager.Child(m_manager.Folder(U16(m_dir.path())), u"photo.jpg");
        entry->GetAsset()->SetMetadataKinds(kJpegCode, kJpegTypeId);
        if (cleared) {
            MetadataValue none;
            // Zero is a value the record holds and means no date, so the write clears the file's
            // own. Without this step the record holds nothing for the field and the write passes
            // it over.
            ASSERT_TRUE(none.SetInt64(m_handler.GetField(491), 0));
            ASSERT_TRUE(entry->GetAsset()->SetMetadataValue(491, none, kUpdateRecordOnly, 0, 0));
        }
        ASSERT_TRUE(entry->GetAsset()->WriteMetadataToFile({491}, false));
        EXPECT_EQ(Tag("IPTC:DateCreated").empty(), cleared) << Tag("IPTC:DateCreated");
    }
}

// An entry made afresh (as after its file was rewritten) has not yet learnt what its format holds;
// the values pasted into its record still reach the file.
TEST_F(WriteBack, AFreshEntryWritesTheValuesOfItsRecord)
{
    // A second manager knows nothing of the entry SetUp prepared. SetMetadataKinds is left out on
    // purpose here, so the format has to come from the file itself.
    FakeDataManager other;
    other.metadataHandler = &m_handler;
    other.metadataCatalog = &m_fields;
    DirEntryRefCountPtr fresh = other.Child(other.Folder(U16(m_dir.path())), u"photo.jpg");
    MetadataValue value;
    ASSERT_TRUE(value.SetString(m_handler.GetField(500), u"Iceland"));
    ASSERT_TRUE(fresh->GetAsset()->SetMetadataValue(500, value, kUpdateRecordOnly, 0, 0));
    ASSERT_TRUE(fresh->GetAsset()->WriteMetadataToFile({500}, false));
    EXPECT_EQ(Tag("IPTC:Country-PrimaryLocationName"), "Iceland\n")
        << RunProgram({"/usr/bin/exiftool", "-a", "-G1", "-s", m_path.string()});
}

// A fresh entry learns its format from the file, and the write reads the picture through that
// opening: after a comment and program fields went into the file first, the rest must build on
// the new version, as for an entry that knows its format, alone and inside a batch.
TEST_F(WriteBack, AnEntryThatLearnsItsFormatFromTheFileWritesTheBytesOfOneThatKnowsIt)
{
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched);
        const fs::path twin = m_dir.path() / "twin.jpg";
        // The copy is taken at the start of each round, so both files begin with the same bytes.
        // In the second round that start already holds what the first one wrote.
        fs::copy_file(m_path, twin, fs::copy_options::overwrite_existing);
        FakeDataManager other;
        other.metadataHandler = &m_handler;
        other.metadataCatalog = &m_fields;
        DirEntryRefCountPtr known = m_manager.Child(m_manager.Folder(U16(m_dir.path())), u"photo.jpg");
        // The one difference between the two entries: this one is told its format, while the
        // twin's has to be learnt from the file.
        known->GetAsset()->SetMetadataKinds(kJpegCode, kJpegTypeId);
        DirEntryRefCountPtr fresh = other.Child(other.Folder(U16(m_dir.path())), u"twin.jpg");
        const int tags[] = {19, 21, 53, 500};
        for (const DirEntryRefCountPtr& entry : {known, fresh}) {
            CAsset& asset = *entry->GetAsset();
            ASSERT_TRUE(asset.SetCaption(u"Harbour at dusk", kUpdateRecordOnly, false));
            ASSERT_TRUE(asset.SetRating(4, kUpdateRecordOnly, false));
            for (const auto& [tag, text] : {std::pair{53, u"A comment"}, {500, u"Norway"}}) {
                MetadataValue value;
                ASSERT_TRUE(value.SetString(m_handler.GetField(tag), text));
                ASSERT_TRUE(asset.SetMetadataValue(tag, value, kUpdateRecordOnly, 0, 0));
            }
            if (batched) {
                // Each entry gets a batch of its own, finished before the next entry begins, so
                // the files are complete when they are compared after the loop.
                SafeReplaceBatch batch;
                ASSERT_TRUE(entry->WriteMetadata(tags, 4, false));
                ASSERT_TRUE(batch.Finish());
            } else {
                ASSERT_TRUE(asset.WriteMetadataToFile({19, 21, 53, 500}, false));
            }
        }
        EXPECT_EQ(RunProgram({"/usr/bin/exiftool", "-s3", "-XMP-orquil:Caption", twin.string()}), "Harbour at dusk\n");
        EXPECT_EQ(RunProgram({"/usr/bin/exiftool", "-s3", "-Comment", twin.string()}), "A comment\n");
        // The comparison of bytes comes after the two checks on the twin's tags; otherwise two
        // files that were both left unwritten would also count as equal.
        EXPECT_EQ(ReadFile(twin), ReadFile(m_path))
            << RunProgram({"/usr/bin/exiftool", "-a", "-G1", "-s", twin.string()});
    }
}

// The writer keeps a caption in step between the file's IPTC and EXIF: the entry's record and the
// catalogue hold the partner's new value at once, not only after the next rescan.
TEST_F(WriteBack, ThePartnerTheWriterKeptInStepReachesTheRecordAndTheCatalogue)
{
    const struct {
        int edited;
        int partner;
        const char* partnerTag;
        bool oneField; // the property grid's write of one field, else the record's slots
    } cases[] = {
        {506, 54, "EXIF:ImageDescription", false},
        {54, 506, "IPTC:Caption-Abstract", false},
        {506, 54, "EXIF:ImageDescription", true},
        {54, 506, "IPTC:Caption-Abstract", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.edited) + (c.oneField ? " one field" : " slots"));
        int status = -1;
        // Runs for each case, because the one before left the new caption in the file. All three
        // descriptions start out as Old and agree with one another.
        RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-EXIF:ImageDescription=Old",
                    "-IPTC:Caption-Abstract=Old", "-XMP-dc:Description=Old", m_path.string()},
                   &status);
        ASSERT_EQ(status, 0);
        // A manager for each case, so that neither a record nor a catalogue row is left over from
        // the case before.
        FakeDataManager manager;
        manager.metadataHandler = &m_handler;
        manager.metadataCatalog = &m_fields;
        manager.fileMetadata = true;
        AssetRecord row;
        row.NAME = u"photo.jpg";
        row.IMAGE_TYPE = kJpegTypeId;
        manager.catalog.AddRow(manager.catalog.FolderId(U16(m_dir.path()), true), row);
        DirEntryRefCountPtr entry = manager.Child(manager.Folder(U16(m_dir.path())), u"photo.jpg");
        CAsset& asset = *entry->GetAsset();
        // The id ties the entry to the row added above. Without one there would be no stored row
        // to look at when the case ends.
        ASSERT_NE(asset.GetAssetID(1), 0);
        asset.SetMetadataKinds(kJpegCode, kJpegTypeId);
        // Reads from the record alone, so a new value that is in the file but was not taken over
        // cannot slip in. A field the record lacks gives an empty text.
        auto recordText = [&](int tag) {
            MetadataValue value;
            std::u16string text;
            if (asset.GetMetadataValue(tag, value, kReadRecordOnly))
                value.GetDisplayText(text);
            return text;
        };
        MetadataValue scanned;
        // Reading from the file puts the partner into the record, as the next check shows. The
        // record thus holds a stale Old that has to be replaced, which asks more than filling an
        // empty slot.
        ASSERT_TRUE(asset.GetMetadataValue(c.partner, scanned, kReadFileOnly));
        ASSERT_EQ(recordText(c.partner), u"Old");

        MetadataValue caption;
        ASSERT_TRUE(caption.SetString(m_handler.GetField(c.edited), u"Harbour at dusk"));
        if (c.oneField) {
            // File first: this single call writes the field into the file. The other branch sets
            // the record and then writes the slot in a second step.
            ASSERT_TRUE(asset.SetMetadataValue(c.edited, caption, kUpdateFileFirst, 0, 0));
        } else {
            ASSERT_TRUE(asset.SetMetadataValue(c.edited, caption, kUpdateRecordOnly, 0, 0));
            ASSERT_TRUE(asset.WriteMetadataToFile({c.edited}, false));
        }
        // An ASSERT, because the checks on the record and the catalogue mean nothing unless the
        // file's partner really changed.
        ASSERT_EQ(Tag(c.partnerTag), "Harbour at dusk\n") << "the writer keeps the pair in step";
        EXPECT_EQ(recordText(c.partner), u"Harbour at dusk");

        const AssetRecord* stored = manager.catalog.Row(asset.GetAssetID(0));
        ASSERT_NE(stored, nullptr);
        const MetadataField& field = *m_handler.GetField(c.partner);
        // The stored row may have no field values at all, so that is tested before the search. The
        // values are found by the field's extra key, not by its tag number.
        AssetFieldValue* value = stored->fieldValues.Get() ? stored->fieldValues.Get()->Find(field.GetExtra()) : nullptr;
        ASSERT_NE(value, nullptr);
        // The content can be of several types; get_if answers null for one that is not text, which
        // the ASSERT catches before the text is read.
        const auto* text = std::get_if<std::u16string>(&value->content);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, u"Harbour at dusk");
    }
}

// Inside a batch (an apply over many files) the plug-in's new version of each file waits for the
// batch's end: the files change there, a second write into one builds on the first, what the
// writer changed beside the written field is read back only then, and a file that cannot take its
// new version at the end is reported as not written while the others stand.
TEST_F(WriteBack, InsideABatchTheFilesChangeAtItsEndAndEachKeepsItsOwnOutcome)
{
    int status = -1;
    RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-EXIF:ImageDescription=Old",
                "-IPTC:Caption-Abstract=Old", "-XMP-dc:Description=Old", m_path.string()},
               &status);
    ASSERT_EQ(status, 0);
    const fs::path second = m_dir.path() / "second.jpg";
    // Copied after the old captions went in, so both files start out with the same ones.
    fs::copy_file(m_path, second);
    FakeDataManager manager;
    manager.metadataHandler = &m_handler;
    manager.metadataCatalog = &m_fields;
    manager.fileMetadata = true;
    const int folderId = manager.catalog.FolderId(U16(m_dir.path()), true);
    std::vector<DirEntryRefCountPtr> entries;
    for (const char16_t* name : {u"photo.jpg", u"second.jpg"}) {
        AssetRecord row;
        row.NAME = name;
        row.IMAGE_TYPE = kJpegTypeId;
        manager.catalog.AddRow(folderId, row);
        DirEntryRefCountPtr entry = manager.Child(manager.Folder(U16(m_dir.path())), name);
        ASSERT_NE(entry->GetAsset()->GetAssetID(1), 0);
        entry->GetAsset()->SetMetadataKinds(kJpegCode, kJpegTypeId);
        MetadataValue scanned;
        // Loads the old description into both records. The checks further down tell a partner that
        // was read back from one that was not by whether this Old is still there.
        ASSERT_TRUE(entry->GetAsset()->GetMetadataValue(54, scanned, kReadFileOnly));
        entries.push_back(entry);
    }
    auto recordText = [](CAsset& asset, int tag) {
        MetadataValue value;
        std::u16string text;
        if (asset.GetMetadataValue(tag, value, kReadRecordOnly))
            value.GetDisplayText(text);
        return text;
    };
    auto set = [&](CAsset& asset, int tag, const std::u16string& text) {
        MetadataValue value;
        ASSERT_TRUE(value.SetString(m_handler.GetField(tag), text));
        ASSERT_TRUE(asset.SetMetadataValue(tag, value, kUpdateRecordOnly, 0, 0));
    };
    CAsset& first = *entries[0]->GetAsset();
    set(first, 53, u"A comment");
    set(first, 506, u"Harbour at dusk");
    set(*entries[1]->GetAsset(), 506, u"Never written");
    const std::string firstBefore = ReadFile(m_path);
    // Declared outside the block, so that it outlives the batch whose callbacks write into it. The
    // bool given to each callback is stored as 1 or 0.
    std::vector<int> outcomes;
    {
        SafeReplaceBatch batch;
        const int tags[] = {53, 506};
        // The first file gets the comment and the caption. For the second, tags + 1 with a count
        // of 1 leaves just the caption.
        ASSERT_TRUE(entries[0]->WriteMetadata(tags, 2, false));
        ASSERT_TRUE(entries[1]->WriteMetadata(tags + 1, 1, false));
        // Called on the class and not on the batch object, so it belongs inside the block, while
        // the batch is open. The path tells whose outcome each callback gets.
        for (const DirEntryRefCountPtr& entry : entries)
            SafeReplaceBatch::AfterFinish(entry->GetPath(), [&outcomes](bool stood) { outcomes.push_back(stood); });
        // The comment went in place for the caption's write to build on; the caption waits.
        EXPECT_EQ(Tag("Comment"), "A comment\n");
        EXPECT_EQ(Tag("IPTC:Caption-Abstract"), "Old\n") << "the new version is held back until the end";
        EXPECT_NE(ReadFile(m_path), firstBefore);
        EXPECT_EQ(recordText(first, 54), u"Old") << "read back before the file changed";
        // A folder takes the second file's place: its new version cannot.
        fs::rename(second, m_dir.path() / "second.old");
        fs::create_directory(second);
        // One file that fails makes the whole call return false, although the other file's new
        // version stands; the callbacks tell them apart.
        EXPECT_FALSE(batch.Finish());
    }
    // The outcomes come in the order of registration: the first file stood, the second did not.
    EXPECT_EQ(outcomes, (std::vector<int>{1, 0}));
    // One store holding one asset: the first file's partner was read back, and the second file had
    // nothing to add.
    EXPECT_EQ(manager.catalog.togetherSizes, std::vector<int>{1}) << "what the end read back is stored together";
    EXPECT_EQ(Tag("Comment"), "A comment\n");
    EXPECT_EQ(Tag("IPTC:Caption-Abstract"), "Harbour at dusk\n");
    EXPECT_EQ(Tag("EXIF:ImageDescription"), "Harbour at dusk\n");
    EXPECT_EQ(recordText(first, 54), u"Harbour at dusk") << "the writer's partner read back after the end";
    EXPECT_EQ(recordText(*entries[1]->GetAsset(), 54), u"Old") << "nothing read back from a file not written";
    // The listing shows that no temporary file stays behind, not even for the replacement that
    // failed. The second.jpg in it is the folder made above.
    std::set<std::string> left;
    for (const auto& item : fs::directory_iterator(m_dir.path()))
        left.insert(item.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"photo.jpg", "second.jpg", "second.old"}));
}

// The bytes an apply writes into each kind of picture, alone and inside a batch: a change to how
// the writes are gathered or read back must not move one. (The IPTC files keep the record
// versions exiftool gave them, two-byte numbers that were once written empty.)
TEST_F(WriteBack, TheBytesWrittenIntoEachKindOfPictureStayTheSame)
{
    struct Case {
        const char* name;
        std::vector<std::string> make; // convert arguments after the picture's size and colour
        std::vector<std::string> seed; // exiftool arguments giving the picture its fields first
        std::uint32_t code;
        std::int64_t type;
        bool changes;          // the kinds the catalogue gives a PNG and a TIFF here hold neither field
        std::uint64_t written; // the same alone and inside a batch
    };
    // The hashes hold only if the tool makes the same picture on each run. That is why metadata is
    // stripped and the PNG and TIFF rows drop the dates of creation and change, which would differ
    // from run to run.
    const std::vector<Case> cases{
        {"plain.jpg", {"-strip"}, {}, kJpegCode, kJpegTypeId, true, 0x3e9b191e05291cebull},
        {"seeded.jpg", {"-strip"}, {"-EXIF:ImageDescription=Old", "-IPTC:Caption-Abstract=Old", "-XMP-dc:Description=Old"},
         kJpegCode, kJpegTypeId, true, 0x49c4ed656482c60full},
        {"caption.jpg", {"-strip"}, {"-IPTC:Caption-Abstract=Old"}, kJpegCode, kJpegTypeId, true, 0xf082552a4ac7be40ull},
        {"tagged.jpg", {"-strip"}, {"-IPTC:Caption-Abstract=Old", "-IPTC:Keywords=Sea", "-XMP-dc:Subject=Sea", "-XMP-dc:Description=Old"},
         kJpegCode, kJpegTypeId, true, 0x50d64c0c40000d2cull},
        {"plain.png", {"-strip", "+set", "date:create", "+set", "date:modify", "-define", "png:exclude-chunk=date,time,tIME"},
         {}, kPngCode, kPngTypeId, false, 0xa003eed512104f4dull},
        {"plain.tif", {"-strip", "+set", "date:create", "+set", "date:modify", "-compress", "none"}, {}, kTiffCode,
         kTiffTypeId, false, 0x306d61056be3829dull},
    };
    auto hash = [](const std::string& bytes) {
        // 64-bit FNV-1a, with its usual starting value and prime. The multiplication is meant to
        // wrap, which unsigned arithmetic defines, and the bytes are taken as unsigned so that
        // values above 127 are not sign-extended.
        std::uint64_t h = 14695981039346656037ull;
        for (unsigned char c : bytes)
            h = (h ^ c) * 1099511628211ull;
        return h;
    };
    FakeDataManager manager;
    manager.metadataHandler = &m_handler;
    manager.metadataCatalog = &m_fields;
    manager.fileMetadata = true;
    const int folderId = manager.catalog.FolderId(U16(m_dir.path()), true);
    const MetadataValue::LookupItemList items{{1, 0, "1", u"sea"}, {2, 0, "2", u"boats"}};
    for (const MetadataLookupItem& item : items)
        manager.catalog.lookupItems[item.itemId] = item;
    for (const Case& c : cases) {
        for (bool inBatch : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inBatch ? " in a batch" : " alone"));
            // All twelve pictures, six cases written twice, share one folder and one manager, so
            // the prefix keeps their names and catalogue rows apart.
            const std::string name = std::string(inBatch ? "b-" : "a-") + c.name;
            const fs::path path = m_dir.path() / name;
            std::vector<std::string> make{"/usr/bin/convert", "-size", "32x24", "xc:red"};
            make.insert(make.end(), c.make.begin(), c.make.end());
            make.push_back(path.string());
            int status = -1;
            RunProgram(make, &status);
            ASSERT_EQ(status, 0);
            // Rows without seed arguments skip the tool, so a plain picture keeps the bytes it was
            // made with.
            if (!c.seed.empty()) {
                std::vector<std::string> seed{"/usr/bin/exiftool", "-q", "-overwrite_original"};
                seed.insert(seed.end(), c.seed.begin(), c.seed.end());
                seed.push_back(path.string());
                RunProgram(seed, &status);
                ASSERT_EQ(status, 0);
            }
            // Read after the seeding, so that only what the write under test does counts as a
            // change.
            const std::string before = ReadFile(path);
            AssetRecord row;
            row.NAME = U16(fs::path(name));
            row.IMAGE_TYPE = c.type;
            manager.catalog.AddRow(folderId, row);
            DirEntryRefCountPtr entry = manager.Child(manager.Folder(U16(m_dir.path())), row.NAME);
            CAsset& asset = *entry->GetAsset();
            ASSERT_NE(asset.GetAssetID(1), 0);
            // Tells the entry its format as the catalogue would. For the PNG and TIFF rows the
            // write must still succeed, yet leave the bytes as they were.
            asset.SetMetadataKinds(c.code, c.type);
            MetadataValue caption;
            ASSERT_TRUE(caption.SetString(m_handler.GetField(506), u"Harbour at dusk"));
            ASSERT_TRUE(asset.SetMetadataValue(506, caption, kUpdateRecordOnly, 0, 0));
            MetadataValue keywords;
            ASSERT_TRUE(keywords.SetStringList(m_handler.GetField(488), items));
            ASSERT_TRUE(asset.SetMetadataValue(488, keywords, kUpdateRecordOnly, 0, 0));
            const int tags[] = {506, 488};
            if (inBatch) {
                SafeReplaceBatch batch;
                ASSERT_TRUE(entry->WriteMetadata(tags, 2, false));
                EXPECT_TRUE(batch.Finish());
            } else {
                ASSERT_TRUE(entry->WriteMetadata(tags, 2, false));
            }
            const std::string after = ReadFile(path);
            EXPECT_EQ(after != before, c.changes);
            // Both ways of writing are held to the same number. A mismatch prints the hash it got
            // in hexadecimal, the form the table uses.
            EXPECT_EQ(hash(after), c.written) << std::hex << "0x" << hash(after);
        }
    }
}

TEST_F(WriteBack, AMissingFileIsAFailedWrite)
{
    CAsset& asset = *m_entry->GetAsset();
    ASSERT_TRUE(asset.SetCaption(u"Lost", kUpdateRecordOnly, false));
    // Deleted after the record has taken its caption, so there is something to write but no file
    // to write it into.
    fs::remove(m_path);
    // A program field, the IPTC caption (whose write's trial open stands for the look), and nothing.
    for (const std::vector<int>& slots : {std::vector<int>{19}, std::vector<int>{506}, std::vector<int>{}}) {
        // The empty list has no front element, so it is traced as 0. It fails like the others:
        // having nothing to write does not turn a deleted picture into a success.
        SCOPED_TRACE(slots.empty() ? 0 : slots.front());
        EXPECT_FALSE(asset.WriteMetadataToFile(slots, false));
        EXPECT_FALSE(fs::exists(m_path)) << "nothing is made in its place";
    }
}

TEST_F(WriteBack, ValuesTheRecordDoesNotHoldLeaveTheFilesOwn)
{
    CAsset& asset = *m_entry->GetAsset();
    ASSERT_TRUE(asset.SetCaption(u"Kept", kUpdateRecordOnly, false));
    ASSERT_TRUE(asset.WriteMetadataToFile({19}, false));
    int status = -1;
    // The date is put in by the outside tool, so no record in this test has ever held it. The
    // caption from the write before is known only to the first entry.
    RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-EXIF:DateTimeOriginal=2020:01:02 03:04:05",
                m_path.string()},
               &status);
    ASSERT_EQ(status, 0);
    // A fresh entry holds neither the caption nor the EXIF date in its record.
    FakeDataManager other;
    other.metadataHandler = &m_handler;
    other.metadataCatalog = &m_fields;
    DirEntryRefCountPtr fresh = other.Child(other.Folder(U16(m_dir.path())), u"photo.jpg");
    fresh->GetAsset()->SetMetadataKinds(kJpegCode, kJpegTypeId);
    // None of the three tags has a value in this record. The write still returns true and leaves
    // both fields in the file, because a value not held is different from one set to none.
    ASSERT_TRUE(fresh->GetAsset()->WriteMetadataToFile({19, 83, 180}, false));
    EXPECT_EQ(Tag("XMP-orquil:Caption"), "Kept\n");
    EXPECT_EQ(Tag("EXIF:DateTimeOriginal"), "2020:01:02 03:04:05\n");
}

TEST_F(WriteBack, TheDateTakenReachesTheFileBeforeTheRecord)
{
    CAsset& asset = *m_entry->GetAsset();
    // 2021-06-05 04:03:02.
    FILETIME taken;
    // A FILETIME counts steps of 100 ns from 1601 in two 32-bit halves: 13267339382 seconds times
    // ten million is the number split here.
    taken.dwLowDateTime = static_cast<DWORD>(132673393820000000ull & 0xFFFFFFFFu);
    taken.dwHighDateTime = static_cast<DWORD>(132673393820000000ull >> 32);
    ASSERT_TRUE(asset.SetExifDate(taken, kUpdateFileFirst));
    // The file shows the same clock time as the value, with no shift for a time zone on the way.
    EXPECT_EQ(Tag("EXIF:DateTimeOriginal"), "2021:06:05 04:03:02\n");
    FILETIME read{};
    // Read from the record alone, this shows that the date was taken over there too once the file
    // had accepted it.
    EXPECT_TRUE(asset.GetExifDate(read, kReadRecordOnly));
    EXPECT_EQ(read.dwLowDateTime, taken.dwLowDateTime);
    EXPECT_EQ(read.dwHighDateTime, taken.dwHighDateTime);

    // A file the writer cannot take keeps its record as it was.
    const fs::path junk = m_dir.path() / "junk.jpg";
    WriteFile(junk, "not a picture");
    DirEntryRefCountPtr other = m_manager.Child(m_manager.Folder(U16(m_dir.path())), u"junk.jpg");
    // The entry is declared a JPEG although its bytes are not one, so the attempt goes ahead and
    // fails on the content. As the file comes first in this mode, the record's date stays empty.
    other->GetAsset()->SetMetadataKinds(kJpegCode, kJpegTypeId);
    EXPECT_FALSE(other->GetAsset()->SetExifDate(taken, kUpdateFileFirst));
    EXPECT_TRUE(IsFileTimeEmpty(other->GetAsset()->GetRecord().EXIFDATE));
    EXPECT_EQ(ReadFile(junk), "not a picture");
}

TEST_F(WriteBack, ReadingAllMetadataImportsFromTheOpenedFile)
{
    // Starts as true, so the false checked below must have been set by the call itself.
    bool thrown = true;
    EXPECT_TRUE(m_entry->ReadMetadataFromFile(true, nullptr, thrown));
    EXPECT_FALSE(thrown);
    EXPECT_EQ(m_manager.imageImports, 1);
    EXPECT_EQ(m_manager.importedPath, U16(m_path));

    m_manager.importThrows = true;
    EXPECT_FALSE(m_entry->ReadMetadataFromFile(true, nullptr, thrown));
    EXPECT_TRUE(thrown) << "the import's exception is reported, never passed on";

    // A file that does not open is never imported.
    m_manager.importThrows = false;
    WriteFile(m_dir.path() / "junk.jpg", "not a picture");
    DirEntryRefCountPtr junk = m_manager.Child(m_manager.Folder(U16(m_dir.path())), u"junk.jpg");
    // The flag still holds true from the import that threw, so this also shows that each call sets
    // it afresh: a file that does not open is a plain failure and not an exception.
    EXPECT_FALSE(junk->ReadMetadataFromFile(true, nullptr, thrown));
    EXPECT_FALSE(thrown);
    // The import that threw counts as the second; the junk file added none.
    EXPECT_EQ(m_manager.imageImports, 2);
}

} // namespace
} // namespace orquil::test

#include "filemodel/CMetadataClipboard.h"

namespace orquil::test {
namespace {

TEST_F(WriteBack, TheClipboardCarriesCatalogueInformation)
{
    CMetadataClipboard clipboard(&m_handler, nullptr, nullptr);
    EXPECT_FALSE(clipboard.HasContent());
    EXPECT_TRUE(clipboard.GetIptcTags().empty());

    // Nothing worth copying: rating 0, no texts.
    clipboard.CopyFrom(m_entry, false, true, true);
    EXPECT_FALSE(clipboard.IsCatalogueInfoHeld());
    EXPECT_FALSE(clipboard.IsGpsHeld()) << "the file has no GPS tags";

    CAsset& source = *m_entry->GetAsset();
    // Set in the record alone, so the picture file has no caption and the copy made of it below
    // cannot have one either. What the target shows later must have come through the clipboard.
    ASSERT_TRUE(source.SetCaption(u"Copied caption", kUpdateRecordOnly, false));
    ASSERT_TRUE(source.SetRating(2, kUpdateRecordOnly, false));
    clipboard.CopyFrom(m_entry, false, true, false);
    ASSERT_TRUE(clipboard.IsCatalogueInfoHeld());

    const fs::path target = m_dir.path() / "target.jpg";
    fs::copy_file(m_path, target);
    DirEntryRefCountPtr other = m_manager.Child(m_manager.Folder(U16(m_dir.path())), u"target.jpg");
    clipboard.PasteCatalogueInfo(other);
    std::u16string caption;
    other->GetAsset()->GetCaption(caption, kReadRecordOnly);
    EXPECT_EQ(caption, u"Copied caption");
    EXPECT_EQ(other->GetAsset()->GetRecord().RATING, 2);
    // Pasting marks the target in the same way as the setters do: the new values wait to be
    // written into its file.
    EXPECT_EQ(other->GetAsset()->GetRecord().ZELDBUPOFF, kTriYes);
    clipboard.Clear();
    EXPECT_FALSE(clipboard.HasContent());
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

TEST_F(CatalogueInfo, DisplayTextsOfThePicture)
{
    // This fixture's SetUp does not load the texts, unlike the one for writing back, so the test
    // loads them before it asks for the unit.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    const std::u16string unit = u" " + orquil::lang::LoadString(17232);
    // 640 x 480 at 8 bits is 307200 bytes or 300 KB a page, 600 for two pages. 1024 x 768 at 3
    // bytes is 2304 KB. The info text puts the page count before an @ when there are several, and
    // shows 8 bits as 256 colours but 24 bits as 24b.
    const struct {
        std::int32_t width, height, bits, pages;
        const char16_t* info;
        std::u16string memory;
    } cases[] = {
        {640, 480, 8, 2, u"2@640x480x256", u"600" + unit},
        {1024, 768, 24, 1, u"1024x768x24b", FormatNumberGrouped(2304) + unit},
    };
    for (const auto& c : cases) {
        CAsset& asset = *m_entry->GetAsset();
        // The four values go into the record alone, and each text below is asked for with
        // kReadRecordOnly, so the one-byte file on disk plays no part.
        asset.SetWidth(c.width, kUpdateRecordOnly);
        asset.SetHeight(c.height, kUpdateRecordOnly);
        asset.SetBitDepth(c.bits, kUpdateRecordOnly);
        asset.SetPageCount(c.pages, kUpdateRecordOnly);
        std::u16string info, memory, orientation, dimensions;
        ASSERT_TRUE(asset.GetImageInfoText(info, kReadRecordOnly));
        EXPECT_EQ(info, c.info);
        ASSERT_TRUE(asset.GetImageMemoryText(memory, kReadRecordOnly));
        EXPECT_EQ(memory, c.memory);
        ASSERT_TRUE(asset.GetDimensionsText(dimensions, kReadRecordOnly));
        // The dimensions are the part of the info text after the page count. In 2@640x480x256 the
        // search finds 1 and the text is taken from 2; without an @ it finds npos, and adding 1
        // wraps to 0, the start.
        EXPECT_EQ(dimensions, std::u16string(c.info).substr(std::u16string(c.info).find(u'@') + 1, dimensions.size()));
        ASSERT_TRUE(asset.GetOrientationText(orientation, kReadRecordOnly));
        EXPECT_EQ(orientation, orquil::lang::LoadString(17092)) << "wider than high";
    }
    // Sizes are shown in whole units of 1024 bytes, rounded up: 1 byte and 1024 bytes both give 1,
    // and 1025 gives 2.
    for (const auto& [bytes, shown] : {std::pair{1.0, u"1"}, {1024.0, u"1"}, {1025.0, u"2"}}) {
        m_entry->GetAsset()->SetFileSize(bytes, kUpdateRecordOnly);
        std::u16string text;
        ASSERT_TRUE(m_entry->GetAsset()->GetFileSizeText(text, kReadRecordOnly));
        EXPECT_EQ(text, shown + unit);
    }
}

} // namespace
} // namespace orquil::test
