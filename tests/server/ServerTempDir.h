#pragma once
// A fresh private folder under the system's temporary folder, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <string>

class ServerTempDir
{
public:
	ServerTempDir()
	{
		char szTemplate[] = "/tmp/zembra-server-test-XXXXXX";
		if (mkdtemp(szTemplate))
			sPath = szTemplate;
	}
	~ServerTempDir()
	{
		std::error_code error;
		if (!sPath.empty())
			std::filesystem::remove_all(sPath, error);
	}
	ServerTempDir(const ServerTempDir&) = delete;
	ServerTempDir& operator=(const ServerTempDir&) = delete;

	const std::string& Path() const { return sPath; }

private:
	std::string sPath;
};
