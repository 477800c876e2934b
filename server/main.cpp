// zembra-server: the game's server and content storage for this machine, over HTTPS on 127.0.0.1.
#include "server/ClientAddress.h"
#include "server/DataFolder.h"
#include "server/HttpsListener.h"
#include "server/LocalCa.h"
#include "server/ServerHeap.h"
#include "server/ServerConfig.h"
#include "server/ServerCore.h"
#include "server/ServerLog.h"
#include "server/ServerStore.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int k_nLeafDays = 365;
// The log warns once a day from this long before the certificate ends.
const int64_t k_nWarnBeforeEndSeconds = 30LL * 86400;
const int64_t k_nWarnEverySeconds = 86400;
const int k_nMaxTrustedProxies = 8;
// Descriptors besides the connections': the store's files on each of its connections, the
// listener's loops, the log and the lock.
const rlim_t k_nSpareFiles = 128;

struct Options
{
	bool bInit = false;
	std::string sData;
	std::string sSeed;
	std::string sBundle;
	int nPort = 0;
	bool bPortGiven = false;
	std::vector<std::string> trustedProxies;
	HttpsListenerOptions listener;
};

// The listener's limits an operator may set, each a whole number within its range.
struct LimitOption
{
	const char* szName;
	int HttpsListenerOptions::*pnField;
	long nMin;
	long nMax;
};

const LimitOption k_aLimitOptions[] = {
	{"--max-connections", &HttpsListenerOptions::nMaxConnections, 1, 10000},
	{"--backlog", &HttpsListenerOptions::nListenBacklog, 1, 65535},
	{"--threads", &HttpsListenerOptions::nWorkerThreads, 1, 64},
	{"--idle-seconds", &HttpsListenerOptions::nTimeoutSeconds, 1, 3600},
	{"--request-seconds", &HttpsListenerOptions::nRequestSeconds, 1, 3600},
	{"--answer-seconds", &HttpsListenerOptions::nAnswerSeconds, 1, 3600},
};

bool ParseNumber(const char* szText, long nMin, long nMax, int* pOut)
{
	char* pEnd = nullptr;
	errno = 0;
	const long nValue = std::strtol(szText, &pEnd, 10);
	if (errno != 0 || pEnd == szText || *pEnd || nValue < nMin || nValue > nMax)
		return false;
	*pOut = static_cast<int>(nValue);
	return true;
}

void Usage()
{
	std::fprintf(stderr,
		"usage: zembra-server --init [--data DIR] [--port N]\n"
		"       zembra-server [--data DIR] [--port N] [--bundle DIR] [--trusted-proxy ADDRESS] [LIMITS]\n"
		"       zembra-server --seed FILE [--data DIR]\n"
		"The server listens on 127.0.0.1 only, on the port its client.conf names: --init picks a free\n"
		"one unless --port names it, and every start keeps it. --port 0 lets the system pick one.\n"
		"--trusted-proxy: a reverse proxy in front, whose X-Forwarded-For names its clients.\n"
		"LIMITS: --max-connections N (4096), --backlog N (1024), --threads N (4),\n"
		"        --idle-seconds N (10), --request-seconds N (10), --answer-seconds N (60)\n");
}

