/*
 * Reads a board file whole into memory, picks the path a board file's name is read from, and saves
 * the bytes a writer has gathered.
 */
#include "board/BoardFileBytes.h"

#include "media/File.h"
#include "media/FilePaths.h"
#include "platform/Folders.h"

bool BoardFile_ReadWhole(const char* szPath, std::vector<uint8_t>& bytes)
{
	// Emptied first, so no bytes of an earlier file remain when the path is null or does not open.
	bytes.clear();
	if (szPath == nullptr)
		return false;
	File file;
	if (!file.LoadFromPath(szPath, File::eModeRead))
		return false;
	const int nSize = file.GetSize();
	if (nSize < 0)
	{
		file.Close();
		return false;
	}
	bytes.resize(static_cast<size_t>(nSize));
	if (nSize > 0)
		file.Read(bytes.data(), nSize);
	const bool bOk = !file.HasFailed();
	file.Close();
	return bOk;
}

const char* BoardFile_FindPath(const char* szName)
{
	const char* szDocuments = GetDocumentsPath(szName);
	if (szDocuments != nullptr && Folders_Exists(szDocuments))
		return szDocuments;
	return GetResPath(szName);
}

bool BoardFileWriter::Save(const char* szPath) const
{
	File file;
	if (!file.LoadFromPath(szPath, File::eModeWrite))
		return false;
	file.Write(bytes.data(), static_cast<int>(bytes.size()));
	return file.Close();
}
