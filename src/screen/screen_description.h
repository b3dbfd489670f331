#pragma once

// The screen description: the records and lists into which the lines of Struct.cfs (decoded with
// lower-casing) are read, and the two passes that read them. Pure: no window, no file, no bundle.
// Rectangles given as vx, vy, vw, vh are the left, top, right and bottom window coordinates;
// colours are colour references 0x00BBGGRR; screens are numbered from 1 in the file and held by
// index from 0 here.

#include "screen/key_scanner.h"
#include "data/text.h"

#include <QPoint>

#include <string>
#include <string_view>
#include <vector>

// A button of a screen; also the minimise and close buttons of the window.
struct RBtn {
    int vx = 0;
    int vy = 0;
    int Right = 0; // set from the up picture
    int Bottom = 0;
    std::string textcaption;
    int texttx = 0; // the caption's rectangle on the picture
    int textty = 0;
    int textbx = 0;
    int textby = 0;
    std::string textfontname;
    int textfontsize = 0;
    TFontStyles textfontstyleup;
    TFontStyles textfontstylemv;
    TFontStyles textfontstyledn;
    int textfontcolorup = 0;
    int textfontcolormv = 0;
    int textfontcolordn = 0;
    std::string fn1; // bundle members of the up, hover and pressed pictures
    std::string fn2;
    std::string fn3;
    std::string go;   // the command
    std::string hint;
    std::string wav;  // the click sound, "no" for none
};

// A one-way switch: down or up, a command for each direction.
struct RSwthOne {
    int vx = 0;
    int vy = 0;
    int Right = 0; // set from the up picture
    int Bottom = 0;
    std::string fn1; // up, hover while up, hover while down, down
    std::string fn2;
    std::string fn3;
    std::string fn4;
    bool store = false; // the state is kept in the registry
    std::string goup;   // issued when the switch goes up / down
    std::string godown;
    std::string hint;
    std::string wav;
    bool Hover = false; // set at run time
    bool state = false; // down
    std::string textcaptionup; // drawn on the up pictures / on the down pictures
    std::string textcaptiondn;
    int texttxup = 0;
    int texttyup = 0;
    int textbxup = 0;
    int textbyup = 0;
    int texttxdn = 0;
    int texttydn = 0;
    int textbxdn = 0;
    int textbydn = 0;
    std::string textfontname;
    int textfontsize = 0;
    TFontStyles textfontstyleup;
    TFontStyles textfontstylemvup;
    TFontStyles textfontstylemvdn;
    TFontStyles textfontstyledn;
    int textfontcolorup = 0;
    int textfontcolormvup = 0;
    int textfontcolormvdn = 0;
    int textfontcolordn = 0;
};

// A group switch: of the switches with the same group number one is selected.
struct RSwthGrp {
    int vx = 0;
    int vy = 0;
    int Right = 0; // set from the up picture
    int Bottom = 0;
    std::string fn1;
    std::string fn2;
    std::string fn3;
    std::string fn4;
    bool store = false;
    int group = 0;
    std::string go; // issued when the switch becomes selected
    std::string hint;
    std::string wav;
    bool Hover = false; // set at run time
    bool state = false; // selected
    std::string textcaptionup;
    std::string textcaptiondn;
    int texttx = 0; // one caption rectangle for all states
    int textty = 0;
    int textbx = 0;
    int textby = 0;
    std::string textfontname;
    int textfontsize = 0;
    TFontStyles textfontstyleup;
    TFontStyles textfontstylemvup;
    TFontStyles textfontstylemvdn;
    TFontStyles textfontstyledn;
    int textfontcolorup = 0;
    int textfontcolormvup = 0;
    int textfontcolormvdn = 0;
    int textfontcolordn = 0;
};

// An HTML area.
struct RHTML {
    int vx = 0;
    int vy = 0;
    int vw = 0;
    int vh = 0;
    std::string fn; // the first page
    int number = 0; // named by commands such as html2=...
    int Screen = 0;
};

// A text-search box.
struct RFindTxt {
    int vx = 0;
    int vy = 0;
    int vw = 0;
    int vh = 0;
    std::string frame;
    TDynamicStringArray nofiles;
    int number = 0;
    int Screen = 0;
    std::string hint;
};

// A path input area.
struct RPathInput {
    int vx = 0;
    int vy = 0;
    int vw = 0;
    int vh = 0;
    std::string pathdef; // the default path
    int Screen = 0;
    std::string hint;
};

// A clip area.
struct RClip {
    int vx = 0;
    int vy = 0;
    int vw = 0;
    int vh = 0;
    int bgcolor = 0;
    int html = 0; // the HTML area that shows the clip's companion page
    int Screen = 0;
};

// A text label.
struct RText {
    int vx = 0;
    int vy = 0;
    int vw = 0; // the right edge
    std::string font;
    int size = 0;
    std::string style; // kept as written
    int color = 0;
    std::string value; // the text
    int number = 0;
    int Screen = 0;
    std::string ident;
};

// A picture area of the slide show.
struct RImage {
    int vx = 0;
    int vy = 0;
    int vw = 0;
    int vh = 0;
    std::string dir; // the folder of the pictures, always ending in "\"
    int Screen = 0;
};

