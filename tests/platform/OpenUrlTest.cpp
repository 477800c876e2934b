/*
 * Tests which addresses may be opened and what opening one does. OpenUrl_Open refuses an unusable
 * address; otherwise it notes the address when recording is on, or runs xdg-open from PATH when it
 * is off. The fixture can install a shell script under that name, so a test reads back what the
 * process was given and no browser starts. The script runs on its own time, so tests poll for its
 * output, or wait briefly when they expect none.
 */
#include "platform/OpenUrl.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{

// The opener is found through PATH: each test puts its own folder there (or none) and puts the
// recorder and the search path back afterwards.
class OpenUrlTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const char* szPath = std::getenv("PATH");
		// Copied into a string because a later setenv may invalidate the pointer that getenv
		// returned.
		sPathBefore = szPath ? szPath : "";
		bRecordingBefore = OpenUrl_IsRecording();
		OpenUrl_ClearRecorded();
	}

	void TearDown() override
	{
		setenv("PATH", sPathBefore.c_str(), 1);
		OpenUrl_SetRecording(bRecordingBefore);
		OpenUrl_ClearRecorded();
	}

	// A stand-in opener that writes its argument count, its arguments and its process id.
	void InstallOpener()
	{
		const std::string sScript = temp.sRoot + "/bin/xdg-open";
		// The script writes a temporary file and then renames it, so WaitForOpener never sees half
		// the output. printf repeats its format for each argument and so puts one on each line. mv
		// needs its full path because PATH will hold only the test's bin folder.
		ASSERT_TRUE(TempFolders::WriteFile(sScript,
			"#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" \"$$\" > \"" + temp.sRoot + "/opened.tmp\"\n"
			"/bin/mv \"" + temp.sRoot + "/opened.tmp\" \"" + temp.sRoot + "/opened.txt\"\n"));
		// The file has to be executable, or the search through PATH would not start it.
		ASSERT_EQ(chmod(sScript.c_str(), 0700), 0);
		setenv("PATH", (temp.sRoot + "/bin").c_str(), 1);
	}

	// What the stand-in wrote, once it has finished; "" when it never did.
	std::string WaitForOpener() const
	{
		// Polls up to 500 times at 10 ms, about five seconds in all, and returns as soon as the
		// file has content.
		for (int n = 0; n < 500; ++n)
		{
			const std::string sWritten = TempFolders::ReadFile(temp.sRoot + "/opened.txt");
			if (!sWritten.empty())
				return sWritten;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return "";
	}

	std::string sPathBefore;
	bool bRecordingBefore = false;
	TempFolders temp;
};

struct AddressCase
{
	const char* szAddress;
	bool bUsable;
};

class OpenUrlAddress : public ::testing::TestWithParam<AddressCase>
{
};

}

TEST_P(OpenUrlAddress, OnlyAPlainHttpsAddressIsUsable)
{
	EXPECT_EQ(OpenUrl_IsUsableAddress(GetParam().szAddress), GetParam().bUsable) << GetParam().szAddress;
}

// The scheme is compared with its case, and something must follow it. A blank, a control
// character, DEL or a byte beyond ASCII makes the address unusable, even at the very end. Null is
// a permitted argument and gives false.
INSTANTIATE_TEST_SUITE_P(Addresses, OpenUrlAddress, ::testing::Values(
	AddressCase{"https://example.org/zembra", true},
	AddressCase{"https://example.org/a?b=c&d=e#f", true},
	AddressCase{"https://", false},
	AddressCase{"http://example.org/", false},
	AddressCase{"HTTPS://example.org/", false},
	AddressCase{"file:///etc/passwd", false},
	AddressCase{" https://example.org/", false},
	AddressCase{"https://example.org/a b", false},
	AddressCase{"https://example.org/\ttab", false},
	AddressCase{"https://example.org/\n", false},
	AddressCase{"https://example.org/caf\xc3\xa9", false},
	AddressCase{"https://example.org/\x7f", false},
	AddressCase{"", false},
	AddressCase{nullptr, false}));

