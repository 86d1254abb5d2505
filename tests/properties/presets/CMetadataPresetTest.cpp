// Metadata presets in the registry and in their XML file: the stored bytes, loading what the
// batch operation left, comparing, the export against a golden file, and imports that must
// change nothing.
#include "properties/presets/CMetadataPreset.h"

#include "metadata/XmpNamespaces.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

constexpr FILETIME kNow{0x11223344, 0x01D9A0B0};
// A date whose low half has its top bit set: the file carries it as a negative number.
constexpr FILETIME kNegativeLow{0x9ABCDEF0, 0x01D8F00D};

const MetadataPresetLists kLists{{u"Sport", u"News"}, {u"1", u"5"}};

std::u16string PresetPath(const std::u16string& name)
{
    return std::u16string(kMetadataPresetsKey) + u"\\" + name;
}

/// The raw value under a key: its type and bytes, or type 0 when absent.
std::pair<DWORD, std::vector<BYTE>> RawValue(const std::u16string& path, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, 0x20019, &key) != ERROR_SUCCESS)
        return {0, {}};
    DWORD type = 0;
    DWORD size = 0;
    std::vector<BYTE> data;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
    } else {
        type = 0;
    }
    RegCloseKey(key);
    return {type, data};
}

void WriteRaw(const std::u16string& path, const char16_t* name, DWORD type, std::vector<BYTE> data)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, 0x2001F, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

std::vector<BYTE> Utf16Bytes(std::u16string_view text)
{
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MetadataPresetTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterXmpNamespaces(); }
    orquil::test::ScopedTempDir m_dir;
};

TEST_F(MetadataPresetTest, ResetComparesEqualAndAnyChangeDiffers)
{
    const CMetadataPreset reset = CMetadataPreset::Reset(kNow);
    EXPECT_EQ(reset.IsModified(u""), 0);
    struct Case {
        const char* what;
        std::function<void(CMetadataPreset&)> change;
    };
    const Case cases[] = {
        {"a character in a text", [](CMetadataPreset& p) { p.SetText(13, u"*x"); }},
        {"an empty text", [](CMetadataPreset& p) { p.SetText(37, u""); }},
        {"a list on an entry", [](CMetadataPreset& p) { p.SetText(kPresetIptcUrgency, u"5"); }},
        {"a list on the empty entry", [](CMetadataPreset& p) { p.SetText(kPresetIptcCategory, u""); }},
        {"a date enabled", [](CMetadataPreset& p) { p.SetDate(kPresetCatalogueDate, {1, kNow}); }},
    };
    for (const Case& c : cases) {
        CMetadataPreset changed = reset;
        c.change(changed);
        EXPECT_EQ(changed.IsModified(u""), 1) << c.what;
    }
    CMetadataPreset otherDay = reset;
    otherDay.SetDate(kPresetDateCreated, {0, kNegativeLow});
    EXPECT_EQ(otherDay.IsModified(u""), 0) << "a disabled date's time alone is no change";
}

