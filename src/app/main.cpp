#include "app/main_form.h"
#include "app/program.h"
#include "components/components.h"
#include "search/cool_dialog.h"
#include "search/scale_bar.h"
#include "settings/about_box.h"
#include "settings/font_dialog.h"
#include "settings/font_installer.h"
#include "settings/options.h"
#include "viewer/html_frame.h"
#include "viewer/popup_win.h"
#include "viewer/tree_views.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The options window first: it reads the settings the other components consult.
    AddComponentFactory(BuildOptions);
    // The skinned dialog, hidden, when the bundle has its layouts: the search fields stand on it.
    AddComponentFactory(BuildCoolDialog);
    // The page viewers' font dialog, over the window that asks for it.
    THtmlFrame::SetFontChooser([](RFontAttr& font) {
        return RunFontForm(QApplication::activeWindow(), font.Name, font.Color, font.Size, font.HotSpotColor,
                           font.Background);
    });
    // The font installer, before the page viewers that tell it the folder of every page.
    AddComponentFactory(BuildFontInstaller);
    // The page viewers, made only when the screen description has HTML areas.
    AddComponentFactory(BuildHtmlFrame);
    // The popups, with the favourites; their items hand what they do not do themselves to the
    // window's dispatcher, silently, as a button would.
    AddComponentFactory([](IMainWindow& window, TComponents& components) {
        BuildPopups(window, components, [&window](const std::string& command) {
            window.ExecCommand(command, {}, true, kKindButton, 0);
        });
    });
    // The content trees, after the page viewers they open pages in.
    AddComponentFactory(BuildTreeViews);
    // The progress bar of the search dialog.
    AddComponentFactory(BuildScaleBar);
    // The about box, made by the first "about" command.
    AddComponentFactory([](IMainWindow&, TComponents& components) { components.MakeAboutBox = MakeAboutBox; });
    return RunViewer(argc, argv);
}
