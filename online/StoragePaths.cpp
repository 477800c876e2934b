#include "online/StoragePaths.h"

#include <cstring>

namespace
{
bool IsPlainCharacter(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
		c == '-';
}

bool StartsWith(const char* szName, const char* szPrefix)
{
	return std::strncmp(szName, szPrefix, std::strlen(szPrefix)) == 0;
}

// What each kind of download makes, and the only names a download may create: every save file
// of the documents folder (the stats, options, session, gifts, wear, pictures, catalogue and game
// service files, all ".bin" or ".json") fits none of them.
// Pictures: deck pictures, thumbnails, masks and signage, only from the folders that hold them,
// so that a catalogue's path brings no picture from anywhere else under a name the game reads.
const char* const k_apszPictureSuffixes[] = {".jpg", ".png", ".pvr"};
const char* const k_apszPictureFolders[] = {"zembra-raw-files/signage/", "zembra-brand-decks/decks/",
	"zembra-brand-decks/boards/", "zembra-brand-decks/thumbs/"};
// A board's model files, only from the boards folder.
constexpr char k_szBoardsFolder[] = "zembra-brand-decks/boards/";
const char* const k_apszBoardFileSuffixes[] = {"_deck.bin", "_trucks.bin", "_wheels.bin", "_collision.bin"};
// A park's signage mesh, only from the signage folder.
constexpr char k_szSignageFolder[] = "zembra-raw-files/signage/";
constexpr char k_szSignageMeshSuffix[] = "_signage.bin";
// The deck catalogue, only from the catalogues' folder and only under its own download name.
constexpr char k_szCatalogueFolder[] = "zembra-brand-decks/";
constexpr char k_szCataloguePrefix[] = "deck_catalogue_";
constexpr char k_szCatalogueSuffix[] = ".json";
constexpr char k_szCatalogueDownload[] = "deck_catalogue_download.json";

template <size_t N> bool EndsWithAny(const char* szName, const char* const (&apszSuffixes)[N])
{
	for (const char* szSuffix : apszSuffixes)
	{
		if (StoragePath_EndsWith(szName, szSuffix))
			return true;
	}
	return false;
}

// A name with something before its kind's ending: "_deck.bin" alone names no board.
bool HasStem(const char* szName, const char* szSuffix)
{
	return std::strlen(szName) > std::strlen(szSuffix);
}

bool IsBoardFile(const char* szName)
{
	for (const char* szSuffix : k_apszBoardFileSuffixes)
	{
		if (StoragePath_EndsWith(szName, szSuffix) && HasStem(szName, szSuffix))
			return true;
	}
	return false;
}

bool IsSignageMesh(const char* szName)
{
	return StoragePath_EndsWith(szName, k_szSignageMeshSuffix) && HasStem(szName, k_szSignageMeshSuffix);
}

// The remote path is a file directly in szFolder.
bool DirectlyIn(const char* szRemotePath, const char* szFolder)
{
	return StartsWith(szRemotePath, szFolder) && std::strchr(szRemotePath + std::strlen(szFolder), '/') == nullptr;
}

// One plain segment that is not hidden: the common rule of every local name.
bool IsPlainLocalName(const char* szName)
{
	return szName != nullptr && std::strlen(szName) <= static_cast<size_t>(k_nStoragePathMax)
		&& StoragePath_IsSegment(szName) && szName[0] != '.';
}
}

bool StoragePath_IsSegment(const char* szText, int nLength)
{
	if (szText == nullptr)
		return false;
	const size_t nSize = nLength < 0 ? std::strlen(szText) : static_cast<size_t>(nLength);
	if (nSize == 0 || (nSize == 1 && szText[0] == '.') || (nSize == 2 && szText[0] == '.' && szText[1] == '.'))
		return false;
	for (size_t n = 0; n < nSize; ++n)
	{
		if (!IsPlainCharacter(szText[n]))
			return false;
	}
	return true;
}

bool StoragePath_IsRemotePath(const char* szPath)
{
	if (szPath == nullptr)
		return false;
	const size_t nSize = std::strlen(szPath);
	if (nSize == 0 || nSize > static_cast<size_t>(k_nStoragePathMax))
		return false;
	const char* pSegment = szPath;
	for (;;)
	{
		const char* pSlash = std::strchr(pSegment, '/');
		const int nLength = static_cast<int>(pSlash ? pSlash - pSegment : std::strlen(pSegment));
		if (!StoragePath_IsSegment(pSegment, nLength))
			return false;
		if (pSlash == nullptr)
			return true;
		pSegment = pSlash + 1;
	}
}

bool StoragePath_EndsWith(const char* szName, const char* szSuffix)
{
	const size_t nName = std::strlen(szName);
	const size_t nSuffix = std::strlen(szSuffix);
	return nName >= nSuffix && std::strcmp(szName + nName - nSuffix, szSuffix) == 0;
}

bool StoragePath_IsLocalName(const char* szName)
{
	return IsPlainLocalName(szName)
		&& (EndsWithAny(szName, k_apszPictureSuffixes) || IsBoardFile(szName) || IsSignageMesh(szName)
			|| std::strcmp(szName, k_szCatalogueDownload) == 0);
}

bool StoragePath_IsDownloadTarget(const char* szRemotePath, const char* szLocalName)
{
	if (!StoragePath_IsRemotePath(szRemotePath) || !IsPlainLocalName(szLocalName))
		return false;
	if (EndsWithAny(szLocalName, k_apszPictureSuffixes))
	{
		for (const char* szFolder : k_apszPictureFolders)
		{
			if (DirectlyIn(szRemotePath, szFolder))
				return true;
		}
		return false;
	}
	if (IsBoardFile(szLocalName))
		return DirectlyIn(szRemotePath, k_szBoardsFolder);
	if (IsSignageMesh(szLocalName))
		return DirectlyIn(szRemotePath, k_szSignageFolder);
	if (std::strcmp(szLocalName, k_szCatalogueDownload) == 0)
	{
		const char* szFile = szRemotePath + std::strlen(k_szCatalogueFolder);
		return DirectlyIn(szRemotePath, k_szCatalogueFolder) && StartsWith(szFile, k_szCataloguePrefix)
			&& StoragePath_EndsWith(szFile, k_szCatalogueSuffix);
	}
	return false;
}