bool ParseOptions(int argc, char** argv, Options* pOptions)
{
	for (int i = 1; i < argc; ++i)
	{
		const std::string sArg = argv[i];
		const bool bHasValue = i + 1 < argc;
		if (sArg == "--init")
			pOptions->bInit = true;
		else if (sArg == "--data" && bHasValue)
			pOptions->sData = argv[++i];
		else if (sArg == "--seed" && bHasValue)
			pOptions->sSeed = argv[++i];
		else if (sArg == "--bundle" && bHasValue)
			pOptions->sBundle = argv[++i];
		else if (sArg == "--port" && bHasValue)
		{
			if (!ParseNumber(argv[++i], 0, 65535, &pOptions->nPort))
				return false;
			pOptions->bPortGiven = true;
		}
		else if (sArg == "--trusted-proxy" && bHasValue)
		{
			if (!ClientAddress_IsValid(argv[++i]) || static_cast<int>(pOptions->trustedProxies.size()) >= k_nMaxTrustedProxies)
				return false;
			pOptions->trustedProxies.push_back(argv[i]);
		}
		else if (sArg == "--handlers" && bHasValue)
		{
			// Writes now go to the disk in groups on one thread, so the count of write threads is
			// gone; operators' scripts that still pass it keep starting the server.
			int nIgnored = 0;
			if (!ParseNumber(argv[++i], 1, 64, &nIgnored))
				return false;
		}
		else
		{
			const LimitOption* pLimit = nullptr;
			for (const LimitOption& limit : k_aLimitOptions)
				if (sArg == limit.szName)
					pLimit = &limit;
			if (!pLimit || !bHasValue || !ParseNumber(argv[++i], pLimit->nMin, pLimit->nMax, &(pOptions->listener.*pLimit->pnField)))
				return false;
		}
	}
	if (pOptions->sData.empty())
		pOptions->sData = ServerConfig_DefaultDataFolder();
	return !pOptions->sData.empty();
}

bool ReadWhole(const std::string& sPath, std::string* pOut)
{
	std::ifstream file(sPath, std::ios::binary);
	if (!file)
		return false;
	std::ostringstream buffer;
	buffer << file.rdbuf();
	*pOut = buffer.str();
	return true;
}

std::string TlsFolder(const Options& options) { return options.sData + "/tls"; }

bool WriteClientConf(const Options& options, int nPort, const ServerKeys& keys)
{
	return ServerConfig_WritePrivateFile(options.sData + "/client.conf",
		ServerConfig_ClientConf(nPort, TlsFolder(options) + "/ca.pem", keys));
}