TEST_F(MetadataPresetTest, SavedFieldsAreStoredByteExactAndLoadBack)
{
    CMetadataPreset preset = CMetadataPreset::Reset(kNow);
    preset.SetText(13, u"Harbour \u00e9t\u00e9");
    preset.SetText(37, u"");
    preset.SetText(kPresetIptcCategory, u"News");
    preset.SetDate(kPresetDateCreated, {1, kNegativeLow});
    ASSERT_TRUE(preset.Save(u"Studio"));

    const std::u16string key = PresetPath(u"Studio");
    EXPECT_EQ(RawValue(key, u"BatchSetMetadataIptcHeadline"),
              std::make_pair(REG_SZ, Utf16Bytes(u"Harbour \u00e9t\u00e9")));
    EXPECT_EQ(RawValue(key, u"BatchSetMetadataLabel"), std::make_pair(REG_SZ, Utf16Bytes(u"")));
    EXPECT_EQ(RawValue(key, u"BatchSetMetadataIptcCity"), std::make_pair(REG_SZ, Utf16Bytes(u"*")));
    const std::u16string date = key + u"\\BatchSetMetadataIptcDateCreated";
    EXPECT_EQ(RawValue(date, u"Enabled"), std::make_pair(REG_DWORD, std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_EQ(RawValue(date, u"Value"),
              std::make_pair(REG_BINARY, std::vector<BYTE>{0xF0, 0xDE, 0xBC, 0x9A, 0x0D, 0xF0, 0xD8, 0x01}));
    EXPECT_EQ(RawValue(key + u"\\BatchSetMetadataDBDateTime", u"Enabled").second, (std::vector<BYTE>{0, 0, 0, 0}));

    CMetadataPreset loaded = CMetadataPreset::Reset(kNow);
    ASSERT_TRUE(loaded.Load(u"studio", kLists, kNow)) << "names without case";
    EXPECT_EQ(loaded, preset);
    EXPECT_EQ(loaded.IsModified(u"Studio"), 0);
    loaded.SetText(20, u"Quay");
    EXPECT_EQ(loaded.IsModified(u"Studio"), 1);
}

TEST_F(MetadataPresetTest, APartialBatchTemplateLoadsWithStarsAndComparesOnWhatItHas)
{
    const std::u16string key = PresetPath(u"Batch");
    WriteRaw(key, u"BatchSetMetadataIptcCity", REG_SZ, Utf16Bytes(u"Oslo"));
    WriteRaw(key, u"BatchSetMetadataIptcCategory", REG_SZ, Utf16Bytes(u"sport"));
    WriteRaw(key, u"BatchSetMetadataIptcUrgency", REG_SZ, Utf16Bytes(u"9"));
    WriteRaw(key, u"OtherBatchValue", REG_SZ, Utf16Bytes(u"kept"));
    // A value without terminator and of odd length still reads as far as it goes.
    WriteRaw(key, u"BatchSetMetadataNotes", REG_SZ, {'N', 0, 'o', 0, 't'});
    WriteRaw(key + u"\\BatchSetMetadataDBDateTime", u"Value", REG_BINARY, {1, 2, 3});

    CMetadataPreset loaded = CMetadataPreset::Reset(kNow);
    ASSERT_TRUE(loaded.Load(u"Batch", kLists, kNow));
    EXPECT_EQ(loaded.Text(21), u"Oslo");
    EXPECT_EQ(loaded.Text(kPresetIptcCategory), u"Sport") << "the list's own entry, letter case aside";
    EXPECT_EQ(loaded.Text(kPresetIptcUrgency), u"*") << "a value no longer in the list";
    EXPECT_EQ(loaded.Text(35), u"No");
    EXPECT_EQ(loaded.Text(3), u"*");
    EXPECT_EQ(loaded.Date(kPresetCatalogueDate), (MetadataPresetDate{0, kNow})) << "a short date value is now";
    CMetadataPreset missing = loaded;
    EXPECT_FALSE(missing.Load(u"Nothing", kLists, kNow));
    EXPECT_EQ(missing, loaded);

    loaded.SetText(kPresetIptcUrgency, u"9");
    loaded.SetText(kPresetIptcCategory, u"sport");
    EXPECT_EQ(loaded.IsModified(u"Batch"), 0) << "absent values are not compared";
    ASSERT_TRUE(loaded.Save(u"Batch"));
    EXPECT_EQ(RawValue(key, u"OtherBatchValue").second, Utf16Bytes(u"kept")) << "saving deletes nothing";
}

TEST_F(MetadataPresetTest, NamesListDeleteAndDefault)
{
    const CMetadataPreset preset = CMetadataPreset::Reset(kNow);
    EXPECT_FALSE(preset.Save(u"a\\b")) << "a backslash would nest keys";
    EXPECT_FALSE(preset.Save(u""));
    ASSERT_TRUE(preset.Save(u"Beta"));
    ASSERT_TRUE(preset.Save(u"alpha"));
    EXPECT_EQ(ListMetadataPresets(), (std::vector<std::u16string>{u"alpha", u"Beta"}));
    EXPECT_TRUE(MetadataPresetExists(u"BETA"));
    EXPECT_FALSE(MetadataPresetExists(u"a\\b"));
    EXPECT_EQ(GetDefaultMetadataPreset(), u"");
    ASSERT_TRUE(SetDefaultMetadataPreset(u"Beta"));
    EXPECT_EQ(GetDefaultMetadataPreset(), u"Beta");
    EXPECT_EQ(RawValue(kMetadataPresetsKey, u"").first, REG_SZ);
    EXPECT_TRUE(DeleteMetadataPreset(u"Beta"));
    EXPECT_EQ(ListMetadataPresets(), std::vector<std::u16string>{u"alpha"});
}

TEST_F(MetadataPresetTest, ExportMatchesTheGoldenFileAndReadsBack)
{
    CMetadataPreset preset = CMetadataPreset::Reset(kNow);
    preset.SetText(kPresetIptcCategory, u"News");
    preset.SetText(kPresetIptcUrgency, u"");
    preset.SetText(13, u"Fjord & <boats>");
    preset.SetText(36, u"sea, \u00e5s");
    preset.SetDate(kPresetDateCreated, {1, kNegativeLow});
    const fs::path file = m_dir.path() / "preset.xml";
    ASSERT_TRUE(preset.Export(file.u16string()));
    const fs::path golden = fs::path(ORQUIL_TEST_DATA_DIR) / "presets" / "metadata-preset.xml";
    EXPECT_EQ(ReadFile(file), ReadFile(golden));
    EXPECT_NE(ReadFile(file).find("<orquilmp:Value>30994445 - -1698898192</orquilmp:Value>"), std::string::npos);

    CMetadataPreset back = CMetadataPreset::Reset({1, 1});
    ASSERT_TRUE(back.Import(file.u16string(), kLists, kNow));
    EXPECT_EQ(back, preset) << "the negative low half reads back to the same date";
}

TEST_F(MetadataPresetTest, ExportToAFolderThatCannotBeWrittenFails)
{
    orquil::test::WriteFile(m_dir.path() / "plain", "a file, not a folder");
    const CMetadataPreset preset = CMetadataPreset::Reset(kNow);
    EXPECT_FALSE(preset.Export((m_dir.path() / "plain" / "p.xml").u16string()));
}

TEST_F(MetadataPresetTest, AHeadlineOnlyFileSetsTheHeadlineListsAndDates)
{
    CMetadataPreset shown = CMetadataPreset::Reset(kNow);
    shown.SetText(21, u"Bergen");
    shown.SetText(kPresetIptcCategory, u"Sport");
    shown.SetDate(kPresetCatalogueDate, {1, kNegativeLow});
    const std::string xml =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:orquilmp=\"" +
        std::string(XMP_NS_ORQUIL_PRESETS) +
        "\"><orquilmp:IptcHeadline>Storm</orquilmp:IptcHeadline></rdf:Description></rdf:RDF></x:xmpmeta>";
    const auto taken = shown.FromXml(xml, kLists, kNow);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->Text(13), u"Storm");
    EXPECT_EQ(taken->Text(21), u"Bergen") << "an absent text keeps the form's";
    EXPECT_EQ(taken->Text(kPresetIptcCategory), u"*");
    EXPECT_EQ(taken->Date(kPresetCatalogueDate), (MetadataPresetDate{0, kNow}));
}

TEST_F(MetadataPresetTest, FilesFromElsewhereChangeNothing)
{
    const std::string ns = XMP_NS_ORQUIL_PRESETS;
    auto packet = [](const std::string& uri, const std::string& body) {
        return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
               "xmlns:orquilmp=\"" +
               uri + "\">" + body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    };
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep = "<orquilmp:IptcCity>" + deep + "</orquilmp:IptcCity>";
    std::string large = packet(ns, "<orquilmp:IptcCity>" + std::string(kMetadataPresetFileLimit, 'x') +
                                       "</orquilmp:IptcCity>");
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"not XML", "PK\x03\x04 binary"},
        {"empty", ""},
        {"a foreign namespace", packet("http://example.org/other/MetadataPreset/1.0/",
                                       "<orquilmp:IptcHeadline>x</orquilmp:IptcHeadline>")},
        {"deep nesting", packet(ns, "<orquilmp:IptcHeadline>x</orquilmp:IptcHeadline>" + deep)},
        {"over 1 MiB", large},
        {"a malformed date",
         packet(ns, "<orquilmp:IptcHeadline>x</orquilmp:IptcHeadline><orquilmp:DBDateTime rdf:parseType=\"Resource\">"
                    "<orquilmp:Enabled>1</orquilmp:Enabled><orquilmp:Value>12 - x9</orquilmp:Value>"
                    "</orquilmp:DBDateTime>")},
        {"a date out of range",
         packet(ns, "<orquilmp:IptcDateCreated rdf:parseType=\"Resource\"><orquilmp:Enabled>1</orquilmp:Enabled>"
                    "<orquilmp:Value>99999999999 - 1</orquilmp:Value></orquilmp:IptcDateCreated>")},
    };
    CMetadataPreset shown = CMetadataPreset::Reset(kNow);
    shown.SetText(21, u"Bergen");
    for (const Case& c : cases) {
        const fs::path file = m_dir.path() / "in.xml";
        orquil::test::WriteFile(file, c.bytes);
        CMetadataPreset form = shown;
        EXPECT_FALSE(form.Import(file.u16string(), kLists, kNow)) << c.what;
        EXPECT_EQ(form, shown) << c.what;
    }
    CMetadataPreset form = shown;
    EXPECT_FALSE(form.Import((m_dir.path() / "missing.xml").u16string(), kLists, kNow));
}

