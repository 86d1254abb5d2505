#include "app/ProgramStartUp.h"
#include "app/ViewerDevelopInstall.h"

#include "app/COrquilApp.h"
#include "shell/services/ShellConstants.h"
#include "shell/services/CommandLine.h"
#include "shell/services/ShellHelpers.h"
#include "app/frames/ComponentManagerHostAdapter.h"
#include "app/frames/StartupWizardShell.h"
#include "batch/wizards/BatchBrowserTools.h"
#include "output/album/AlbumBrowserTools.h"
#include "output/builder/BuilderBrowserTools.h"
#include "output/creators/CreatorsBrowserTools.h"
#include "core/ui/DisplayProfiles.h"
#include "core/ui/ScreenFunctions.h"
#include "browser/IBrowser.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/ui/CDiscDialogs.h"
#include "imageio/Image.h"
#include "imageio/ui/SaveAsDialog.h"
#include "output/burn/BurnBasketPane.h"
#include "output/presentations/PicturePicker.h"
#include "platform/base/Text.h"
#include "platform/kernel/Process.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "tools/fileops/CSelectItemsDialog.h"
#include "tools/fileops/FileOperationDialogs.h"
#include "tools/fileops/ReplaceFileDlg.h"
#include "tools/compare/CompareBrowserTools.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/frame/COrquilVisualStyle.h"

namespace {

// The help pages' topic of the main program.
constexpr char16_t kMainHelpTopic[] = u"OrquilVantor7";
constexpr UINT kProductTitleString = 1034;

// Typed after a double click in the about box, it opens the credits.
constexpr char16_t kCreditsCode[] = u"wopf";

void ShowProgramAboutBox(HWND owner)
{
    ShowAboutBox(CProgramStartUp::AboutBoxParamsFor(orquil::widgets::WidgetFromHandle(owner)));
}

} // namespace

AboutBoxParams CProgramStartUp::AboutBoxParamsFor(QWidget* owner)
{
    AboutBoxParams params;
    params.parentWindow = owner;
    params.productName = orquil::lang::LoadString(kProductTitleString);
    params.versionString = kProductVersionText;
    params.helpFile = kMainHelpTopic;
    params.creditsCode = kCreditsCode;
    return params;
}

CProgramStartUp::CProgramStartUp()
    : m_installed(&m_prompts),
      // The dialogs' profile is named before the application object reads any choice kept there.
      m_app((orquil::dialogs::SetApplicationProfileName(COrquilApp::kProfileName), std::make_unique<COrquilApp>()))
{
    COrquilApp& app = *m_app;
    app.SetColorSchemeLoader([](int) {
        // The application has set the scheme; the style copies its colours: install it the first
        // time, refresh it after.
        if (COrquilVisualStyle* style = COrquilVisualStyle::Active())
            style->OnUpdateSystemColors();
        else
            COrquilVisualStyle::Install();
    });
    app.SetAboutBoxShower(ShowProgramAboutBox);
    app.SetStartupWizardShower([&app](HWND parent, int viewer, int foundDatabase) {
        CFramesStartupWizardHost host(
            app, [&app] { return app.GetGlobalOptions(); },
            [&app](int scheme) { app.LoadColorScheme(static_cast<DWORD>(scheme)); });
        RunStartupWizard(host, app.GetExecutablePath(), app.GetFirstOptions(), parent, viewer,
                         foundDatabase);
    });
    SetHelpOpener([](HWND window) { orquil::dialogs::ShowHelpTopic(window, kMainHelpTopic); });
    SetDiscDialogHelp([](int context) {
        orquil::dialogs::ShowHelpTopic(nullptr, orquil::text::Utf8ToUtf16(std::to_string(context)));
    });
}

CProgramStartUp::~CProgramStartUp()
{
    Exit();
}

std::u16string CProgramStartUp::CommandLineOf(int argc, char** argv)
{
    return CommandLineFromArgv(argc, argv);
}

bool CProgramStartUp::Start(std::u16string_view commandLine)
{
    // Before the catalogue, plug-ins and thumbnail threads start, so none of them makes an arena.
    orquil::LimitAllocatorArenas();
    // Likewise while there is one thread: the table of open files grown later waits on the others.
    orquil::ReserveDescriptorTable();
    // The Manage frame's batch tool commands run the batch tools: installed before the first
    // frame is made, which takes its tools when it is made.
    InstallBatchBrowserTools();
    InstallBatchViewerTools();
    // Create > Web album wraps the tools installed so far.
    InstallAlbumBrowserTools();
    // Create > PDF... wraps them in turn.
    InstallCreatorsBrowserTools();
    // Create > Slideshow Builder wraps them too.
    InstallBuilderBrowserTools();
    // Move to, Copy to and Extract to ask for their destination in the file operation dialog.
    InstallFileOperationDialogs();
    // Develop mode warns before developing a file whose settings live in a sidecar.
    InstallViewerStorageWarning();
    // A new catalogue leaves the system's folders and an installed program's folders out.
    COrquilApp::SetCatalogCreatedHandler(&ApplyNewCatalogueExclusions);
    // A component that asks for pictures gets the item picker.
    ComponentManagerHostAdapter::SetSelectItemsDialog(&SelectItemsForFrame);
    // So do the Add buttons of the PDF, presentation and slideshow builder wizards.
    orquil::presentations::SetPicturePicker([](QWidget* owner, IBrowser* frame, const std::u16string& title)
                                                -> std::optional<std::vector<std::u16string>> {
        using namespace orquil::fileops;
        const std::unique_ptr<ISelectItemsSource> source =
            MakeEntrySelectItemsSource(frame ? frame->GetDataManager() : nullptr);
        CXItemFilter filter;
        filter.flags = kFilterImagesOnly;
        const std::string caption = orquil::text::Utf16ToUtf8(title);
        CXSelectRequest request;
        request.parent = orquil::widgets::HandleFromWidget(owner);
        request.filter = &filter;
        request.caption = caption.empty() ? nullptr : caption.c_str();
        request.firstSwitch = 1;
        request.secondSwitch = -1;
        CCXSelectItemsDialog dialog(request, *source, owner, ItemPickerStartFolder(frame), frame);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.GetSelectedPaths();
    });
    // Every Manage frame's basket pane holds the burn basket; a name taken in it asks with the
    // file operations' replace dialog.
    InstallBurnBasket();
    SetBurnNameConflictDialog([](HWND owner, BurnNameQuestion& asked) {
        ReplaceFileQuestion question;
        question.sourcePath = asked.newPath;
        question.name = asked.name;
        const int answer = ShowBasketNameConflictDialog(orquil::widgets::WidgetFromHandle(owner), asked.existingPath,
                                                        question, asked.nameTaken);
        asked.name = question.name;
        asked.applyToAll = question.applyToAll;
        return answer;
    });
    // Tools > Compare opens the comparison window on the selected pictures.
    InstallImageComparison();
    // Displays and their colour profiles come from the window system before the first frame or a
    // print asked for on the command line needs them.
    InstallScreenDisplayProvider();
    orquil::color::InstallDisplayServerProfileProvider();
    if (!m_app || !m_app->InitInstance(commandLine))
        return false;
    InstallEmbeddedJpegMakerNoteReader();
    // Writing catalogue information into files ends with the summary and its error list.
    InstallEmbedSummary();
    // Save As asks for its target through the program's dialog.
    InstallSaveAsDialog();
    return true;
}

int CProgramStartUp::Exit()
{
    if (!m_app)
        return 1;
    const int code = m_app->ExitInstance();
    m_app.reset();
    return code;
}
