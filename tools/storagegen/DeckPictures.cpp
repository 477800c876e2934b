#include "tools/storagegen/DeckPictures.h"

#include "media/File.h"
#include "tools/imggen/PictureFile.h"
#include "tools/imggen/Pictures.h"
#include "tools/pvrtcenc/PvrtcEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace
{

struct Deck
{
	std::string sFile;
	std::string sDownload;
	std::string sSheet;
	std::string sMaskDownload;
	int nBand = 0;
};

// The value of "key": a string's characters (our source has no escapes) or a number's digits.
std::string ValueOf(const std::string& sEntry, const char* szKey)
{
	const std::string sKey = std::string("\"") + szKey + "\":";
	const size_t nAt = sEntry.find(sKey);
	if (nAt == std::string::npos)
		return std::string();
	size_t nStart = nAt + sKey.size();
	if (nStart < sEntry.size() && sEntry[nStart] == '"')
	{
		const size_t nEnd = sEntry.find('"', ++nStart);
		return nEnd == std::string::npos ? std::string() : sEntry.substr(nStart, nEnd - nStart);
	}
	const size_t nEnd = sEntry.find_first_of(",}", nStart);
	return sEntry.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
}

// The deck entries: every inner object that names a picture file.
std::vector<Deck> DecksOf(const std::string& sCatalogue)
{
	std::vector<Deck> decks;
	size_t nOpen = sCatalogue.find('{', 1);
	while (nOpen != std::string::npos)
	{
		const size_t nClose = sCatalogue.find('}', nOpen);
		if (nClose == std::string::npos)
			break;
		const std::string sEntry = sCatalogue.substr(nOpen, nClose - nOpen + 1);
		if (sEntry.find("\"itemFile\":") != std::string::npos)
		{
			Deck deck;
			deck.sFile = ValueOf(sEntry, "itemFile");
			deck.sDownload = ValueOf(sEntry, "itemDownload");
			deck.sSheet = ValueOf(sEntry, "itemThumbnailDownload");
			deck.sMaskDownload = ValueOf(sEntry, "itemThumbnailMaskDownload");
			deck.nBand = std::atoi(ValueOf(sEntry, "itemThumbnailNumber").c_str());
			decks.push_back(deck);
		}
		nOpen = sCatalogue.find('{', nClose);
	}
	return decks;
}

// Each deck its own grain, steady from build to build.
uint32_t SeedOf(const std::string& sFile)
{
	uint32_t n = 2166136261u;
	for (char c : sFile)
		n = (n ^ static_cast<unsigned char>(c)) * 16777619u;
	return n;
}

// The deck's graphic at any size: imggen's deck with the deck's own grain, stained in a colour of
// its own so that the decks of one sheet tell apart at a glance.
Picture DeckPicture(const Deck& deck, int nWidth, int nHeight)
{
	const uint32_t nSeed = SeedOf(deck.sFile);
	Picture picture = Picture_Deck(nWidth, nHeight, nSeed);
	const int anStain[3] = {160 + static_cast<int>(nSeed >> 8 & 95), 160 + static_cast<int>(nSeed >> 16 & 95),
		160 + static_cast<int>(nSeed >> 24 & 95)};
	for (size_t i = 0; i < picture.pixels.size(); ++i)
		picture.pixels[i] = static_cast<unsigned char>(picture.pixels[i] * anStain[i % 3] / 255);
	return picture;
}

bool MakeFolderFor(const std::string& sPath)
{
	std::error_code error;
	std::filesystem::create_directories(std::filesystem::path(sPath).parent_path(), error);
	return !error;
}

// The game reads a deck picture as a packed data file carrying its own name, so that a file
// that arrived damaged or under another name is never put on the board.
bool WritePacked(const std::string& sPath, const std::string& sPayload)
{
	const std::string sName = std::filesystem::path(sPath).filename().string();
	File file;
	if (!file.LoadFromPath(sPath.c_str(), File::eModeWrite))
		return false;
	file.bScramble = true;
	file.bCheckSum = true;
	file.WriteU32(1);
	file.WriteS32(static_cast<int32_t>(sName.size()));
	file.Write(sName.data(), static_cast<int>(sName.size()));
	file.Write(sPayload.data(), static_cast<int>(sPayload.size()));
	file.WriteCheckSum();
	return file.Close();
}

bool WriteDeckPicture(const Deck& deck, const std::string& sPath)
{
	const Picture picture = DeckPicture(deck, k_nDeckPictureSide, k_nDeckPictureSide);
	std::vector<unsigned char> rgba(static_cast<size_t>(picture.nWidth) * picture.nHeight * 4, 255);
	for (size_t i = 0, n = rgba.size() / 4; i < n; ++i)
		std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(i * 3), 3,
			rgba.begin() + static_cast<std::ptrdiff_t>(i * 4));
	const std::string sPlain = sPath + ".plain";
	if (!MakeFolderFor(sPath) ||
		!PvrtcEncoder_WriteFile(sPlain, rgba.data(), picture.nWidth, picture.nHeight, false, true, false))
		return false;
	std::string sPayload;
	{
		std::ifstream in(sPlain, std::ios::binary);
		sPayload.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	std::error_code error;
	std::filesystem::remove(sPlain, error);
	return !sPayload.empty() && WritePacked(sPath, sPayload);
}

// A sheet's mask: each band a light rounded card on black, so the thumbnails show soft corners.
bool WriteMask(int nBands, const std::string& sPath)
{
	Picture mask = Picture_Flat(k_nDeckSheetBandWidth, k_nDeckSheetBandHeight * nBands, 0x000000, 3);
	constexpr int k_nRadius = 18;
	for (int y = 0; y < mask.nHeight; ++y)
	{
		const int yb = y % k_nDeckSheetBandHeight;
		for (int x = 0; x < mask.nWidth; ++x)
		{
			const int dx = std::max({k_nRadius - x, x - (mask.nWidth - 1 - k_nRadius), 0});
			const int dy = std::max({k_nRadius - yb, yb - (k_nDeckSheetBandHeight - 1 - k_nRadius), 0});
			const unsigned char v = dx * dx + dy * dy <= k_nRadius * k_nRadius ? 255 : 0;
			unsigned char* p = &mask.pixels[(static_cast<size_t>(y) * mask.nWidth + x) * 3];
			p[0] = p[1] = p[2] = v;
		}
	}
	return MakeFolderFor(sPath) && Picture_WriteFile(mask, sPath);
}

// The sheet's bands, each the deck of that number drawn at band size; a band no deck uses stays
// dark.
bool WriteSheet(const std::vector<const Deck*>& decks, const std::string& sPath)
{
	int nBands = 0;
	for (const Deck* pDeck : decks)
		nBands = std::max(nBands, pDeck->nBand + 1);
	Picture sheet = Picture_Flat(k_nDeckSheetBandWidth, k_nDeckSheetBandHeight * nBands, 0x202020, 3);
	for (const Deck* pDeck : decks)
	{
		const Picture band = DeckPicture(*pDeck, k_nDeckSheetBandWidth, k_nDeckSheetBandHeight);
		std::copy(band.pixels.begin(), band.pixels.end(),
			sheet.pixels.begin() + static_cast<std::ptrdiff_t>(band.pixels.size()) * pDeck->nBand);
	}
	return MakeFolderFor(sPath) && Picture_WriteFile(sheet, sPath);
}

}

