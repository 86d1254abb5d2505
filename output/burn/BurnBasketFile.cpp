/*
 * Stores a disc basket as XML and builds it again from that text. Serialize writes the version,
 * two settings and the folder tree into one string, which Save hands to a SafeFileWriter. Load
 * reads the whole file and passes it to LoadText, which checks the header elements before a Reader
 * walks the tree. Inside that walk a failure or a cancel is thrown as a LoadFailure and turned
 * into the return code in LoadText. The caller's model is replaced only once everything has been
 * read.
 */
#include "output/burn/BurnBasketFile.h"

#include "core/CXMLParser.h"
#include "core/ReplaceFileSafely.h"
#include "core/ShellItemList.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "platform/base/Text.h"

using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16;

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string_view>

namespace {

// Upper case is part of the format: DecodeBasketPidl refuses a to f.
constexpr char16_t kHex[] = u"0123456789ABCDEF";

/// Raised while folders and files are read; the top of the read turns it into its result.
struct LoadFailure {
    // One of CBurnPersistenceEngine's load results; the Reader throws kLoadCancelled and
    // kLoadMalformed.
    int code;
};

/// The stored form of a list (see EncodeBasketPidl), appended in either width.
template <class Text> void AppendBasketPidl(Text& text, LPCITEMIDLIST list)
{
    // A null list is stored as size 0, "00000000" with nothing after it, which DecodeBasketPidl
    // gives back as an empty block.
    const std::span<const std::byte> bytes = list ? PidlBytes(list) : std::span<const std::byte>();
    const auto size = static_cast<std::uint32_t>(bytes.size());
    // Writes one byte as two digits, the high one first: 0x4F becomes "4F".
    auto put = [&](unsigned value) {
        text += static_cast<typename Text::value_type>(kHex[(value >> 4) & 0xF]);
        text += static_cast<typename Text::value_type>(kHex[value & 0xF]);
    };
    // The size goes first, lowest byte first: 22 bytes (0x16) give "16000000". DecodeBasketPidl
    // reads it in the same order.
    for (int shift = 0; shift < 32; shift += 8)
        put((size >> shift) & 0xFF);
    for (std::byte b : bytes)
        put(static_cast<unsigned>(b));
}

/// The file's text is written straight as UTF-8, in the form the shared XML writer gives a tree of
/// these elements: building that tree first costs a large basket many times the file's size.
class BasketWriter {
public:
    // Keeps a reference, so the string must outlive the writer.
    explicit BasketWriter(std::string& out) : m_out(out) {}

    /// `<name>text</name>`, or `<name />` for no text; the text escaped as element text.
    void Element(std::string_view name, std::u16string_view text)
    {
        if (text.empty()) {
            Open(name, " />");
            return;
        }
        // The scratch buffer is a member so that its memory serves one element after another. The
        // view below points into it, so it must not change until the text is appended.
        Utf16ToUtf8(text, m_scratch);
        Open(name, ">");
        std::string_view rest = m_scratch;
        // Copies the plain run before each special character, then its entity: "a&b<c" becomes
        // "a&amp;b&lt;c". The search runs over the source text and not the output, so the "&" of
        // an entity just written is not escaped again.
        for (std::size_t special; (special = rest.find_first_of("&<>")) != std::string_view::npos;) {
            m_out.append(rest.substr(0, special));
            m_out += rest[special] == '&' ? "&amp;" : rest[special] == '<' ? "&lt;" : "&gt;";
            rest.remove_prefix(special + 1);
        }
        m_out.append(rest);
        Close(name);
    }

    // Calls itself for each subfolder, writing name, subfolders and then files. Reader::ReadFolder
    // takes the two groups up in the same order.
    void Folder(const CBurnFolder& folder)
    {
        Open("Folder", ">");
        Element("Name", folder.GetName());
        for (const CBurnFolder* child = folder.GetFirstSubfolder(); child; child = child->GetNextFolder())
            Folder(*child);
        for (const auto& file : folder.GetFiles()) {
            Open("File", ">");
            Element("Name", file->GetName());
            Element("Path", file->GetPath());
            Open("Pidl", ">");
            // Goes straight into the output without Element, since hex digits need no escaping.
            AppendBasketPidl(m_out, file->GetEntry()->GetPIDL().Get());
            Close("Pidl");
            Close("File");
        }
        Close("Folder");
    }

