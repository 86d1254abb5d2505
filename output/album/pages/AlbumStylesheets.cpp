// The album's stylesheet processor over the XSLT library, the module the programs open for it.

#include "output/album/AlbumStylesheets.h"

#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xalanc/XSLT/XSLTInputSource.hpp>
#include <xalanc/XSLT/XSLTResultTarget.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>

#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

namespace xc = XERCES_CPP_NAMESPACE;
namespace xl = XALAN_CPP_NAMESPACE;

namespace album {

namespace {

void EnsureXalan()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The XML library counts its starts: this one is ended here, after the processor.
        xc::XMLPlatformUtils::Initialize();
        xl::XalanTransformer::initialize();
        std::atexit([] {
            xl::XalanTransformer::terminate();
            xc::XMLPlatformUtils::Terminate();
        });
    });
}

class CPageRun final : public IAlbumPageRun {
public:
    bool Parse(const std::u16string& document)
    {
        m_transformer.setEscapeURLs(xl::XalanTransformer::eEscapeURLsNo);
        return m_transformer.parseSource(xl::XSLTInputSource(document.c_str()), m_source) == 0 && m_source;
    }
    ~CPageRun() override
    {
        for (auto& [path, compiled] : m_compiled)
            if (compiled)
                m_transformer.destroyStylesheet(compiled);
        if (m_source)
            m_transformer.destroyParsedSource(m_source);
    }

    void SetParameter(const std::u16string& name, const std::u16string& expression) override
    {
        m_parameters[name] = expression;
    }

    bool Transform(const std::u16string& stylesheet, std::string& page) override
    {
        const xl::XalanCompiledStylesheet*& compiled = m_compiled[stylesheet];
        if (!compiled &&
            (m_transformer.compileStylesheet(xl::XSLTInputSource(stylesheet.c_str()), compiled) != 0 || !compiled)) {
            m_compiled.erase(stylesheet);
            return false;
        }
        m_transformer.clearStylesheetParams();
        for (const auto& [name, expression] : m_parameters)
            m_transformer.setStylesheetParam(xl::XalanDOMString(name.c_str()), xl::XalanDOMString(expression.c_str()));
        std::ostringstream html;
        xl::XSLTResultTarget target(html);
        if (m_transformer.transform(*m_source, compiled, target) != 0)
            return false;
        page = html.str();
        return true;
    }

private:
    xl::XalanTransformer m_transformer;
    const xl::XalanParsedSource* m_source = nullptr;
    std::map<std::u16string, const xl::XalanCompiledStylesheet*> m_compiled;
    std::map<std::u16string, std::u16string> m_parameters;
};

class CStylesheets final : public IAlbumStylesheets {
public:
    std::unique_ptr<IAlbumPageRun> Open(const std::u16string& document) override
    {
        EnsureXalan();
        auto run = std::make_unique<CPageRun>();
        if (!run->Parse(document))
            return nullptr;
        return run;
    }
};

} // namespace

} // namespace album

extern "C" __attribute__((visibility("default"))) album::IAlbumStylesheets* OrquilAlbumStylesheets()
{
    static album::CStylesheets stylesheets;
    return &stylesheets;
}
