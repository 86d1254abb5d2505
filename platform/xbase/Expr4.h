#pragma once
// xBase expressions for tag keys, tag filters and queries: fields (also alias->field),
// literals, string, numeric, date and logical operators, and the engine's functions.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::xbase {

class Data4;

enum class ExprType : char { Character = 'C', Numeric = 'N', Date = 'D', DateTime = 'T', Logical = 'L' };

/// One evaluated value. Dates are Julian day numbers; date-times add milliseconds since midnight.
struct Value {
    ExprType type = ExprType::Logical;
    std::string text;
    double number = 0;
    std::int32_t julian = 0;
    std::int32_t ms = 0;
    bool logical = false;
    /// Back to the default value, keeping the text's storage for the next one.
    void Reset()
    {
        type = ExprType::Logical;
        text.clear();
        number = 0;
        julian = ms = 0;
        logical = false;
    }
};

class Expr4 {
public:
    Expr4();
    ~Expr4();
    Expr4(Expr4&&) noexcept;
    Expr4& operator=(Expr4&&) noexcept;

    /// Compiles source against data's fields. Returns 0 or an e4 code (nothing is kept on failure).
    int Parse(Data4& data, std::string_view source);
    bool IsValid() const { return m_root != nullptr; }
    const std::string& Source() const { return m_source; }

    ExprType Type() const;
    /// Result length: the character width known at compile time, 8 for numbers and dates, 1 for logicals.
    int Len() const;

    /// Evaluates on the current record(s). Returns 0 or an e4 code.
    int Evaluate(Value& out) const;
    /// A logical expression's truth (1 or 0), or an e4 code.
    int True() const;
    /// The index key: characters blank-padded or cut to Len(); numbers, dates and date-times as
    /// 8 order-preserving bytes; logicals as "T" or "F".
    int Key(std::string& out) const;
    /// The key of the record at record (a whole record of the table this was parsed against),
    /// made without the table's current record, so that each thread may take tags of its own;
    /// false where the key needs the evaluator, which reads the current record.
    bool RecordKey(const char* record, std::string& out) const;
    /// As True for the record at record; -1 where the evaluator is needed.
    int RecordTrue(const char* record) const;
    /// Turns a value into the key form of this expression's type (for seeks).
    std::string KeyOf(const Value& value) const;
    void KeyOf(const Value& value, std::string& key) const;

    /// How keys are stored in a tag: integerKey gives 4 bytes (big-endian, sign bit flipped) for
    /// a number; nullPrefix puts one byte before each key, 0x80 for a value and 0x00 (then zeros)
    /// where a nullable field of the key is null.
    void SetKeyForm(bool integerKey, bool nullPrefix);
    bool NullPrefix() const { return m_nullPrefix; }
    bool IntegerKey() const { return m_integerKey; }
    /// Bytes of a key in the current form.
    int KeyLen() const;
    /// True when the expression is one field of type 'I' (its tags get 4-byte keys).
    bool IsIntegerField() const;
    /// True when a field of the expression can hold null (a nullable field of a table with null flags).
    bool UsesNullable() const;

    struct Node;

private:
    // How Key gets its bytes, chosen once by Parse: through the evaluator, or for the common
    // shapes from the record. Text, Integer, Double and DateTime: one field of that kind.
    // Joined: STR or STRZERO of numeric fields, alone or joined with +, as keys of joins are.
    enum class KeyRoad : char { Evaluate, Text, Integer, Double, DateTime, UpperLeft, Joined };
    // One STR or STRZERO call of the Joined road, its constants read once.
    struct KeyPart {
        const Node* field;
        int len;
        int dec;
        bool zeroes;
    };
    // record: the bytes of the record keyed, or null for the table's current record.
    bool DirectKey(char* at, std::size_t size, const char* record = nullptr) const;
    bool JoinedKey(char* at, std::size_t size, const char* record) const;
    bool OwnField(const Node* field) const;
    void NoteKeyLen();
    static void WriteIntegerKey(std::int32_t number, char* out);
    static std::int32_t IntegerKeyValue(double number);
    static void AppendIntegerKey(double number, std::string& key);
    static bool AnyNull(const Node* n);
    std::unique_ptr<Node> m_root;
    // Set by Parse where the expression is DELETED() under any number of .NOT.s (the filters of
    // most tags): True reads the record's mark without the evaluator.
    Data4* m_deletedOf = nullptr;
    bool m_deletedNot = false;
    // Set by Parse where the expression is comparisons of a binary number field with a constant
    // and the deleted mark, joined by .AND. (the other filters of tags): True reads the record.
    struct FilterTerm {
        enum class Kind : char { Deleted, Eq, Ne, Lt, Gt, Le, Ge } kind;
        bool deletedNot = false; // Deleted: the mark's truth turned over
        const Node* field = nullptr;
        double constant = 0;
    };
    bool CollectFilterTerms(const Node& n);
    bool TermTrue(const FilterTerm& term, const char* record = nullptr) const;
    std::vector<FilterTerm> m_terms;
    std::string m_source;
    Data4* m_data = nullptr;
    mutable Value m_value; // the last result, kept so that its text buffer is reused
    KeyRoad m_keyRoad = KeyRoad::Evaluate;
    std::vector<KeyPart> m_parts; // the Joined road's calls, in order
    mutable Value m_partValue;
    mutable std::string m_partText;
    int m_keyLen = 0; // KeyLen, known once the expression and the key form are
    bool m_integerKey = false;
    bool m_nullPrefix = false;
};

/// The key bytes of a number, date or date-time (order-preserving 8-byte form).
std::string NumericKey(double value);
double DateTimeKeyValue(std::int32_t julian, std::int32_t ms);

} // namespace orquil::xbase