    // The end argument decides the form: ">" leaves the element open for a matching Close, " />"
    // finishes it at once.
    void Open(std::string_view name, std::string_view end)
    {
        m_out += '<';
        m_out.append(name);
        m_out.append(end);
    }
    void Close(std::string_view name)
    {
        m_out += "</";
        m_out.append(name);
        m_out += '>';
    }

private:
    std::string& m_out;
    std::string m_scratch;
};

// A missing node and a node without text both give an empty string, so callers that must tell them
// apart test the pointer first.
std::u16string TextOf(const XMLNode* node)
{
    const std::u16string* text = node ? node->GetText() : nullptr;
    return text ? *text : std::u16string();
}

/// The C run time's decimal conversion: optional blanks and sign, leading digits, 0 without any.
long long LeadingInteger(const std::u16string& text)
{
    // For example, " -12x" gives -12, and "x" gives 0.
    std::size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    long long value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        // Further digits are read but ignored once the value reaches 10^12, which keeps it below
        // 10^13 and so far from overflow.
        if (value < 1000000000000LL)
            value = value * 10 + (text[at] - u'0');
    }
    return negative ? -value : value;
}

/// The version text as it stands in the file: the shared parser trims element text, and a
/// version with a trailing blank is another version.
std::u16string RawVersionText(std::u16string_view text, const XMLNode* parsed)
{
    // Looks for the bare tag. A version element written another way, such as "<Version />", falls
    // back to the parsed text.
    const std::size_t open = text.find(u"<Version>");
    if (open == std::u16string_view::npos)
        return TextOf(parsed);
    // Nine is the length of "<Version>". From "<Version>2 </Version>" this takes "2 ", blank
    // included.
    const std::size_t start = open + 9;
    const std::size_t end = text.find(u'<', start);
    std::u16string raw(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
    // The raw text still holds the entities that Element wrote, so they are undone before the
    // comparison.
    UnescapeXmlText(raw);
    return raw;
}

// Fills an existing tree from the parsed nodes. It keeps references to the entry source and the
// progress object, and it leaves by exception from any depth; the tree is then incomplete and
// LoadText discards it.
class Reader {
public:
    Reader(CBurnFolder::IChangeHandler* handler, IEntryDataManager& data, CBurnPersistenceEngine::IProgress& progress)
        : m_handler(handler), m_data(data), m_progress(progress)
    {
    }

    // Reads the contents of a folder that already exists; its own name was dealt with by the
    // caller, either LoadText for the root or the loop below.
    void ReadFolder(CTree& tree, CBurnFolder& folder, const XMLNode& node)
    {
        // Runs once per folder, before its children, so a tree of folders without files can be
        // cancelled too.
        m_progress.PumpMessages();
        if (m_progress.IsCancelled())
            throw LoadFailure{CBurnPersistenceEngine::kLoadCancelled};
        for (const auto& child : node.GetChildren()) {
            if (child->GetName() != u"Folder")
                continue;
            const XMLNode* name = child->FindChild(u"Name");
            if (!name)
                throw LoadFailure{CBurnPersistenceEngine::kLoadMalformed};
            auto* sub = new CBurnFolder(TextOf(name), m_handler);
            tree.AppendChild(&folder, sub);
            ReadFolder(tree, *sub, *child);
        }
        // A second pass over the same children: files are added after all subfolders, wherever
        // they stand among them in the text.
        for (const auto& child : node.GetChildren()) {
            if (child->GetName() == u"File")
                ReadFile(folder, *child);
        }
    }

    // Set when a missing file was left out with the user's consent; LoadText passes it on after a
    // complete read.
    bool droppedMissing = false;

private:
    void ReadFile(CBurnFolder& folder, const XMLNode& node)
    {
        const XMLNode* name = node.FindChild(u"Name");
        const XMLNode* path = node.FindChild(u"Path");
        const XMLNode* pidl = node.FindChild(u"Pidl");
        if (!name || !path || !pidl)
            throw LoadFailure{CBurnPersistenceEngine::kLoadMalformed};
        // Damaged hex is no error here: it gives an empty block, and the entry then depends on the
        // path alone.
        const std::vector<std::byte> bytes = DecodeBasketPidl(TextOf(pidl));
        // The path is tried first; the stored item list helps only when the path gives no entry.
        DirEntryRefCountPtr entry = m_data.GetDirEntryFromPathString(TextOf(path), {});
        if (!entry && !bytes.empty()) {
            UniquePidl list = PidlFromBytes(bytes);
            if (list)
                entry = m_data.GetDirEntryFromPidl(list.get());
        }
        if (!entry)
            return;
        // The entry's own path is checked, which can differ from the stored one when the item list
        // led to it.
        const std::u16string full = entry->GetPath();
        std::error_code error;
        // The overload with an error code does not throw, so a file that cannot be examined counts
        // as missing, as does a directory.
        if (std::filesystem::is_regular_file(std::filesystem::path(Utf16ToUtf8(full)), error)) {
            // Takes the name from the basket, so a file given another name for the disc keeps it.
            folder.AddFile(std::make_unique<CBurnFile>(entry, TextOf(name)));
        } else {
            // Refusing to go on without the file ends the whole load as cancelled.
            if (!m_progress.AskContinueWithoutMissing())
                throw LoadFailure{CBurnPersistenceEngine::kLoadCancelled};
            droppedMissing = true;
        }
        // Steps for dropped files as well as added ones, then looks for a cancel after each.
        m_progress.Step(full);
        if (m_progress.IsCancelled())
            throw LoadFailure{CBurnPersistenceEngine::kLoadCancelled};
    }

    CBurnFolder::IChangeHandler* m_handler;
    IEntryDataManager& m_data;
    CBurnPersistenceEngine::IProgress& m_progress;
};

} // namespace

