/*
 * Collects component factories and runs them in the order added.
 */
#include "components/components.h"

#include <vector>


namespace {
std::vector<TComponentFactory>& Factories()
{
    // Created on first call, so it is ready even during static initialisation.
    static std::vector<TComponentFactory> factories;
    return factories;
}
} // namespace

// Reverse member destruction would otherwise free Favorites before Popups.
TComponents::~TComponents() { Popups.reset(); }

void AddComponentFactory(TComponentFactory factory) { Factories().push_back(std::move(factory)); }

void BuildComponents(IMainWindow& window, TComponents& components)
{
    for (const auto& factory : Factories()) factory(window, components);
}
