/*
 * Checks that the shared printer object reads its names from the current system list and keeps the
 * chosen printer by name. The fixture puts its own list behind the system's printer query, and
 * each test swaps that list between reads. Index -1 clears the choice, so the default printer is
 * reported.
 */
#include "platform/vcl/Printers.h"
#include "platform/win32/WinPrinter.h"

#include <gtest/gtest.h>

namespace {

lwplatform::PrinterDescription NamedPrinterVclTest(const char* name, bool isDefault = false)
{
    lwplatform::PrinterDescription p;
    p.name = name;
    p.isDefault = isDefault;
    return p;
}

class VclPrinterTest : public ::testing::Test {
protected:
    void SetList(std::vector<lwplatform::PrinterDescription> list)
    {
        m_list = std::move(list);
    }
    void SetUp() override
    {
        // The hook copies m_list on each call, so a later SetList shows without installing it
        // again.
        m_previous = lwplatform::SetPrinterListHook([this] { return m_list; });
        Printer()->SetPrinterIndex(-1);
    }
    void TearDown() override
    {
        Printer()->SetPrinterIndex(-1);
        // The hook captures this fixture, so it must be replaced before the fixture is destroyed.
        lwplatform::SetPrinterListHook(m_previous);
    }

    std::vector<lwplatform::PrinterDescription> m_list;
    lwplatform::PrinterListHandler m_previous;
};

TEST_F(VclPrinterTest, NamesFollowTheSystemListOnEveryRead)
{
    SetList({});
    EXPECT_EQ(Printer()->Printers()->Count(), 0);
    EXPECT_EQ(Printer()->PrinterIndex(), -1);

    SetList({NamedPrinterVclTest("Office"), NamedPrinterVclTest("Photo", true)});
    TStrings* names = Printer()->Printers();
    ASSERT_EQ(names->Count(), 2);
    EXPECT_EQ(names->Get(0), "Office");
    EXPECT_EQ(names->Get(1), "Photo");
    EXPECT_EQ(Printer()->PrinterIndex(), 1) << "the default printer until one is chosen";

    SetList({NamedPrinterVclTest("Office")});
    EXPECT_EQ(Printer()->Printers()->Count(), 1) << "a removed printer is gone at once";
}

TEST_F(VclPrinterTest, AChosenPrinterIsFollowedByNameAndForgottenWhenRemoved)
{
    SetList({NamedPrinterVclTest("A", true), NamedPrinterVclTest("B"), NamedPrinterVclTest("C")});
    Printer()->SetPrinterIndex(2);
    EXPECT_EQ(Printer()->PrinterIndex(), 2);

    // C moves from index 2 to 0 while the default A sits at 1, so only following the name gives 0.
    SetList({NamedPrinterVclTest("C"), NamedPrinterVclTest("A", true)});
    EXPECT_EQ(Printer()->PrinterIndex(), 0) << "the chosen printer moved in the list";

    SetList({NamedPrinterVclTest("A", true)});
    Printer()->Refresh();
    EXPECT_EQ(Printer()->PrinterIndex(), 0);
    // C is back at index 1, so the answer 2 is the default A and the old choice is gone.
    SetList({NamedPrinterVclTest("B"), NamedPrinterVclTest("C"), NamedPrinterVclTest("A", true)});
    EXPECT_EQ(Printer()->PrinterIndex(), 2) << "after Refresh the default is chosen again";

    // With three printers, 3 and -2 are the nearest values outside the accepted -1 to 2.
    EXPECT_THROW(Printer()->SetPrinterIndex(3), EPrinter);
    EXPECT_THROW(Printer()->SetPrinterIndex(-2), EPrinter);
}

} // namespace