TEST(OpenUrlLength, AtMost255Characters)
{
	std::string sAddress = "https://example.org/";
	// The prefix has 20 characters, so with a limit of 255 this adds 235 and lands exactly on the
	// limit. The one character added below goes past it.
	sAddress.append(size_t(k_nOpenUrlMaxLength) - sAddress.size(), 'a');
	EXPECT_TRUE(OpenUrl_IsUsableAddress(sAddress.c_str()));
	sAddress += 'a';
	EXPECT_FALSE(OpenUrl_IsUsableAddress(sAddress.c_str()));
}

TEST_F(OpenUrlTest, TheRecorderTakesTheAddressesInOrderAndStartsNothing)
{
	// The opener is installed although it must not run: if it were started, opened.txt would
	// appear and give it away.
	InstallOpener();
	OpenUrl_SetRecording(true);
	EXPECT_TRUE(OpenUrl_Open("https://example.org/one"));
	EXPECT_FALSE(OpenUrl_Open("http://example.org/refused"));
	EXPECT_TRUE(OpenUrl_Open("https://example.org/two"));
	EXPECT_EQ(OpenUrl_GetRecorded(), (std::vector<std::string>{"https://example.org/one", "https://example.org/two"}));
	// Gives an opener started by mistake time to write its file before the check.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(TempFolders::ReadFile(temp.sRoot + "/opened.txt"), "");
}

// Shell syntax in an address stays one argument: no shell ever reads it.
TEST_F(OpenUrlTest, TheOpenerGetsTheAddressAsItsOneArgumentAndIsReaped)
{
	InstallOpener();
	OpenUrl_SetRecording(false);
	// If a shell read this, it would split at the semicolons and create the file pwned. ${IFS}
	// stands in for the blank between touch and its argument, because an address with a real blank
	// is refused.
	const std::string sAddress = "https://example.org/a;touch${IFS}" + temp.sRoot + "/pwned;$(id)`id`";
	ASSERT_TRUE(OpenUrl_Open(sAddress.c_str()));
	const std::string sWritten = WaitForOpener();
	ASSERT_FALSE(sWritten.empty()) << "the opener never ran";
	// The output has three lines: the argument count, the address and the process id. The two line
	// breaks found here mark off the first two.
	const size_t nFirst = sWritten.find('\n');
	const size_t nSecond = sWritten.find('\n', nFirst + 1);
	ASSERT_NE(nSecond, std::string::npos) << sWritten;
	EXPECT_EQ(sWritten.substr(0, nFirst), "1");
	EXPECT_EQ(sWritten.substr(nFirst + 1, nSecond - nFirst - 1), sAddress);
	EXPECT_NE(access((temp.sRoot + "/pwned").c_str(), F_OK), 0) << "a shell ran the address";

	// A finished child that nobody waits for stays in the process table as a zombie.
	const std::string sPid = sWritten.substr(nSecond + 1, sWritten.find('\n', nSecond + 1) - nSecond - 1);
	const std::string sProc = "/proc/" + sPid;
	bool bGone = false;
	// The script writes its process id before it ends, so the entry in /proc may rightly be there
	// for a while. The loop waits up to about five seconds for it to go.
	for (int n = 0; n < 500 && !bGone; ++n)
	{
		bGone = access(sProc.c_str(), F_OK) != 0;
		if (!bGone)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_TRUE(bGone) << "the opener " << sPid << " was not reaped";
	EXPECT_EQ(OpenUrl_GetRecorded().size(), 0u);
}

TEST_F(OpenUrlTest, AMissingOpenerIsRefusedAndTheGameGoesOn)
{
	setenv("PATH", (temp.sRoot + "/nothing-here").c_str(), 1);
	OpenUrl_SetRecording(false);
	testing::internal::CaptureStderr();
	EXPECT_FALSE(OpenUrl_Open("https://example.org/"));
	const std::string sErrors = testing::internal::GetCapturedStderr();
	EXPECT_NE(sErrors.find("xdg-open"), std::string::npos) << sErrors;
	// Exactly one line break means the failure is reported in a single line.
	EXPECT_EQ(std::count(sErrors.begin(), sErrors.end(), '\n'), 1) << sErrors;
}

TEST_F(OpenUrlTest, AnUnusableAddressStartsNothing)
{
	InstallOpener();
	OpenUrl_SetRecording(false);
	EXPECT_FALSE(OpenUrl_Open("javascript:alert(1)"));
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(TempFolders::ReadFile(temp.sRoot + "/opened.txt"), "");
}
