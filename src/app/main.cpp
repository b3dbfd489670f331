#include "app/main_form.h"
#include "app/program.h"
#include "components/components.h"
#include "media/avi_player.h"
#include "media/clip_player.h"
#include "media/start_clip.h"
#include "settings/about_box.h"
#include "settings/font_dialog.h"
#include "settings/options.h"
#include "viewer/html_frame.h"
#include "viewer/popup_win.h"
#include "viewer/tree_views.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The options window first: it reads the settings the other components consult.
    AddComponentFactory(BuildOptions);
    // The page viewers' font dialog, over the window that asks for it.
    THtmlFrame::SetFontChooser([](RFontAttr& font) {
        return RunFontForm(QApplication::activeWindow(), font.Name, font.Color, font.Size, font.HotSpotColor,
                           font.Background);
    });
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
    // The music's player with its fade event, and the clip player with the clip areas.
    AddComponentFactory(BuildMediaWindow);
    // The start clip, made by the start-up when the manual has one, and the 3D car clip, made by
    // the first "3d" command.
    AddComponentFactory([](IMainWindow&, TComponents& components) {
        components.MakeStartClip = MakeStartClip;
        components.MakeCarClip = MakeCarClip;
    });
    // The about box, made by the first "about" command.
    AddComponentFactory([](IMainWindow&, TComponents& components) { components.MakeAboutBox = MakeAboutBox; });
    return RunViewer(argc, argv);
}