bool DeckPictures_Write(const std::string& sCatalogue, const std::string& sStorage)
{
	std::map<std::string, std::vector<const Deck*>> sheets;
	const std::vector<Deck> decks = DecksOf(sCatalogue);
	for (const Deck& deck : decks)
	{
		// A band past a few screens' worth is a typing slip, not a sheet to draw.
		if (deck.sFile.empty() || deck.sDownload.empty() || deck.sSheet.empty() || deck.nBand < 0 || deck.nBand > 63)
		{
			std::fprintf(stderr, "storagegen: deck '%s' lacks its download paths or band\n", deck.sFile.c_str());
			return false;
		}
		const std::string sPicture = sStorage + "/" + deck.sDownload + ".pvr";
		if (!WriteDeckPicture(deck, sPicture))
		{
			std::fprintf(stderr, "storagegen: cannot write %s\n", sPicture.c_str());
			return false;
		}
		sheets[deck.sSheet].push_back(&deck);
	}
	for (const auto& [sSheet, members] : sheets)
	{
		if (!WriteSheet(members, sStorage + "/" + sSheet + ".jpg"))
			return false;
	}
	std::map<std::string, int> masks;
	for (const Deck& deck : decks)
	{
		if (!deck.sMaskDownload.empty())
			masks[deck.sMaskDownload] = std::max(masks[deck.sMaskDownload], deck.nBand + 1);
	}
	for (const auto& [sMask, nBands] : masks)
	{
		if (!WriteMask(nBands, sStorage + "/" + sMask + ".jpg"))
		{
			std::fprintf(stderr, "storagegen: cannot write the mask %s\n", sMask.c_str());
			return false;
		}
	}
	return true;
}
