#include "tools/storagegen/DeckPictures.h"

#include "tools/imggen/PictureFile.h"
#include "tools/imggen/Pictures.h"
#include "tools/pvrtcenc/PvrtcEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

namespace
{

struct Deck
{
	std::string sFile;
	std::string sDownload;
	std::string sSheet;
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

bool WriteDeckPicture(const Deck& deck, const std::string& sPath)
{
	const Picture picture = DeckPicture(deck, k_nDeckPictureSide, k_nDeckPictureSide);
	std::vector<unsigned char> rgba(static_cast<size_t>(picture.nWidth) * picture.nHeight * 4, 255);
	for (size_t i = 0, n = rgba.size() / 4; i < n; ++i)
		std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(i * 3), 3,
			rgba.begin() + static_cast<std::ptrdiff_t>(i * 4));
	return MakeFolderFor(sPath) &&
		PvrtcEncoder_WriteFile(sPath, rgba.data(), picture.nWidth, picture.nHeight, false, true, false);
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
	return true;
}
