#pragma once
// A small late-bound automation layer: objects answer calls by number (DISPID) and call kind with
// typed arguments, as the presentation program's automation servers do. The presentation build
// talks only to this; a server is either a recording fake (tests) or the bridge to the
// presentation program.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::creators {

using AutomationType = std::uint16_t;
inline constexpr AutomationType kVtEmpty = 0;
inline constexpr AutomationType kVtI4 = 3;
inline constexpr AutomationType kVtR4 = 4;
inline constexpr AutomationType kVtBstr = 8;
inline constexpr AutomationType kVtDispatch = 9;
inline constexpr AutomationType kVtVariant = 12;

inline constexpr int DISPATCH_METHOD = 1;
inline constexpr int DISPATCH_PROPERTYGET = 2;
inline constexpr int DISPATCH_PROPERTYPUT = 4;

class IAutomationObject;
using AutomationPtr = std::shared_ptr<IAutomationObject>;

/// One argument or result; only the member of its type is meaningful.
struct AutomationValue {
    AutomationType vt = kVtEmpty;
    std::int32_t i4 = 0;
    float r4 = 0;
    std::u16string bstr;
    AutomationPtr object;

    static AutomationValue I4(std::int32_t value);
    static AutomationValue R4(float value);
    static AutomationValue Bstr(std::u16string value);
    static AutomationValue Object(AutomationPtr value);
};

/// What a server reports of a failed call.
struct AutomationError {
    std::int32_t code = 0;
    std::u16string description;
    std::u16string source;
};

class IAutomationObject {
public:
    virtual ~IAutomationObject() = default;
    /// False with the error filled when the call failed.
    virtual bool Invoke(std::int32_t dispid, int kind, const std::vector<AutomationValue>& arguments,
                        AutomationValue& result, AutomationError& error) = 0;
};

/// A failed automation call, with the server's description and source.
class COleDispatchException : public std::exception {
public:
    explicit COleDispatchException(AutomationError error) : m_error(std::move(error)) {}
    const std::u16string& Description() const { return m_error.description; }
    const std::u16string& Source() const { return m_error.source; }
    std::int32_t Code() const { return m_error.code; }

private:
    AutomationError m_error;
};

/// The status of a failed CreateDispatch.
struct COleException {
    std::int32_t status = 0;
};

/// Makes the application object of a program id; null with the status set when it cannot.
using AutomationServerFactory = std::function<AutomationPtr(const std::u16string& progId, std::int32_t& status)>;
/// The factory CreateDispatch uses (null: no server, every creation fails).
void SetAutomationServerFactory(AutomationServerFactory factory);

class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    explicit COleDispatchDriver(AutomationPtr object) : m_object(std::move(object)) {}

    bool CreateDispatch(const std::u16string& progId, COleException* error = nullptr);
    void AttachDispatch(AutomationPtr object) { m_object = std::move(object); }
    void ReleaseDispatch() { m_object.reset(); }
    const AutomationPtr& Object() const { return m_object; }
    bool IsNull() const { return !m_object; }

    /// One call; throws COleDispatchException when the server reports a failure, or when the
    /// result is not of the asked type.
    AutomationValue InvokeHelper(std::int32_t dispid, int kind, AutomationType resultType,
                                 std::vector<AutomationValue> arguments = {});
    /// A call whose result is an object, wrapped in its own driver.
    COleDispatchDriver Get(std::int32_t dispid, std::vector<AutomationValue> arguments = {});
    COleDispatchDriver Call(std::int32_t dispid, std::vector<AutomationValue> arguments = {});
    void Put(std::int32_t dispid, AutomationValue value);

private:
    AutomationPtr m_object;
};

} // namespace orquil::creators
