#pragma once

#include <string>

// A private set of documents, caches and bundle folders under a fresh temporary folder, injected
// as the game's folders for the lifetime of the object and removed afterwards.
class TempFolders
{
public:
	TempFolders();
	~TempFolders();
	TempFolders(const TempFolders&) = delete;
	TempFolders& operator=(const TempFolders&) = delete;

	// Writes a file (creating its folders) under one of the folders; true on success.
	bool WriteDocument(const std::string& sName, const std::string& sBytes) const;
	bool WriteBundle(const std::string& sName, const std::string& sBytes) const;
	static bool WriteFile(const std::string& sPath, const std::string& sBytes);

	// The whole content of a file, or "" when it cannot be read.
	static std::string ReadFile(const std::string& sPath);

	// The bytes of a packed data file around sPayload, carrying sName, as the packing tool
	// writes it (scrambled, with its checksum trailer).
	std::string PackedFile(const std::string& sName, const std::string& sPayload) const;

	std::string sRoot;
	std::string sDocuments;
	std::string sCaches;
	std::string sBundle;
};
