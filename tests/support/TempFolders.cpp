/*
 * Gives a test its own folder tree on disk and points the game's folders at it until destruction.
 * The writers funnel into one function that creates missing parents, and packed files are made by
 * running the game's own File writer and reading the result back.
 */
#include "support/TempFolders.h"

#include "media/File.h"
#include "platform/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempFolders::TempFolders()
{
	// mkdtemp replaces the X's in this string in place, so the buffer must be writable.
	std::string sTemplate = (std::filesystem::temp_directory_path() / "zembra-test-XXXXXX").string();
	if (mkdtemp(sTemplate.data()) != nullptr)
	{
		sRoot = sTemplate;
	}
	sDocuments = sRoot + "/documents";
	sCaches = sRoot + "/caches";
	sBundle = sRoot + "/bundle";
	std::filesystem::create_directories(sBundle);
	Folders_Set(sDocuments.c_str(), sCaches.c_str(), sBundle.c_str());
}

TempFolders::~TempFolders()
{
	Folders_Reset();
	if (!sRoot.empty())
	{
		// The error_code overload keeps a failed removal from throwing out of the destructor.
		std::error_code error;
		std::filesystem::remove_all(sRoot, error);
	}
}

bool TempFolders::WriteFile(const std::string& sPath, const std::string& sBytes)
{
	std::error_code error;
	std::filesystem::create_directories(std::filesystem::path(sPath).parent_path(), error);
	std::ofstream stream(sPath, std::ios::binary | std::ios::trunc);
	stream.write(sBytes.data(), static_cast<std::streamsize>(sBytes.size()));
	return static_cast<bool>(stream);
}

bool TempFolders::WriteDocument(const std::string& sName, const std::string& sBytes) const
{
	return WriteFile(sDocuments + "/" + sName, sBytes);
}

bool TempFolders::WriteBundle(const std::string& sName, const std::string& sBytes) const
{
	return WriteFile(sBundle + "/" + sName, sBytes);
}

std::string TempFolders::ReadFile(const std::string& sPath)
{
	std::ifstream stream(sPath, std::ios::binary);
	std::ostringstream bytes;
	bytes << stream.rdbuf();
	return bytes.str();
}

std::string TempFolders::PackedFile(const std::string& sName, const std::string& sPayload) const
{
	const std::string sPath = sRoot + "/packing";
	File file;
	file.LoadFromPath(sPath.c_str(), File::eModeWrite);
	// Both switches are set before the first write, so the header is covered as well as the
	// payload.
	file.bScramble = true;
	file.bCheckSum = true;
	// A one, the name's length, the name without a terminator, then the payload: name "abc" and 5
	// payload bytes make 4 + 4 + 3 + 5 = 16 bytes before the checksum.
	file.WriteU32(1);
	file.WriteS32(static_cast<int32_t>(sName.size()));
	file.Write(sName.data(), static_cast<int>(sName.size()));
	file.Write(sPayload.data(), static_cast<int>(sPayload.size()));
	file.WriteCheckSum();
	file.Close();
	return ReadFile(sPath);
}
