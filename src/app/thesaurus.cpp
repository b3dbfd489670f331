/*
 * Opens a thesaurus page, either by sending it to the window found under the thesaurus title or by
 * starting another process of the program, after looking up a target in the index when no page is
 * given.
 */
#include "app/thesaurus.h"

#include "app/instance_messages.h"
#include "app/standard_window.h"
#include "components/main_window.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "search/thesaurus_find.h"

#include <QMessageBox>

std::string ThesaurusTitle() { return "Тезаурус"_w; }

void TThesaurusOpener::OpenThesaurus(const std::string& given)
{
    std::string page = given;
    if (page.empty()) {
        TMakeTesaurusFind find;
        find.SetIndexPath(ExeDir);
        QWidget* parent = m_window.WindowWidget();
        find.SetWarning([parent](const std::string& text) { QMessageBox::warning(parent, QString(), ToQString(text)); });
        std::string target;
        if (!find.FindTarget(target)) return;
        page = ExeDir + target;
    }
    const TWindowHandle own = WindowHandleOf(m_window.WindowWidget());
    TWindowHandle running = 0;
    if (FindWindowByTitle(ThesaurusTitle(), running)) {
        RestoreWindow(running);
        SendCopyDataTo({}, ThesaurusTitle(), PageRecord(kRecordOpenPage, page), own);
        return;
    }
    // The part from "#" on names a place inside the page, so it is cut off for the test alone:
    // "a.htm#x" looks for "a.htm".
    if (!PackFileExists(page.substr(0, page.find('#')))) return;
    // The page travels as one argument, whatever it holds: no shell reads it.
    StartOwnProgram({page, "/t"});
}

void BuildThesaurus(IMainWindow& window, TComponents& components)
{
    // A window in auxiliary mode gets no opener.
    if (!window.IsAuxMode()) components.Thesaurus = std::make_unique<TThesaurusOpener>(window);
}
