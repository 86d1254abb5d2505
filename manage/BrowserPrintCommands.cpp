// The printing and presentation commands: the print dialog in its launch modes, contact sheets,
// the print-layout product, the slideshow and its engine check, the screensaver set-up, the
// slideshow builder and the PDF and presentation wizards.
#include "manage/BrowserToolCommands.h"

#include "browser/IBrowser.h"

namespace orquil::browser::tools {

namespace {

constexpr int kSlideshowInfoIcon = 0x40;
constexpr int kSlideshowReleaseCode = 49;

/// The print dialog's launch kind and initial format of a command.
std::pair<int, int> PrintLaunch(UINT command)
{
    switch (command) {
    case FILE_PRINT_FORMAT1: return {1, 1};
    case FILE_PRINT_CONTACT: return {2, 2};
    case CREATE_CONTACTSHEET: return {3, 3};
    case FILE_PRINT_FORMAT4: return {4, 4};
    default: return {0, 1};
    }
}

} // namespace

bool ToolCommands::RunPrint(UINT command)
{
    const CDirRefTable selection = m_frame.Entries(kSourceActiveView);
    if (command == PRINT_PRINTOVA) {
        if (!m_tools.RunPrintLayout(selection))
            m_frame.ShowToolUnavailable(command);
        return true;
    }
    // A contact sheet shows every selected item, movies among them; printing takes pictures only.
    const CDirRefTable entries = command == CREATE_CONTACTSHEET ? selection : PrintableEntries(selection, m_facts);
    if (entries.GetCount() == 0)
        return true;
    const auto [kind, format] = PrintLaunch(command);
    if (!m_tools.Print(kind, format, entries))
        m_frame.ShowToolUnavailable(command);
    return true;
}

void ToolCommands::WarnSimpleEngine(UINT text)
{
    if (!m_frame.SlideshowWarningEnabled())
        return;
    const bool dontShowAgain = m_frame.AskEngineWarning(text);
    m_frame.SetSlideshowWarningEnabled(!dontShowAgain);
}

bool ToolCommands::CheckSlideShowAvailable()
{
    if (m_tools.TestSlideshowEngines().canRun)
        return true;
    m_frame.ShowMessage(kNoSlideshowEngineText, kNoSlideshowEngineCaption, kSlideshowInfoIcon);
    return false;
}

bool ToolCommands::RunSlideshowCommand(UINT command)
{
    const bool basket = m_frame.FocusedPane() == kPaneImageBasket;
    switch (command) {
    case CREATE_SLIDESHOW:
    case CREATE_SLIDESHOW_CONFIGURE: {
        if (!CheckSlideShowAvailable())
            return true;
        const SlideshowEngines engines = m_tools.TestSlideshowEngines();
        if (!engines.canRun) {
            m_frame.ShowMessage(kSlideshowEngineFailedText, 0, kSlideshowInfoIcon);
            return true;
        }
        if (!engines.fullEngine)
            WarnSimpleEngine(kSimpleEngineSlideshowText);
        m_frame.NotifyUpdate(kSlideshowReleaseCode);
        if (!m_tools.RunSlideshow(command == CREATE_SLIDESHOW_CONFIGURE, basket))
            m_frame.ShowToolUnavailable(command);
        return true;
    }
    case CREATE_GALLIVO:
    case CREATE_SLIDORA: {
        if (!CheckSlideShowAvailable())
            return true;
        if (!m_tools.TestSlideshowEngines().fullEngine)
            WarnSimpleEngine(command == CREATE_GALLIVO ? kSimpleEngineScreensaverText : kSimpleEngineBuilderText);
        bool ran = false;
        if (command == CREATE_GALLIVO) {
            ran = m_tools.RunScreensaverSetup();
        } else {
            SetRunning(1);
            ran = m_tools.RunSlideshowBuilder(basket);
            SetRunning(0);
        }
        if (!ran)
            m_frame.ShowToolUnavailable(command);
        return true;
    }
    case CREATE_PDF:
    case CREATE_PPT: {
        SetRunning(1);
        const bool ran = command == CREATE_PDF ? m_tools.RunPdfWizard(basket) : m_tools.RunPresentationWizard(basket);
        SetRunning(0);
        if (!ran)
            m_frame.ShowToolUnavailable(command);
        return true;
    }
    default:
        return false;
    }
}

} // namespace orquil::browser::tools
