#pragma once
// The one start of the XML library for the whole program and the parser settings every read of
// outside XML uses (category texts carried in files, catalogue exchange files): no validation, no
// DTD or entity fetched from outside, and a bounded number of entity expansions, so a document of
// nested entities cannot exhaust memory.

#include <xercesc/util/XercesDefs.hpp>

#include <string>

XERCES_CPP_NAMESPACE_BEGIN
class XercesDOMParser;
class SecurityManager;
class XMLException;
class SAXParseException;
XERCES_CPP_NAMESPACE_END

class CXercesLibrary {
public:
    /// Entity expansions one document may make; the parse fails past it.
    static constexpr unsigned kEntityExpansionLimit = 100;

    /// Starts the library once (thread-safe); it is shut down when the program ends.
    static void Ensure();
    /// Applies the safe settings; security must live as long as the parser parses.
    static void ApplySafeSettings(XERCES_CPP_NAMESPACE::XercesDOMParser& parser,
                                  XERCES_CPP_NAMESPACE::SecurityManager& security);
    /// The library's message of an error, as UTF-8.
    static std::string MessageOf(const XERCES_CPP_NAMESPACE::XMLException& error);
    static std::string MessageOf(const XERCES_CPP_NAMESPACE::SAXParseException& error);
};
