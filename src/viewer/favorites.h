#pragma once

// The reader's favourite places: up to ten pages, each with its scroll position, shown as the
// items of the favourites popup and kept in the current user's settings.

#include "components/components.h"

#include <string>
#include <vector>

class IMainWindow;
class IPopupController;

struct RFavoriteCaption {
    std::string caption;
    std::string command;
};
using TDynamicFavoriteCaption = std::vector<RFavoriteCaption>;

inline constexpr int kMaxFavorites = 10;

// A stored value "{caption}command" taken apart; a value without the braces, or with them the
// wrong way round, gives what the cuts hold, never more than the value.
RFavoriteCaption ParseFavorite(const std::string& value);

class THtmlFavorite : public IFavorites {
public:
    // Loads the stored list and fills the favourites popup with it.
    THtmlFavorite(IMainWindow& window, IPopupController& popups);
    // Stores the list, so that no favourite is lost when the program ends.
    ~THtmlFavorite() override;

    void AddFavorite() override;
    void DeleteFavorite(int index) override;

    const TDynamicFavoriteCaption& Entries() const { return m_entries; }

private:
    IMainWindow& m_window;
    std::string m_title; // the manual's title, which names its settings
    TDynamicFavoriteCaption m_entries;
};