// A port of 127.0.0.1 free now, as the kernel picks it; 0 when none can be had.
int PickFreePort()
{
	const int nFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (nFd < 0)
		return 0;
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t nSize = sizeof address;
	const bool bBound = bind(nFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
		getsockname(nFd, reinterpret_cast<sockaddr*>(&address), &nSize) == 0;
	close(nFd);
	return bBound ? ntohs(address.sin_port) : 0;
}

// The port --init writes into client.conf: the one --port names, else the one client.conf names
// already (an --init again keeps its players' logins), else a free one. Never 0: a game cannot
// reach port 0, and a daemon started on it would pick another port at each start.
int InitPort(const Options& options)
{
	if (options.bPortGiven && options.nPort != 0)
		return options.nPort;
	const int nKept = options.bPortGiven ? 0 : ServerConfig_ReadClientConfPort(options.sData);
	return nKept != 0 ? nKept : PickFreePort();
}

int Init(const Options& options)
{
	std::string sReport, sError;
	if (!DataFolder_PrepareForInit(options.sData, &sReport))
	{
		std::fprintf(stderr, "zembra-server: %s\n", sReport.c_str());
		return 1;
	}
	std::fputs(sReport.c_str(), stdout);
	// A daemon serving this folder would go on with the old certificate and keys.
	const int nLock = DataFolder_Lock(options.sData, &sError);
	if (nLock < 0)
	{
		std::fprintf(stderr, "zembra-server: %s\n", sError.c_str());
		return 1;
	}
	struct stat info;
	const bool bHadKeys = stat((options.sData + "/keys.conf").c_str(), &info) == 0;
	ServerKeys keys;
	LocalCaPems pems;
	LocalCaLeafSpec leaf;
	leaf.nValidDays = k_nLeafDays;
	const int nPort = InitPort(options);
	const bool bOk = nPort != 0 && ServerConfig_MakePrivateFolder(TlsFolder(options)) &&
		ServerConfig_LoadOrMakeKeys(options.sData, &keys) && LocalCa_Make(leaf, &pems) &&
		ServerConfig_WritePrivateFile(TlsFolder(options) + "/ca.pem", pems.sCaCertificate) &&
		ServerConfig_WritePrivateFile(TlsFolder(options) + "/leaf.pem", pems.sLeafCertificate) &&
		ServerConfig_WritePrivateFile(TlsFolder(options) + "/leaf.key", pems.sLeafKey) &&
		WriteClientConf(options, nPort, keys);
	DataFolder_Unlock(nLock);
	if (!bOk)
	{
		std::fprintf(stderr, "zembra-server: cannot prepare %s\n", options.sData.c_str());
		return 1;
	}
	std::printf("%s %s/keys.conf\n", bHadKeys ? "kept" : "wrote new keys to", options.sData.c_str());
	std::printf("wrote a new local CA and server certificate to %s/ (ca.pem, leaf.pem, leaf.key)\n", TlsFolder(options).c_str());
	std::printf("wrote %s/client.conf (port %d, kept at every start)\n", options.sData.c_str(), nPort);
	std::printf("zembra-server: ready in %s; name %s/client.conf in the game's online.conf with \"use = ...\"\n",
		options.sData.c_str(), options.sData.c_str());
	return 0;
}

bool IsFolder(const std::string& sPath)
{
	struct stat info;
	return stat(sPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The game's built resources: the first folder holding res/ from the program's folder upwards.
std::string FindBundle()
{
	char szExe[4096];
	const ssize_t nLength = readlink("/proc/self/exe", szExe, sizeof szExe - 1);
	if (nLength <= 0)
		return std::string();
	szExe[nLength] = '\0';
	std::string sFolder = szExe;
	for (int i = 0; i < 4; ++i)
	{
		const size_t nSlash = sFolder.find_last_of('/');
		if (nSlash == std::string::npos || nSlash == 0)
			break;
		sFolder.resize(nSlash);
		if (IsFolder(sFolder + "/res"))
			return sFolder;
	}
	return std::string();
}

// The store: the data folder's own SQLite file, unless store.conf names a PostgreSQL database
// ("store = postgresql://..."). Its address may hold a password, so a file others may read is
// refused. False, saying why, when the file is there but cannot serve.
bool StoreAddress(const Options& options, std::string* pAddress)
{
	*pAddress = options.sData + "/zembra.sqlite";
	const std::string sPath = options.sData + "/store.conf";
	struct stat info;
	if (stat(sPath.c_str(), &info) != 0)
		return true;
	ServerConfigLines lines;
	if ((info.st_mode & 077) != 0 || !ServerConfig_ReadLines(sPath, &lines))
	{
		std::fprintf(stderr, "zembra-server: %s must be readable by this user alone (chmod 600)\n", sPath.c_str());
		return false;
	}
	const std::string* psStore = ServerConfig_Find(lines, "store");
	if (psStore && !ServerStore::IsDatabaseAddress(*psStore))
	{
		std::fprintf(stderr, "zembra-server: %s: store must be a postgresql:// address\n", sPath.c_str());
		return false;
	}
	if (psStore)
		*pAddress = *psStore;
	return true;
}

ServerCoreSetup CoreSetup(const Options& options, const ServerKeys& keys, const std::string& sStore)
{
	ServerCoreSetup setup;
	setup.sStorePath = sStore;
	setup.sDataFolder = options.sData;
	setup.keys = keys;
	setup.trustedProxies = options.trustedProxies;
	setup.storageRoots.push_back(options.sData + "/storage");
	const std::string sBundle = options.sBundle.empty() ? FindBundle() : options.sBundle;
	if (!sBundle.empty())
		setup.storageRoots.push_back(sBundle + "/res/storage");
	return setup;
}

// Every connection takes a descriptor: the soft limit of open files is raised to hold them all,
// within the hard limit; below that, the places are fewer, and the operator is told.
void FitOpenFiles(HttpsListenerOptions* pOptions)
{
	rlimit limit{};
	const rlim_t nWanted = static_cast<rlim_t>(pOptions->nMaxConnections) + k_nSpareFiles;
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= nWanted)
		return;
	limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? nWanted : std::min(nWanted, limit.rlim_max);
	if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= nWanted)
		return;
	const int nPlaces = static_cast<int>(std::max<rlim_t>(limit.rlim_cur, k_nSpareFiles + 16) - k_nSpareFiles);
	std::fprintf(stderr, "zembra-server: this process may open %llu files; --max-connections %d is lowered to %d (raise "
		"ulimit -n to keep it)\n", static_cast<unsigned long long>(limit.rlim_cur), pOptions->nMaxConnections, nPlaces);
	pOptions->nMaxConnections = nPlaces;
}

bool LoadKeys(const Options& options, ServerKeys* pKeys)
{
	struct stat info;
	if (stat((options.sData + "/keys.conf").c_str(), &info) != 0)
	{
		// A folder this user may not enter is prepared all the same: --init would be refused there
		// too, and the cause is the folder's owner or mode.
		if (errno == ENOENT || errno == ENOTDIR)
			std::fprintf(stderr, "zembra-server: %s is not prepared; run zembra-server --init first\n", options.sData.c_str());
		else
			std::fprintf(stderr, "zembra-server: cannot reach %s/keys.conf: %s\n", options.sData.c_str(), std::strerror(errno));
		return false;
	}
	return ServerConfig_LoadOrMakeKeys(options.sData, pKeys);
}

int Seed(const Options& options)
{
	ServerKeys keys;
	ServerCore core;
	std::string sLines, sError, sStore;
	if (!LoadKeys(options, &keys) || !StoreAddress(options, &sStore) || !core.Initialise(CoreSetup(options, keys, sStore)))
		return 1;
	if (!ReadWhole(options.sSeed, &sLines))
	{
		std::fprintf(stderr, "zembra-server: cannot read %s\n", options.sSeed.c_str());
		return 1;
	}
	std::string sAdded;
	if (!core.Seed(sLines, &sError, &sAdded))
	{
		std::fprintf(stderr, "zembra-server: cannot add %s of %s; the lines before it were added (%s)\n", sError.c_str(),
			options.sSeed.c_str(), sAdded.c_str());
		return 1;
	}
	std::printf("zembra-server: added %s from %s\n", sAdded.c_str(), options.sSeed.c_str());
	return 0;
}

// Warns in the log when the certificate is within its last 30 days: every client refuses it once
// it has ended, and nobody is told but the operator.
void WarnOfCertificateEnd(const std::string& sCertificate, const std::string& sPath, int64_t nNow)
{
	int64_t nLeft = 0;
	if (!LocalCa_SecondsLeft(sCertificate, nNow, &nLeft) || nLeft >= k_nWarnBeforeEndSeconds || nLeft < 0)
		return;
	std::fprintf(stderr, "zembra-server: the certificate in %s ends in %lld days; renew it before then: stop the server, "
		"run zembra-server --init on its folder (keys, store and port are kept) and start it again\n", sPath.c_str(),
		static_cast<long long>(nLeft / 86400));
}

int Serve(const Options& options)
{
	ServerKeys keys;
	std::string sCertificate, sKey;
	if (!LoadKeys(options, &keys))
		return 1;
	if (!ReadWhole(TlsFolder(options) + "/leaf.pem", &sCertificate) || !ReadWhole(TlsFolder(options) + "/leaf.key", &sKey))
	{
		std::fprintf(stderr, "zembra-server: no certificate in %s; run zembra-server --init\n", TlsFolder(options).c_str());
		return 1;
	}
	// Every client refuses a certificate outside its dates, whether it ran out or the clock was set
	// back before it began: the operator of a daemon that nobody reaches is told why.
	const LocalCaValidity eValidity = LocalCa_ValidityAt(sCertificate, static_cast<int64_t>(std::time(nullptr)));
	if (eValidity == LocalCaValidity::Expired || eValidity == LocalCaValidity::NotYetValid)
		std::fprintf(stderr, "zembra-server: the certificate in %s/leaf.pem %s by this machine's clock; clients refuse it "
			"until zembra-server --init makes a new one\n", TlsFolder(options).c_str(),
			eValidity == LocalCaValidity::Expired ? "has expired" : "is not valid yet");

	// Every thread started from here on inherits the blocked signals; only sigwait below takes them.
	sigset_t stopSignals;
	sigemptyset(&stopSignals);
	sigaddset(&stopSignals, SIGINT);
	sigaddset(&stopSignals, SIGTERM);
	pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
	signal(SIGPIPE, SIG_IGN);
	// A store that reaches the file-size limit it was started under must fail that one write, which
	// is rolled back and answered as failed, not end the daemon with every client's connection.
	signal(SIGXFSZ, SIG_IGN);

	// Held until the process ends: a second daemon would share the store and rewrite client.conf.
	std::string sError;
	const int nLock = DataFolder_Lock(options.sData, &sError);
	if (nLock < 0)
	{
		std::fprintf(stderr, "zembra-server: %s\n", sError.c_str());
		return 1;
	}
	const std::string sCertificatePath = TlsFolder(options) + "/leaf.pem";
	int64_t nWarned = static_cast<int64_t>(std::time(nullptr));
	WarnOfCertificateEnd(sCertificate, sCertificatePath, nWarned);
	ServerHeap_KeepFreedMemory();
	ServerCore core;
	std::string sStore;
	if (!StoreAddress(options, &sStore) || !core.Initialise(CoreSetup(options, keys, sStore)))
		return 1;
	HttpsListenerOptions listenerOptions = options.listener;
	// The port client.conf names, which --init chose: a game binds its login to it.
	listenerOptions.nPort = options.bPortGiven ? options.nPort : ServerConfig_ReadClientConfPort(options.sData);
	listenerOptions.bAccessLog = true;
	listenerOptions.pfnSlow = ServerCore::TakesWriter;
	listenerOptions.pfnSlowBatch = ServerCore::HandleRequests;
	listenerOptions.bQuickAtOnce = true;
	FitOpenFiles(&listenerOptions);
	HttpsListener listener;
	if (!listener.Initialise(sCertificate, sKey, listenerOptions, ServerCore::HandleRequest, &core))
		return 1;
	if (!WriteClientConf(options, listener.GetPort(), keys))
		std::fprintf(stderr, "zembra-server: cannot write client.conf\n");
	std::printf("zembra-server: listening on https://127.0.0.1:%d\n", listener.GetPort());
	std::fflush(stdout);

	// Woken every hour to look at the certificate's end again; stopped by a signal.
	const timespec hour{3600, 0};
	while (sigtimedwait(&stopSignals, nullptr, &hour) < 0)
	{
		const int64_t nNow = static_cast<int64_t>(std::time(nullptr));
		if (nNow - nWarned >= k_nWarnEverySeconds)
		{
			WarnOfCertificateEnd(sCertificate, sCertificatePath, nNow);
			nWarned = nNow;
		}
	}
	listener.Finalise();
	core.Finalise();
	DataFolder_Unlock(nLock);
	std::printf("zembra-server: stopped\n");
	return 0;
}
}

int main(int argc, char** argv)
{
	// Before anything in the process opens SQLite, which fixes its settings for good.
	if (!ServerStore::ConfigureSqlite())
		std::fprintf(stderr, "zembra-server: SQLite started before its settings were made; running without them\n");
	if (argc == 2 && std::string(argv[1]) == "--version")
	{
		std::printf("zembra-server %s\n", ZEMBRA_VERSION);
		return 0;
	}
	Options options;
	if (!ParseOptions(argc, argv, &options))
	{
		Usage();
		return 2;
	}
	if (options.bInit)
		return Init(options);
	if (!options.sSeed.empty())
		return Seed(options);
	// The daemon's log lines carry their time, for a log kept in a plain file as much as the journal.
	ServerLog_StampLines();
	return Serve(options);
}
