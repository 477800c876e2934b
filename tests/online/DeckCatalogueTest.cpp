#include "online/DeckCatalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"

namespace
{

// A deck entry with every required key; the extra text goes in front of the closing brace.
std::string Deck(const std::string& sIdentifier, const std::string& sFile, const std::string& sExtra = "")
{
	return "{\"itemName\":\"Name " + sIdentifier + "\",\"itemDescription\":\"A deck\",\"itemBrand\":\"Ours\","
		"\"itemFile\":\"" + sFile + "\",\"itemIdentifier\":\"" + sIdentifier + "\",\"itemDownload\":\"decks/"
		+ sFile + "\",\"itemThumbnailDownload\":\"thumbs/t\",\"itemThumbnail\":\"t\",\"itemCost\":250" + sExtra + "}";
}

// The catalogue text as the files hold it: scrambled, with the checksum trailer.
std::string CatalogueFile(const std::string& sText, bool bDamaged = false)
{
	std::string sBytes = SaveFileBytes().Bytes(sText).Scrambled(true);
	if (bDamaged)
		sBytes.back() = static_cast<char>(sBytes.back() ^ 0x21);
	return sBytes;
}

const std::string k_sCatalogue = "{\"decks\":[" + Deck("deck.one", "one", ",\"itemThumbnailNumber\":4,\"itemShape\":\"wide\"")
	+ "," + Deck("deck.two", "two", ",\"itemShape\":12") + ",\"deckPack\":{\"itemName\":\"Pack\",\"itemDescription\":"
	"\"Both\",\"itemBrand\":\"Ours\",\"itemIdentifier\":\"pack.all\",\"version\":3}," + Deck("deck.one", "again")
	+ "," + "{\"itemName\":\"No file\",\"itemIdentifier\":\"deck.partial\"}]}";

class DeckCatalogue : public ::testing::Test
{
protected:
	TempFolders folders;
};

TEST_F(DeckCatalogue, LooksUpDecksAndPacksByIdentifier)
{
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal, CatalogueFile(k_sCatalogue)));
	DeckCatalogueItem item;
	ASSERT_EQ(DeckCatalogue_GetItemForIdentifier("deck.one", item), k_nDeckCatalogueDeck);
	// The first entry of an identifier wins.
	EXPECT_STREQ(item.szFile, "one.pvr");
	EXPECT_STREQ(item.szDownload, "decks/one.pvr");
	EXPECT_STREQ(item.szThumbnail, "t.jpg");
	EXPECT_STREQ(item.szShape, "wide");
	EXPECT_STREQ(item.szName, "Name deck.one");
	EXPECT_EQ(item.nCost, 250);
	EXPECT_EQ(item.nThumbnailNumber, 4);
	// Absent optional texts stay empty, without their suffix.
	EXPECT_STREQ(item.szVideoThumbnail, "");

	ASSERT_EQ(DeckCatalogue_GetItemForIdentifier("deck.two", item), k_nDeckCatalogueDeck);
	EXPECT_STREQ(item.szShape, "12");
	EXPECT_EQ(item.nThumbnailNumber, 0);

	ASSERT_EQ(DeckCatalogue_GetItemForIdentifier("pack.all", item), k_nDeckCataloguePack);
	EXPECT_STREQ(item.szName, "Pack");
	EXPECT_EQ(item.nVersion, 3);
	EXPECT_STREQ(item.szFile, "");

	for (const char* szIdentifier : {"deck.three", "deck.partial", "DECK.ONE", ""})
	{
		EXPECT_EQ(DeckCatalogue_GetItemForIdentifier(szIdentifier, item), k_nDeckCatalogueNotFound) << szIdentifier;
		EXPECT_STREQ(item.szIdentifier, "");
	}
	EXPECT_EQ(DeckCatalogue_GetItemForIdentifier(nullptr, item), k_nDeckCatalogueNotFound);
}

