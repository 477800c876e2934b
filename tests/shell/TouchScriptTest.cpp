/*
 * Checks how TouchScript_Parse turns lines of timed touches into events. One test reads back a
 * valid script holding each kind of event; a parameterised one feeds in bad scripts and expects
 * the exact message, with its line number, and no events.
 */
#include "shell/TouchScript.h"

#include <gtest/gtest.h>

TEST(TouchScriptTest, ReadsEveryKindOfLine)
{
	std::vector<TouchScriptEvent> events;
	std::string sError;
	ASSERT_TRUE(TouchScript_Parse("# a tap and a drag\n"
								  "0 down 1 10.5 20\r\n"
								  "\n"
								  "  16.5 move 1 11 -2\n"
								  "40 up 1 11 21\n"
								  "40 cancel\n",
		&events, &sError))
		<< sError;
	// Six lines give four events: the comment and the blank line add none, and two events may
	// share the time 40.
	ASSERT_EQ(events.size(), 4u);
	EXPECT_EQ(events[0].eKind, TouchScriptEvent::eDown);
	EXPECT_EQ(events[0].nId, 1u);
	EXPECT_FLOAT_EQ(events[0].fX, 10.5f);
	EXPECT_EQ(events[1].eKind, TouchScriptEvent::eMove);
	EXPECT_DOUBLE_EQ(events[1].fTimeMs, 16.5);
	EXPECT_FLOAT_EQ(events[1].fY, -2.0f);
	EXPECT_EQ(events[2].eKind, TouchScriptEvent::eUp);
	EXPECT_EQ(events[3].eKind, TouchScriptEvent::eCancel);
}

struct BadScriptCase
{
	const char* szText;
	const char* szError;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadScriptCase.
void PrintTo(const BadScriptCase& c, std::ostream* pOut)
{
	*pOut << "'" << c.szText << "'";
}

class BadTouchScript : public ::testing::TestWithParam<BadScriptCase>
{
};

TEST_P(BadTouchScript, IsRefusedWithItsLine)
{
	std::vector<TouchScriptEvent> events;
	std::string sError;
	EXPECT_FALSE(TouchScript_Parse(GetParam().szText, &events, &sError));
	EXPECT_EQ(sError, GetParam().szError);
	// In the two-line case the first line is valid, so its event must not be left behind either.
	EXPECT_TRUE(events.empty());
}

// 99999999999999999999 does not fit in 64 bits; nan, inf and 1e300 are spellings the C number
// parsers accept.
INSTANTIATE_TEST_SUITE_P(Lines, BadTouchScript,
	::testing::Values(BadScriptCase{"x down 1 0 0", "line 1: bad time"},
		BadScriptCase{"-1 down 1 0 0", "line 1: bad time"}, BadScriptCase{"nan down 1 0 0", "line 1: bad time"},
		BadScriptCase{"1e300 down 1 0 0", "line 1: bad time"},
		BadScriptCase{"10 down 1 0 0\n5 up 1 0 0", "line 2: time goes back"},
		BadScriptCase{"0", "line 1: no event"}, BadScriptCase{"0 tap 1 0 0", "line 1: unknown event"},
		BadScriptCase{"0 down -1 0 0", "line 1: bad touch id"},
		BadScriptCase{"0 down 99999999999999999999 0 0", "line 1: bad touch id"},
		BadScriptCase{"0 down 1 0", "line 1: bad position"}, BadScriptCase{"0 down 1 inf 0", "line 1: bad position"},
		BadScriptCase{"0 down 1 0 1e9", "line 1: bad position"},
		BadScriptCase{"0 down 1 0 0 7", "line 1: extra text"}, BadScriptCase{"0 cancel now", "line 1: extra text"}));
