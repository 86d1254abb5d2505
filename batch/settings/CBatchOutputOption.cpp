/*
 * Holds where and how a batch writes its results, carries these choices to and from the
 * <OutputOption> element, and keeps a record of status and output path for each source file. The
 * constructor fills two name tables, one from the language bundle and one from the encoder
 * formats, and reading or writing a profile translates codes through them. The function that
 * supplies the formats is shared by all objects, so it takes effect only for objects built after
 * it was set. The encoder settings are kept as raw bytes that begin with their own length. The
 * records are not part of the profile.
 */
#include "batch/settings/CBatchOutputOption.h"

#include "batch/settings/BatchStrings.h"
#include "core/DebugPrint.h"
#include "core/QuotedUtf8.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugInManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

namespace {

/// The codes of the name table, in the order of their texts in the language bundle.
constexpr int32_t kOutputOptionCodes[] = {1, 65, 68, 72, 80, 129, 132, 136, 37, 40, 296, 48, 2, 3, 4, 5, 7, 9, 8, 6};
// FillNames pairs the codes with consecutive string ids, so a code without its text, or a text
// without its code, stops the build here. Only the count is checked: two swapped codes would still
// compile and exchange their names.
static_assert(std::size(kOutputOptionCodes) ==
              IDS_BATCH_OUTPUT_ASK_WHEN_EXISTS - IDS_BATCH_OUTPUT_KEEP_PIXEL_FORMAT + 1);

std::mutex& FormatSourceLock()
{
    static std::mutex lock;
    return lock;
}

CBatchOutputOption::FormatSource& TheFormatSource()
{
    // To be touched only while FormatSourceLock is held, as both users below do.
    static CBatchOutputOption::FormatSource source;
    return source;
}

/// A zero-terminated 8-bit text of a plug-in record, never read past its field.
std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

/// The formats of the program's encoder plug-ins, in plug-in and record order.
std::vector<BatchEncoderFormat> PlugInFormats()
{
    std::vector<BatchEncoderFormat> formats;
    for (IE_PlugIn* encoder : ThePlugInManager().GetEncoderPlugIns(false)) {
        const auto* info = encoder ? encoder->GetInfo() : nullptr;
        // The test of info sits in the loop condition, so an encoder without it adds nothing and
        // the next one is still asked.
        for (size_t i = 0; info && i < info->Count(); ++i) {
            const IEP_FormatInfo& record = info->At(i);
            formats.push_back({record.formatId, FieldText(record.shortName, sizeof record.shortName),
                               FieldText(record.description, sizeof record.description)});
        }
    }
    return formats;
}

uint32_t LittleEndianWord(const uint8_t* bytes)
{
    // Assembled byte by byte, so the result depends neither on the machine's byte order nor on
    // alignment: 08 01 00 00 gives 8 + 256 = 264. Each byte is made unsigned before the shift,
    // because 128 or more shifted by 24 does not fit in a signed int.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

int HexValue(char16_t ch)
{
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'a' && ch <= u'f')
        return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F')
        return ch - u'A' + 10;
    return -1;
}

} // namespace

void CBatchOutputOption::SetFormatSource(FormatSource source)
{
    std::lock_guard lock(FormatSourceLock());
    TheFormatSource() = std::move(source);
}

CBatchOutputOption::CBatchOutputOption()
{
    FillNames();
    FillFormatNames();
    SetDefaults();
}

void CBatchOutputOption::FillNames()
{
    UINT id = IDS_BATCH_OUTPUT_KEEP_PIXEL_FORMAT;
    for (int32_t code : kOutputOptionCodes)
        AddName(CString(orquil::lang::LoadString(id++)), code);
}

void CBatchOutputOption::FillFormatNames()
{
    std::vector<BatchEncoderFormat> formats;
    {
        // The source function runs while the lock is held. It must not call SetFormatSource or
        // build a CBatchOutputOption, since a std::mutex cannot be locked twice by one thread.
        std::lock_guard lock(FormatSourceLock());
        if (TheFormatSource())
            formats = TheFormatSource()();
        else
            formats = PlugInFormats();
    }
    std::set<uint32_t> taken;
    for (const auto& format : formats) {
        // Of several formats with the same code only the first gets a name. The DNG test comes
        // first, so a skipped DNG record does not reserve its code for itself.
        if (format.shortName == "DNG" || !taken.insert(format.code).second)
            continue;
        AddFormatName(CString::FromUtf8(format.shortName + " - " + format.description),
                      static_cast<int32_t>(format.code));
    }
}

void CBatchOutputOption::SetDefaults()
{
    // The folder, subfolder and template texts and the records are not reset here; they keep what
    // they hold.
    DestinationOption = BESIDE_SOURCE;
    CreateSubFolder = 0;
    FileNameOption = KEEP_NAMES;
    TemplateNumbers = 1;
    TemplateStart = 1;
    Format = kJpgCode;
    PixelFormat = -1;
    Metadata = 11;
    PreserveModifiedDate = 0;
    CopyDatabaseInfo = 1;
    OutputExistOption = ASK;
    m_settings.reset();
}

