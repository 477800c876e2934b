#include "server/HttpsListener.h"
#include "server/LocalCa.h"
#include "server/ScoresKept.h"
#include "server/DaemonProgram.h"
#include "server/ServerConfig.h"
#include "server/ServerRequestBodies.h"
#include "server/ServerTempDir.h"
#include "server/StoreEngines.h"
#include "server/TlsTestClient.h"

#include "support/CaseName.h"
#include "support/TestBuild.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string k_sProgram = std::string(TestBuild_BinaryDir()) + "/zembra-server";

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
	// A count of write threads, which older start-up scripts pass, is still an option: the run gets
	// as far as the folder.
	EXPECT_EQ(RunProgram({"--data", temp.Path() + "/none", "--handlers", "8"}), 1);
	EXPECT_EQ(RunProgram({"--data", temp.Path() + "/none", "--handlers", "0"}), 2);
}

struct LimitCase
{
	const char* szName;
	const char* szOption;
	const char* szValue;
};

class ServerDaemonLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ServerDaemonLimits, RefusesALimitOutOfItsRange)
{
	ServerTempDir temp;
	EXPECT_EQ(RunProgram({"--data", temp.Path() + "/none", GetParam().szOption, GetParam().szValue}), 2);
}

INSTANTIATE_TEST_SUITE_P(Options, ServerDaemonLimits, ::testing::Values(
	LimitCase{"no connections", "--max-connections", "0"},
	LimitCase{"negative backlog", "--backlog", "-1"},
	LimitCase{"threads not a number", "--threads", "four"},
	LimitCase{"idle time with a unit", "--idle-seconds", "10s"},
	LimitCase{"request time too long", "--request-seconds", "3601"},
	LimitCase{"answer time past a long", "--answer-seconds", "99999999999999999999"}), CaseName());

// Runs the program with its standard error kept; returns the exit code.
int RunProgramWithErrors(const std::vector<std::string>& args, std::string* pErrors)
{
	return DaemonProgram_Run(args, pErrors);
}

