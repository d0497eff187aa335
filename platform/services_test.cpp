/*
 * Checks the in-memory chooser list and the scripted message box.
 */
#include "platform/services.h"

#include <gtest/gtest.h>

using namespace kvx;

TEST(ChooserList, FindsExactTextIgnoringCaseAndKeepsOrder) {
    MemoryChooserList list;
    list.Add("SEC");
    list.Add("Big 12");
    list.Add("1AA");
    EXPECT_EQ(list.FindExact("big 12"), 1);
    // A prefix is no match, since lengths must be equal.
    EXPECT_EQ(list.FindExact("Big"), -1);
    EXPECT_EQ(list.Text(2), "1AA");
    // Index 7 is past the last entry, 2, so the selection stays at -1.
    list.SetListIndex(7);
    EXPECT_EQ(list.ListIndex(), -1);
}

TEST(ScriptedMessages, RecordsAndAnswersInOrder) {
    ScriptedMessages m;
    m.answers = {MsgAnswer::No};
    EXPECT_EQ(m.Show("Replace?", "Data present", MsgButtons::YesNo, MsgIcon::Question), MsgAnswer::No);
    // The queue is empty by now, so YesNo gets Yes.
    EXPECT_EQ(m.Show("Again?", "", MsgButtons::YesNo, MsgIcon::Question), MsgAnswer::Yes);
    ASSERT_EQ(m.shown.size(), 2u);
    EXPECT_EQ(m.shown[0].title, "Data present");
}