TEST_F(DeckCatalogue, LongValuesAreCutBeforeTheirSuffix)
{
	const std::string sLong(130, 'x');
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal, CatalogueFile("{" + Deck("deck.long", sLong) + "}")));
	DeckCatalogueItem item;
	ASSERT_EQ(DeckCatalogue_GetItemForIdentifier("deck.long", item), k_nDeckCatalogueDeck);
	EXPECT_EQ(std::string(item.szFile), std::string(53, 'x') + ".pvr");
	EXPECT_EQ(std::strlen(item.szDownload), 117u + 4u);
}

struct SourceCase
{
	const char* szName;
	int nLocal;       // 0 none, 1 good, 2 damaged
	int nDownloaded;
	bool bFallback;
	const char* szFile;   // the file the deck's entry names in the catalogue that answers; null: none
};

class CatalogueSource : public DeckCatalogue, public ::testing::WithParamInterface<SourceCase>
{
};

TEST_P(CatalogueSource, IsTheFirstUsableCopy)
{
	const SourceCase& c = GetParam();
	auto write = [&](bool bBundle, const char* szName, int nState, const char* szFile) {
		if (nState == 0)
			return;
		const std::string sBytes = CatalogueFile("{" + Deck("deck.one", szFile) + "}", nState == 2);
		ASSERT_TRUE(bBundle ? folders.WriteBundle(std::string("res/") + szName, sBytes)
							: folders.WriteDocument(szName, sBytes));
	};
	write(false, k_szDeckCatalogueLocal, c.nLocal, "local");
	write(false, "deck_catalogue_download.json", c.nDownloaded, "downloaded");
	write(true, "deck_catalogue_fallback.json", c.bFallback ? 1 : 0, "fallback");

	DeckCatalogueItem item;
	const int nResult = DeckCatalogue_GetItemForIdentifier("deck.one", item);
	if (c.szFile == nullptr)
	{
		EXPECT_EQ(nResult, k_nDeckCatalogueNotFound);
		return;
	}
	ASSERT_EQ(nResult, k_nDeckCatalogueDeck);
	EXPECT_EQ(std::string(item.szFile), std::string(c.szFile) + ".pvr");

	// Without the shipped copy the text comes only from the documents folder.
	char* szText = nullptr;
	int nLength = -1;
	const bool bDocuments = DeckCatalogue_OpenFile(&szText, &nLength, false);
	EXPECT_EQ(bDocuments, std::strcmp(c.szFile, "fallback") != 0);
	if (bDocuments)
	{
		EXPECT_EQ(nLength, static_cast<int>(std::strlen(szText)));
		EXPECT_EQ(szText[0], '{');
	}
	else
	{
		EXPECT_EQ(nLength, -1);
	}
	delete[] szText;
}

INSTANTIATE_TEST_SUITE_P(Cases, CatalogueSource,
	::testing::Values(SourceCase{"Local", 1, 1, true, "local"}, SourceCase{"DamagedLocal", 2, 1, true, "downloaded"},
		SourceCase{"OnlyDownloaded", 0, 1, false, "downloaded"}, SourceCase{"Fallback", 0, 0, true, "fallback"},
		SourceCase{"BothDamaged", 2, 2, true, "fallback"}, SourceCase{"Nothing", 0, 0, false, nullptr},
		SourceCase{"AllDamaged", 2, 2, false, nullptr}),
	[](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.szName); });

TEST_F(DeckCatalogue, ShortOrEmptyFilesAreNotUsable)
{
	for (const std::string& sBytes : {std::string(), std::string("\x01"), std::string("\x01\x02")})
	{
		ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal, sBytes));
		char* szText = nullptr;
		int nLength = -1;
		EXPECT_FALSE(DeckCatalogue_OpenFile(&szText, &nLength, false)) << sBytes.size();
		EXPECT_EQ(szText, nullptr);
		EXPECT_EQ(nLength, -1);
	}
}

}
