#include "app/main_form.h"
#include "app/picture_windows.h"
#include "app/program.h"
#include "app/standard_window.h"
#include "app/thesaurus.h"
#include "components/components.h"
#include "media/slide_image.h"
#include "settings/about_box.h"
#include "settings/codecs.h"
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
    // The codecs the start-up installs, and the media driver installed when a medium cannot be
    // opened.
    AddComponentFactory(BuildCodecInstaller);
    // The slide show of the picture areas, with the slide settings the options window keeps.
    AddComponentFactory([](IMainWindow& window, TComponents& components) {
        BuildSlideShow(window, components, [&window] {
            const auto* options = dynamic_cast<const TFormOptions*>(window.WindowComponents().Options.get());
            if (!options) return RSlideSettings{};
            const RSettings& s = options->Settings();
            return RSlideSettings{s.RunSlideShow, s.SlideShowTime, s.ImageSequence};
        });
    });
    // The popups, with the favourites; their items hand what they do not do themselves to the
    // window's dispatcher, silently, as a button would.
    AddComponentFactory([](IMainWindow& window, TComponents& components) {
        BuildPopups(window, components, [&window](const std::string& command) {
            window.ExecCommand(command, {}, true, kKindButton, 0);
        });
    });
    // The content trees, after the page viewers they open pages in.
    AddComponentFactory(BuildTreeViews);
    // The about box, made by the first "about" command.
    AddComponentFactory([](IMainWindow&, TComponents& components) { components.MakeAboutBox = MakeAboutBox; });
    // The standard form of the window and the help topics.
    AddComponentFactory(BuildStandardWindow);
    // The picture and help windows, asked whether they show a page.
    AddComponentFactory(BuildPictureWindows);
    // The thesaurus window, opened from the main viewer.
    AddComponentFactory(BuildThesaurus);
    return RunViewer(argc, argv);
}
