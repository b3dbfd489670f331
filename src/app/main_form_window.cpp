// The main window as the components beside it see it.

#include "app/main_form.h"

#include "data/qt_text.h"

QWidget* TMainForm::BackgroundPanel() { return PanelBkgrd; }

QSplitter* TMainForm::PanelSplitter() { return PanelBkgrd ? PanelBkgrd->Splitter() : nullptr; }

// The hint goes into the description even where the button has no control; the tool tip follows
// only if one exists. BtnPics gets its own bounds check, since its length is not tied here to the
// description's list.
void TMainForm::SetButtonHint(int index, const std::string& hint)
{
    if (CurScreen < 0 || static_cast<std::size_t>(CurScreen) >= Desc.BtnList.size()) return;
    auto& buttons = Desc.BtnList[CurScreen];
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) return;
    buttons[index].hint = hint;
    if (static_cast<std::size_t>(index) < BtnPics.size() && BtnPics[index].Control)
        BtnPics[index].Control->setToolTip(ToQString(hint));
}