TEST_F(MetadataPresetTest, DatesInTheFileFollowTheirEnabledAndValueFields)
{
    const std::string ns = XMP_NS_ORQUIL_PRESETS;
    auto date = [&](const std::string& fields) {
        return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
               "xmlns:orquilmp=\"" +
               ns + "\"><orquilmp:DBDateTime rdf:parseType=\"Resource\">" + fields +
               "</orquilmp:DBDateTime></rdf:Description></rdf:RDF></x:xmpmeta>";
    };
    struct Case {
        std::string fields;
        MetadataPresetDate expected;
    };
    const Case cases[] = {
        {"<orquilmp:Enabled>0</orquilmp:Enabled>", {0, kNow}},
        {"<orquilmp:Enabled>1</orquilmp:Enabled><orquilmp:Value> 30994445 - -1698898192 </orquilmp:Value>",
         {1, kNegativeLow}},
        {"<orquilmp:Enabled>yes</orquilmp:Enabled><orquilmp:Value>12345</orquilmp:Value>", {1, kNow}},
        {"<orquilmp:Enabled>01</orquilmp:Enabled><orquilmp:Value>0 - 5</orquilmp:Value>", {0, {5, 0}}},
    };
    for (const Case& c : cases) {
        const auto taken = CMetadataPreset::Reset({7, 7}).FromXml(date(c.fields), kLists, kNow);
        ASSERT_TRUE(taken.has_value()) << c.fields;
        EXPECT_EQ(taken->Date(kPresetCatalogueDate), c.expected) << c.fields;
    }
}

