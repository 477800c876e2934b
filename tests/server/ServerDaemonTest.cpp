#include "server/ServerConfig.h"
#include "server/ServerTempDir.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
const std::string k_sProgram = std::string(ZEMBRA_BINARY_DIR) + "/zembra-server";

int Mode(const std::string& sPath)
{
	struct stat info;
	return stat(sPath.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

int RunProgram(const std::vector<std::string>& args)
{
	const pid_t nChild = fork();
	if (nChild == 0)
	{
		std::vector<char*> argv;
		argv.push_back(const_cast<char*>(k_sProgram.c_str()));
		for (const std::string& s : args)
			argv.push_back(const_cast<char*>(s.c_str()));
		argv.push_back(nullptr);
		execv(k_sProgram.c_str(), argv.data());
		_exit(127);
	}
	int nStatus = 0;
	waitpid(nChild, &nStatus, 0);
	return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

size_t Collect(char* pData, size_t nSize, size_t nCount, void* pUser)
{
	static_cast<std::string*>(pUser)->append(pData, nSize * nCount);
	return nSize * nCount;
}

TEST(ServerDaemon, InitPreparesPrivateFilesAndServesUntilTerminated)
{
	ServerTempDir temp;
	const std::string sData = temp.Path() + "/zembra-server";
	ASSERT_EQ(RunProgram({"--init", "--data", sData}), 0);
	EXPECT_EQ(Mode(sData), 0700);
	EXPECT_EQ(Mode(sData + "/client.conf"), 0600);
	EXPECT_EQ(Mode(sData + "/keys.conf"), 0600);
	EXPECT_EQ(Mode(sData + "/tls/leaf.key"), 0600);

	int aPipe[2];
	ASSERT_EQ(pipe(aPipe), 0);
	const pid_t nServer = fork();
	if (nServer == 0)
	{
		dup2(aPipe[1], STDOUT_FILENO);
		close(aPipe[0]);
		execl(k_sProgram.c_str(), k_sProgram.c_str(), "--data", sData.c_str(), "--port", "0", static_cast<char*>(nullptr));
		_exit(127);
	}
	close(aPipe[1]);
	std::string sOutput;
	pollfd fd{aPipe[0], POLLIN, 0};
	while (sOutput.find('\n') == std::string::npos && poll(&fd, 1, 20000) == 1)
	{
		char aBuffer[256];
		const ssize_t nRead = read(aPipe[0], aBuffer, sizeof aBuffer);
		if (nRead <= 0)
			break;
		sOutput.append(aBuffer, static_cast<size_t>(nRead));
	}
	ASSERT_NE(sOutput.find("listening on https://127.0.0.1:"), std::string::npos) << sOutput;

	// A client configured by client.conf alone reaches it and checks it.
	ServerConfigLines lines;
	ASSERT_TRUE(ServerConfig_ReadLines(sData + "/client.conf", &lines));
	const std::string sUrl = *ServerConfig_Find(lines, "server") + "/getServerStatus.php";
	EXPECT_NE(sOutput.find(*ServerConfig_Find(lines, "server")), std::string::npos);
	std::string sBody;
	CURL* pCurl = curl_easy_init();
	curl_easy_setopt(pCurl, CURLOPT_URL, sUrl.c_str());
	curl_easy_setopt(pCurl, CURLOPT_CAINFO, ServerConfig_Find(lines, "server_ca")->c_str());
	curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, "");
	curl_easy_setopt(pCurl, CURLOPT_NOPROXY, "*");
	curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 10L);
	curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Collect);
	curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &sBody);
	EXPECT_EQ(curl_easy_perform(pCurl), CURLE_OK);
	curl_easy_cleanup(pCurl);
	EXPECT_EQ(sBody, "{\"exists\":1}");

	const auto start = std::chrono::steady_clock::now();
	kill(nServer, SIGTERM);
	int nStatus = -1;
	// A daemon that ignored SIGTERM would still be running when the wait gives up; how fast it
	// stops is not this test's business (a loaded machine makes any bound flaky).
	while (waitpid(nServer, &nStatus, WNOHANG) == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
	close(aPipe[0]);
}

TEST(ServerDaemon, RefusesToServeAnUnpreparedFolderAndBadOptions)
{
	ServerTempDir temp;
	EXPECT_EQ(RunProgram({"--data", temp.Path() + "/none"}), 1);
	EXPECT_EQ(RunProgram({"--port", "70000"}), 2);
	EXPECT_EQ(RunProgram({"--listen", "0.0.0.0"}), 2);
}
}
