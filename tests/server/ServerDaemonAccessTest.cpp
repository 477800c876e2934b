// A prepared data folder whose files the daemon's user may not use as it needs, or whose keys others
// may read: the daemon refuses to start and names the file and the reason. It never serves with every write failing,
// and never calls a folder unprepared or its keys or store damaged for a matter of owner or mode:
// an operator who follows that advice makes new keys (every client loses the server) or removes
// the store.
#include "server/DaemonProgram.h"
#include "server/ServerStore.h"
#include "server/ServerTempDir.h"

#include "support/CaseName.h"
#include "support/TestBuild.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The superuser passes every mode check, so it runs the daemon as this user, who owns the folder.
const uid_t k_nOtherUser = 65534;

uid_t DaemonUser()
{
	return geteuid() == 0 ? k_nOtherUser : geteuid();
}

// In the child: the daemon's user, no output but errors, and an alarm that ends a daemon that should
// have refused but serves.
bool BecomeDaemonUser()
{
	const int nNull = open("/dev/null", O_WRONLY);
	dup2(nNull, STDOUT_FILENO);
	if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(k_nOtherUser) != 0 || setuid(k_nOtherUser) != 0))
		return false;
	alarm(20);
	return true;
}

// The program the daemon's user runs. A clone may sit in a folder only its owner can enter (a
// private home or a mktemp folder), where the other user cannot reach the build tree: the superuser
// hands that user a copy in the test's own folder, which the user owns.
std::string DaemonUserProgram(const std::string& sFolder)
{
	if (geteuid() != 0)
		return DaemonProgram_Path();
	const std::string sCopy = sFolder + "/zembra-server";
	std::error_code error;
	std::filesystem::copy_file(DaemonProgram_Path(), sCopy, std::filesystem::copy_options::overwrite_existing, error);
	if (error || chmod(sCopy.c_str(), 0755) != 0)
		return DaemonProgram_Path();
	return sCopy;
}

// Runs the program as the daemon's user with its errors collected; -1 when it did not end by
// itself within the alarm.
int RunAsDaemonUser(const std::string& sProgram, const std::vector<std::string>& args, std::string* pErrors)
{
	return DaemonProgram_RunFrom(sProgram, args, pErrors, BecomeDaemonUser);
}

struct AccessCase
{
	const char* szName;
	const char* szPath;      // in the data folder; "" for the folder itself
	mode_t nMode;
	const char* szMessage;   // what the refusal says, after the path
};

void PrintTo(const AccessCase& accessCase, std::ostream* pOut)
{
	*pOut << accessCase.szName;
}

class ServerDaemonAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(ServerDaemonAccess, RefusesToStartAndNamesTheFileAndTheReason)
{
	const AccessCase& c = GetParam();
	ServerTempDir temp;
	const std::string sFolder = temp.Path() + "/data";
	if (geteuid() == 0)
	{
		ASSERT_EQ(chown(temp.Path().c_str(), DaemonUser(), DaemonUser()), 0);
	}
	const std::string sProgram = DaemonUserProgram(temp.Path());
	std::string sInitErrors;
	ASSERT_EQ(RunAsDaemonUser(sProgram, {"--init", "--data", sFolder}, &sInitErrors), 0) << sInitErrors;
	{
		// A store made and closed, as a daemon that ran before leaves it (without its log).
		ServerStore store;
		ASSERT_TRUE(store.Initialise(sFolder + "/zembra.sqlite"));
	}
	if (geteuid() == 0)
	{
		for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.Path()))
			ASSERT_EQ(chown(entry.path().c_str(), DaemonUser(), DaemonUser()), 0) << entry.path();
	}
	const std::string sPath = *c.szPath ? sFolder + "/" + c.szPath : sFolder;
	ASSERT_EQ(chmod(sPath.c_str(), c.nMode), 0);

	std::string sErrors;
	EXPECT_EQ(RunAsDaemonUser(sProgram, {"--data", sFolder, "--port", "0"}, &sErrors), 1) << sErrors;
	EXPECT_NE(sErrors.find(sPath + c.szMessage), std::string::npos) << sErrors;
	for (const char* szMisleading : {"not prepared", "damaged", "listening"})
		EXPECT_EQ(sErrors.find(szMisleading), std::string::npos) << sErrors;
	chmod(sPath.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(Modes, ServerDaemonAccess, ::testing::Values(
	AccessCase{"a folder it may not enter", "", 0, "/keys.conf: Permission denied"},
	AccessCase{"keys it may not read", "keys.conf", 0, ": Permission denied"},
	AccessCase{"keys others may read", "keys.conf", 0644, " can be read by others (mode 0644)"},
	AccessCase{"a store it may only read", "zembra.sqlite", 0400, " for writing: Permission denied"},
	AccessCase{"a folder it may only read", "", 0500, ", where the store keeps its log: Permission denied"}), CaseName());
}
