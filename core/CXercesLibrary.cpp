#include "core/CXercesLibrary.h"

#include "platform/base/Text.h"

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>

namespace xc = XERCES_CPP_NAMESPACE;

namespace {

// Started on first use and shut down with the other statics; parsers and documents live only
// inside calls, so none outlives it.
class LibraryLifetime {
public:
    LibraryLifetime() { xc::XMLPlatformUtils::Initialize(); }
    ~LibraryLifetime() { xc::XMLPlatformUtils::Terminate(); }
    LibraryLifetime(const LibraryLifetime&) = delete;
    LibraryLifetime& operator=(const LibraryLifetime&) = delete;
};

std::string Utf8Of(const XMLCh* text)
{
    // XMLCh is char16_t on this platform.
    return text ? orquil::text::Utf16ToUtf8(reinterpret_cast<const char16_t*>(text)) : std::string();
}

} // namespace

void CXercesLibrary::Ensure()
{
    static const LibraryLifetime lifetime;
}

void CXercesLibrary::ApplySafeSettings(xc::XercesDOMParser& parser, xc::SecurityManager& security)
{
    parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setSkipDTDValidation(true);
    parser.setDisableDefaultEntityResolution(true);
    parser.setCreateEntityReferenceNodes(false);
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    parser.setSecurityManager(&security);
}

std::string CXercesLibrary::MessageOf(const xc::XMLException& error)
{
    return Utf8Of(error.getMessage());
}

std::string CXercesLibrary::MessageOf(const xc::SAXParseException& error)
{
    return Utf8Of(error.getMessage());
}
