#pragma once
// The server program run as a child process with its standard error collected, for the tests that
// check how it starts, refuses or exits.
#include "support/TestBuild.h"

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

inline const std::string& DaemonProgram_Path()
{
	static const std::string s_sPath = std::string(TestBuild_BinaryDir()) + "/zembra-server";
	return s_sPath;
}

// Runs sProgram with args; its standard error is appended to pErrors. pfnInChild runs in the
// child before the program starts (to change its user or limits); false from it ends the child
// with 126, a program it cannot execute with 127. Returns the exit code, -1 when the program did
// not end by itself.
inline int DaemonProgram_RunFrom(const std::string& sProgram, const std::vector<std::string>& args, std::string* pErrors,
	bool (*pfnInChild)() = nullptr)
{
	int aPipe[2];
	if (pipe(aPipe) != 0)
		return -1;
	const pid_t nChild = fork();
	if (nChild == 0)
	{
		dup2(aPipe[1], STDERR_FILENO);
		close(aPipe[0]);
		if (pfnInChild != nullptr && !pfnInChild())
			_exit(126);
		std::vector<char*> argv;
		argv.push_back(const_cast<char*>(sProgram.c_str()));
		for (const std::string& s : args)
			argv.push_back(const_cast<char*>(s.c_str()));
		argv.push_back(nullptr);
		execv(sProgram.c_str(), argv.data());
		_exit(127);
	}
	close(aPipe[1]);
	char aBuffer[512];
	ssize_t nRead = 0;
	while ((nRead = read(aPipe[0], aBuffer, sizeof aBuffer)) > 0)
		pErrors->append(aBuffer, static_cast<size_t>(nRead));
	close(aPipe[0]);
	int nStatus = 0;
	waitpid(nChild, &nStatus, 0);
	return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

inline int DaemonProgram_Run(const std::vector<std::string>& args, std::string* pErrors, bool (*pfnInChild)() = nullptr)
{
	return DaemonProgram_RunFrom(DaemonProgram_Path(), args, pErrors, pfnInChild);
}
