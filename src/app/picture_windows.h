#pragma once

// The picture and help windows as the main viewer sees them: processes of their own, titled
// "Увеличенная картинка", each asked whether it shows a page.

#include "components/components.h"

#include <string>

class TWindowMessages;

class TPictureWindows : public IPictureWindows {
public:
    TPictureWindows(IMainWindow& window, TWindowMessages& messages) : m_window(window), m_messages(messages) {}
    // Asks every picture window in turn, waiting for each reply a little, and restores and brings
    // to the front the first that answers yes.
    bool BringPageToFront(const std::string& page) override;

private:
    IMainWindow& m_window;
    TWindowMessages& m_messages;
};
