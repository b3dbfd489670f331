/*
 * Checks how the scale factor follows from the reader's choice, the window's design height and the
 * screen height, and how that choice is read from the manual's settings. The second test works on
 * a title of its own and clears its two values before and after.
 */
#include "app/interface_scale.h"

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(InterfaceScale, EachChoiceGivesItsFactor)
{
    struct RCase {
        TInterfaceSize Size;
        int Percent;
        int DesignHeight;
        int Available;
        double Factor;
    };
    // A screen of 2160 allows 1440: 2.5 gives 1400, while 2.75 would give 1540. Custom percentages
    // are divided by 100 and held between 0.5 and 4, so 10 gives 0.5 and 5000 gives 4. The other
    // sizes ignore the percentage.
    const std::vector<RCase> cases = {
        // Automatic: the largest quarter that keeps the window within two thirds of the screen.
        {TInterfaceSize::isAutomatic, 150, 560, 1440, 1.5},  // 840 <= 960 < 980
        {TInterfaceSize::isAutomatic, 150, 560, 1410, 1.5},
        {TInterfaceSize::isAutomatic, 150, 560, 1470, 1.75}, // 980 == 980: the bound itself is allowed
        {TInterfaceSize::isAutomatic, 150, 560, 2160, 2.5},
        {TInterfaceSize::isAutomatic, 150, 560, 768, 1.0},   // never below the design size
        {TInterfaceSize::isAutomatic, 150, 560, 300, 1.0},
        {TInterfaceSize::isAutomatic, 150, 0, 1440, 1.0},    // nothing to measure
        {TInterfaceSize::isAutomatic, 150, 560, 0, 1.0},
        {TInterfaceSize::isAutomatic, 150, 10, 100000, 4.0}, // a tiny window on a huge screen stops at 4
        {TInterfaceSize::isDesign, 150, 560, 1440, 1.0},
        {TInterfaceSize::isLarger, 150, 560, 1440, 1.28},
        {TInterfaceSize::isCustom, 150, 560, 1440, 1.5},
        {TInterfaceSize::isCustom, 125, 560, 300, 1.25},     // custom is the reader's word, screen or not
        {TInterfaceSize::isCustom, 10, 560, 1440, 0.5},
        {TInterfaceSize::isCustom, 5000, 560, 1440, 4.0},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.Size)) + " " + std::to_string(c.Percent) + " " +
                     std::to_string(c.DesignHeight) + " " + std::to_string(c.Available));
        EXPECT_DOUBLE_EQ(InterfaceScaleFactor({c.Size, c.Percent}, c.DesignHeight, c.Available), c.Factor);
    }
}

TEST(InterfaceScale, TheChoiceIsReadFromTheManualsSettingsAndTheCustomFactorIsWrittenWhenMissing)
{
    const std::string title = "Тест масштаба";
    auto clear = [&] {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(ManualSettingsKey(title), true));
        registry.DeleteValue("SizeInterface");
        registry.DeleteValue("InterfaceScale");
    };
    // No hook gives this test its own hive, so values left by a run that stopped early have to go
    // first.
    clear();
    RInterfaceChoice choice = ReadInterfaceChoice(title);
    EXPECT_EQ(choice.Size, TInterfaceSize::isAutomatic);
    EXPECT_EQ(choice.CustomPercent, 150);
    {
        TRegistry registry;
        // Reading has a side effect: the missing percentage is stored as 150, while the missing
        // size stays absent and keeps meaning automatic.
        ASSERT_TRUE(registry.OpenKey(ManualSettingsKey(title), false));
        EXPECT_EQ(registry.ReadInteger("InterfaceScale"), 150);
        EXPECT_FALSE(registry.ReadInteger("SizeInterface").has_value());
    }
    struct RCase {
        int Stored;
        TInterfaceSize Size;
    };
    // Stored numbers that match no size, such as 7 and -1, fall back to automatic.
    for (const RCase& c : {RCase{3, TInterfaceSize::isCustom}, RCase{2, TInterfaceSize::isLarger},
                           RCase{7, TInterfaceSize::isAutomatic}, RCase{-1, TInterfaceSize::isAutomatic}}) {
        {
            TRegistry registry;
            ASSERT_TRUE(registry.OpenKey(ManualSettingsKey(title), true));
            registry.WriteInteger("SizeInterface", c.Stored);
            registry.WriteInteger("InterfaceScale", 175);
        }
        choice = ReadInterfaceChoice(title);
        EXPECT_EQ(choice.Size, c.Size) << c.Stored;
        // The stored 175 is returned whatever the size is, and the default does not replace it.
        EXPECT_EQ(choice.CustomPercent, 175);
    }
    clear();
}
