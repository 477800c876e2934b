#include "media/WString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::wstring Text(const WString& s)
{
	return s.GetChars() != nullptr ? std::wstring(s.GetChars(), s.GetLength()) : std::wstring(L"<null>");
}

TEST(WString, ConstantCopiesShareThePointerAndFreeNothing)
{
	const wchar_t* szLiteral = L"Skatepark";
	WString constant = WString::Constant(szLiteral);
	EXPECT_EQ(constant.GetChars(), szLiteral);
	EXPECT_EQ(constant.GetLengthWord(), 9u | WString::k_nConstant);
	{
		WString copy(constant);
		WString assigned;
		assigned = constant;
		EXPECT_EQ(copy.GetChars(), szLiteral);
		EXPECT_EQ(assigned.GetChars(), szLiteral);
		EXPECT_EQ(assigned.GetLengthWord(), constant.GetLengthWord());
	}
	WString fromLiteral(L"Ramp");
	EXPECT_TRUE(fromLiteral.GetLengthWord() & WString::k_nConstant);
	EXPECT_EQ(Text(fromLiteral), L"Ramp");
	EXPECT_EQ(Text(constant), L"Skatepark");
}

TEST(WString, PlusNumberIsATemporaryWhoseBufferIsTakenOver)
{
	WString base;
	base = L"Level ";
	WString sum = base + 5;
	EXPECT_EQ(Text(sum), L"Level 5");
	EXPECT_TRUE(sum.GetLengthWord() & WString::k_nTemporary);
	const wchar_t* pBuffer = sum.GetChars();

	WString receiver(sum);
	EXPECT_EQ(receiver.GetChars(), pBuffer);
	EXPECT_EQ(receiver.GetLengthWord(), 7u);
	EXPECT_EQ(sum.GetLengthWord(), 0u);
	EXPECT_EQ(sum.GetChars(), nullptr);

	// A chain hands its one buffer along; a constant start gets a buffer of its own.
	WString chain = WString(L"Gap ") + 1 + 23;
	EXPECT_EQ(Text(chain), L"Gap 123");
	EXPECT_EQ(Text(WString(L"x") + -40), L"x-40");
	// A taken-over string can still be reused.
	sum = L"again";
	EXPECT_EQ(Text(sum), L"again");
}

TEST(WString, SameLengthAssignmentReusesTheBuffer)
{
	WString s;
	s = L"abc";
	const wchar_t* pBuffer = s.GetChars();
	s = L"xyz";
	EXPECT_EQ(s.GetChars(), pBuffer);
	WString other;
	other = L"123";
	s = other;
	EXPECT_EQ(s.GetChars(), pBuffer);
	EXPECT_EQ(Text(s), L"123");
	s = L"longer text";
	EXPECT_NE(s.GetChars(), pBuffer);
	EXPECT_EQ(Text(s), L"longer text");
	s = L"";
	EXPECT_EQ(s.GetChars(), WString::s_pnZeroChars);
	s = static_cast<const wchar_t*>(nullptr);
	EXPECT_EQ(s.GetLengthWord(), 0u);
	EXPECT_EQ(s.GetChars(), WString::s_pnZeroChars);
}

TEST(WString, AssigningToSharedTextNeverWritesIntoIt)
{
	wchar_t aShared[] = L"abc";
	for (WString s : {WString::Constant(aShared), WString::NotOwned(aShared, 3)})
	{
		s = L"xyz";
		EXPECT_NE(s.GetChars(), aShared);
		EXPECT_EQ(s.GetLengthWord(), 3u);
		EXPECT_EQ(std::wstring(aShared), L"abc");
	}
	// A copy of a not-owned string takes its own buffer.
	WString notOwned = WString::NotOwned(aShared, 3);
	WString copy(notOwned);
	EXPECT_NE(copy.GetChars(), aShared);
	EXPECT_EQ(Text(copy), L"abc");
	EXPECT_EQ(notOwned.GetChars(), aShared);
}

TEST(WString, AppendReallocatesExactlyUnlessEmpty)
{
	WString s;
	s = L"kick";
	const wchar_t* pBuffer = s.GetChars();
	s += L"";
	s += WString();
	EXPECT_EQ(s.GetChars(), pBuffer);
	s += L"flip";
	EXPECT_EQ(Text(s), L"kickflip");
	EXPECT_EQ(s.GetLengthWord(), 8u);

	WString empty;
	EXPECT_EQ(empty.GetChars(), WString::s_pnZeroChars);
	empty += WString(L"ollie");
	EXPECT_NE(empty.GetChars(), WString::s_pnZeroChars);
	EXPECT_EQ(Text(empty), L"ollie");

	WString constant(L"heel");
	constant += L"flip";
	EXPECT_EQ(constant.GetLengthWord(), 8u);
	EXPECT_EQ(Text(constant), L"heelflip");
}

TEST(WString, SelfAppendAndSelfAssignment)
{
	WString owned;
	owned = L"ab";
	owned += owned;
	EXPECT_EQ(Text(owned), L"abab");
	owned = owned;
	EXPECT_EQ(Text(owned), L"abab");
	owned = owned.GetChars() + 1;
	EXPECT_EQ(Text(owned), L"bab");

	WString constant(L"cd");
	constant += constant;
	EXPECT_EQ(Text(constant), L"cdcd");

	WString temporary = WString(L"t") + 1;
	temporary += temporary;
	EXPECT_EQ(Text(temporary), L"t1t1");
	WString temporary2 = WString(L"u") + 2;
	temporary2 = temporary2;
	EXPECT_EQ(Text(temporary2), L"u2");
}