bool CBatchOutputOption::SetSettingsBlock(const uint8_t* block, size_t size)
{
    // Null is the way to drop the block and counts as success; ToXml then writes "0".
    if (!block) {
        m_settings.reset();
        return true;
    }
    if (size < 4)
        return false;
    const uint32_t length = LittleEndianWord(block);
    // The length counts its own four bytes, so it is at least 4. It may be smaller than size, and
    // the surplus is dropped: a word of 16 in a buffer of 20 bytes stores 16. A refusal leaves the
    // earlier block in place.
    if (length < 4 || length > size || length > kMaxSettingsBlock)
        return false;
    m_settings.emplace(block, block + length);
    return true;
}

CString CBatchOutputOption::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    const CString i4 = MakeIndent(indent + 4);
    const CString i8 = MakeIndent(indent + 8);
    const CString settings = m_settings ? BytesToHex(m_settings->data(), m_settings->size()) : CString(u"0");
    CString out = i0 + u"<OutputOption>\n";
    out += i4 + u"<DestinationFolder>\n";
    out += i8 + u"<Option " + Attribute(u"name", XmlEscape(FindName(DestinationOption))) + u"/>\n";
    out += i8 + u"<SpecificFolder " + Attribute(u"name", EncodeProfileText(SpecificFolder)) + u"/>\n";
    // Written by hand with blanks around the equals sign, which XML permits, so it still reads as
    // an ordinary attribute.
    out += i8 + u"<CreateSubFolder value = \"" + BoolToText(CreateSubFolder) + u"\" " +
           Attribute(u"name", EncodeProfileText(SubFolderName)) + u"/>\n";
    out += i4 + u"</DestinationFolder>\n";
    out += i4 + u"<FileNames>\n";
    out += i8 + u"<Option " + Attribute(u"name", XmlEscape(FindName(FileNameOption))) + u"/>\n";
    out += i8 + u"<Template " + Attribute(u"name", EncodeProfileText(Template)) + u" " +
           Attribute(u"numbers", BoolToText(TemplateNumbers)) + u" " + Attribute(u"start", IntToText(TemplateStart)) +
           u"/>\n";
    out += i4 + u"</FileNames>\n";
    out += i4 + u"<ImageFileFormat>\n";
    out += i8 + u"<Format " + Attribute(u"format", XmlEscape(FindFormatName(Format))) + u" " +
           Attribute(u"settings", settings) + u"/>\n";
    out += i8 + u"<PixelFormat " + Attribute(u"name", XmlEscape(FindName(PixelFormat))) + u"/>\n";
    out += i4 + u"</ImageFileFormat>\n";
    out += i4 + u"<Metadata " + Attribute(u"value", IntToText(Metadata)) + u"/>\n";
    out += i4 + u"<Other " + Attribute(u"PreserveModifiedDate", BoolToText(PreserveModifiedDate)) + u" " +
           Attribute(u"CopyDatabaseInfo", BoolToText(CopyDatabaseInfo)) + u" " +
           Attribute(u"OutputExistOption", XmlEscape(FindName(OutputExistOption))) + u"/>\n";
    out += i0 + u"</OutputOption>\n";
    return out;
}

CBatchOutputOption::iRecordItem* CBatchOutputOption::FindRecord(const CString& sourcePath) const
{
    // The records keep ownership of what is returned. Since each is held through its own
    // unique_ptr, the pointer survives later calls of AddRecord, but not TakeRecordsFrom, which
    // destroys the records.
    for (const auto& record : m_records)
        if (record->sourcePath == sourcePath)
            return record.get();
    return nullptr;
}

bool CBatchOutputOption::AddRecord(const CString& sourcePath)
{
    // The source path is the key of a record. Adding it again is refused, and the status and
    // output path already stored stay as they are.
    if (FindRecord(sourcePath))
        return false;
    auto record = std::make_unique<iRecordItem>();
    record->sourcePath = sourcePath;
    m_records.push_back(std::move(record));
    return true;
}

bool CBatchOutputOption::SetRecordStatus(const CString& sourcePath, int32_t status)
{
    iRecordItem* record = FindRecord(sourcePath);
    if (record)
        record->status = status;
    return record != nullptr;
}

bool CBatchOutputOption::SetRecordOutput(const CString& sourcePath, const CString& outputPath)
{
    iRecordItem* record = FindRecord(sourcePath);
    if (record)
        record->outputPath = outputPath;
    return record != nullptr;
}

std::optional<int32_t> CBatchOutputOption::GetRecordStatus(const CString& sourcePath) const
{
    const iRecordItem* record = FindRecord(sourcePath);
    // An empty optional tells an unknown path apart from a record with whatever status value.
    return record ? std::optional<int32_t>(record->status) : std::nullopt;
}

CString CBatchOutputOption::GetSourcePath(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_records.size())
        return CString();
    return m_records[static_cast<size_t>(index)]->sourcePath;
}

