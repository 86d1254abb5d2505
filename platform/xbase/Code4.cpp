/*
 * Keeps the list of open tables and carries out the work that spans them: group locking,
 * unlocking, flushing and closing, plus error reporting and a text log. Tables enter and leave
 * through Register and Unregister, and the calls over the whole set walk that same list. Lock
 * requests are queued first and taken together by Lock. Negative codes are errors; zero and
 * positive codes are ordinary results that Error passes straight through.
 */
#include "platform/xbase/Code4.h"

#include "platform/xbase/Data4.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace orquil::xbase {

// An unlisted code gives an empty text, not a failure. The views refer to string literals, so
// callers may keep them.
std::string_view ErrorText(int code)
{
    switch (code) {
    case r4success: return "success";
    case r4after: return "positioned after the key";
    case r4eof: return "end of file";
    case r4bof: return "beginning of file";
    case r4unique: return "unique key already present";
    case r4uniqueContinue: return "unique key already present; record kept";
    case r4locked: return "locked by another user";
    case r4noCreate: return "file exists";
    case r4noOpen: return "file could not be opened";
    case r4noTag: return "tag not found";
    case e4close: return "closing file";
    case e4create: return "creating file";
    case e4len: return "determining file length";
    case e4lock: return "locking";
    case e4open: return "opening file";
    case e4access: return "access mode does not allow this";
    case e4read: return "reading file";
    case e4remove: return "removing file";
    case e4rename: return "renaming file";
    case e4seek: return "seeking";
    case e4unlock: return "unlocking";
    case e4write: return "writing file";
    case e4data: return "file is not a valid data file";
    case e4fieldName: return "unrecognized field name";
    case e4fieldType: return "value not valid for the field type";
    case e4recordLen: return "record length too large";
    case e4append: return "appending";
    case e4memoCorrupt: return "memo file corrupt";
    case e4entry: return "no current record";
    case e4index: return "index file corrupt";
    case e4tagName: return "tag name not valid or duplicated";
    case e4unique: return "unique key error";
    case e4tagInfo: return "tag information not valid";
    case e4commaExpected: return "comma or bracket expected";
    case e4complete: return "expression not complete";
    case e4dataName: return "data file name not located";
    case e4lengthErr: return "length not valid";
    case e4notConstant: return "constant expected";
    case e4numParms: return "wrong number of parameters";
    case e4overflow: return "overflow";
    case e4rightMissing: return "right bracket missing";
    case e4typeSub: return "sub-expression type mismatch";
    case e4unrecFunction: return "unrecognized function";
    case e4unrecOperator: return "unrecognized operator";
    case e4unrecValue: return "unrecognized value";
    case e4undetermined: return "undetermined";
    case e4tagExpr: return "tag expression not valid";
    case e4relate: return "relation error";
    case e4info: return "unexpected information";
    case e4memory: return "out of memory";
    case e4parm: return "unexpected parameter";
    case e4parmNull: return "null parameter";
    case e4struct: return "data structure not valid";
    default: return "";
    }
}

Code4::Code4() = default;

Code4::~Code4()
{
    CloseAll();
}

int Code4::Error(int code, int extra, std::string_view file, std::string_view description)
{
    // Returning here leaves m_error alone, so a later success does not clear an earlier error.
    if (code >= 0)
        return code;
    // Recorded before the errorMessages test: switching messages off silences the log and the
    // callback, but the code is still kept.
    m_error = code;
    if (!errorMessages)
        return code;
    std::string desc(description.empty() ? ErrorText(code) : description);
    std::string fileName(file);
    WriteLog("error", code, extra, fileName, desc);
    if (errorCallback)
        errorCallback(code, extra, fileName, desc);
    return code;
}

void Code4::Note(std::string_view file, std::string_view description)
{
    if (errorMessages)
        WriteLog("note", 0, 0, file, description);
}

