#include "protocol/StorageSignature.h"

#include <gtest/gtest.h>

namespace
{
const char k_szDocSecret[] = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
const char k_szOurSecret[] = "TESTSECRETTESTSECRETTESTSECRETTESTSECRET";

struct SignatureCase
{
	const char* szSecret;
	const char* szStringToSign;
	const char* szSignature;
	const char* szEscaped;
};

class StorageSignatureVectors : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(StorageSignatureVectors, SignAndEscape)
{
	const SignatureCase& c = GetParam();
	const std::string sSignature = StorageSignature_Sign(c.szSecret, c.szStringToSign);
	EXPECT_EQ(sSignature, c.szSignature);
	EXPECT_EQ(StorageSignature_Escape(sSignature), c.szEscaped);
}

INSTANTIATE_TEST_SUITE_P(Published, StorageSignatureVectors, ::testing::Values(
	SignatureCase{k_szDocSecret, "GET\n\n\n1175139620\n/johnsmith/photos/puppy.jpg",
		"NpgCjnDzrM+WFzoENXmpNDUsSn8=", "NpgCjnDzrM%2BWFzoENXmpNDUsSn8%3D"},
	SignatureCase{k_szDocSecret, "GET\n\n\nTue, 27 Mar 2007 19:36:42 +0000\n/johnsmith/photos/puppy.jpg",
		"bWq2s1WEIj+Ydj0vQ697zp+IXMU=", "bWq2s1WEIj%2BYdj0vQ697zp%2BIXMU%3D"},
	SignatureCase{k_szDocSecret, "PUT\n\nimage/jpeg\nTue, 27 Mar 2007 21:15:45 +0000\n/johnsmith/photos/puppy.jpg",
		"MyyxeRY7whkBe+bq8fHCL/2kKUg=", "MyyxeRY7whkBe%2Bbq8fHCL/2kKUg%3D"},
	SignatureCase{k_szOurSecret, "GET\n\n\n1700000007\n/zembra-raw-files/signage/signage_universal.jpg",
		"HlayIwsI92+o/a6DvlBTAPcL+kU=", "HlayIwsI92%2Bo/a6DvlBTAPcL%2BkU%3D"}));

TEST(StorageSignature, BuildsTheSignedAddress)
{
	EXPECT_EQ(StorageSignature_StringToSign("1175139620", "johnsmith/photos/puppy.jpg"),
		"GET\n\n\n1175139620\n/johnsmith/photos/puppy.jpg");
	EXPECT_EQ(StorageSignature_Url("https://127.0.0.1:9/storage", "AKIAIOSFODNN7EXAMPLE", k_szOurSecret,
		"zembra-raw-files/signage/signage_universal.jpg", 1700000007),
		"https://127.0.0.1:9/storage/zembra-raw-files/signage/signage_universal.jpg"
		"?AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE&Signature=HlayIwsI92%2Bo/a6DvlBTAPcL%2BkU%3D&Expires=1700000007");
}

TEST(StorageSignature, EscapesEveryOtherByte)
{
	EXPECT_EQ(StorageSignature_Escape("a z!'()*-._~/"), "a+z!'()*-._~/");
	EXPECT_EQ(StorageSignature_Escape(std::string("\x00\xFF%&", 4)), "%00%FF%25%26");
}

TEST(StorageSignature, AcceptsExpiriesWithinADay)
{
	const struct { int64_t nExpires; bool bAccepted; } cases[] = {
		{1699999999, false}, {1700000000, true}, {1700086400, true}, {1700086401, false}};
	for (const auto& c : cases)
		EXPECT_EQ(StorageSignature_IsExpiryAcceptable(c.nExpires, 1700000000), c.bAccepted) << c.nExpires;
}
}
