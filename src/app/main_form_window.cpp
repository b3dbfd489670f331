// The main window as the components beside it see it.

#include "app/main_form.h"

#include "data/qt_text.h"

QWidget* TMainForm::BackgroundPanel() { return m_panelBkgrd; }

QSplitter* TMainForm::PanelSplitter() { return m_panelBkgrd ? m_panelBkgrd->Splitter() : nullptr; }

// Keeps the description and the live control in step, so the hint is still there when the screen
// is built again. An index outside the current screen's buttons is ignored, as is a missing
// control.
void TMainForm::SetButtonHint(int index, const std::string& hint)
{
    if (m_curScreen < 0 || static_cast<std::size_t>(m_curScreen) >= m_desc.BtnList.size()) return;
    auto& buttons = m_desc.BtnList[m_curScreen];
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) return;
    buttons[index].hint = hint;
    if (static_cast<std::size_t>(index) < m_btnPics.size() && m_btnPics[index].Control)
        m_btnPics[index].Control->setToolTip(ToQString(hint));
}
