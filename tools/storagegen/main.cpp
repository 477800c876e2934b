// storagegen: the content storage's objects and what the game must know of them.
//   --lists OUT       the pack table with every pack's file list, as code for the game
//   --packs RESDIR [FILESDIR]
//                     "storage/zembra-dlc/<pack>.zip" under RESDIR for each pack whose files are
//                     all in FILESDIR (the downloadable parks' own files) or RESDIR
//   --fixtures DIR    the unzip's test archives, with the files they should install in expected/
//   --catalogue SOURCE RESDIR
//                     the deck catalogue in save-file form, as the storage serves it
//                     ("storage/zembra-brand-decks/deck_catalogue_0002.json") and as the game ships
//                     it ("deck_catalogue_fallback.json"), the euro sign as the game's byte 128,
//                     with every deck's picture and
//                     thumbnail sheet under the storage's download paths
#include "media/File.h"
#include "tools/storagegen/DeckPictures.h"
#include "tools/storagegen/PackTable.h"
#include "tools/storagegen/ZipWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

bool WriteFile(const std::string& sPath, const std::string& sBytes)
{
	std::error_code error;
	std::filesystem::create_directories(std::filesystem::path(sPath).parent_path(), error);
	std::ofstream file(sPath, std::ios::binary | std::ios::trunc);
	file.write(sBytes.data(), static_cast<std::streamsize>(sBytes.size()));
	return static_cast<bool>(file);
}

bool ReadFile(const std::string& sPath, std::string* pBytes)
{
	std::ifstream file(sPath, std::ios::binary);
	if (!file)
		return false;
	std::ostringstream text;
	text << file.rdbuf();
	*pBytes = text.str();
	return true;
}