std::u16string EncodeBasketPidl(LPCITEMIDLIST list)
{
    std::u16string text;
    // Two digits for each byte, the four size bytes included: a 22-byte list takes 52 characters.
    text.reserve(2 * ((list ? PidlBytes(list).size() : 0) + 4));
    AppendBasketPidl(text, list);
    return text;
}

std::vector<std::byte> DecodeBasketPidl(std::u16string_view text)
{
    auto digit = [](char16_t ch) -> int {
        if (ch >= u'0' && ch <= u'9')
            return ch - u'0';
        if (ch >= u'A' && ch <= u'F')
            return ch - u'A' + 10;
        return -1;
    };
    // Eight digits hold the size alone, and an odd count cannot form bytes. As with every other
    // flaw found below, the result is an empty vector.
    if (text.size() < 8 || text.size() % 2 != 0)
        return {};
    std::vector<std::byte> block;
    block.reserve(text.size() / 2);
    for (std::size_t at = 0; at < text.size(); at += 2) {
        const int high = digit(text[at]);
        const int low = digit(text[at + 1]);
        if (high < 0 || low < 0)
            return {};
        block.push_back(static_cast<std::byte>(high * 16 + low));
    }
    // Goes from the fourth byte back to the first, undoing the low-byte-first order: "16000000"
    // gives 22 again.
    std::uint32_t size = 0;
    for (int i = 3; i >= 0; --i)
        size = (size << 8) | static_cast<std::uint32_t>(block[static_cast<std::size_t>(i)]);
    // The stored size must account for exactly the bytes that follow it.
    if (size == 0 || static_cast<std::uint64_t>(size) + 4 != block.size())
        return {};
    // Drops the four size bytes and keeps the list itself.
    std::vector<std::byte> list(block.begin() + 4, block.end());
    // Built only as a test that the bytes form a list; callers get the bytes and build their own.
    if (!PidlFromBytes(list))
        return {};
    return list;
}

// The element names and their nesting must match what LoadText looks up. The text is UTF-8
// throughout, as its declaration says.
std::string CBurnPersistenceEngine::Serialize(std::u16string_view version, const CBurnModel& model)
{
    std::string text;
    BasketWriter writer(text);
    text += "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    writer.Open("BurnBasket", ">");
    writer.Element("Version", version);
    writer.Element("HasCustomSort", Utf8ToUtf16(std::to_string(model.GetHasCustomSort())));
    writer.Element("IncludeCatalog", Utf8ToUtf16(std::to_string(model.GetIncludeCatalog())));
    writer.Open("Tree", ">");
    writer.Folder(*model.GetRoot());
    writer.Close("Tree");
    writer.Close("BurnBasket");
    return text;
}

