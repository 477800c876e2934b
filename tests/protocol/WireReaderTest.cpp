#include "protocol/WireReader.h"

#include "protocol/WireWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
	std::vector<uint8_t> bytes;
	for (int n : values)
	{
		bytes.push_back(static_cast<uint8_t>(n));
	}
	return bytes;
}

TEST(WireReader, AnI32NeedsFourBytes)
{
	const std::vector<uint8_t> reply = Bytes({0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 3});
	WireReader reader(reply.data(), reply.size());
	EXPECT_EQ(reader.ReadI32(), 0x12345678);
	EXPECT_EQ(reader.ReadI32(), -2);
	EXPECT_EQ(reader.ReadI32(), 0);
	EXPECT_EQ(reader.Position(), 8u);
	int32_t n = 77;
	EXPECT_FALSE(reader.TryReadI32(&n));
	EXPECT_EQ(n, 77);
	EXPECT_EQ(reader.Position(), 8u);
	EXPECT_EQ(reader.Remaining(), 3u);
}

struct TextCase
{
	const char* szLabel;
	std::vector<uint8_t> reply;   // what precedes the receiver's zero
	bool bValid;
	const char* szText;           // when valid
	size_t nPositionAfter;        // when valid
};

void PrintTo(const TextCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class TerminatedTexts : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(TerminatedTexts, FollowTheReplyRules)
{
	const TextCase& c = GetParam();
	// The receiver's copy: the reply and one zero byte more, which the reader may count on but
	// must not read.
	std::vector<uint8_t> copy = c.reply;
	copy.push_back(0);
	WireReader reader(copy.data(), c.reply.size());
	std::string_view sText = "untouched";
	const bool bValid = reader.ReadTerminatedText(&sText);
	EXPECT_EQ(bValid, c.bValid);
	if (c.bValid)
	{
		EXPECT_EQ(sText, c.szText);
		EXPECT_EQ(reader.Position(), c.nPositionAfter);
	}
	else
	{
		EXPECT_EQ(sText, "untouched");
		EXPECT_EQ(reader.Position(), 0u);
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminatedTexts, ::testing::Values(
	TextCase{"a text with its zero inside", Bytes({3, 0, 0, 0, 'a', 'b', 'c', 0, 9}), true, "abc", 8},
	TextCase{"an empty text", Bytes({0, 0, 0, 0, 0}), true, "", 5},
	TextCase{"the last text ends on the receiver's zero", Bytes({2, 0, 0, 0, 'h', 'i'}), true, "hi", 6},
	TextCase{"a length of -1", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}), false, "", 0},
	TextCase{"bytes passing the end", Bytes({5, 0, 0, 0, 'a', 'b'}), false, "", 0},
	TextCase{"a huge length", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}), false, "", 0},
	TextCase{"no zero byte after the bytes", Bytes({2, 0, 0, 0, 'h', 'i', '!', 0}), false, "", 0},
	TextCase{"a length cut short", Bytes({2, 0, 0}), false, "", 0}));

TEST(WireReader, RequestTextsHaveNoTerminatorAndBytesStayWithin)
{
	WireWriter writer;
	writer.WriteText("-1");
	writer.WriteText("");
	writer.WriteI32(4);
	writer.WriteBytes("abcd", 4);
	const std::vector<uint8_t>& bytes = writer.Bytes();
	WireReader reader(bytes.data(), bytes.size());
	std::string_view s;
	ASSERT_TRUE(reader.ReadText(&s));
	EXPECT_EQ(s, "-1");
	ASSERT_TRUE(reader.ReadText(&s));
	EXPECT_EQ(s, "");
	EXPECT_EQ(reader.ReadI32(), 4);
	const uint8_t* p = nullptr;
	EXPECT_FALSE(reader.ReadBytes(5, &p));
	ASSERT_TRUE(reader.ReadBytes(4, &p));
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), "abcd");
	EXPECT_EQ(reader.Remaining(), 0u);
	EXPECT_FALSE(reader.ReadText(&s));
}

TEST(WireWriter, WritesLittleEndianValuesAndBothTextForms)
{
	WireWriter writer;
	writer.WriteI32(1001);
	writer.WriteI32(-1);
	writer.WriteFloat(1.0f);
	writer.WriteText("ab");
	writer.WriteTerminatedText("c");
	EXPECT_EQ(writer.Bytes(), Bytes({0xE9, 0x03, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F, 2, 0, 0, 0, 'a', 'b',
		1, 0, 0, 0, 'c', 0}));
	EXPECT_EQ(writer.Size(), 24u);
}
}   // namespace
