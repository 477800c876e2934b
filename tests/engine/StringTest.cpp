/*
 * Checks how String manages its buffer on assignment: empty strings share one static buffer, an
 * equal length reuses the old one, and a source inside the string itself is copied correctly.
 */
#include "engine/String.h"

#include "support/EngineTestFixture.h"

namespace
{

class StringTest : public EngineTestFixture
{
};

TEST_F(StringTest, EmptyStringsShareOneBuffer)
{
	VL::String str;
	EXPECT_EQ(str.GetData(), VL::pnZeroChars);
	EXPECT_EQ(str.GetLength(), 0);
	EXPECT_EQ(VL::String::EMPTY.GetData(), VL::pnZeroChars);
	EXPECT_EQ(VL::k_strEmptyString.GetData(), VL::pnZeroChars);
	EXPECT_EQ(*VL::pnZeroChars, 0);

	// Starts after str exists, so the zero below covers only the copy and the two empty
	// assignments.
	EngineAllocationCheck check;
	VL::String strCopy(str);
	strCopy = "";
	strCopy = (char const*)nullptr;
	EXPECT_EQ(strCopy.GetData(), VL::pnZeroChars);
	EXPECT_EQ(check.GetUnFreedSinceStart(), 0);
}

TEST_F(StringTest, SameLengthReusesTheBuffer)
{
	VL::String str = "grind";
	char const* pBuffer = str.GetData();
	str = "ollie";
	EXPECT_EQ(str.GetData(), pBuffer);
	EXPECT_EQ(str, "ollie");
	VL::String strOther = "kickf";
	str = strOther;
	EXPECT_EQ(str.GetData(), pBuffer);
	EXPECT_EQ(str, strOther);
	// Assignment copies the characters; the two strings do not share a buffer.
	EXPECT_NE(str.GetData(), strOther.GetData());
}

TEST_F(StringTest, EmptyingFreesTheBuffer)
{
	// The cast gives both list elements one type, which the loop needs.
	for (char const* szEmpty : {"", (char const*)nullptr})
	{
		VL::String str = "manual";
		EngineAllocationCheck check;
		str = szEmpty;
		// Minus one, because the freed buffer was allocated before the check began.
		EXPECT_EQ(check.GetUnFreedSinceStart(), -1);
		EXPECT_EQ(str.GetData(), VL::pnZeroChars);
		EXPECT_EQ(str.GetLength(), 0);
		str = VL::String::EMPTY;
		EXPECT_EQ(str.GetData(), VL::pnZeroChars);
		EXPECT_EQ(check.GetUnFreedSinceStart(), -1);
		// A new buffer again, so the scope ends where it began.
		str = "x";
	}
}

TEST_F(StringTest, AssignsFromAPartOfItself)
{
	VL::String str = "noseslide";
	// The source lies in the buffer being replaced, so it must be copied before that buffer is
	// freed.
	str = str.GetData() + 4;
	EXPECT_EQ(str, "slide");
	EXPECT_EQ(str.GetLength(), 5);
	str = str;
	EXPECT_EQ(str, "slide");
	str = str.GetData() + 5;
	EXPECT_EQ(str.GetData(), VL::pnZeroChars);
}

} // namespace