// A daemon started on a prepared folder, stopped (and waited for) at the end of the test.
class RunningDaemon
{
public:
	// nFileBytes: the largest file the daemon may write, as an operator's ulimit -f would set it.
	// sErrors: a file that takes what the daemon writes to stderr. openFiles: the daemon's limits of
	// open files, soft and hard, as ulimit -n would set them (RLIM_INFINITY: this process's own).
	// szPort: the --port it is given; null for none, which keeps the port client.conf names.
	explicit RunningDaemon(const std::string& sData, rlim_t nFileBytes = RLIM_INFINITY, const std::string& sErrors = "",
		rlimit openFiles = {RLIM_INFINITY, RLIM_INFINITY}, const char* szPort = "0")
	{
		int aPipe[2];
		if (pipe(aPipe) != 0)
			return;
		nPid = fork();
		if (nPid == 0)
		{
			const rlimit limit{nFileBytes, nFileBytes};
			if (nFileBytes != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0)
				_exit(126);
			if (openFiles.rlim_cur != RLIM_INFINITY && setrlimit(RLIMIT_NOFILE, &openFiles) != 0)
				_exit(126);
			const int nErrors = sErrors.empty() ? -1 : open(sErrors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
			if (nErrors >= 0)
				dup2(nErrors, STDERR_FILENO);
			dup2(aPipe[1], STDOUT_FILENO);
			close(aPipe[0]);
			if (szPort)
				execl(k_sProgram.c_str(), k_sProgram.c_str(), "--data", sData.c_str(), "--port", szPort, static_cast<char*>(nullptr));
			else
				execl(k_sProgram.c_str(), k_sProgram.c_str(), "--data", sData.c_str(), static_cast<char*>(nullptr));
			_exit(127);
		}
		close(aPipe[1]);
		nOutput = aPipe[0];
		std::string sOutput;
		pollfd fd{nOutput, POLLIN, 0};
		while (sOutput.find('\n') == std::string::npos && poll(&fd, 1, 20000) == 1)
		{
			char aBuffer[256];
			const ssize_t nRead = read(nOutput, aBuffer, sizeof aBuffer);
			if (nRead <= 0)
				break;
			sOutput.append(aBuffer, static_cast<size_t>(nRead));
		}
		const size_t nAt = sOutput.find("https://127.0.0.1:");
		if (nAt != std::string::npos)
			nPort = std::atoi(sOutput.c_str() + nAt + 18);
	}
	~RunningDaemon()
	{
		if (nPid > 0)
		{
			kill(nPid, SIGKILL);
			waitpid(nPid, nullptr, 0);
		}
		if (nOutput >= 0)
			close(nOutput);
	}

	// SIGTERM, then the seconds until the process had ended (negative when it had not in 30 s).
	double Terminate(int* pExitCode)
	{
		const auto start = std::chrono::steady_clock::now();
		kill(nPid, SIGTERM);
		int nStatus = 0;
		while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
		{
			if (waitpid(nPid, &nStatus, WNOHANG) == nPid)
			{
				nPid = -1;
				*pExitCode = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
				return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return -1.0;
	}

	// The process's soft limit of open files (0 when it cannot be read).
	long OpenFilesLimit() const
	{
		std::ifstream limits("/proc/" + std::to_string(nPid) + "/limits");
		std::string sLine;
		while (std::getline(limits, sLine))
			if (sLine.rfind("Max open files", 0) == 0)
				return std::atol(sLine.c_str() + 14);
		return 0;
	}

	// The process's peak resident memory so far, in KiB (0 when it cannot be read).
	long PeakKib() const
	{
		std::ifstream status("/proc/" + std::to_string(nPid) + "/status");
		std::string sLine;
		while (std::getline(status, sLine))
			if (sLine.rfind("VmHWM:", 0) == 0)
				return std::atol(sLine.c_str() + 6);
		return 0;
	}

	pid_t nPid = -1;
	int nPort = 0;

private:
	int nOutput = -1;
};

class ServerDaemonRunning : public ::testing::Test
{
protected:
	void SetUp() override
	{
		sData = temp.Path() + "/data";
		ASSERT_EQ(RunProgram({"--init", "--data", sData}), 0);
	}
	ServerTempDir temp;
	std::string sData;
};

TEST_F(ServerDaemonRunning, EndsSoonAfterSigtermWhateverItsClientsDo)
{
	RunningDaemon daemon(sData);
	ASSERT_GT(daemon.nPort, 0);
	TlsTestClient silent, slowHead, slowBody, idle;
	ASSERT_TRUE(silent.ConnectSilently(daemon.nPort));
	ASSERT_TRUE(slowHead.Connect(daemon.nPort));
	ASSERT_TRUE(slowHead.Send("POST /login.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a"));
	ASSERT_TRUE(slowBody.Connect(daemon.nPort));
	ASSERT_TRUE(slowBody.Send("POST /login.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nuserId="));
	ASSERT_TRUE(idle.Connect(daemon.nPort));
	ASSERT_TRUE(idle.Send("POST /getServerStatus.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n"));
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	int nExitCode = -1;
	const double fSeconds = daemon.Terminate(&nExitCode);
	// It should take well under a second; the bound leaves room for a loaded machine, and the
	// clients above would hold a daemon that waited for them for ten seconds and more.
	EXPECT_GE(fSeconds, 0.0);
	EXPECT_LT(fSeconds, 3.0);
	EXPECT_EQ(nExitCode, 0);
}

TEST_F(ServerDaemonRunning, ASecondDaemonOnTheSameFolderIsRefused)
{
	RunningDaemon first(sData);
	ASSERT_GT(first.nPort, 0);
	std::string sClientConf;
	std::getline(std::ifstream(sData + "/client.conf"), sClientConf, '\0');
	std::string sErrors;
	EXPECT_EQ(RunProgramWithErrors({"--data", sData, "--port", "0"}, &sErrors), 1);
	EXPECT_NE(sErrors.find("another zembra-server (process " + std::to_string(first.nPid) + ") is using"), std::string::npos) << sErrors;
	sErrors.clear();
	EXPECT_EQ(RunProgramWithErrors({"--init", "--data", sData}, &sErrors), 1);
	EXPECT_NE(sErrors.find("another zembra-server"), std::string::npos) << sErrors;
	// The lock is the folder's, not the lock file's: a deleted lock file lets nobody in.
	ASSERT_EQ(unlink((sData + "/zembra.lock").c_str()), 0);
	for (const std::vector<std::string>& args : {std::vector<std::string>{"--data", sData, "--port", "0"},
			 std::vector<std::string>{"--init", "--data", sData}})
	{
		sErrors.clear();
		// A daemon that started anyway is ended by its alarm.
		EXPECT_EQ(DaemonProgram_Run(args, &sErrors, [] { alarm(20); return true; }), 1) << args[0];
		EXPECT_NE(sErrors.find("another zembra-server is using " + sData), std::string::npos) << sErrors;
	}
	// The first daemon's client.conf still names it.
	std::string sAfter;
	std::getline(std::ifstream(sData + "/client.conf"), sAfter, '\0');
	EXPECT_EQ(sAfter, sClientConf);
	int nExitCode = -1;
	EXPECT_GE(first.Terminate(&nExitCode), 0.0);
	// Once it has stopped, the folder is free again.
	RunningDaemon second(sData);
	EXPECT_GT(second.nPort, 0);
}

// Every connection takes a descriptor: the daemon raises its soft limit of open files to hold all
// its places (within the hard limit), and when the hard limit holds fewer it takes fewer places and
// says so; it serves either way.
TEST_F(ServerDaemonRunning, FitsItsPlacesToTheFilesItMayOpen)
{
	rlimit own{};
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
	const rlim_t nPlaces = static_cast<rlim_t>(HttpsListenerOptions().nMaxConnections);
	if (own.rlim_max != RLIM_INFINITY && own.rlim_max < nPlaces + 256)
	{
		GTEST_SKIP() << "this process may open " << own.rlim_max << " files at most";
	}
	struct FilesCase
	{
		rlimit limit;
		bool bLowered;
	};
	for (const FilesCase& c : {FilesCase{{256, own.rlim_max}, false}, FilesCase{{256, 256}, true}})
	{
		const std::string sErrors = temp.Path() + "/errors.txt";
		RunningDaemon daemon(sData, RLIM_INFINITY, sErrors, c.limit);
		ASSERT_GT(daemon.nPort, 0) << c.limit.rlim_max;
		TlsTestClient client;
		ASSERT_TRUE(client.Connect(daemon.nPort));
		ASSERT_TRUE(client.Send("POST /getServerStatus.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
		EXPECT_EQ(client.ReadUntilClosed(5000).rfind("HTTP/1.1 200", 0), 0u);
		std::string sLog;
		std::getline(std::ifstream(sErrors), sLog, '\0');
		if (c.bLowered)
		{
			EXPECT_EQ(daemon.OpenFilesLimit(), 256);
			EXPECT_NE(sLog.find("may open 256 files; --max-connections " + std::to_string(nPlaces) + " is lowered to 128"),
				std::string::npos) << sLog;
		}
		else
		{
			EXPECT_GE(daemon.OpenFilesLimit(), static_cast<long>(nPlaces));
			EXPECT_EQ(sLog.find("is lowered"), std::string::npos) << sLog;
		}
	}
}

// Hostile bodies and heads, each sent for as long as the daemon reads it.
void SendChunkedBody(int nPort, size_t nBytes)
{
	TlsTestClient client;
	if (!client.Connect(nPort) || !client.Send("POST /postHighScore.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
		"Content-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n"))
		return;
	const std::string sChunk = "100000\r\n" + std::string(0x100000, 'c') + "\r\n";
	for (size_t nSent = 0; nSent < nBytes && client.Send(sChunk); nSent += 0x100000)
	{
	}
}

void SendHeaders(int nPort, size_t nBytes)
{
	TlsTestClient client;
	if (!client.Connect(nPort) || !client.Send("POST /login.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"))
		return;
	const std::string sLine = "X-Padding: " + std::string(8 * 1024, 'h') + "\r\n";
	for (size_t nSent = 0; nSent < nBytes && client.Send(sLine); nSent += sLine.size())
	{
	}
}

TEST_F(ServerDaemonRunning, HostileBodiesAndHeadsLeaveItsMemoryBounded)
{
	RunningDaemon daemon(sData);
	ASSERT_GT(daemon.nPort, 0);
	const size_t k_nHostileBytes = 200u * 1024 * 1024;
	std::vector<std::thread> clients;
	for (int i = 0; i < 4; ++i)
		clients.emplace_back(SendChunkedBody, daemon.nPort, k_nHostileBytes);
	clients.emplace_back(SendHeaders, daemon.nPort, k_nHostileBytes);
	for (std::thread& client : clients)
		client.join();
	// Still serving, and never near what holding any of those would take.
	TlsTestClient after;
	ASSERT_TRUE(after.Connect(daemon.nPort));
	ASSERT_TRUE(after.Send("POST /getServerStatus.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
	EXPECT_EQ(after.ReadUntilClosed(5000).rfind("HTTP/1.1 200", 0), 0u);
	const long nPeakKib = daemon.PeakKib();
	EXPECT_GT(nPeakKib, 0);
	EXPECT_LT(nPeakKib, 64 * 1024);
}

// One request on a connection of its own: the status and the body (0 and "" when no answer came).
std::pair<int, std::string> Ask(int nPort, const std::string& sPath, const std::string& sBody)
{
	TlsTestClient client;
	if (!client.Connect(nPort) || !client.Send("POST " + sPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
			"Content-Length: " + std::to_string(sBody.size()) + "\r\n\r\n" + sBody))
		return {0, ""};
	const std::string sReply = client.ReadUntilClosed(20000);
	const size_t nBody = sReply.find("\r\n\r\n");
	if (sReply.rfind("HTTP/1.1 ", 0) != 0 || nBody == std::string::npos)
		return {0, ""};
	return {std::atoi(sReply.c_str() + 9), sReply.substr(nBody + 4)};
}

TEST_F(ServerDaemonRunning, AStoreAtItsFileSizeLimitFailsWritesAndKeepsServing)
{
	std::ofstream(sData + "/limits.conf") << "posts_per_minute = 100000\n";
	RunningDaemon daemon(sData, 1024 * 1024);
	ASSERT_GT(daemon.nPort, 0);
	const auto [nStatus, sAccount] = Ask(daemon.nPort, "/addUser.php", "gameId=0");
	ASSERT_EQ(nStatus, 200) << sAccount;
	const nlohmann::json account = nlohmann::json::parse(sAccount);
	const std::string sUser = std::to_string(account["userId"].get<int64_t>());
	const std::string sCredential = account["userSuh"].get<std::string>();
	// Each post keeps a 15 KiB replay: the store's log reaches the limit within a hundred.
	const std::string sReplay = ReplayBlobBytes(600);
	std::vector<int32_t> kept;
	int nRefused = 0;
	for (int32_t nScore = 1; nScore <= 200 && nRefused < 3; ++nScore)
	{
		const int nPost = Ask(daemon.nPort, "/postHighScore.php",
			ServerTest::HighScoreBody(sUser, sCredential, "LEADERBOARD_5", ServerTest::GameLevel(nScore),
				ServerTest::GameMode(nScore), nScore, sReplay)).first;
		ASSERT_NE(nPost, 0) << "no answer to post " << nScore;
		ASSERT_NE(nPost, 400) << "post " << nScore << " was refused as malformed, not by the disk";
		if (nPost == 200)
			kept.push_back(nScore);
		else
			++nRefused;
	}
	EXPECT_EQ(nRefused, 3);
	EXPECT_EQ(waitpid(daemon.nPid, nullptr, WNOHANG), 0);
	EXPECT_EQ(Ask(daemon.nPort, "/getServerStatus.php", "").first, 200);
	int nExitCode = -1;
	EXPECT_GE(daemon.Terminate(&nExitCode), 0.0);
	EXPECT_EQ(nExitCode, 0);

	sqlite3* pDb = nullptr;
	ASSERT_EQ(sqlite3_open_v2((sData + "/zembra.sqlite").c_str(), &pDb, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
	const int nMissing = ScoresKept_Missing(pDb, kept);
	sqlite3_close_v2(pDb);
	EXPECT_GT(kept.size(), 0u);
	EXPECT_EQ(nMissing, 0) << "of " << kept.size() << " answered posts";
}

// A daemon told to stop while clients post: it ends soon, and every post it answered as kept is in
// its store, the SQLite file or the PostgreSQL database store.conf names.
class ServerDaemonStores : public ServerDaemonRunning, public ::testing::WithParamInterface<StoreEngine> {};

TEST_P(ServerDaemonStores, EveryAnsweredPostSurvivesASigtermUnderLoad)
{
	SKIP_WITHOUT_POSTGRES(GetParam());
	TestStoreSite site;
	std::string sStore;
	ASSERT_TRUE(site.Make(GetParam(), sData + "/zembra.sqlite", &sStore));
	if (GetParam() == StoreEngine::Postgres)
	{
		ASSERT_TRUE(ServerConfig_WritePrivateFile(sData + "/store.conf", "store = " + sStore + "\n"));
	}
	std::ofstream(sData + "/limits.conf") << "posts_per_minute = 100000\n";
	RunningDaemon daemon(sData);
	ASSERT_GT(daemon.nPort, 0);
	const auto [nStatus, sAccount] = Ask(daemon.nPort, "/addUser.php", "gameId=0");
	ASSERT_EQ(nStatus, 200) << sAccount;
	const nlohmann::json account = nlohmann::json::parse(sAccount);
	const std::string sUser = std::to_string(account["userId"].get<int64_t>());
	const std::string sCredential = account["userSuh"].get<std::string>();
	const std::string sReplay = ReplayBlobBytes(40);
	// Four clients post at once, each its own scores, until the daemon stops answering.
	const int k_nClients = 4;
	std::vector<std::vector<int32_t>> kept(k_nClients);
	std::atomic<int> nKept{0};
	std::vector<std::thread> clients;
	for (int nClient = 0; nClient < k_nClients; ++nClient)
	{
		clients.emplace_back([&, nClient] {
			for (int32_t nScore = 1 + nClient * 1000000;; ++nScore)
			{
				const int nPost = Ask(daemon.nPort, "/postHighScore.php",
					ServerTest::HighScoreBody(sUser, sCredential, "LEADERBOARD_5", 3074, 0, nScore, sReplay)).first;
				if (nPost == 0)
					return;
				if (nPost == 200)
				{
					kept[static_cast<size_t>(nClient)].push_back(nScore);
					++nKept;
				}
			}
		});
	}
	while (nKept < 40)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	int nExitCode = -1;
	const double fSeconds = daemon.Terminate(&nExitCode);
	for (std::thread& client : clients)
		client.join();
	EXPECT_GE(fSeconds, 0.0) << "the daemon did not end within 30 s";
	EXPECT_EQ(nExitCode, 0);
	std::vector<int32_t> all;
	for (const std::vector<int32_t>& some : kept)
		all.insert(all.end(), some.begin(), some.end());
	int nMissing = 0;
	if (GetParam() == StoreEngine::Postgres)
		nMissing = StoreEngine_PostgresScoresMissing(sStore, all);
	else
	{
		sqlite3* pDb = nullptr;
		ASSERT_EQ(sqlite3_open_v2(sStore.c_str(), &pDb, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
		nMissing = ScoresKept_Missing(pDb, all);
		sqlite3_close_v2(pDb);
	}
	EXPECT_EQ(nMissing, 0) << "of " << all.size() << " answered posts";
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerDaemonStores, ::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgres),
	StoreEngineName);

// The store's address may hold a password: a store.conf others may read, or one naming no
// database, stops the daemon before it serves, saying why.
struct StoreConfCase
{
	const char* szName;
	const char* szText;
	unsigned int nMode;
	const char* szSaid;
};

class ServerDaemonStoreConf : public ServerDaemonRunning, public ::testing::WithParamInterface<StoreConfCase> {};

TEST_P(ServerDaemonStoreConf, RefusesAnExposedOrForeignStore)
{
	const std::string sConf = sData + "/store.conf";
	std::ofstream(sConf) << GetParam().szText;
	ASSERT_EQ(chmod(sConf.c_str(), GetParam().nMode), 0);
	const std::string sErrors = temp.Path() + "/errors.txt";
	RunningDaemon daemon(sData, RLIM_INFINITY, sErrors);
	EXPECT_EQ(daemon.nPort, 0) << "it served";
	std::ifstream errors(sErrors);
	const std::string sSaid((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
	EXPECT_NE(sSaid.find(GetParam().szSaid), std::string::npos) << sSaid;
}

INSTANTIATE_TEST_SUITE_P(Files, ServerDaemonStoreConf, ::testing::Values(
	StoreConfCase{"ReadableByOthers", "store = postgresql:///zembra?host=/nowhere\n", 0644, "readable by this user alone"},
	StoreConfCase{"NotADatabase", "store = /var/lib/other.sqlite\n", 0600, "must be a postgresql:// address"},
	StoreConfCase{"Unreachable", "store = postgresql:///zembra?host=/nowhere&connect_timeout=2\n", 0600,
		"cannot reach the PostgreSQL store"}),
	[](const ::testing::TestParamInfo<StoreConfCase>& info) { return std::string(info.param.szName); });

struct DatesCase
{
	const char* szName;
	long nStartOffsetSeconds;
	int nValidDays;
	const char* szSaid;   // what the log says after the certificate's path; null: nothing is said
};

class ServerDaemonCertificateDates : public ServerDaemonRunning, public ::testing::WithParamInterface<DatesCase> {};

// Clients refuse a certificate outside its dates (run out, or a clock set back before they
// begin), so the daemon that nobody can reach says why as it starts; in its last 30 days it warns
// that it is ending.
TEST_P(ServerDaemonCertificateDates, SaysWhenNoClientWillTakeItsCertificate)
{
	const DatesCase& c = GetParam();
	LocalCaLeafSpec leaf;
	leaf.nLeafStartOffsetSeconds = c.nStartOffsetSeconds;
	leaf.nValidDays = c.nValidDays;
	LocalCaPems pems;
	ASSERT_TRUE(LocalCa_Make(leaf, &pems));
	ASSERT_TRUE(ServerConfig_WritePrivateFile(sData + "/tls/leaf.pem", pems.sLeafCertificate));
	ASSERT_TRUE(ServerConfig_WritePrivateFile(sData + "/tls/leaf.key", pems.sLeafKey));
	const std::string sErrors = temp.Path() + "/errors.txt";
	{
		RunningDaemon daemon(sData, RLIM_INFINITY, sErrors);
		ASSERT_GT(daemon.nPort, 0);
	}
	std::ifstream file(sErrors);
	const std::string sLog((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	if (c.szSaid)
		EXPECT_NE(sLog.find(std::string("leaf.pem ") + c.szSaid), std::string::npos) << sLog;
	else
		EXPECT_EQ(sLog, "");
}

INSTANTIATE_TEST_SUITE_P(Dates, ServerDaemonCertificateDates, ::testing::Values(
	DatesCase{"current", 0, 365, nullptr},
	DatesCase{"past its first month", -300L * 86400, 365, nullptr},
	DatesCase{"in its last month", -350L * 86400 - 43200, 365, "ends in 14 days; renew it before then"},
	DatesCase{"expired", -40L * 86400, 30, "has expired by this machine's clock"},
	DatesCase{"not yet valid", 10L * 86400, 30, "is not valid yet by this machine's clock"}), CaseName());

struct InitRefusalCase
{
	const char* szName;
	const char* szMessage;
	void (*pfnPrepare)(const std::string& sFolder);
};

void FolderWithOthersFiles(const std::string& sFolder)
{
	mkdir(sFolder.c_str(), 0755);
	std::ofstream(sFolder + "/notes.txt") << "someone's notes\n";
}

void FileInstead(const std::string& sFolder)
{
	std::ofstream(sFolder) << "a file\n";
}

void LinkInstead(const std::string& sFolder)
{
	mkdir((sFolder + "-target").c_str(), 0755);
	symlink((sFolder + "-target").c_str(), sFolder.c_str());
}

void AnotherUsersFolder(const std::string& sFolder)
{
	mkdir(sFolder.c_str(), 0755);
	if (chown(sFolder.c_str(), 65534, 65534) != 0)
		rmdir(sFolder.c_str());
}

void FolderWithOthersKeys(const std::string& sFolder)
{
	mkdir(sFolder.c_str(), 0755);
	std::ofstream(sFolder + "/keys.conf") << "[keys]\nssh = yes\n";
}

// What a folder holds, each entry with its mode and size, and what its keys.conf says.
std::string Contents(const std::string& sFolder)
{
	std::string sContents;
	std::error_code error;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(sFolder, error))
		sContents += entry.path().string() + " " + std::to_string(Mode(entry.path().string())) + "\n";
	std::string sKeys;
	std::getline(std::ifstream(sFolder + "/keys.conf"), sKeys, '\0');
	return sContents + sKeys;
}

class ServerDaemonInitRefusal : public ::testing::TestWithParam<InitRefusalCase> {};

TEST_P(ServerDaemonInitRefusal, ChangesNothingAndSaysWhy)
{
	const InitRefusalCase& c = GetParam();
	ServerTempDir temp;
	const std::string sFolder = temp.Path() + "/data";
	c.pfnPrepare(sFolder);
	struct stat before;
	if (lstat(sFolder.c_str(), &before) != 0)
		GTEST_SKIP() << "only the superuser can give a folder away";
	const std::string sBefore = Contents(sFolder);
	std::string sErrors;
	EXPECT_EQ(RunProgramWithErrors({"--init", "--data", sFolder}, &sErrors), 1);
	EXPECT_NE(sErrors.find(c.szMessage), std::string::npos) << sErrors;
	struct stat after;
	ASSERT_EQ(lstat(sFolder.c_str(), &after), 0);
	EXPECT_EQ(after.st_mode, before.st_mode);
	EXPECT_EQ(Contents(sFolder), sBefore);
	EXPECT_EQ(Mode(sFolder + "-target/keys.conf"), -1);
}

INSTANTIATE_TEST_SUITE_P(Folders, ServerDaemonInitRefusal, ::testing::Values(
	InitRefusalCase{"a folder with someone's files", "has files in it and was not made by zembra-server --init", FolderWithOthersFiles},
	InitRefusalCase{"a file", "is not a folder", FileInstead},
	InitRefusalCase{"a link", "is not a folder but a link", LinkInstead},
	InitRefusalCase{"another user's folder", "belongs to another user", AnotherUsersFolder},
	InitRefusalCase{"a folder with another program's keys", "holds a keys.conf that zembra-server did not write",
		FolderWithOthersKeys}), CaseName());

TEST(ServerDaemon, InitSaysWhatItChangesAndKeepsItsOwnKeys)
{
	ServerTempDir temp;
	const std::string sFolder = temp.Path() + "/shared";
	ASSERT_EQ(mkdir(sFolder.c_str(), 0700), 0);
	ASSERT_EQ(chmod(sFolder.c_str(), 01777), 0);
	int aPipe[2];
	ASSERT_EQ(pipe(aPipe), 0);
	const pid_t nChild = fork();
	if (nChild == 0)
	{
		dup2(aPipe[1], STDOUT_FILENO);
		close(aPipe[0]);
		execl(k_sProgram.c_str(), k_sProgram.c_str(), "--init", "--data", sFolder.c_str(), static_cast<char*>(nullptr));
		_exit(127);
	}
	close(aPipe[1]);
	std::string sOutput;
	char aBuffer[512];
	ssize_t nRead = 0;
	while ((nRead = read(aPipe[0], aBuffer, sizeof aBuffer)) > 0)
		sOutput.append(aBuffer, static_cast<size_t>(nRead));
	close(aPipe[0]);
	int nStatus = 0;
	waitpid(nChild, &nStatus, 0);
	ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << sOutput;
	EXPECT_NE(sOutput.find("set the mode of " + sFolder + " from 1777 to 0700"), std::string::npos) << sOutput;
	EXPECT_NE(sOutput.find("wrote new keys to " + sFolder + "/keys.conf"), std::string::npos) << sOutput;
	EXPECT_EQ(Mode(sFolder), 0700);

	// A second --init of its own folder keeps the keys every configured game holds.
	std::string sKeys;
	std::getline(std::ifstream(sFolder + "/keys.conf"), sKeys, '\0');
	EXPECT_EQ(RunProgram({"--init", "--data", sFolder}), 0);
	std::string sKeysAfter;
	std::getline(std::ifstream(sFolder + "/keys.conf"), sKeysAfter, '\0');
	EXPECT_EQ(sKeysAfter, sKeys);
}

// One POST (or GET, with no body) to the daemon named by a client.conf's lines; the status, with
// the answer in *pBody.
long Ask(const ServerConfigLines& clientConf, const std::string& sPath, const char* szBody, std::string* pBody)
{
	const std::string sUrl = *ServerConfig_Find(clientConf, "server") + sPath;
	pBody->clear();
	CURL* pCurl = curl_easy_init();
	curl_easy_setopt(pCurl, CURLOPT_URL, sUrl.c_str());
	curl_easy_setopt(pCurl, CURLOPT_CAINFO, ServerConfig_Find(clientConf, "server_ca")->c_str());
	if (szBody)
		curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, szBody);
	curl_easy_setopt(pCurl, CURLOPT_NOPROXY, "*");
	curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 10L);
	curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Collect);
	curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, pBody);
	long nStatus = 0;
	if (curl_easy_perform(pCurl) == CURLE_OK)
		curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
	curl_easy_cleanup(pCurl);
	return nStatus;
}

// Started, stopped and started again the documented way (no --port), the daemon keeps the port
// --init chose and wrote into client.conf, so a game's login, bound to it, still holds. Its log
// stamps each line with the time and gives one access line per request, refused ones among them,
// and never a credential.
TEST_F(ServerDaemonRunning, StopAndStartKeepsThePortAndThePlayersLogin)
{
	ServerConfigLines clientConf;
	ASSERT_TRUE(ServerConfig_ReadLines(sData + "/client.conf", &clientConf));
	const int nPort = ServerConfig_ReadClientConfPort(sData);
	ASSERT_GT(nPort, 0) << *ServerConfig_Find(clientConf, "server");
	const std::string sLog = temp.Path() + "/daemon.log";
	std::string sBody, sCredential, sUserId;
	{
		RunningDaemon daemon(sData, RLIM_INFINITY, sLog, {RLIM_INFINITY, RLIM_INFINITY}, nullptr);
		ASSERT_EQ(daemon.nPort, nPort);
		ASSERT_EQ(Ask(clientConf, "/addUser.php", "gameId=0", &sBody), 200) << sBody;
		const nlohmann::json made = nlohmann::json::parse(sBody, nullptr, false);
		ASSERT_TRUE(made.is_object() && made.contains("userSuh")) << sBody;
		sCredential = made["userSuh"].get<std::string>();
		sUserId = std::to_string(made["userId"].get<long long>());
		EXPECT_EQ(Ask(clientConf, "/login.php", ("userId=" + sUserId + "&userSuh=" + std::string(32, 'f')).c_str(), &sBody), 403);
		EXPECT_EQ(Ask(clientConf, "/health", nullptr, &sBody), 200);
		EXPECT_EQ(sBody, "{\"store\":\"ok\",\"busy\":0}");
		int nExitCode = -1;
		ASSERT_GE(daemon.Terminate(&nExitCode), 0.0);
		EXPECT_EQ(nExitCode, 0);
	}
	EXPECT_EQ(ServerConfig_ReadClientConfPort(sData), nPort);
	RunningDaemon again(sData, RLIM_INFINITY, "", {RLIM_INFINITY, RLIM_INFINITY}, nullptr);
	ASSERT_EQ(again.nPort, nPort);
	EXPECT_EQ(Ask(clientConf, "/login.php", ("userId=" + sUserId + "&userSuh=" + sCredential).c_str(), &sBody), 200) << sBody;
	EXPECT_NE(sBody.find("\"userId\":" + sUserId), std::string::npos) << sBody;

	std::string sLogText;
	std::getline(std::ifstream(sLog), sLogText, '\0');
	EXPECT_EQ(sLogText.find(sCredential), std::string::npos) << "a credential reached the log";
	EXPECT_EQ(sLogText.find(std::string(32, 'f')), std::string::npos) << "a credential reached the log";
	const std::string aszAccess[] = {"POST /addUser.php 200", "POST /login.php 403", "GET /health 200"};
	for (const std::string& sAccess : aszAccess)
		EXPECT_NE(sLogText.find("Z zembra-server: " + sAccess + " "), std::string::npos) << sAccess << " in\n" << sLogText;
	std::istringstream lines(sLogText);
	std::string sLine;
	while (std::getline(lines, sLine))
		EXPECT_TRUE(sLine.size() > 24 && sLine[4] == '-' && sLine[10] == 'T' && sLine[23] == 'Z') << "unstamped: " << sLine;
}

// --seed says what it added, kind by kind.
TEST_F(ServerDaemonRunning, SeedSaysWhatItAdded)
{
	const std::string sSeed = temp.Path() + "/seed.txt";
	std::ofstream(sSeed) << "news|Park opens|2026-12-17|Come and skate\ngift|*|0|250\ngift|*|0|50\n";
	int aPipe[2];
	ASSERT_EQ(pipe(aPipe), 0);
	const pid_t nChild = fork();
	if (nChild == 0)
	{
		dup2(aPipe[1], STDOUT_FILENO);
		close(aPipe[0]);
		execl(k_sProgram.c_str(), k_sProgram.c_str(), "--seed", sSeed.c_str(), "--data", sData.c_str(), static_cast<char*>(nullptr));
		_exit(127);
	}
	close(aPipe[1]);
	std::string sOutput;
	char aBuffer[512];
	ssize_t nRead = 0;
	while ((nRead = read(aPipe[0], aBuffer, sizeof aBuffer)) > 0)
		sOutput.append(aBuffer, static_cast<size_t>(nRead));
	close(aPipe[0]);
	int nStatus = 0;
	waitpid(nChild, &nStatus, 0);
	EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
	EXPECT_EQ(sOutput, "zembra-server: added 1 news item, 2 gifts, 0 assets, 0 video challenges from " + sSeed + "\n");
}
}
