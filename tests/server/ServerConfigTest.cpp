#include "server/DataFolder.h"
#include "server/ServerConfig.h"
#include "server/ServerRandom.h"

#include "server/ServerTempDir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace
{
int Mode(const std::string& sPath)
{
	struct stat info;
	return stat(sPath.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

TEST(ServerConfig, MakesPrivateKeysOnceAndKeepsThem)
{
	ServerTempDir temp;
	const std::string sData = temp.Path() + "/data/zembra-server";
	ASSERT_TRUE(ServerConfig_MakePrivateFolder(sData));
	EXPECT_EQ(Mode(sData), 0700);

	ServerKeys keys;
	ASSERT_TRUE(ServerConfig_LoadOrMakeKeys(sData, &keys));
	EXPECT_TRUE(ServerConfig_AreKeysValid(keys));
	EXPECT_EQ(Mode(sData + "/keys.conf"), 0600);

	ServerKeys again;
	ASSERT_TRUE(ServerConfig_LoadOrMakeKeys(sData, &again));
	EXPECT_EQ(again.sStorageKeyId, keys.sStorageKeyId);
	EXPECT_EQ(again.sStorageSecret, keys.sStorageSecret);
	EXPECT_EQ(again.sSocialSecret, keys.sSocialSecret);

	// Keys others may read are no secret: refused, and left as they are for the operator to judge.
	for (const mode_t nMode : {0640, 0604, 0660})
	{
		ASSERT_EQ(chmod((sData + "/keys.conf").c_str(), nMode), 0);
		std::string sError;
		EXPECT_EQ(ServerConfig_ReadKeys(sData, &again, &sError), ServerKeysRead::Exposed) << nMode;
		EXPECT_NE(sError.find(sData + "/keys.conf can be read by others"), std::string::npos) << sError;
		EXPECT_FALSE(ServerConfig_LoadOrMakeKeys(sData, &again)) << nMode;
		EXPECT_EQ(Mode(sData + "/keys.conf"), static_cast<int>(nMode));
	}
	ASSERT_EQ(chmod((sData + "/keys.conf").c_str(), 0600), 0);
	ASSERT_TRUE(ServerConfig_LoadOrMakeKeys(sData, &again));

	// A damaged file is refused and left as it is.
	ASSERT_TRUE(ServerConfig_WritePrivateFile(sData + "/keys.conf", "storage_key_id = short\n"));
	EXPECT_FALSE(ServerConfig_LoadOrMakeKeys(sData, &again));
	ServerConfigLines lines;
	ASSERT_TRUE(ServerConfig_ReadLines(sData + "/keys.conf", &lines));
	EXPECT_EQ(*ServerConfig_Find(lines, "storage_key_id"), "short");
}

TEST(ServerConfig, ReadsKeyValueLines)
{
	ServerTempDir temp;
	const std::string sPath = temp.Path() + "/a.conf";
	ASSERT_TRUE(ServerConfig_WritePrivateFile(sPath, "# comment\n\n  server =  https://127.0.0.1:5 \nempty=\n"));
	ServerConfigLines lines;
	ASSERT_TRUE(ServerConfig_ReadLines(sPath, &lines));
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(*ServerConfig_Find(lines, "server"), "https://127.0.0.1:5");
	EXPECT_EQ(*ServerConfig_Find(lines, "empty"), "");
	EXPECT_EQ(ServerConfig_Find(lines, "missing"), nullptr);
	ASSERT_TRUE(ServerConfig_WritePrivateFile(sPath, "server\n"));
	EXPECT_FALSE(ServerConfig_ReadLines(sPath, &lines));
	EXPECT_FALSE(ServerConfig_ReadLines(temp.Path() + "/none.conf", &lines));
}

// The calls of a private file's write as they reach the system, each with the file it is about
// (the name a descriptor was opened with); the call numbered nFailAt fails with EIO instead. Writes
// go out a few bytes at a time, as a full disk or a signal may leave them.
struct FileCallLog
{
	std::vector<std::string> calls;
	std::map<int, std::string> names;
	int nFailAt = -1;

	bool Fails(const std::string& sCall)
	{
		const bool bGoingOn = !calls.empty() && calls.back() == sCall;
		if (!bGoingOn)
			calls.push_back(sCall);
		if (bGoingOn || static_cast<int>(calls.size()) - 1 != nFailAt)
			return false;
		errno = EIO;
		return true;
	}
};
FileCallLog s_fileCalls;

std::string BaseName(const std::string& sPath)
{
	return sPath.substr(sPath.rfind('/') + 1);
}

const ServerFileCalls k_loggedFileCalls{
	[](const char* szPath, int nFlags, unsigned int nMode) {
		if (s_fileCalls.Fails("open " + BaseName(szPath)))
			return -1;
		const int nFd = open(szPath, nFlags, static_cast<mode_t>(nMode));
		s_fileCalls.names[nFd] = BaseName(szPath);
		return nFd;
	},
	[](int nFd, const void* pData, size_t nBytes) {
		return s_fileCalls.Fails("write " + s_fileCalls.names[nFd]) ? -1L
			: static_cast<long>(write(nFd, pData, std::min<size_t>(nBytes, 7)));
	},
	[](int nFd) { return s_fileCalls.Fails("fsync " + s_fileCalls.names[nFd]) ? -1 : fsync(nFd); },
	[](int nFd) {
		// A failed close has closed the descriptor all the same.
		const bool bFails = s_fileCalls.Fails("close " + s_fileCalls.names[nFd]);
		return close(nFd) != 0 || bFails ? -1 : 0;
	},
	[](const char* szFrom, const char* szTo) {
		return s_fileCalls.Fails("rename " + BaseName(szFrom) + " " + BaseName(szTo)) ? -1 : std::rename(szFrom, szTo);
	},
	[](const char* szPath, unsigned int nMode) {
		// Only the folders made count: the parents that are there already are no call of interest.
		if (access(szPath, F_OK) == 0)
		{
			errno = EEXIST;
			return -1;
		}
		return s_fileCalls.Fails("mkdir " + BaseName(szPath)) ? -1 : mkdir(szPath, static_cast<mode_t>(nMode));
	},
};

class ServerConfigWrite : public ::testing::TestWithParam<int>
{
protected:
	void SetUp() override
	{
		sFolder = temp.Path() + "/data";
		sPath = sFolder + "/keys.conf";
		ASSERT_TRUE(ServerConfig_MakePrivateFolder(sFolder));
		ASSERT_TRUE(ServerConfig_WritePrivateFile(sPath, "old = 1\n"));
		s_fileCalls = FileCallLog();
		ServerConfig_SetFileCallsForTests(&k_loggedFileCalls);
	}
	void TearDown() override { ServerConfig_SetFileCallsForTests(nullptr); }

	std::string Read() const
	{
		std::ifstream file(sPath);
		return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}

	ServerTempDir temp;
	std::string sFolder;
	std::string sPath;
};

// A power cut keeps what was synced: the new content before the rename can point at it, and the
// folder after, or the rewritten file may come back as the old one, or as an empty one.
TEST_F(ServerConfigWrite, SyncsTheContentBeforeTheRenameAndTheFolderAfterIt)
{
	const std::string sContent = "storage_key_id = ABCDEFGHIJKLMNOPQRST\n";
	ASSERT_TRUE(ServerConfig_WritePrivateFile(sPath, sContent));
	const std::vector<std::string> expected{"open keys.conf.tmp", "write keys.conf.tmp", "fsync keys.conf.tmp",
		"close keys.conf.tmp", "rename keys.conf.tmp keys.conf", "open data", "fsync data", "close data"};
	EXPECT_EQ(s_fileCalls.calls, expected);
	EXPECT_EQ(Read(), sContent);
	EXPECT_EQ(Mode(sPath), 0600);
}

// Whichever call fails, the write says so; up to the rename the old file is whole and no
// temporary one is left, and after it the new one is (only its durability was not confirmed).
TEST_P(ServerConfigWrite, AFailedCallFailsTheWriteAndLeavesAWholeFile)
{
	s_fileCalls.nFailAt = GetParam();
	EXPECT_FALSE(ServerConfig_WritePrivateFile(sPath, "new = 2\n"));
	ASSERT_GT(s_fileCalls.calls.size(), static_cast<size_t>(GetParam())) << "the call to fail was never made";
	const bool bRenamed = GetParam() > 4;
	EXPECT_EQ(Read(), bRenamed ? "new = 2\n" : "old = 1\n") << s_fileCalls.calls[GetParam()];
	EXPECT_NE(access((sPath + ".tmp").c_str(), F_OK), 0) << s_fileCalls.calls[GetParam()];
}

// Open, write, fsync and close of the file; its rename; open, fsync and close of the folder.
INSTANTIATE_TEST_SUITE_P(EachCall, ServerConfigWrite, ::testing::Range(0, 8));

// Each folder made is an entry of its parent, kept through a power cut only once the parent is
// synced; the data folder's parents and its keys folder alike.
TEST_F(ServerConfigWrite, SyncsTheParentOfEachFolderMade)
{
	const std::string sData = BaseName(temp.Path());
	ASSERT_TRUE(ServerConfig_MakePrivateFolder(temp.Path() + "/made/tls"));
	std::string sReport;
	ASSERT_TRUE(DataFolder_PrepareForInit(temp.Path() + "/other/fresh", &sReport)) << sReport;
	const std::vector<std::string> expected{"mkdir made", "open " + sData, "fsync " + sData, "close " + sData,
		"mkdir tls", "open made", "fsync made", "close made",
		"mkdir other", "open " + sData, "fsync " + sData, "close " + sData,
		"mkdir fresh", "open other", "fsync other", "close other"};
	EXPECT_EQ(s_fileCalls.calls, expected);
}

// A folder whose parent cannot be synced is not reported made.
TEST_F(ServerConfigWrite, AFolderWhoseParentCannotBeSyncedFails)
{
	s_fileCalls.nFailAt = 2;
	ASSERT_FALSE(ServerConfig_MakePrivateFolder(temp.Path() + "/made"));
	ASSERT_GE(s_fileCalls.calls.size(), 3u);
	EXPECT_EQ(s_fileCalls.calls[2], "fsync " + BaseName(temp.Path()));
	s_fileCalls = FileCallLog();
	s_fileCalls.nFailAt = 2;
	std::string sReport;
	EXPECT_FALSE(DataFolder_PrepareForInit(temp.Path() + "/fresh", &sReport));
	EXPECT_NE(sReport.find("cannot make"), std::string::npos) << sReport;
}

TEST(ServerConfig, ClientConfNamesTheLoopbackServer)
{
	ServerKeys keys{"AKIAIOSFODNN7EXAMPLE", std::string(40, 'A'), std::string(32, 'a')};
	ServerTempDir temp;
	const std::string sPath = temp.Path() + "/client.conf";
	ASSERT_TRUE(ServerConfig_WritePrivateFile(sPath, ServerConfig_ClientConf(4433, "/d/tls/ca.pem", keys)));
	ServerConfigLines lines;
	ASSERT_TRUE(ServerConfig_ReadLines(sPath, &lines));
	EXPECT_EQ(*ServerConfig_Find(lines, "server"), "https://127.0.0.1:4433");
	EXPECT_EQ(*ServerConfig_Find(lines, "server_ca"), "/d/tls/ca.pem");
	EXPECT_EQ(*ServerConfig_Find(lines, "storage"), "https://127.0.0.1:4433/storage");
	EXPECT_EQ(*ServerConfig_Find(lines, "storage_key_id"), keys.sStorageKeyId);
	EXPECT_EQ(*ServerConfig_Find(lines, "storage_secret"), keys.sStorageSecret);
	EXPECT_EQ(*ServerConfig_Find(lines, "social_secret"), keys.sSocialSecret);
	EXPECT_EQ(Mode(sPath), 0600);
}

// The port the daemon keeps is the one its client.conf names; anything else there is no port.
TEST(ServerConfig, ReadsThePortItsClientConfNames)
{
	struct PortCase { const char* szServerLine; int nPort; };
	const PortCase aCases[] = {
		{"server = https://127.0.0.1:4433", 4433},
		{"server = https://127.0.0.1:65535", 65535},
		{"server = https://127.0.0.1:0", 0},
		{"server = https://127.0.0.1:65536", 0},
		{"server = https://127.0.0.1:", 0},
		{"server = https://127.0.0.1:44x3", 0},
		{"server = https://127.0.0.1:4433/", 0},
		{"server = https://example.org:4433", 0},
		{"server_ca = /d/tls/ca.pem", 0},
	};
	ServerTempDir temp;
	EXPECT_EQ(ServerConfig_ReadClientConfPort(temp.Path()), 0) << "no file";
	for (const PortCase& c : aCases)
	{
		std::ofstream(temp.Path() + "/client.conf") << "# a comment\n" << c.szServerLine << "\n";
		EXPECT_EQ(ServerConfig_ReadClientConfPort(temp.Path()), c.nPort) << c.szServerLine;
	}
}

TEST(ServerRandom, DrawsFromTheAlphabetAndNeverRepeats)
{
	std::string a, b;
	ASSERT_TRUE(ServerRandom_Hex(16, &a));
	ASSERT_TRUE(ServerRandom_Hex(16, &b));
	EXPECT_EQ(a.size(), 32u);
	EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
	EXPECT_NE(a, b);
	std::string sDrawn;
	ASSERT_TRUE(ServerRandom_FromAlphabet("XYZ", 3000, &sDrawn));
	for (char c : {'X', 'Y', 'Z'})
	{
		const auto nCount = std::count(sDrawn.begin(), sDrawn.end(), c);
		EXPECT_GT(nCount, 850);   // about 1000 each
		EXPECT_LT(nCount, 1150);
	}
	EXPECT_FALSE(ServerRandom_FromAlphabet("", 3, &sDrawn));
}
}
