/*
 * Checks that dates land in the current container only, that a refused widget leaves that
 * container in place, and that the date helpers accept both text and date values.
 */
#include "toolkit/cdates.h"

#include "platform/services.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace kvx;

TEST(CDates, FillsItsListAndRefusesOtherContainers) {
    ScriptedMessages messages;
    CDates dates(&messages);
    QListWidget list;
    dates.Container(&list);
    QLabel label;
    dates.Container(&label);  // refused; the list stays the container
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Dates container must be a list box or combo box.");
    EXPECT_EQ(messages.shown[0].title, "Dates");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OK);

    // A month-end start is held to the shorter month: the date after 1/31/2003 is 2/28/2003.
    dates.ComputeSchedule(std::string("1/31/2003"), 5.0, {}, 3.0);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(1)->text(), "2/28/2003");

    QComboBox combo;
    dates.Container(&combo);
    // The end date is itself listed, as the third item; the list box keeps its three items because
    // the combo box has replaced it.
    dates.ComputeSchedule(std::string("6/2/2003"), 7.0, std::string("6/16/2003"));
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(2), "6/16/2003");
    EXPECT_EQ(list.count(), 3);

    EXPECT_EQ(dates.DayOfWeek(std::string("6/2/2003")), "Monday");
    EXPECT_EQ(dates.AnnivYears(MakeDate(2003, 3, 1), MakeDate(2004, 3, 1)), 1);
    EXPECT_TRUE(dates.Compare(std::string("6/2/2003"), MakeDate(2003, 6, 2), "EQ"));
}
