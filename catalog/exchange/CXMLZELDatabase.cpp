/*
 * Writes a catalogue document as UTF-16 markup and reads it back into the same element tree.
 * Writing walks the tree from WriteTo through one function per element into a buffer that either
 * keeps the whole text or passes it to the file in pieces. Reading descends the same structure
 * over one shared context, whose recorded error stops the later steps and makes Parse discard the
 * document. Both directions rely on one fixed order of elements, so a change to one needs the same
 * change in the other. Elements find their values by the address of a name, which LastingName
 * makes unique.
 */
#include "catalog/exchange/CXMLZELDatabase.h"

#include "catalog/storage/DBResults.h"
#include "core/ReplaceFileSafely.h"
#include "core/XmlBinding.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <limits>
#include <mutex>
#include <set>

namespace {

using Context = xmlBFileContext<std::u16string>;

/// Equality of short texts such as tag and leaf names, without the ordering a compare works out.
bool SameUnits(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// ---- writing ----

/// The whole document in memory. The binding's string buffer grows by a fixed step, which copies
/// a catalogue-sized document over and over; this one grows as a string does.
class DocumentText : public xmlBBuffer {
public:
    // The pointer returned is to the whole text so far, not to the piece just added, and it may
    // dangle after the next write.
    const char16_t* WriteString(const char16_t* text) override
    {
        if (text)
            m_text.append(text);
        return m_text.c_str();
    }
    void WriteChar(char16_t unit) override { m_text.push_back(unit); }
    void WriteUnits(std::u16string_view text) override { m_text.append(text); }
    using xmlBBuffer::WriteString;

    std::u16string Take() { return std::move(m_text); }

private:
    std::u16string m_text;
};

/// The document straight into the file in pieces, so a large catalogue's text is never held whole.
class DocumentFile : public xmlBBuffer {
public:
    // The extra 1024 units leave room for the write that crosses the limit, so the buffer seldom
    // has to grow before it is flushed.
    explicit DocumentFile(SafeFileWriter& writer) : m_writer(writer) { m_text.reserve(kPiece + 1024); }
    const char16_t* WriteString(const char16_t* text) override
    {
        if (text)
            WriteUnits(text);
        return text;
    }
    // Single units do not test the limit. The next WriteUnits or Finish does, so the buffer may
    // run a few units over it.
    void WriteChar(char16_t unit) override { m_text.push_back(unit); }
    void WriteUnits(std::u16string_view text) override
    {
        m_text.append(text);
        if (m_text.size() >= kPiece)
            Flush();
    }
    using xmlBBuffer::WriteString;

    /// Whether every byte went out.
    bool Finish()
    {
        // The last piece is usually shorter than the limit and would stay in memory without this
        // flush.
        Flush();
        return m_written;
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;

    void Flush()
    {
        // The units in memory are the file's bytes on a little-endian machine.
        if constexpr (std::endian::native != std::endian::little)
            for (char16_t& unit : m_text)
                unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
        // After one failed write nothing more goes to the file, but the buffer is still emptied,
        // so memory stays bounded while the rest of the tree is walked. The flag is not set back,
        // and Finish reports it.
        if (m_written && !m_text.empty())
            m_written = m_writer.WriteAll(m_text.data(), m_text.size() * sizeof(char16_t));
        m_text.clear();
    }

    SafeFileWriter& m_writer;
    std::u16string m_text;
    bool m_written = true;
};

// Lenient by design of its result: text without a leading number gives 0, and reading stops at the
// first other character, so "12x" gives 12. Values beyond 32 bits wrap, so 4294967295 becomes -1,
// a form ReadIntValue accepts while it refuses the unsigned one.
std::int32_t IntOf(std::u16string_view text)
{
    char shortText[32];
    std::string longText;
    char* ascii = shortText;
    if (text.size() > sizeof shortText) {
        longText.resize(text.size());
        ascii = longText.data();
    }
    // Units outside ASCII become '?', which ends the number, instead of being cut down to a byte
    // that might look like a digit.
    for (std::size_t i = 0; i < text.size(); ++i)
        ascii[i] = text[i] < 128 ? static_cast<char>(text[i]) : '?';
    std::int64_t value = 0;
    std::from_chars(ascii, ascii + text.size(), value);
    return static_cast<std::int32_t>(value);
}

// An absent value and an empty one look the same here. Callers that must tell them apart use
// FindAttribute, as WhenPresent does.
std::u16string_view ValueOf(const CXMLElement& element, std::u16string_view name)
{
    return element.FindAttribute(name).value_or(std::u16string_view());
}

void WriteLeaf(xmlBBuffer& out, std::u16string_view name, std::u16string_view value)
{
    out.WriteChar(u'<');
    out.WriteString(name);
    out.WriteChar(u'>');
    out.WriteEscaped(value);
    out.WriteString(std::u16string_view(u"</"));
    out.WriteString(name);
    out.WriteString(std::u16string_view(u">\n"));
}

void WriteIntLeaf(xmlBBuffer& out, std::u16string_view name, std::int32_t value)
{
    out.WriteChar(u'<');
    out.WriteString(name);
    out.WriteChar(u'>');
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (const char* at = digits; at != end; ++at)
        out.WriteChar(static_cast<char16_t>(*at));
    out.WriteString(std::u16string_view(u"</"));
    out.WriteString(name);
    out.WriteString(std::u16string_view(u">\n"));
}

/// A text leaf that is written always (empty content when absent).
void Always(xmlBBuffer& out, const CXMLElement& element, const char16_t* name)
{
    WriteLeaf(out, name, ValueOf(element, name));
}
void WhenPresent(xmlBBuffer& out, const CXMLElement& element, const char16_t* name)
{
    if (const std::optional<std::u16string_view> value = element.FindAttribute(name))
        WriteLeaf(out, name, *value);
}
// Zero is left out of the file, so after reading back the value is absent rather than 0. IntOf
// gives 0 for both, and writing again yields the same text.
void IntWhenNotZero(xmlBBuffer& out, const CXMLElement& element, const char16_t* name)
{
    if (const std::int32_t value = IntOf(ValueOf(element, name)); value != 0)
        WriteIntLeaf(out, name, value);
}

void WriteOpen(xmlBBuffer& out, std::u16string_view name)
{
    out.WriteChar(u'<');
    out.WriteString(name);
    out.WriteString(std::u16string_view(u">\n"));
}
// Members are closed without a line feed and lists with one, so the end of a list reads
// "</Keyword></KeywordList>" on one line.
void WriteClose(xmlBBuffer& out, std::u16string_view name, bool lineFeed)
{
    out.WriteString(std::u16string_view(u"</"));
    out.WriteString(name);
    out.WriteChar(u'>');
    if (lineFeed)
        out.WriteChar(u'\n');
}

// Children are written by recursion, inside a KeywordList that appears only when there are some.
// ReadKeyword insists on at least one member in that list, so an empty one would make the file
// unreadable.
void WriteKeyword(xmlBBuffer& out, const CXMLKeyword& keyword)
{
    WriteOpen(out, u"Keyword");
    Always(out, keyword, u"Name");
    WriteIntLeaf(out, u"Attributes", IntOf(ValueOf(keyword, u"Attributes")));
    WhenPresent(out, keyword, u"NewName");
    if (!keyword.Children().empty()) {
        WriteOpen(out, u"KeywordList");
        for (const auto& child : keyword.Children())
            WriteKeyword(out, *child);
        WriteClose(out, u"KeywordList", true);
    }
    WriteClose(out, u"Keyword", false);
}

// Same shape as WriteKeyword, with IconID between Attributes and NewName; ReadCategory looks for
// it only at that place.
void WriteCategory(xmlBBuffer& out, const CXMLCategory& category)
{
    WriteOpen(out, u"Category");
    Always(out, category, u"Name");
    WriteIntLeaf(out, u"Attributes", IntOf(ValueOf(category, u"Attributes")));
    IntWhenNotZero(out, category, u"IconID");
    WhenPresent(out, category, u"NewName");
    if (!category.Children().empty()) {
        WriteOpen(out, u"CategoryList");
        for (const auto& child : category.Children())
            WriteCategory(out, *child);
        WriteClose(out, u"CategoryList", true);
    }
    WriteClose(out, u"Category", false);
}

// The member's tag carries the path text itself and no leaves of its own, so the members stand one
// after the other on a single line.
template <class Item> void WritePaths(xmlBBuffer& out, std::u16string_view list, std::u16string_view member,
                                      const std::vector<std::unique_ptr<Item>>& items)
{
    if (items.empty())
        return;
    WriteOpen(out, list);
    for (const auto& item : items) {
        out.WriteChar(u'<');
        out.WriteString(member);
        out.WriteChar(u'>');
        out.WriteEscaped(item->GetText());
        WriteClose(out, member, false);
    }
    WriteClose(out, list, true);
}

// The four leading leaves are written even when empty, because ReadAsset requires their tags. The
// others are optional, but must keep this order: the reader tries each name once and does not go
// back.
void WriteAsset(xmlBBuffer& out, const CXMLAsset& asset)
{
    WriteOpen(out, u"Asset");
    for (const char16_t* name : {u"Name", u"Folder", u"FileType", u"ImageType"})
        Always(out, asset, name);
    IntWhenNotZero(out, asset, u"SortOrder");
    IntWhenNotZero(out, asset, u"CRC");
    for (const char16_t* name : {u"DBDate", u"Caption", u"Label", u"Author", u"Notes"})
        WhenPresent(out, asset, name);
    IntWhenNotZero(out, asset, u"Rating");
    WritePaths(out, u"AssetKeywordList", u"AssetKeyword", asset.Keywords());
    WritePaths(out, u"AssetCategoryList", u"AssetCategory", asset.Categories());
    WriteClose(out, u"Asset", false);
}

// All seven leaves are written even when empty, since ReadFolderRoot requires each tag.
void WriteFolderRoot(xmlBBuffer& out, const CXMLFolderRoot& root)
{
    WriteOpen(out, u"FolderRoot");
    for (const char16_t* name :
         {u"Name", u"DiscID", u"RootType", u"SysPath", u"DBRootPath", u"VolumeLabel", u"FileSystemType"})
        Always(out, root, name);
    WriteClose(out, u"FolderRoot", false);
}

template <class Item, class Writer>
void WriteList(xmlBBuffer& out, std::u16string_view name, const std::vector<std::unique_ptr<Item>>& items,
               Writer write)
{
    // An empty list leaves no trace in the file. For keywords and categories this is needed, as
    // the reader refuses those lists when they have no member.
    if (items.empty())
        return;
    WriteOpen(out, name);
    for (const auto& item : items)
        write(out, *item);
    WriteClose(out, name, true);
}

// ---- reading ----

/// A tag's text put together on the stack: the format's names are short.
class TagText {
public:
    TagText(std::u16string_view a, std::u16string_view b, std::u16string_view c = {})
    {
        // The longest closing tag of the format, "</AssetCategoryList>", has 20 units and fits the
        // 48 on the stack. Longer texts fall back to the string.
        if (a.size() + b.size() + c.size() > kUnits) {
            m_long.append(a).append(b).append(c);
            m_view = m_long;
            return;
        }
        char16_t* at = std::copy(a.begin(), a.end(), m_units);
        at = std::copy(b.begin(), b.end(), at);
        at = std::copy(c.begin(), c.end(), at);
        m_view = std::u16string_view(m_units, static_cast<std::size_t>(at - m_units));
    }
    // The view points into the object's own buffer, so a copy would refer to the original's units.
    TagText(const TagText&) = delete;
    TagText& operator=(const TagText&) = delete;
    operator std::u16string_view() const { return m_view; }

private:
    static constexpr std::size_t kUnits = 48;
    char16_t m_units[kUnits];
    std::u16string m_long;
    std::u16string_view m_view;
};

/// The texts one after the other at the position, which moves past them only then.
bool MatchJoined(Context& context, std::u16string_view a, std::u16string_view b, std::u16string_view c = {})
{
    const std::int32_t start = context.GetPosition();
    // All of it on the held page: compared there at once (Match refuses a text holding a 0).
    if (const std::u16string_view held = context.HeldFrom(start); held.size() >= a.size() + b.size() + c.size()) {
        // The parts are the code's own tag texts, which hold no 0.
        const auto same = [&held](std::u16string_view part, std::size_t from) {
            return SameUnits(held.substr(from, part.size()), part);
        };
        if (!same(a, 0) || !same(b, a.size()) || !same(c, a.size() + b.size()))
            return false;
        // Nothing has moved until this point, so the mismatch above could return without restoring
        // the position.
        context.SetPosition(start + static_cast<std::int32_t>(a.size() + b.size() + c.size()));
        return true;
    }
    // The way for texts that run past the held page. An earlier part may have matched and moved
    // the position before a later one fails, hence the reset below.
    if (context.Match(a) && context.Match(b) && context.Match(c))
        return true;
    context.SetPosition(start);
    return false;
}

/// ExpectString of the joined texts, which are put together only for the error's message.
bool ExpectJoined(Context& context, std::u16string_view a, std::u16string_view b, std::u16string_view c = {})
{
    // The fast comparison comes first. Only when it fails does ExpectString try the joined text
    // once more, to record what was expected.
    return MatchJoined(context, a, b, c) || context.ExpectString(TagText(a, b, c));
}

/// MatchTag of "<" and the name.
bool MatchTagOf(Context& context, std::u16string_view name)
{
    const std::int32_t start = context.GetPosition();
    if (!MatchJoined(context, u"<", name))
        return false;
    // Without this test "<Keyword" would also match the start of "<KeywordList". There the next
    // unit is 'L', so the position goes back and the answer is false.
    const char16_t after = context.Current();
    if (after <= 32 || after == u'/' || after == u'<' || after == u'>')
        return true;
    context.SetPosition(start);
    return false;
}

/// The tag name at the position, not followed by a letter or digit; records the reader's messages.
bool OpenLeaf(Context& context, std::u16string_view name)
{
    context.SkipBlanks();
    if (context.HasError() || !ExpectJoined(context, u"<", name))
        return false;
    // A required tag that merely starts with the name, such as "<Names" for Name, is an error here
    // and not a reason to look further.
    if (context.IsNameChar()) {
        context.RecordError(u"White space expected after TAG");
        return false;
    }
    return context.ExpectChar(u'>');
}

/// An optional leaf's tag: false (position kept) when another element stands there.
bool OpenOptionalLeaf(Context& context, std::u16string_view name)
{
    // The blanks stay skipped even when the leaf is not there; only the tag itself is given back.
    context.SkipBlanks();
    if (context.HasError() || !MatchTagOf(context, name))
        return false;
    return context.ExpectChar(u'>');
}

bool CloseLeaf(Context& context, std::u16string_view name)
{
    context.SkipBlanks();
    return !context.HasError() && ExpectJoined(context, u"</", name, u">");
}

/// The text content as the named value; an empty one leaves the value absent.
void StoreText(Context& context, CXMLElement& element, const char16_t* name)
{
    element.SetAttributeBy(name, [&](std::u16string& out) { return context.ReadTextInto(out); });
}

// Each leaf reader returns at once after an earlier error, so callers can list leaf after leaf
// without a test in between. The first error stays in the context, and ReadMember finds it after
// the content.
void ReadTextLeaf(Context& context, CXMLElement& element, const char16_t* name, bool required)
{
    if (context.HasError())
        return;
    // Both ways of opening leave the position just behind '>'. A missing optional leaf returns
    // here with no error and no value.
    if (required ? !OpenLeaf(context, name) : !OpenOptionalLeaf(context, name))
        return;
    StoreText(context, element, name);
    CloseLeaf(context, name);
}

/// A signed decimal; one beyond the 32-bit range stops the read rather than wrap into another value.
std::int32_t ReadIntValue(Context& context)
{
    context.SkipBlanks();
    const std::int32_t start = context.GetPosition();
    std::int32_t at = start;
    const bool negative = context.CharAt(at) == u'-';
    if (negative || context.CharAt(at) == u'+')
        ++at;
    // The digits are first scanned ahead with CharAt, which leaves the position alone. ReadInt
    // then reads the same text only once it is known to fit.
    std::int64_t magnitude = 0;
    for (char16_t unit = context.CharAt(at); unit >= u'0' && unit <= u'9'; unit = context.CharAt(++at)) {
        magnitude = magnitude * 10 + (unit - u'0');
        // The limit is one above INT32_MAX so that -2147483648 still passes. Testing after every
        // digit also keeps magnitude far from the 64-bit limit, however many digits the file
        // holds.
        if (magnitude > std::int64_t(INT32_MAX) + 1) {
            context.RecordError(u"Value out of range");
            return 0;
        }
    }
    // Only a negative number may use the extra value: 2147483648 without a sign stops the read
    // here.
    if (!negative && magnitude > INT32_MAX) {
        context.RecordError(u"Value out of range");
        return 0;
    }
    const std::int32_t value = context.ReadInt();
    context.SkipBlanks();
    return value;
}

void ReadIntLeaf(Context& context, CXMLElement& element, const char16_t* name, bool required)
{
    if (context.HasError())
        return;
    if (required ? !OpenLeaf(context, name) : !OpenOptionalLeaf(context, name))
        return;
    element.SetAttribute(name, static_cast<std::int64_t>(ReadIntValue(context)));
    CloseLeaf(context, name);
}

/// After a member's tag name: blanks, ">", content, blanks, the end tag.
template <class Content> bool ReadMember(Context& context, std::u16string_view name, Content content)
{
    context.SkipBlanks();
    if (context.HasError() || !context.ExpectChar(u'>'))
        return false;
    // The content reports failure through the context alone, so the error is tested before the end
    // tag is looked for.
    content();
    return !context.HasError() && CloseLeaf(context, name);
}

/// A list of one or more members: "<NAME>" with ">" at once, members, the end tag.
template <class Member> bool ReadOneOrMore(Context& context, std::u16string_view list, std::u16string_view member,
                                           Member readMember)
{
    if (!context.ExpectChar(u'>'))
        return false;
    // The count only tells an empty list from a filled one. The loop ends at the first tag that is
    // not a member, normally the list's end tag, which CloseLeaf then demands.
    int read = 0;
    for (;;) {
        context.SkipBlanks();
        if (context.HasError() || !MatchTagOf(context, member))
            break;
        if (!readMember())
            return false;
        ++read;
    }
    // An error from inside the loop is passed on first, so that the message about a missing
    // element is recorded only for a list that is really empty.
    if (context.HasError())
        return false;
    if (read == 0) {
        context.RecordError(u"At least one element expected in repetition");
        return false;
    }
    return CloseLeaf(context, list);
}

/// A list of zero or more members, which may be written as an empty element.
template <class Member> bool ReadZeroOrMore(Context& context, std::u16string_view list, std::u16string_view member,
                                            Member readMember)
{
    context.SkipBlanks();
    if (context.HasError())
        return false;
    // The short form "<AssetList/>" ends the list here, with no end tag to follow.
    if (context.Match2(u'/', u'>'))
        return true;
    if (!context.ExpectChar(u'>'))
        return false;
    for (;;) {
        context.SkipBlanks();
        if (context.HasError() || !MatchTagOf(context, member))
            break;
        if (!readMember())
            return false;
    }
    return !context.HasError() && CloseLeaf(context, list);
}

// Reads what follows "<Keyword", which the list loop has already consumed. Sub-keywords recurse
// through the same function, so the depth of the call stack follows the nesting in the file.
std::unique_ptr<CXMLKeyword> ReadKeyword(Context& context)
{
    auto keyword = std::make_unique<CXMLKeyword>();
    const bool ok = ReadMember(context, u"Keyword", [&] {
        ReadTextLeaf(context, *keyword, u"Name", true);
        ReadIntLeaf(context, *keyword, u"Attributes", true);
        ReadTextLeaf(context, *keyword, u"NewName", false);
        context.SkipBlanks();
        if (!context.HasError() && context.MatchTag(u"<KeywordList"))
            ReadOneOrMore(context, u"KeywordList", u"Keyword", [&] {
                // A child that failed comes back null, but the error is then recorded: the list
                // stops, and every keyword above is discarded in turn.
                std::unique_ptr<CXMLKeyword> child = ReadKeyword(context);
                keyword->AddKeyword(std::move(child));
                return !context.HasError();
            });
    });
    return ok ? std::move(keyword) : nullptr;
}

// Starts behind "<Category" in the same way as ReadKeyword. IconID is optional, since the writer
// leaves out a zero.
std::unique_ptr<CXMLCategory> ReadCategory(Context& context)
{
    auto category = std::make_unique<CXMLCategory>();
    const bool ok = ReadMember(context, u"Category", [&] {
        ReadTextLeaf(context, *category, u"Name", true);
        ReadIntLeaf(context, *category, u"Attributes", true);
        ReadIntLeaf(context, *category, u"IconID", false);
        ReadTextLeaf(context, *category, u"NewName", false);
        context.SkipBlanks();
        if (!context.HasError() && context.MatchTag(u"<CategoryList"))
            ReadOneOrMore(context, u"CategoryList", u"Category", [&] {
                std::unique_ptr<CXMLCategory> child = ReadCategory(context);
                category->AddCategory(std::move(child));
                return !context.HasError();
            });
    });
    return ok ? std::move(category) : nullptr;
}

/// An AssetKeyword or AssetCategory: its path text.
std::optional<std::u16string> ReadPath(Context& context, std::u16string_view name)
{
    std::optional<std::u16string> text;
    // The optional is filled before the end tag is checked, so the text counts only when
    // ReadMember succeeds; otherwise the caller gets nothing.
    const bool ok = ReadMember(context, name, [&] {
        text = context.ReadText();
        context.SkipBlanks();
    });
    if (!ok)
        return std::nullopt;
    return text;
}

// Leaves are tried in the order WriteAsset uses. An optional leaf out of its place is not skipped:
// it is left standing, and the demand for the Asset end tag then fails on it.
std::unique_ptr<CXMLAsset> ReadAsset(Context& context)
{
    auto asset = std::make_unique<CXMLAsset>();
    const bool ok = ReadMember(context, u"Asset", [&] {
        for (const char16_t* name : {u"Name", u"Folder", u"FileType", u"ImageType"})
            ReadTextLeaf(context, *asset, name, true);
        ReadIntLeaf(context, *asset, u"SortOrder", false);
        ReadIntLeaf(context, *asset, u"CRC", false);
        for (const char16_t* name : {u"DBDate", u"Caption", u"Label", u"Author", u"Notes"})
            ReadTextLeaf(context, *asset, name, false);
        ReadIntLeaf(context, *asset, u"Rating", false);
        context.SkipBlanks();
        if (!context.HasError() && context.MatchTag(u"<AssetKeywordList"))
            ReadZeroOrMore(context, u"AssetKeywordList", u"AssetKeyword", [&] {
                std::optional<std::u16string> path = ReadPath(context, u"AssetKeyword");
                // An empty path is still added as a member, so the number of members matches the
                // file.
                if (!context.HasError())
                    asset->AddKeyword(std::make_unique<CXMLAssetKeyword>(std::move(path).value_or(std::u16string())));
                return !context.HasError();
            });
        context.SkipBlanks();
        if (!context.HasError() && context.MatchTag(u"<AssetCategoryList"))
            ReadZeroOrMore(context, u"AssetCategoryList", u"AssetCategory", [&] {
                std::optional<std::u16string> path = ReadPath(context, u"AssetCategory");
                if (!context.HasError())
                    asset->AddCategory(std::make_unique<CXMLAssetCategory>(std::move(path).value_or(std::u16string())));
                return !context.HasError();
            });
    });
    return ok ? std::move(asset) : nullptr;
}

std::unique_ptr<CXMLFolderRoot> ReadFolderRoot(Context& context)
{
    auto root = std::make_unique<CXMLFolderRoot>();
    const bool ok = ReadMember(context, u"FolderRoot", [&] {
        for (const char16_t* name : {u"Name", u"DiscID", u"RootType", u"SysPath", u"DBRootPath", u"VolumeLabel"})
            ReadTextLeaf(context, *root, name, true);
        // Its content may be left out, also as an empty element.
        context.SkipBlanks();
        // This leaf is read by hand because ReadTextLeaf cannot take the empty form
        // "<FileSystemType/>". In that form no value is stored, and the root remains valid.
        if (context.HasError() || !context.ExpectString(u"<FileSystemType"))
            return;
        if (context.IsNameChar()) {
            context.RecordError(u"White space expected after TAG");
            return;
        }
        context.SkipBlanks();
        if (context.HasError() || context.Match2(u'/', u'>'))
            return;
        if (!context.ExpectChar(u'>'))
            return;
        StoreText(context, *root, u"FileSystemType");
        context.ExpectString(u"</FileSystemType>");
    });
    return ok ? std::move(root) : nullptr;
}

// Returns null after any error, never a partly filled document. Text behind the closing tag is not
// looked at.
std::unique_ptr<CXMLZELDatabase> AcceptDocument(Context& context)
{
    auto document = std::make_unique<CXMLZELDatabase>();
    context.SkipBlanks();
    if (context.HasError() || !context.ExpectString(u"<ZELDB"))
        return nullptr;
    if (context.IsNameChar()) {
        context.RecordError(u"White space expected after TAG");
        return nullptr;
    }
    bool haveVersion = false;
    for (;;) {
        context.SkipBlanks();
        if (context.HasError())
            return nullptr;
        // The loop goes round again after the version only to catch a second one. Anything else
        // ends it, and the '>' demanded further down then refuses unknown attributes.
        if (context.Match(u"Version=")) {
            if (haveVersion) {
                context.RecordError(u"Duplicate attribute: Version");
                return nullptr;
            }
            const char16_t quote = context.ReadQuote();
            if (context.HasError())
                return nullptr;
            // The value ends at the same kind of quote that opened it, which is why the quote is
            // kept and expected again.
            document->SetVersion(context.ReadAttributeValue(0, quote));
            if (!context.ExpectChar(quote))
                return nullptr;
            haveVersion = true;
            continue;
        }
        if (!haveVersion) {
            context.RecordError(u"Mandatory attribute missing: Version in ZELDB");
            return nullptr;
        }
        break;
    }
    context.SkipBlanks();
    if (context.HasError())
        return nullptr;
    // A document written as an empty element is valid and has a version but no lists.
    if (context.Match2(u'/', u'>'))
        return document;
    if (!context.ExpectChar(u'>'))
        return nullptr;

    // The four lists are each optional but come in this order only. A list that stands too early
    // is passed over by the later steps and then fails at the demand for "</ZELDB>".
    CXMLZELDatabase& d = *document;
    context.SkipBlanks();
    if (!context.HasError() && context.MatchTag(u"<KeywordList"))
        ReadOneOrMore(context, u"KeywordList", u"Keyword", [&] {
            d.AddKeyword(ReadKeyword(context));
            return !context.HasError();
        });
    context.SkipBlanks();
    if (!context.HasError() && context.MatchTag(u"<CategoryList"))
        ReadOneOrMore(context, u"CategoryList", u"Category", [&] {
            d.AddCategory(ReadCategory(context));
            return !context.HasError();
        });
    context.SkipBlanks();
    if (!context.HasError() && context.MatchTag(u"<AssetList"))
        ReadZeroOrMore(context, u"AssetList", u"Asset", [&] {
            d.AddAsset(ReadAsset(context));
            return !context.HasError();
        });
    context.SkipBlanks();
    if (!context.HasError() && context.MatchTag(u"<FolderRootList"))
        ReadZeroOrMore(context, u"FolderRootList", u"FolderRoot", [&] {
            d.AddFolderRoot(ReadFolderRoot(context));
            return !context.HasError();
        });
    context.SkipBlanks();
    if (context.HasError() || !context.ExpectString(u"</ZELDB>"))
        return nullptr;
    return document;
}

} // namespace

namespace {

/// Every leaf name the document's elements have.
constexpr std::u16string_view kLeafNames[] = {
    u"Name",       u"Folder",     u"FileType",    u"ImageType",      u"SortOrder", u"CRC",        u"DBDate",
    u"Caption",    u"Label",      u"Author",      u"Notes",          u"Rating",    u"DiscID",     u"RootType",
    u"SysPath",    u"DBRootPath", u"VolumeLabel", u"FileSystemType", u"NewName",   u"Attributes", u"IconID"};

/// Where a name of two units or more lies in kLeafSlots: the document's names each have a slot.
constexpr std::size_t LeafSlot(std::u16string_view name)
{
    // For "Name" this is 78 + 6 * 97 + 4 = 664, and 664 % 64 gives slot 24. Both name[0] and
    // name[1] are read, so callers must rule out shorter names.
    return (std::size_t(name[0]) + 6 * std::size_t(name[1]) + name.size()) % 64;
}

constexpr std::array<std::u16string_view, 64> kLeafSlots = [] {
    std::array<std::u16string_view, 64> slots{};
    // Of two names with the same slot the later one would overwrite the earlier, which the
    // assertion below turns into a build error. A new leaf name that collides needs another
    // formula in LeafSlot.
    for (const std::u16string_view name : kLeafNames)
        slots[LeafSlot(name)] = name;
    return slots;
}();

constexpr bool EveryLeafHasItsSlot()
{
    for (const std::u16string_view name : kLeafNames)
        if (kLeafSlots[LeafSlot(name)] != name)
            return false;
    return true;
}
static_assert(EveryLeafHasItsSlot(), "two leaf names share a slot");

/// The document's own name equal to name; none (a null view) when it is none of them.
std::u16string_view LeafName(std::u16string_view name)
{
    // LeafSlot reads two units, so shorter names must leave before it is called.
    if (name.size() < 2)
        return {};
    // Any name lands in some slot, so the slot's text still has to be compared. An unused slot
    // holds a null view, which the test of data() rejects.
    const std::u16string_view known = kLeafSlots[LeafSlot(name)];
    // The code's literals are mostly the very texts of the table.
    const bool same = known.data() && ((known.data() == name.data() && known.size() == name.size()) || SameUnits(known, name));
    return same ? known : std::u16string_view();
}

/// The one lasting text of the name, so equal names are the same text; with add false, a null
/// view when the name was never held.
std::u16string_view LastingName(std::u16string_view name, bool add)
{
    // The usual way, which needs no lock, as the table is constant.
    if (const std::u16string_view known = LeafName(name); known.data())
        return known;
    // Names that are none of the document's. Names come from the code, never from a file, so the
    // few there are are kept once each for as long as the program runs.
    static std::mutex otherNamesGuard;
    // A set keeps its nodes in place as it grows, so views of the stored strings stay valid.
    // Elements hold such views and compare their addresses, hence no entry may ever be erased.
    static std::set<std::u16string, std::less<>> otherNames;
    const std::lock_guard lock(otherNamesGuard);
    if (const auto found = otherNames.find(name); found != otherNames.end())
        return *found;
    return add ? std::u16string_view(*otherNames.emplace(name).first) : std::u16string_view();
}

} // namespace

// A value set here can be found afterwards even when empty: after setting Label to an empty text,
// HasAttribute is true and WhenPresent writes an empty leaf. Text read from a file behaves
// differently and leaves an empty value absent.
void CXMLElement::SetAttribute(std::u16string_view name, std::u16string_view value)
{
    SetAttributeBy(name, [value](std::u16string& out) {
        out.append(value);
        return true;
    });
    // An empty value is held too.
    if (value.empty())
        Keep(name, m_values.size(), 0);
}

void CXMLElement::SetAttribute(std::u16string_view name, std::int64_t value)
{
    // The longest 64-bit value, with its sign, has 20 characters, so 24 are enough for both
    // arrays.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    char16_t units[24];
    std::copy(digits, end, units);
    SetAttribute(name, std::u16string_view(units, std::size_t(end - digits)));
}

// Records where in m_values the value of a name lies. Positions are kept instead of views, because
// the buffer may move when later values are added.
void CXMLElement::Keep(std::u16string_view name, std::size_t at, std::size_t length)
{
    const std::u16string_view held = LastingName(name, true);
    // Both names came from LastingName, so equal names have equal addresses and no text is
    // compared. A second value for a name redirects its entry, which keeps one entry per name.
    for (Entry& entry : m_entries) {
        if (entry.name.data() == held.data()) {
            // The old units stay in the buffer unused; values are seldom set twice.
            entry.at = static_cast<std::uint32_t>(at);
            entry.length = static_cast<std::uint32_t>(length);
            return;
        }
    }
    if (m_entries.empty())
        m_entries.reserve(8);
    m_entries.push_back({held, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(length)});
}

const CXMLElement::Entry* CXMLElement::Find(std::u16string_view name) const
{
    // Asks without adding, so looking up an unknown name does not enlarge the lasting set. A name
    // that was never held cannot be in any element, and the search can stop.
    const std::u16string_view held = LastingName(name, false);
    if (!held.data())
        return nullptr;
    for (const Entry& entry : m_entries)
        if (entry.name.data() == held.data())
            return &entry;
    return nullptr;
}

// The view points into m_values and holds only until another value is set on the element.
// GetAttribute gives a copy for longer use.
std::optional<std::u16string_view> CXMLElement::FindAttribute(std::u16string_view name) const
{
    if (const Entry* entry = Find(name))
        return std::u16string_view(m_values).substr(entry->at, entry->length);
    return std::nullopt;
}

std::u16string CXMLElement::GetAttribute(std::u16string_view name) const
{
    return std::u16string(FindAttribute(name).value_or(std::u16string_view()));
}

// True for a value that is present but empty, unlike a test of GetAttribute for an empty text.
bool CXMLElement::HasAttribute(std::u16string_view name) const
{
    return Find(name) != nullptr;
}

// The lists go out in the order AcceptDocument reads them. WriteList drops the empty ones, so an
// empty document is just the opening and closing tag around a line feed.
void CXMLZELDatabase::WriteTo(xmlBBuffer& out) const
{
    out.WriteString(std::u16string_view(u"<ZELDB Version=\""));
    out.WriteString(std::u16string_view(m_version));
    out.WriteString(std::u16string_view(u"\">\n"));
    WriteList(out, u"KeywordList", m_keywords, WriteKeyword);
    WriteList(out, u"CategoryList", m_categories, WriteCategory);
    WriteList(out, u"AssetList", m_assets, WriteAsset);
    WriteList(out, u"FolderRootList", m_roots, WriteFolderRoot);
    out.WriteString(std::u16string_view(u"</ZELDB>"));
}

// Holds the whole text in memory; Write sends large documents to the file in pieces instead.
std::u16string CXMLZELDatabase::ToText() const
{
    DocumentText out;
    WriteTo(out);
    return out.Take();
}

bool CXMLZELDatabase::Write(const std::filesystem::path& path) const
{
    SafeFileWriter writer;
    if (!writer.Open(orquil::text::Utf8ToUtf16(path.string())))
        return false;
    DocumentFile out(writer);
    WriteTo(out);
    // Finish must come first, as it writes the rest of the buffer. Commit is reached only when
    // every piece was written.
    return out.Finish() && writer.Commit();
}

// Gives a complete document or null. The error text is optional and is set only on failure, so a
// caller's string keeps its old content after a success.
std::unique_ptr<CXMLZELDatabase> CXMLZELDatabase::Parse(const std::filesystem::path& path, std::u16string* error)
{
    xmlBFileContext<std::u16string> context;
    if (!context.Open(orquil::text::Utf8ToUtf16(path.string()))) {
        if (error)
            *error = u"The file cannot be opened";
        return nullptr;
    }
    std::unique_ptr<CXMLZELDatabase> document = AcceptDocument(context);
    // Both are tested, so a recorded error discards even a document that was returned.
    if (context.HasError() || !document) {
        if (error)
            *error = context.GetErrorMessage();
        return nullptr;
    }
    return document;
}

// The whole file is parsed, not just its head, so damage near the end is found as well. The
// version must match exactly, and an unreadable file gives the same code as one of another
// version.
int CheckExchangeFile(const std::filesystem::path& path, const std::u16string& versionText)
{
    const auto document = CXMLZELDatabase::Parse(path);
    return document && document->GetVersion() == versionText ? kDBSuccess : kDBImportUnusable;
}
