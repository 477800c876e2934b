#pragma once
// The local content storage: signed GETs of "/storage/<bucket>/<key>", answered from the data
// folder's storage/ first and then from the bundle's res/storage/. Only objects our tools wrote
// are there; nothing is made up for a name that is not. Only regular files inside a root are
// served: a link, FIFO, device or folder under it answers as a missing object.
#include "server/ServerExchange.h"

#include <cstdint>
#include <string>
#include <vector>

class StorageService
{
public:
	// The largest object served (content packs are tens of megabytes).
	static constexpr int64_t k_nMaxObjectBytes = 256LL * 1024 * 1024;

	bool Initialise(const std::string& sKeyId, const std::string& sSecret, const std::vector<std::string>& roots);

	// sPath is the request's path after "/storage/": "<bucket>/<key>", still as sent.
	void Handle(const ServerRequest& request, const std::string& sRemotePath, int64_t nNow, ServerResponse* pResponse);

	static const char* ContentTypeOf(const std::string& sPath);

private:
	// The object's open file and its size, or -1.
	int OpenObject(const std::string& sRemotePath, uint64_t* pBytes) const;
	bool ReadObject(const std::string& sRemotePath, std::string* pBytes) const;

	std::string sKeyId;
	std::string sSecret;
	std::vector<std::string> roots;
};
