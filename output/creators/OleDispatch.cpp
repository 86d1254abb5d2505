/*
 * Carries automation calls from typed wrappers to whatever server object the installed factory
 * makes. CreateDispatch asks the factory for the object, and Get, Call and Put all go through
 * InvokeHelper, which turns each failure into a COleDispatchException. The factory must be set
 * before the first CreateDispatch, and an object must exist before any call.
 */
#include "output/creators/OleDispatch.h"

namespace orquil::creators {

namespace {

// The one factory of the process. As a local static it is built on first use, so it can be set
// even during static initialisation.
AutomationServerFactory& Factory()
{
    static AutomationServerFactory factory;
    return factory;
}

constexpr std::int32_t kNoServer = static_cast<std::int32_t>(0x800401F3u); // class string invalid
constexpr std::int32_t kTypeMismatch = static_cast<std::int32_t>(0x80020005u);
constexpr std::int32_t kNullObject = static_cast<std::int32_t>(0x80004003u);

} // namespace

AutomationValue AutomationValue::I4(std::int32_t value)
{
    AutomationValue v;
    v.vt = kVtI4;
    v.i4 = value;
    return v;
}

AutomationValue AutomationValue::R4(float value)
{
    AutomationValue v;
    v.vt = kVtR4;
    v.r4 = value;
    return v;
}

AutomationValue AutomationValue::Bstr(std::u16string value)
{
    AutomationValue v;
    v.vt = kVtBstr;
    v.bstr = std::move(value);
    return v;
}

AutomationValue AutomationValue::Object(AutomationPtr value)
{
    AutomationValue v;
    v.vt = kVtDispatch;
    v.object = std::move(value);
    return v;
}

void SetAutomationServerFactory(AutomationServerFactory factory)
{
    Factory() = std::move(factory);
}

bool COleDispatchDriver::CreateDispatch(const std::u16string& progId, COleException* error)
{
    // Stays the reported status when no factory is set; otherwise the factory may overwrite it.
    std::int32_t status = kNoServer;
    m_object = Factory() ? Factory()(progId, status) : nullptr;
    if (!m_object && error)
        error->status = status;
    return m_object != nullptr;
}

AutomationValue COleDispatchDriver::InvokeHelper(std::int32_t dispid, int kind, AutomationType resultType,
                                                 std::vector<AutomationValue> arguments)
{
    if (!m_object)
        throw COleDispatchException(AutomationError{kNullObject, u"No automation object.", u""});
    AutomationValue result;
    AutomationError error;
    if (!m_object->Invoke(dispid, kind, arguments, result, error))
        throw COleDispatchException(std::move(error));
    // kVtEmpty means that the caller wants no value, so whatever came back passes unchecked.
    if (resultType == kVtEmpty || resultType == kVtVariant)
        return result;
    // A reply of another type than asked is not trusted.
    if (result.vt != resultType || (resultType == kVtDispatch && !result.object))
        throw COleDispatchException(AutomationError{kTypeMismatch, u"The automation server answered a wrong type.", u""});
    return result;
}

COleDispatchDriver COleDispatchDriver::Get(std::int32_t dispid, std::vector<AutomationValue> arguments)
{
    // Asking for kVtDispatch makes InvokeHelper throw on a null object, so the driver returned
    // here holds one.
    return COleDispatchDriver(InvokeHelper(dispid, DISPATCH_PROPERTYGET, kVtDispatch, std::move(arguments)).object);
}

COleDispatchDriver COleDispatchDriver::Call(std::int32_t dispid, std::vector<AutomationValue> arguments)
{
    return COleDispatchDriver(InvokeHelper(dispid, DISPATCH_METHOD, kVtDispatch, std::move(arguments)).object);
}

void COleDispatchDriver::Put(std::int32_t dispid, AutomationValue value)
{
    // The result is dropped, and a refused put still throws.
    InvokeHelper(dispid, DISPATCH_PROPERTYPUT, kVtEmpty, {std::move(value)});
}

} // namespace orquil::creators