bool CBurnPersistenceEngine::Save(std::u16string_view version, const CBurnModel& model, const std::u16string& path) const
{
    // The text is complete before the file is opened, and Commit is reached only when every byte
    // was written.
    const std::string bytes = Serialize(version, model);
    SafeFileWriter writer;
    if (!writer.Open(path) || !writer.WriteAll(bytes.data(), bytes.size()))
        return false;
    return writer.Commit();
}

int CBurnPersistenceEngine::Load(std::u16string_view version, std::unique_ptr<CBurnModel>& out,
                                 const std::u16string& path, IEntryDataManager& data, IProgress& progress,
                                 bool* droppedMissing) const
{
    std::ifstream file(std::filesystem::path(Utf16ToUtf8(path)), std::ios::binary);
    if (!file)
        return kLoadUnreadable;
    // Read in one block: a large basket read character by character is slow.
    std::ostringstream block;
    block << file.rdbuf();
    // Only a read error stops here. An empty file sets a fail state on block, not on file, and
    // goes on to LoadText as empty text.
    if (file.bad())
        return kLoadUnreadable;
    const std::string bytes = std::move(block).str();
    return LoadText(version, out, bytes, data, progress, droppedMissing);
}

int CBurnPersistenceEngine::LoadText(std::u16string_view version, std::unique_ptr<CBurnModel>& out,
                                     std::string_view utf8, IEntryDataManager& data, IProgress& progress,
                                     bool* droppedMissing) const
{
    // Cleared first, so every early return below leaves it false.
    if (droppedMissing)
        *droppedMissing = false;
    zel::CXMLParser document;
    const std::u16string text = Utf8ToUtf16(utf8);
    if (!document.Parse(text) || !document.GetRoot())
        return kLoadMalformed;
    // The parser's root may be the basket itself or a node that holds it.
    const XMLNode* basket = document.GetRoot()->GetName() == u"BurnBasket" ? document.GetRoot()
                                                                            : document.GetRoot()->FindChild(u"BurnBasket");
    if (!basket)
        return kLoadMalformed;
    const XMLNode* versionNode = basket->FindChild(u"Version");
    // Compared exactly, and before the other elements, so a basket of another version is reported
    // as such even if the rest would not be understood. A missing version counts as a wrong one.
    if (!versionNode || RawVersionText(text, versionNode) != version)
        return kLoadWrongVersion;
    const XMLNode* sortNode = basket->FindChild(u"HasCustomSort");
    if (!sortNode)
        return kLoadMalformed;
    // Only 0 and 1 are accepted, though by leading digits: "1x" passes as 1, an empty element as
    // 0, and "2" is malformed.
    const long long hasCustomSort = LeadingInteger(TextOf(sortNode));
    if (hasCustomSort != 0 && hasCustomSort != 1)
        return kLoadMalformed;
    const XMLNode* catalogNode = basket->FindChild(u"IncludeCatalog");
    if (!catalogNode)
        return kLoadMalformed;
    // Unlike the sort flag, this number is not held to 0 or 1.
    const auto includeCatalog = static_cast<std::int32_t>(LeadingInteger(TextOf(catalogNode)));
    // A gap at any step carries a null forward, so the one test of nameNode covers Tree, Folder
    // and Name.
    const XMLNode* treeNode = basket->FindChild(u"Tree");
    const XMLNode* rootNode = treeNode ? treeNode->FindChild(u"Folder") : nullptr;
    const XMLNode* nameNode = rootNode ? rootNode->FindChild(u"Name") : nullptr;
    if (!nameNode)
        return kLoadMalformed;

    // The root folder is made here with its name; the Reader then adds only what lies in it.
    std::unique_ptr<CTree> tree = MakeBurnTree(TextOf(nameNode), m_handler);
    Reader reader(m_handler, data, progress);
    try {
        // The cast relies on MakeBurnTree giving the tree a CBurnFolder as its root.
        reader.ReadFolder(*tree, *static_cast<CBurnFolder*>(tree->GetRoot()), *rootNode);
    } catch (const LoadFailure& failure) {
        return failure.code;
    }
    if (droppedMissing)
        *droppedMissing = reader.droppedMissing;
    // The first touch of out: after any failure above, the caller still has the model it had
    // before.
    out = std::make_unique<CBurnModel>(std::move(tree), static_cast<std::int32_t>(hasCustomSort), includeCatalog);
    return kLoadDone;
}