void Code4::WriteLog(std::string_view kind, int code, int extra, std::string_view file, std::string_view description)
{
    if (logFolder.empty())
        return;
    std::filesystem::path log = logFolder / "C4.LOG";
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    // The %s conversions need terminated strings, which a string_view does not promise, hence the
    // copies.
    const std::string kindText(kind), desc(description), fileName(file);
    char line[1024];
    int n = std::snprintf(line, sizeof line, "%s %s %d (%d): %s; file %s\n", stamp, kindText.c_str(), code, extra,
                          desc.c_str(), fileName.c_str());
    // O_APPEND places each write at the current end of the file, so several writers do not
    // overwrite one another's lines.
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // snprintf returns the length the full text would have had. For a 1500-character message n
        // is 1500 but the buffer holds 1023 characters and a NUL, so 1023 bytes are written and
        // the closing newline is lost.
        if (n > 0 && ::write(fd, line, std::size_t(std::min(n, int(sizeof line) - 1))) < 0) {
            // The log is best effort; the code is still returned.
        }
        ::close(fd);
    }
}

void Code4::Register(Data4* data)
{
    m_tables.push_back(data);
}

void Code4::Unregister(Data4* data)
{
    m_tables.erase(std::remove(m_tables.begin(), m_tables.end(), data), m_tables.end());
    // Queued locks hold plain pointers to tables, so a departing table's requests must go too, or
    // Lock would call through a dangling pointer.
    m_pending.erase(
        std::remove_if(m_pending.begin(), m_pending.end(), [data](const PendingLock& p) { return p.data == data; }),
        m_pending.end());
}

Data4* Code4::FindAlias(std::string_view alias) const
{
    // Folds ASCII letters only, whatever the locale; other bytes must match exactly. If two tables
    // share an alias, the one registered first is found.
    auto upper = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'a' && c <= 'z')
                c = char(c - 32);
        return out;
    };
    std::string wanted = upper(alias);
    for (Data4* d : m_tables)
        if (upper(d->Alias()) == wanted)
            return d;
    return nullptr;
}

void Code4::LockAdd(Data4& data, long recno)
{
    // The record number also carries the kind of request: 0 stands for the append lock and -1 for
    // the whole table.
    m_pending.push_back({&data, recno});
}
void Code4::LockAddAppend(Data4& data)
{
    m_pending.push_back({&data, 0});
}
void Code4::LockAddAll(Data4& data)
{
    m_pending.push_back({&data, -1});
}
void Code4::LockClear()
{
    m_pending.clear();
}

// Any nonzero result, including the positive r4locked, stops the run and unlocks the tables that
// had already gained a lock here. The queue is emptied only on success, so after a failure another
// call tries the same requests again.
int Code4::Lock()
{
    std::vector<Data4*> touched;
    for (auto& p : m_pending) {
        int rc = p.data->DoLock(p.recno, false);
        if (rc != 0) {
            for (Data4* d : touched)
                d->Unlock(); // all or nothing
            return rc;
        }
        if (std::find(touched.begin(), touched.end(), p.data) == touched.end())
            touched.push_back(p.data);
    }
    m_pending.clear();
    return 0;
}

int Code4::Unlock()
{
    int result = 0;
    for (Data4* d : m_tables) {
        int rc = d->Unlock();
        // The first error is kept and the remaining tables are still unlocked; positive results
        // are not reported.
        if (rc < 0 && result == 0)
            result = rc;
    }
    return result;
}

int Code4::OptStart()
{
    m_optimizing = true;
    return 0;
}

int Code4::OptSuspend()
{
    // The flag is cleared even if the flush fails; the caller learns of that only from the result.
    int result = FlushAll();
    m_optimizing = false;
    return result;
}

int Code4::FlushAll()
{
    int result = 0;
    for (Data4* d : m_tables) {
        int rc = d->Flush();
        if (rc < 0 && result == 0)
            result = rc;
    }
    return result;
}

int Code4::CloseAll()
{
    int result = 0;
    // Close must take its table off m_tables, even when it reports an error, or this loop would
    // not end. Taking the last one each time avoids holding an iterator across that removal.
    while (!m_tables.empty()) {
        int rc = m_tables.back()->Close();
        if (rc < 0 && result == 0)
            result = rc;
    }
    return result;
}

} // namespace orquil::xbase
