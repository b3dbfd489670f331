#pragma once

// The thesaurus as the main viewer opens it: a window of its own in another process of the
// program, titled "Тезаурус", started on the first page of the thesaurus index or, when it runs,
// brought back and told the page. The thesaurus window itself is built by
// TMainForm::BuildThesaurusWindow (main_form_aux.cpp).

#include "components/components.h"

#include <string>

// The thesaurus window's title, which is also the name of its single instance.
std::string ThesaurusTitle();

class TThesaurusOpener : public IThesaurus {
public:
    explicit TThesaurusOpener(IMainWindow& window) : m_window(window) {}
    // The page is the index's first one unless one is given.
    void OpenThesaurus(const std::string& page) override;

private:
    IMainWindow& m_window;
};

// The component factory: the thesaurus opener of the main viewer.
void BuildThesaurus(IMainWindow& window, TComponents& components);
