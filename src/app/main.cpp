#include "app/main_form.h"
#include "app/program.h"
#include "app/thesaurus.h"
#include "archive/unrar.h"
#include "components/components.h"
#include "components/main_window.h"
#include "data/qt_text.h"
#include "media/avi_player.h"
#include "media/clip_player.h"
#include "media/slide_image.h"
#include "media/start_clip.h"
#include "print/preview_form.h"
#include "search/cool_dialog.h"
#include "search/make_find.h"
#include "search/scale_bar.h"
#include "search/text_search.h"
#include "settings/about_box.h"
#include "settings/codecs.h"
#include "settings/font_dialog.h"
#include "settings/font_installer.h"
#include "settings/options.h"
#include "viewer/html_frame.h"
#include "viewer/popup_win.h"
#include "viewer/tree_views.h"

#include <QApplication>
#include <QMessageBox>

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
    // The search fields and the text search, after the page viewers they search; the word index
    // tells its failures in a message box over the main window.
    AddComponentFactory([](IMainWindow& window, TComponents& components) {
        BuildTextSearch(window, components);
        SetFindMessageHandler([&window](const std::string& text, bool warning) {
            if (warning) QMessageBox::warning(window.WindowWidget(), QString(), ToQString(text));
            else QMessageBox::information(window.WindowWidget(), QString(), ToQString(text));
        });
    });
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
    // The print preview of the page viewers, over the window whose page is printed.
    AddComponentFactory([](IMainWindow& window, TComponents&) {
        THtmlFrame::SetPrintPreviewRunner([&window](THTMLViewer& viewer, bool picture, int width, int height) {
            return RunPrintPreview(&window, viewer, picture, width, height);
        });
    });
    // The content trees, after the page viewers they open pages in.
    AddComponentFactory(BuildTreeViews);
    // The music's player with its fade event, and the clip player with the clip areas.
    AddComponentFactory(BuildMediaWindow);
    // The progress bar of the search dialog.
    AddComponentFactory(BuildScaleBar);
    // The start clip, made by the start-up when the manual has one, and the 3D car clip, made by
    // the first "3d" command.
    AddComponentFactory([](IMainWindow&, TComponents& components) {
        components.MakeStartClip = MakeStartClip;
        components.MakeCarClip = MakeCarClip;
    });
    // The about box, made by the first "about" command.
    AddComponentFactory([](IMainWindow&, TComponents& components) { components.MakeAboutBox = MakeAboutBox; });
    // The archive component; it cleans the temporary folder on its first use.
    AddComponentFactory(BuildUnRar);
    // The standard form of the window and the help topics.
    AddComponentFactory(BuildStandardWindow);
    // The picture and help windows, asked whether they show a page.
    AddComponentFactory(BuildPictureWindows);
    // The thesaurus window, opened from the main viewer.
    AddComponentFactory(BuildThesaurus);
    return RunViewer(argc, argv);
}