TEST_F(MetadataPresetTest, PendingValuesForFieldsWithoutRows)
{
    CMetadataPreset preset = CMetadataPreset::Reset(kNow);
    preset.SetText(21, u"Oslo");
    preset.SetDate(kPresetCatalogueDate, {1, kNegativeLow});
    ASSERT_TRUE(preset.Save(u"P"));
    struct Case {
        const char16_t* value;
        int editorKind;
        bool hasPending;
        std::optional<std::u16string> text;
        std::optional<FILETIME> date;
    };
    const Case cases[] = {
        {u"BatchSetMetadataIptcCity", 0, false, u"Oslo", std::nullopt},
        {u"BatchSetMetadataIptcSource", 3, false, std::nullopt, std::nullopt},
        {u"BatchSetMetadataIptcSource", 3, true, u"*", std::nullopt},
        {u"NoSuchValue", 0, true, std::nullopt, std::nullopt},
        {u"BatchSetMetadataDBDateTime", 1, false, u"", kNegativeLow},
        {u"BatchSetMetadataIptcDateCreated", 1, false, std::nullopt, std::nullopt},
        {u"BatchSetMetadataIptcCity", 2, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << (&c - cases));
        const auto pending = ReadMetadataPresetPendingValue(u"P", c.value, c.editorKind, c.hasPending);
        ASSERT_EQ(pending.has_value(), c.text.has_value());
        if (!pending)
            continue;
        EXPECT_EQ(pending->text, *c.text);
        if (c.date) {
            EXPECT_EQ(pending->date.dwLowDateTime, c.date->dwLowDateTime);
            EXPECT_EQ(pending->date.dwHighDateTime, c.date->dwHighDateTime);
        }
    }
}

} // namespace