// The popup type words, as the popups are numbered beside the numbered ones of the description;
// the favourites' popup shown for deleting an entry has a number of its own.
inline constexpr int kPopupHistoryBack = -1;
inline constexpr int kPopupHistoryForward = -2;
inline constexpr int kPopupFavorite = -3;
inline constexpr int kPopupFavoriteDelete = -4;
inline constexpr int kPopupContextHtml = -5;

// One popup menu window.
struct RPopupData {
    int xfon = 0; // where the background picture goes
    int yfon = 0;
    std::string fnfon;
    int xbtn = 0; // where the first item goes
    int ybtn = 0;
    TDynamicStringArray fnbtnup; // one picture per item: normal, hover, pressed
    TDynamicStringArray fnbtnmove;
    TDynamicStringArray fnbtndown;
    std::string fontup; // the item font, normal and hover
    std::string fontmv;
    int sizeup = 0;
    int sizemv = 0;
    std::string styleup; // kept as written
    std::string stylemv;
    int colorup = 0;
    int colormv = 0;
    TDynamicStringArray caption; // the items' captions and commands
    TDynamicStringArray go;
    std::string parent;
    int type = 0; // the popup's identity: a kPopup... word or a number
    TDynamicStringArray vertex; // the outline points of the window, "x,y"
};

using TDynamicBtnArray = std::vector<RBtn>;
using TDynamicSwthOneArray = std::vector<RSwthOne>;
using TDynamicSwthGrpArray = std::vector<RSwthGrp>;
using TDynamicHtmlArray = std::vector<RHTML>;
using TDynamicFindTxtArray = std::vector<RFindTxt>;
using TDynamicPathInputArray = std::vector<RPathInput>;
using TDynamicClipArray = std::vector<RClip>;
using TDynamicTextArray = std::vector<RText>;
using TDynamicImageArray = std::vector<RImage>;
using TDynamicPopupDataArray = std::vector<RPopupData>;
// Per screen index, the popups of that screen.
using TPopupData = std::vector<TDynamicPopupDataArray>;

// The highest screen number an element line may carry; a line with a number outside 1 to this is
// read (so the pass goes on after its keys) and dropped.
inline constexpr int kMaxScreenNumber = 1000;

// Everything the screen description says. The header pass fills the header values, the element
// pass the lists; an element's index within its screen's list is its index for commands and for
// the stored switch states. The per-screen lists may differ in length: a screen reaches a list
// only through an element of that kind or a _screen line.
struct TScreenDescription {
    // Header values.
    std::string Title;     // as written; the title of the application is it with its first letter upper-cased
    std::string CodecList;
    std::string StartClipName;
    int HelpVw = 0; // read and not used
    int HelpVh = 0;
    std::string HelpFile;
    std::string StartClipBack;
    std::string IconName; // a bundle member
    TDynamicStringArray DefPlayList;
    std::vector<QPoint> VertexMain; // the window outline; empty for none
    RBtn MinimizeBtn;               // go "minimize" once the header names it
    RBtn CloseBtn;                  // go "exit" once the header names it

    // Per screen index.
    std::vector<TDynamicBtnArray> BtnList;
    std::vector<TDynamicSwthOneArray> SwthOneList;
    std::vector<TDynamicSwthGrpArray> SwthGrpList;
    TDynamicStringArray ScreenPics; // bundle member names of the background pictures
    TPopupData PopupList;

    // Flat, in file order, each record carrying its screen index.
    TDynamicHtmlArray HtmlList;
    TDynamicFindTxtArray FindTxtList;
    TDynamicPathInputArray PathInputList;
    TDynamicClipArray ClipList;
    TDynamicTextArray TextList;
    TDynamicImageArray ImageList;

    // The lists of one screen, empty for a screen index the list does not reach.
    const TDynamicBtnArray& Buttons(int screen) const;
    const TDynamicSwthOneArray& SwitchesOne(int screen) const;
    const TDynamicSwthGrpArray& SwitchesGrp(int screen) const;
    const TDynamicPopupDataArray& Popups(int screen) const;
    std::string ScreenPic(int screen) const;
};

// The keys of a group switch, shared by the screens and the skinned dialog: its main keys in their
// order, and the caption keys that may stand on the lines passed over between them.
TKeyTable SwthGrpMainKeys(RSwthGrp& s);
TKeyTable SwthGrpTextKeys(RSwthGrp& s);

// The header pass: title, codec, rolic, helpwin, background, icon, bgsounddef, vertexmain,
// minimize, close; a section that occurs again overrides the earlier one. A vertexmain list with
// a point that is not "x,y" in integers is passed over, keeping the outline read before it.
void ReadHeader(const TDynamicStringArray& lines, TScreenDescription& desc);

// The name the manual's windows, lock and settings go by: the header's title, its first letter a
// capital.
std::string ManualTitle(const TScreenDescription& desc);

// The kind word that decides an element line ("button", "_html", ...), empty for a line that
// holds none.
std::string_view ElementKindWord(std::string_view line);

// The element pass, run after the header pass (the _screen lines copy its minimise and close
// buttons): buttons, switches, areas, labels, popups and screens, appended to the lists.
void ReadElements(const TDynamicStringArray& lines, TScreenDescription& desc);