CString CBatchOutputOption::GetOutputPath(const CString& sourcePath) const
{
    const iRecordItem* record = FindRecord(sourcePath);
    return record ? record->outputPath : CString();
}

void CBatchOutputOption::CopyRecordsTo(std::vector<std::unique_ptr<iRecordItem>>& list) const
{
    // Appends copies and keeps what the list already holds, so later changes to a copy do not
    // reach the record here.
    for (const auto& record : m_records)
        list.push_back(std::make_unique<iRecordItem>(*record));
}

void CBatchOutputOption::TakeRecordsFrom(std::vector<std::unique_ptr<iRecordItem>>& list)
{
    // The earlier records are destroyed, not merged. Null entries are skipped, the others change
    // owner, and the list is emptied at the end because only null pointers would be left in it.
    // Paths are not compared, so of two records with the same path FindRecord would find the
    // first.
    m_records.clear();
    for (auto& record : list)
        if (record)
            m_records.push_back(std::move(record));
    list.clear();
}

void BatchOutputOptionImpl::Load(CBatchOutputOption* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"OutputOption"))
        return;
    auto decodedText = [](CString& field) {
        // The inner function refers to the target's own field, so it must not outlive the target.
        // An empty text is reported as not accepted and leaves the field unchanged.
        return [&field](const CString& text) {
            if (text.IsEmpty())
                return false;
            field = DecodeQuotedUtf8(text);
            return true;
        };
    };
    ReadCode(u".DestinationFolder.Option@name", target->DestinationOption, CBatchOutputOption::BESIDE_SOURCE);
    ReadText(u".DestinationFolder.SpecificFolder@name", decodedText(target->SpecificFolder));
    ReadBool(u".DestinationFolder.CreateSubFolder@value", target->CreateSubFolder);
    ReadText(u".DestinationFolder.CreateSubFolder@name", decodedText(target->SubFolderName));
    ReadCode(u".FileNames.Option@name", target->FileNameOption, CBatchOutputOption::KEEP_NAMES);
    ReadText(u".FileNames.Template@name", decodedText(target->Template));
    ReadBool(u".FileNames.Template@numbers", target->TemplateNumbers);
    ReadInt(u".FileNames.Template@start", target->TemplateStart);
    ReadText(u".ImageFileFormat.PixelFormat@name", [target](const CString& text) {
        const int32_t code = target->FindCode(text);
        // Code 1 is a known name and yet is stored as -1, just like a text without a code; codes
        // from 2 on are stored as they are. The return value tells the two apart: true for code 1,
        // false for 0 or less.
        target->PixelFormat = code <= 1 ? -1 : code;
        return code > 0;
    });
    ReadText(u".ImageFileFormat.Format@format", [target](const CString& text) {
        const int32_t code = target->FindFormatCode(text);
        // A format name that finds no code selects kJpgCode, and the false returned below marks
        // the text as not accepted.
        target->Format = code > 0 ? code : CBatchOutputOption::kJpgCode;
        return code > 0;
    });
    ReadHexBlock(u".ImageFileFormat.Format@settings");
    ReadInt(u".Metadata@value", target->Metadata);
    ReadBool(u".Other@PreserveModifiedDate", target->PreserveModifiedDate);
    ReadBool(u".Other@CopyDatabaseInfo", target->CopyDatabaseInfo);
    ReadCode(u".Other@OutputExistOption", target->OutputExistOption, 9);
    End();
}

void BatchOutputOptionImpl::ReadHexBlock(const CString& key)
{
    const auto text = LookupText(key);
    // A missing attribute and the "0" that ToXml writes both mean that there is no block, so this
    // is not reported as a refusal.
    if (!text || *text == u"0")
        return;
    // The cast holds because Load passes a CBatchOutputOption to Begin before it calls this
    // method.
    auto* target = static_cast<CBatchOutputOption*>(Target());
    const std::u16string_view hex = text->View();
    // A block that does not spell out exactly the bytes its length word names was cut or
    // altered: the encoder would read settings that are not its own, so the default is kept.
    auto refuse = [&](const char16_t* why) {
        DebugPrintf(u"%s: settings block refused (%s)\n", FullKey(key).GetString(), why);
    };
    // Two digits make one byte, so an odd count cannot be a whole block. The upper limit is tested
    // before the buffer is allocated, so an overlong text does not decide how much memory is
    // taken.
    if (hex.size() % 2 != 0 || hex.size() / 2 > CBatchOutputOption::kMaxSettingsBlock)
        return refuse(u"length");
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexValue(hex[2 * i]);
        const int low = HexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return refuse(u"not hexadecimal");
        // The high digit comes first: "4A" gives 4 * 16 + 10 = 74.
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    // Stricter than SetSettingsBlock, which accepts surplus bytes: 20 digits are 10 bytes and have
    // to begin with 0A000000. The size is tested first, so the length word is never read past the
    // end of a short block.
    if (bytes.size() < 4 || LittleEndianWord(bytes.data()) != bytes.size())
        return refuse(u"length word");
    target->SetSettingsBlock(bytes.data(), bytes.size());
}