TEST(WString, ArraysOfStringsFreeOnlyTheirOwnText)
{
	WString* pArray = new WString[4];
	pArray[0] = L"owned";
	pArray[1] = WString::Constant(L"constant");
	pArray[2] = WString::NotOwned(L"borrowed", 8);
	pArray[3] = WString(L"temp") + 9;
	EXPECT_EQ(Text(pArray[3]), L"temp9");
	delete[] pArray;
}

template <typename... Args>
std::wstring Format(unsigned long nCapacity, const wchar_t* szFormat, Args... args)
{
	wchar_t aBuffer[256];
	std::fill(std::begin(aBuffer), std::end(aBuffer), L'#');
	kwprintf(aBuffer, nCapacity, szFormat, args...);
	return std::wstring(aBuffer);
}

struct NarrowCase
{
	const char* szText;
	const wchar_t* szExpected;
};

class WStringFromNarrow : public ::testing::TestWithParam<NarrowCase>
{
};

// Each byte is one character of the same value; only 0x80 is the euro sign.
TEST_P(WStringFromNarrow, WidensByteByByte)
{
	const WString text(GetParam().szText);
	EXPECT_EQ(Text(text), std::wstring(GetParam().szExpected));
	EXPECT_EQ(text.GetChars()[text.GetLength()], L'\0');
	EXPECT_FALSE(text.GetLengthWord() & WString::k_nConstant);
}

INSTANTIATE_TEST_SUITE_P(Bytes, WStringFromNarrow,
	::testing::Values(NarrowCase{nullptr, L""}, NarrowCase{"", L""}, NarrowCase{"Gap", L"Gap"},
		NarrowCase{"\x80" "5", L"\x20AC" L"5"}, NarrowCase{"caf\xE9", L"caf\x00E9"},
		NarrowCase{"\xA0\xFF\x7F", L"\x00A0\x00FF\x007F"}));

TEST(Kwprintf, FormatsTheConversionsItKnows)
{
	EXPECT_EQ(Format(64, L"%ls: %d%%", L"Balance", 50), L"Balance: 50%");
	EXPECT_EQ(Format(64, L"%02d:%02d", 5, 7), L"05:07");
	EXPECT_EQ(Format(64, L"%.2f", 0.1), L"0.10");
	EXPECT_EQ(Format(64, L"%f", 1.5), L"1.500000");
	EXPECT_EQ(Format(64, L"%.1f s", 12.25), L"12.2 s");
	EXPECT_EQ(Format(64, L"%d", -2147483647 - 1), L"-2147483648");
	EXPECT_EQ(Format(64, L"%ld and %hd", 7, 65537), L"7 and 1");
	EXPECT_EQ(Format(64, L"%hhd|%03hhd", 300, 257), L"44|001");
	EXPECT_EQ(Format(64, L"[%hs|%s|%5s]", "narrow", "x", "ab"), L"[narrow|x|   ab]");
	EXPECT_EQ(Format(64, L"[%5ls]", L"ab"), L"[ab]");
	EXPECT_EQ(Format(64, L"%%"), L"%");
	EXPECT_EQ(Format(64, L"%-5d|%+d|%xd", 42, 3, 9), L"   42|3|9");
	EXPECT_EQ(Format(64, L"%ls%s", static_cast<const wchar_t*>(nullptr), static_cast<const char*>(nullptr)), L"");
	// An unsigned value written as a narrow byte above 127 widens as a signed byte.
	EXPECT_EQ(Format(64, L"%s", "\x80")[0], static_cast<wchar_t>(-128));
}

TEST(Kwprintf, StopsAtTheCapacity)
{
	EXPECT_EQ(Format(8, L"abcdefghij"), L"abcdefg");
	EXPECT_EQ(Format(4, L"%d", 123456), L"123");
	EXPECT_EQ(Format(3, L"%ls", L"abcdef"), L"ab");
	EXPECT_EQ(Format(6, L"ab%.3f", 1.0), L"ab1.0");
	EXPECT_EQ(Format(3, L"a%%b"), L"a%");
	EXPECT_EQ(Format(2, L"%d", 99), L"9");
	EXPECT_EQ(Format(1, L"abc"), L"");
	EXPECT_EQ(Format(64, L""), L"");
	// A width larger than the scratch is cut, never overrun.
	EXPECT_EQ(Format(256, L"%2000d", 1).size(), 255u);
	EXPECT_EQ(Format(256, L"%9999999999d", 1).size(), 0u);

	wchar_t aUntouched[2] = {L'#', L'#'};
	kwprintf(aUntouched, 0, L"abc");
	EXPECT_EQ(aUntouched[0], L'#');
	// Read as a 32-bit signed count, these are 0, -1 and the most negative: no room for a
	// character, but only a count of 0 goes without the terminator.
	for (unsigned long nCapacity : {0x100000000ul, 0xFFFFFFFFul, 0x80000000ul})
	{
		wchar_t aBuffer[2] = {L'#', L'#'};
		kwprintf(aBuffer, nCapacity, L"abc");
		EXPECT_EQ(aBuffer[0], nCapacity == 0x100000000ul ? L'#' : L'\0') << nCapacity;
		EXPECT_EQ(aBuffer[1], L'#') << nCapacity;
	}
}

TEST(Kwprintf, LoneOrUnfinishedSpecificationEndsTheOutput)
{
	EXPECT_EQ(Format(64, L"abc%"), L"abc");
	EXPECT_EQ(Format(64, L"abc%02"), L"abc");
	EXPECT_EQ(Format(64, L"%"), L"");
}
}   // namespace
