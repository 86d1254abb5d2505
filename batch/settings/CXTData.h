#pragma once
// Typed values of the settings table. A profile is read as text, so in practice the values are
// texts (CXTStr) and element markers (CXTNull), and all conversion work happens in CXTStr.

#include "platform/base/CString.h"

#include <cstdint>
#include <new>

/// A refused conversion; its text names what was refused (nothing shows it to the user).
class CXTException {
public:
    explicit CXTException(CString text) : m_text(std::move(text)) {}
    const CString& GetText() const { return m_text; }

private:
    CString m_text;
};

class CXTData {
public:
    enum Kind : int32_t {
        KIND_NONE = -1,
        KIND_INT = 0,
        KIND_NULL = 1,
        KIND_LONG = 2,
        KIND_DOUBLE = 3,
        KIND_STRING = 4,
        KIND_POINTER = 5
    };

    virtual ~CXTData() = default;
    /// A new value of the same class and payload; the caller owns it.
    virtual CXTData* Clone() const = 0;
    virtual int32_t GetInt();
    virtual int32_t GetLong();
    virtual int32_t GetBool();
    virtual double GetDouble();
    virtual CString GetText() const = 0;

    static CString GetKindName(int32_t kind);

    int32_t GetKind() const { return m_kind; }
    int32_t GetField() const { return m_field; }
    int32_t GetRecord() const { return m_record; }
    void SetPlace(int32_t field, int32_t record)
    {
        m_field = field;
        m_record = record;
    }
    const CString& GetErrorText() const { return m_errorText; }

protected:
    explicit CXTData(int32_t kind) : m_kind(kind) {}
    CXTData(const CXTData&) = default;
    /// Keeps the text as the last failure and throws it.
    [[noreturn]] void Fail(const CString& text) const;
    /// A copy that has never been stored and has no failure of its own; running out of memory
    /// is refused like any other request.
    template <class T> CXTData* CloneOf(const T& self) const
    {
        try {
            CXTData* copy = new T(self);
            copy->m_field = -1;
            copy->m_record = -1;
            copy->m_errorText = CString();
            return copy;
        } catch (const std::bad_alloc&) {
            Fail(CString(u"allocation of a copy failed"));
        }
    }
    /// The abstract class refusing a type.
    [[noreturn]] void Refuse(const char16_t* type);

private:
    int32_t m_field = -1;
    int32_t m_record = -1;
    int32_t m_kind = KIND_NONE;
    mutable CString m_errorText;
};

class CXTInt : public CXTData {
public:
    explicit CXTInt(int32_t value) : CXTData(KIND_INT), m_value(value) {}
    CXTData* Clone() const override;
    int32_t GetInt() override { return m_value; }
    CString GetText() const override;

private:
    int32_t m_value;
};

class CXTLong : public CXTData {
public:
    explicit CXTLong(int32_t value) : CXTData(KIND_LONG), m_value(value) {}
    CXTData* Clone() const override;
    int32_t GetLong() override { return m_value; }
    CString GetText() const override;

private:
    int32_t m_value;
};

class CXTDouble : public CXTData {
public:
    explicit CXTDouble(double value) : CXTData(KIND_DOUBLE), m_value(value) {}
    CXTData* Clone() const override;
    double GetDouble() override { return m_value; }
    CString GetText() const override;

private:
    double m_value;
};

class CXTNull : public CXTData {
public:
    CXTNull() : CXTData(KIND_NULL) {}
    CXTData* Clone() const override;
    CString GetText() const override { return CString(u"<CXTNull>"); }
};

class CXTPointer : public CXTData {
public:
    explicit CXTPointer(void* value) : CXTData(KIND_POINTER), m_value(value) {}
    CXTData* Clone() const override;
    CString GetText() const override;
    void* GetPointer() const { return m_value; }

private:
    void* m_value;
};

class CXTStr : public CXTData {
public:
    explicit CXTStr(CString text) : CXTData(KIND_STRING), m_text(std::move(text)) {}
    CXTData* Clone() const override;
    /// An optional sign and decimal digits only; a number past 32 bits is refused.
    int32_t GetInt() override;
    /// "TRUE" or "FALSE" in any case.
    int32_t GetBool() override;
    /// An optional sign, then digits and "." only; the number is what the text begins with.
    double GetDouble() override;
    CString GetText() const override { return m_text; }

private:
    CString m_text;
};