std::string Identifier(const std::string& sPack)
{
	std::string s = "k_apszPackFiles_";
	for (char c : sPack)
		s.push_back((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_');
	return s;
}

int WriteLists(const char* szOut)
{
	std::string s = "// Made by storagegen from its pack table: every pack's files, then the table itself.\n\n";
	for (const PackRow& row : PackTable_Rows())
	{
		const std::vector<std::string> files = PackTable_Files(row);
		if (static_cast<int>(files.size()) != row.nFiles)
		{
			std::fprintf(stderr, "storagegen: %s lists %zu files, not %d\n", row.szPack, files.size(), row.nFiles);
			return 1;
		}
		if (std::strcmp(row.szPack, k_szPackOfParkFileList) == 0)
			continue;
		s += "static const char* const " + Identifier(row.szPack) + "[] = {\n";
		for (const std::string& sFile : files)
			s += "\t\"" + sFile + "\",\n";
		s += "\tnullptr,\n};\n\n";
	}
	s += "StoreItemInfo g_storeItems[k_nStoreItemInfoCount] = {\n";
	for (const PackRow& row : PackTable_Rows())
	{
		const bool bParkList = std::strcmp(row.szPack, k_szPackOfParkFileList) == 0;
		char szLine[512];
		std::snprintf(szLine, sizeof szLine, "\t{%d, \"%s\", %s, \"%s\", %uu, %uu},\n", row.nId, row.szTitle,
			bParkList ? "g_pszFiles_skatepark02" : Identifier(row.szPack).c_str(), row.szPack, row.nDownloadSize,
			row.nKind);
		s += szLine;
	}
	s += "};\n";
	std::string sOld;
	if (ReadFile(szOut, &sOld) && sOld == s)
		return 0;
	return WriteFile(szOut, s) ? 0 : 1;
}

// True when the archive is there and newer than each of its files (read from sFiles, else sRes) and
// than this program: it holds what it would be made of again. The build asks for the packs on
// every run, and writing them all again was most of an up-to-date build's time.
bool ArchiveIsCurrent(const std::string& sArchive, const std::vector<std::string>& files, const std::string& sRes,
	const std::string& sFiles)
{
	namespace fs = std::filesystem;
	std::error_code error;
	const fs::file_time_type archiveTime = fs::last_write_time(sArchive, error);
	if (error)
		return false;
	const fs::file_time_type programTime = fs::last_write_time("/proc/self/exe", error);
	if (error || programTime > archiveTime)
		return false;
	for (const std::string& sFile : files)
	{
		fs::file_time_type fileTime = fs::file_time_type::min();
		if (!sFiles.empty())
			fileTime = fs::last_write_time(sFiles + "/" + sFile, error);
		if (sFiles.empty() || error)
			fileTime = fs::last_write_time(sRes + "/" + sFile, error);
		if (error || fileTime > archiveTime)
			return false;
	}
	return true;
}

int WritePacks(const std::string& sRes, const std::string& sFiles)
{
	for (const PackRow& row : PackTable_Rows())
	{
		const std::string sArchive = sRes + "/storage/zembra-dlc/" + row.szPack + ".zip";
		if (ArchiveIsCurrent(sArchive, PackTable_Files(row), sRes, sFiles))
			continue;
		std::vector<ZipEntry> entries;
		bool bComplete = true;
		for (const std::string& sFile : PackTable_Files(row))
		{
			ZipEntry entry;
			entry.sName = sFile;
			// Pictures are compressed already; the rest deflates.
			entry.nMethod = sFile.size() > 4 && sFile.compare(sFile.size() - 4, 4, ".bin") == 0 ? 8 : 0;
			if ((sFiles.empty() || !ReadFile(sFiles + "/" + sFile, &entry.sData)) && !ReadFile(sRes + "/" + sFile, &entry.sData))
			{
				bComplete = false;
				break;
			}
			entries.push_back(std::move(entry));
		}
		if (!bComplete)
			continue;
		if (!WriteFile(sArchive, Zip_Build(entries)))
		{
			std::fprintf(stderr, "storagegen: cannot write %s\n", sArchive.c_str());
			return 1;
		}
		std::printf("storagegen: %s\n", sArchive.c_str());
	}
	return 0;
}

// Bytes that deflate poorly but not at all evenly, so sizes differ from file to file.
std::string Pattern(size_t nBytes, uint32_t nSeed)
{
	std::string s(nBytes, '\0');
	uint32_t n = nSeed * 2654435761u + 1;
	for (size_t i = 0; i < nBytes; ++i)
	{
		n = n * 1103515245u + 12345u;
		s[i] = static_cast<char>((i % 7 == 0) ? 'z' : (n >> 16));
	}
	return s;
}

// Data whose raw deflate is exactly as long as the data: noise that does not compress, then a run
// of one letter, as long as makes the two lengths meet.
std::string EqualSizesData()
{
	std::string sNoise(2000, '\0');
	uint32_t n = 2463534242u;
	for (char& c : sNoise)
	{
		n ^= n << 13;
		n ^= n >> 17;
		n ^= n << 5;
		c = static_cast<char>(n >> 24);
	}
	for (size_t nRun = 0; nRun < 400; ++nRun)
	{
		const std::string s = sNoise + std::string(nRun, 'a');
		if (Zip_Deflate(s).size() == s.size())
			return s;
	}
	return std::string();
}

int WriteFixtures(const std::string& sDir)
{
	const std::string sA = Pattern(3000, 1);
	const std::string sB = Pattern(70000, 2);
	const std::string sC = std::string(50000, 'c') + Pattern(100, 3);
	bool bOk = WriteFile(sDir + "/expected/a.bin", sA) && WriteFile(sDir + "/expected/b.png", sB) &&
		WriteFile(sDir + "/expected/c.jpg", sC);

	const std::vector<ZipEntry> good = {{"pack/", "", 0}, {"pack/sub/", "", 0}, {"pack/sub/a.bin", sA, 8},
		{"pack/b.png", sB, 0}, {"pack\\sub\\c.jpg", sC, 8}};
	const std::string sGood = Zip_Build(good);
	bOk = bOk && WriteFile(sDir + "/good.zip", sGood);

	const std::string sEqual = EqualSizesData();
	if (sEqual.empty())
	{
		std::fprintf(stderr, "storagegen: no data deflates to its own size\n");
		return 1;
	}
	bOk = bOk && WriteFile(sDir + "/expected/equal.bin", sEqual);
	ZipEntry equal{"equal.bin", sEqual, 8};
	bOk = bOk && WriteFile(sDir + "/equal_sizes.zip", Zip_Build({equal}));

	std::vector<ZipEntry> unlisted = good;
	unlisted.insert(unlisted.begin() + 2, ZipEntry{"options.bin", "overwritten", 0});
	unlisted.push_back(ZipEntry{"../x", "escaped", 0});
	unlisted.push_back(ZipEntry{std::string(200, 'n') + ".bin", "long", 0});
	bOk = bOk && WriteFile(sDir + "/unlisted.zip", Zip_Build(unlisted));

	std::vector<ZipEntry> badCrc = good;
	badCrc[4].nCrc32 = Zip_Crc32(sC) ^ 1;
	bOk = bOk && WriteFile(sDir + "/bad_crc.zip", Zip_Build(badCrc));

	std::vector<ZipEntry> descriptor = good;
	descriptor[2].nFlags = 1 << 3;
	bOk = bOk && WriteFile(sDir + "/data_descriptor.zip", Zip_Build(descriptor));

	bOk = bOk && WriteFile(sDir + "/truncated.zip", sGood.substr(0, sGood.size() / 2));
	bOk = bOk && WriteFile(sDir + "/not_zip.zip", "<html><body>Not found</body></html>\n");

	std::vector<ZipEntry> method12 = good;
	method12[3].nMethod = 12;
	bOk = bOk && WriteFile(sDir + "/method12.zip", Zip_Build(method12));

	// 1 MB of zeros that claims to be 1 KB.
	ZipEntry bomb{"a.bin", std::string(1024 * 1024, '\0'), 8};
	bomb.nUncompressedSize = 1024;
	bOk = bOk && WriteFile(sDir + "/bomb.zip", Zip_Build({bomb, good[3], good[4]}));

	// Honest listed entries, each within bounds, whose total passes 8 times the archive and 1 MB.
	const std::vector<ZipEntry> total = {{"a.bin", std::string(600 * 1024, 'a'), 8},
		{"b.png", std::string(600 * 1024, 'b'), 8}, {"c.jpg", std::string(600 * 1024, 'c'), 8}};
	bOk = bOk && WriteFile(sDir + "/bomb_total.zip", Zip_Build(total));

	// The walk must also end on the central directory's signature without the end record after it.
	std::string sNoEnd = sGood.substr(0, sGood.rfind(std::string("PK\x05\x06", 4)));
	bOk = bOk && WriteFile(sDir + "/central_only.zip", sNoEnd);
	if (!bOk)
		std::fprintf(stderr, "storagegen: cannot write the fixtures in %s\n", sDir.c_str());
	return bOk ? 0 : 1;
}

// Scrambled with the checksum trailer, through the game's own writer.
bool WriteSaveFile(const std::string& sPath, const std::string& sText)
{
	std::error_code error;
	std::filesystem::create_directories(std::filesystem::path(sPath).parent_path(), error);
	File file;
	if (!file.LoadFromPath(sPath.c_str(), File::eModeWrite))
		return false;
	file.bScramble = true;
	file.bCheckSum = true;
	file.Write(sText.data(), static_cast<int>(sText.size()));
	file.WriteCheckSum();
	return file.Close();
}

int WriteCatalogue(const char* szSource, const std::string& sRes)
{
	std::string sText;
	if (!ReadFile(szSource, &sText) || sText.empty())
	{
		std::fprintf(stderr, "storagegen: cannot read %s\n", szSource);
		return 1;
	}
	// Our source is UTF-8; the game's catalogue texts are 8-bit, where byte 128 is the euro sign.
	const std::string sEuro = "\xE2\x82\xAC";
	for (size_t n = sText.find(sEuro); n != std::string::npos; n = sText.find(sEuro, n + 1))
		sText.replace(n, sEuro.size(), 1, '\x80');
	if (!WriteSaveFile(sRes + "/storage/zembra-brand-decks/deck_catalogue_0002.json", sText) ||
		!WriteSaveFile(sRes + "/deck_catalogue_fallback.json", sText))
	{
		std::fprintf(stderr, "storagegen: cannot write the deck catalogue into %s\n", sRes.c_str());
		return 1;
	}
	return DeckPictures_Write(sText, sRes + "/storage") ? 0 : 1;
}

}

int main(int argc, char** argv)
{
	if (argc == 3 && std::strcmp(argv[1], "--lists") == 0)
		return WriteLists(argv[2]);
	if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--packs") == 0)
		return WritePacks(argv[2], argc == 4 ? argv[3] : "");
	if (argc == 3 && std::strcmp(argv[1], "--fixtures") == 0)
		return WriteFixtures(argv[2]);
	if (argc == 4 && std::strcmp(argv[1], "--catalogue") == 0)
		return WriteCatalogue(argv[2], argv[3]);
	std::fprintf(stderr, "usage: storagegen --lists OUT | --packs RESDIR [FILESDIR] | --fixtures DIR | --catalogue SOURCE RESDIR\n");
	return 2;
}
