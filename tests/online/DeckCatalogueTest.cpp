/*
 * Checks the deck catalogue from the stored bytes to its two results: the look-up of one item and
 * the rows added to the store list. Each case writes scrambled catalogue files into temporary
 * document or bundle folders, then calls the look-up, the backup or the download callback and
 * inspects the item, the files or the global row list. Row cases share process-wide state (row
 * count, created flag, new-deck count, purchase list), so their fixture resets it around each
 * test. The last two tests read the catalogue, pictures and boards that the build puts under its
 * own res folder, so they need that build output.
 */
#include "online/DeckCatalogue.h"

#include "board/Skateboard.h"
#include "game/progress/GlobalStats.h"
#include "media/File.h"
#include "media/Image.h"
#include "media/PvrFormat.h"
#include "media/Texture.h"
#include "online/StoreItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

namespace
{

// A deck entry with every required key; the extra text goes in front of the closing brace.
std::string Deck(const std::string& sIdentifier, const std::string& sFile, const std::string& sExtra = "")
{
	// File, download and thumbnail values go in without a suffix; the look-up adds ".pvr" or
	// ".jpg". sExtra has to begin with its own comma. Because it stands behind the regular keys,
	// it can also repeat one of them to override it, such as a second itemCost after the 250 here.
	// Values are pasted in unescaped, so quotes in an argument would end the string early.
	return "{\"itemName\":\"Name " + sIdentifier + "\",\"itemDescription\":\"A deck\",\"itemBrand\":\"Ours\","
		"\"itemFile\":\"" + sFile + "\",\"itemIdentifier\":\"" + sIdentifier + "\",\"itemDownload\":\"decks/"
		+ sFile + "\",\"itemThumbnailDownload\":\"thumbs/t\",\"itemThumbnail\":\"t\",\"itemCost\":250" + sExtra + "}";
}

// The catalogue text as the files hold it: scrambled, with the checksum trailer.
std::string CatalogueFile(const std::string& sText, bool bDamaged = false)
{
	// Each call starts from a fresh builder, so the bytes depend on the text alone and two files
	// with equal text can be compared byte for byte.
	std::string sBytes = SaveFileBytes().Bytes(sText).Scrambled(true);
	// Only the last byte changes, and it lies in the trailer, so the text itself stays intact and
	// the file is refused for its checksum alone. XOR with a nonzero value is certain to give a
	// different byte.
	if (bDamaged)
		sBytes.back() = static_cast<char>(sBytes.back() ^ 0x21);
	return sBytes;
}

// One text with the awkward cases side by side: a shape given as a string and one as a bare
// number, a pack placed between the decks, a second entry for deck.one naming another file, and an
// entry that lacks most of the required keys.
const std::string k_sCatalogue = "{\"decks\":[" + Deck("deck.one", "one", ",\"itemThumbnailNumber\":4,\"itemShape\":\"wide\"")
	+ "," + Deck("deck.two", "two", ",\"itemShape\":12") + ",\"deckPack\":{\"itemName\":\"Pack\",\"itemDescription\":"
	"\"Both\",\"itemBrand\":\"Ours\",\"itemIdentifier\":\"pack.all\",\"version\":3}," + Deck("deck.one", "again")
	+ "," + "{\"itemName\":\"No file\",\"itemIdentifier\":\"deck.partial\"}]}";

// Base of all fixtures here. GoogleTest builds a new fixture object for every test, so each case
// works with its own TempFolders.
class DeckCatalogue : public ::testing::Test
{
protected:
	TempFolders folders;
};

// The same item is reused for all look-ups on purpose: a value left over from an earlier hit would
// show up in the later checks.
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
	// The catalogue holds the bare number 12 here; it is read into the text field as its digits.
	EXPECT_STREQ(item.szShape, "12");
	// deck.two has no thumbnail number, and the previous hit left 4 in the item, so 0 shows that
	// the field was reset.
	EXPECT_EQ(item.nThumbnailNumber, 0);

	ASSERT_EQ(DeckCatalogue_GetItemForIdentifier("pack.all", item), k_nDeckCataloguePack);
	EXPECT_STREQ(item.szName, "Pack");
	EXPECT_EQ(item.nVersion, 3);
	// A pack has no file, and the field must not keep "two.pvr" from the look-up before.
	EXPECT_STREQ(item.szFile, "");

	// An unknown identifier, an entry with missing keys, a different letter case and an empty
	// identifier all miss. The item held the pack before the loop, so the empty identifier
	// afterwards shows that a miss clears it too.
	for (const char* szIdentifier : {"deck.three", "deck.partial", "DECK.ONE", ""})
	{
		EXPECT_EQ(DeckCatalogue_GetItemForIdentifier(szIdentifier, item), k_nDeckCatalogueNotFound) << szIdentifier;
		EXPECT_STREQ(item.szIdentifier, "");
	}
	EXPECT_EQ(DeckCatalogue_GetItemForIdentifier(nullptr, item), k_nDeckCatalogueNotFound);
}

// The cut has to leave room for the suffix, otherwise a long name would lose its extension and no
// longer match the stored file.
TEST_F(DeckCatalogue, LongValuesAreCutBeforeTheirSuffix)
{
	const std::string sLong(130, 'x');
	// The entry stands directly in the outer braces without a "decks" list; the look-up finds it
	// all the same.
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal, CatalogueFile("{" + Deck("deck.long", sLong) + "}")));
	DeckCatalogueItem item;
	ASSERT_EQ(DeckCatalogue_GetItemForIdentifier("deck.long", item), k_nDeckCatalogueDeck);
	// Of the 130 letters 53 remain, and with ".pvr" the file name is 57 characters long.
	EXPECT_EQ(std::string(item.szFile), std::string(53, 'x') + ".pvr");
	// The download path is "decks/" plus 130 letters, 136 characters in all; it is cut to 117 and
	// then gets its 4-character suffix.
	EXPECT_EQ(std::strlen(item.szDownload), 117u + 4u);
}

// One combination of catalogue copies. The order of preference under test is local, downloaded,
// then the fallback from the bundle.
struct SourceCase
{
	const char* szName;
	int nLocal;       // 0 none, 1 good, 2 damaged
	int nDownloaded;
	bool bFallback;
	const char* szFile;   // the file the deck's entry names in the catalogue that answers; null: none
};

// The test base already comes in through DeckCatalogue, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class CatalogueSource : public DeckCatalogue, public ::testing::WithParamInterface<SourceCase>
{
};

TEST_P(CatalogueSource, IsTheFirstUsableCopy)
{
	const SourceCase& c = GetParam();
	// Each copy holds the same deck identifier but a different file name, so the name that comes
	// back tells which copy answered.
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
	// Has to return here: the comparisons below build strings from szFile, which is null in these
	// cases.
	if (c.szFile == nullptr)
	{
		EXPECT_EQ(nResult, k_nDeckCatalogueNotFound);
		return;
	}
	ASSERT_EQ(nResult, k_nDeckCatalogueDeck);
	EXPECT_EQ(std::string(item.szFile), std::string(c.szFile) + ".pvr");

	// Without the shipped copy the text comes only from the documents folder.
	char* szText = nullptr;
	// Starts at -1, a value no real text can have, so that an untouched length can be told from an
	// empty text.
	int nLength = -1;
	const bool bDocuments = DeckCatalogue_OpenFile(&szText, &nLength, false);
	// With the last argument false the bundle is left out. The call therefore succeeds exactly
	// when the answer above came from one of the two document copies.
	EXPECT_EQ(bDocuments, std::strcmp(c.szFile, "fallback") != 0);
	if (bDocuments)
	{
		// The returned text is unscrambled and zero-terminated, and its length counts neither the
		// terminator nor the checksum trailer.
		EXPECT_EQ(nLength, static_cast<int>(std::strlen(szText)));
		EXPECT_EQ(szText[0], '{');
	}
	else
	{
		EXPECT_EQ(nLength, -1);
	}
	// The caller owns the buffer. After a failed call the pointer is still null, for which
	// delete[] does nothing.
	delete[] szText;
}

// DamagedLocal and BothDamaged show that a damaged copy is passed over like an absent one, and
// AllDamaged that damaged text is not used even when nothing else is there.
INSTANTIATE_TEST_SUITE_P(Cases, CatalogueSource,
	::testing::Values(SourceCase{"Local", 1, 1, true, "local"}, SourceCase{"DamagedLocal", 2, 1, true, "downloaded"},
		SourceCase{"OnlyDownloaded", 0, 1, false, "downloaded"}, SourceCase{"Fallback", 0, 0, true, "fallback"},
		SourceCase{"BothDamaged", 2, 2, true, "fallback"}, SourceCase{"Nothing", 0, 0, false, nullptr},
		SourceCase{"AllDamaged", 2, 2, false, nullptr}),
	[](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.szName); });

// Files of 0, 1 and 2 bytes are too short to hold a text with its trailer. They have to fail
// without touching the output arguments, which keep null and -1.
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


// The catalogue's rows and its copies, with the run's item list empty at the start of each case.
class CatalogueRows : public DeckCatalogue
{
protected:
	// These are globals that outlive a test. The count starts at -1 because 0 is a real result: a
	// test expecting 0 then proves that the pass ran and stored it.
	void SetUp() override
	{
		g_nStoreItemCount = 0;
		s_bHasCreatedCatalogueStoreItems = false;
		s_nCatalogueStoreItemCount = -1;
	}
	// The purchase list is heap memory hung on a global, so it has to be released and cleared here
	// or the next test would still see the deck as bought.
	void TearDown() override
	{
		g_nStoreItemCount = 0;
		ForgetPurchases();
	}

	// Replaces the whole purchase list with one entry. For "deck.bought" that is a 12-byte copy
	// with its terminator and a stored length of 11. The arrays have to come from new[], since
	// ForgetPurchases releases them with delete[].
	static void Purchase(const char* szIdentifier)
	{
		ForgetPurchases();
		const size_t nLength = std::strlen(szIdentifier);
		g_globalStats.ppszEntries = new char*[1];
		g_globalStats.ppszEntries[0] = new char[nLength + 1];
		std::memcpy(g_globalStats.ppszEntries[0], szIdentifier, nLength + 1);
		g_globalStats.pnEntryLengths = new int32_t[1]{static_cast<int32_t>(nLength)};
		g_globalStats.nEntryCount = 1;
	}
	// Can be called repeatedly: it leaves null pointers and a zero count, so a second call frees
	// nothing. The entries go first because the array that points to them is needed to reach them.
	static void ForgetPurchases()
	{
		for (uint32_t i = 0; g_globalStats.ppszEntries && i < g_globalStats.nEntryCount; ++i)
			delete[] g_globalStats.ppszEntries[i];
		delete[] g_globalStats.ppszEntries;
		delete[] g_globalStats.pnEntryLengths;
		g_globalStats.ppszEntries = nullptr;
		g_globalStats.pnEntryLengths = nullptr;
		g_globalStats.nEntryCount = 0;
	}

	// Gives the file name only for a deck; a miss and a pack both give an empty string. The result
	// is a copy, as the item ends with this call.
	std::string FileOf(const char* szIdentifier) const
	{
		DeckCatalogueItem item;
		return DeckCatalogue_GetItemForIdentifier(szIdentifier, item) == k_nDeckCatalogueDeck ? item.szFile : "";
	}
	// Returns the raw stored bytes, still scrambled, so comparing them shows whether the file
	// itself was replaced and not merely whether its text is equal.
	std::string Local() const { return TempFolders::ReadFile(folders.sDocuments + "/" + k_szDeckCatalogueLocal); }
};

// Only a deck that names a pack becomes a store row, so the row tests use this helper where Deck
// alone is enough for look-ups.
std::string WithPack(const std::string& sIdentifier, const std::string& sFile, const std::string& sExtra = "")
{
	return Deck(sIdentifier, sFile, ",\"packIdentifier\":\"pack.all\"" + sExtra);
}

TEST_F(CatalogueRows, ADamagedLocalCopyIsRepairedFromTheDownloadBeforeTheNextOne)
{
	const std::string sGood = CatalogueFile("{" + Deck("deck.one", "downloaded") + "}");
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal, CatalogueFile("{" + Deck("deck.one", "local") + "}", true)));
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueDownload, sGood));
	EXPECT_EQ(FileOf("deck.one"), "downloaded.pvr");
	// The look-up fell back to the download but did not mend the local file; that is left to the
	// backup step below.
	EXPECT_FALSE(DeckCatalogue_IsValid(k_szDeckCatalogueLocal));
	EXPECT_TRUE(DeckCatalogue_IsValid(k_szDeckCatalogueDownload));

	// Copies the good download over the damaged local file, so that a usable catalogue remains
	// even if the next download spoils the download file.
	DeckCatalogue_BackupBeforeDownload();
	EXPECT_TRUE(DeckCatalogue_IsValid(k_szDeckCatalogueLocal));
	EXPECT_EQ(Local(), sGood);

	// A usable local copy stays what it is.
	const std::string sLocal = CatalogueFile("{" + Deck("deck.one", "kept") + "}");
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal, sLocal));
	// The download is still valid and holds other bytes, so this shows that validity decides, not
	// a difference between the two files.
	DeckCatalogue_BackupBeforeDownload();
	EXPECT_EQ(Local(), sLocal);
	EXPECT_FALSE(DeckCatalogue_IsValid("no_such_catalogue.json"));
	EXPECT_FALSE(DeckCatalogue_IsValid(nullptr));
}

// The download's end: what becomes the local copy.
struct InstallCase
{
	const char* szName;
	bool bOk;
	bool bDamaged;
	const char* szAnswer;   // the file the look-up then names
};

class CatalogueInstall : public CatalogueRows, public ::testing::WithParamInterface<InstallCase>
{
};

// The old catalogue has one deck and the new one has two, so the file name and the row count each
// tell which copy ended up in use.
TEST_P(CatalogueInstall, TakesOnlyAGoodDownload)
{
	const InstallCase& c = GetParam();
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal, CatalogueFile("{" + WithPack("deck.one", "old") + "}")));
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueDownload,
		CatalogueFile("{" + WithPack("deck.one", "new") + "," + WithPack("deck.two", "two") + "}", c.bDamaged)));
	// The file on disk is intact in the Failed case too; there the false success flag alone keeps
	// it from being installed.
	OnCatalogDownloaded(k_szDeckCatalogueDownload, c.bOk, nullptr);
	EXPECT_EQ(FileOf("deck.one"), c.szAnswer);
	EXPECT_TRUE(DeckCatalogue_IsValid(k_szDeckCatalogueLocal));
	// The rows come from whichever copy is local now, also without a download.
	EXPECT_TRUE(s_bHasCreatedCatalogueStoreItems);
	// Two rows need both a successful download and an intact file; otherwise the single deck of
	// the old local copy is counted.
	EXPECT_EQ(s_nCatalogueStoreItemCount, c.bOk && !c.bDamaged ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CatalogueInstall,
	::testing::Values(InstallCase{"Good", true, false, "new.pvr"}, InstallCase{"Damaged", true, true, "old.pvr"},
		InstallCase{"Failed", false, false, "old.pvr"}),
	[](const ::testing::TestParamInfo<InstallCase>& info) { return std::string(info.param.szName); });

// Five decks and a pack go in and two rows come out. The pack itself, the deck without a
// packIdentifier and the deck with a stray string behind its last value make none.
TEST_F(CatalogueRows, EachNewDeckBecomesOneRow)
{
	// Has to come before the rows are built, because a row takes its bought state from the
	// purchase list at that moment.
	Purchase("deck.bought");
	const std::string sText = "{\"decks\":[" + WithPack("deck.one", "one") + "," +
		Deck("deck.bought", "bought", ",\"packIdentifier\":\"pack.all\",\"itemCost\":150") +
		",\"deckPack\":{\"itemName\":\"Pack\",\"itemDescription\":\"Both\",\"itemBrand\":\"Ours\","
		"\"itemIdentifier\":\"pack.all\"}," + Deck("deck.nopack", "nopack") + "," +
		"{\"itemName\":\"Broken\",\"itemDescription\":\"x\",\"itemBrand\":\"Ours\",\"itemFile\":\"f\",\"itemIdentifier\":"
		"\"deck.broken\",\"itemDownload\":\"d/f\",\"itemThumbnail\":\"t\",\"itemCost\":1,\"itemThumbnailDownload\":\"d/t\","
		"\"packIdentifier\":\"pack.all\" \"stray\"}]}";
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal, CatalogueFile(sText)));
	// Reporting a failed download is the way to build rows straight from the local file, without a
	// download file having to exist.
	OnCatalogDownloaded(k_szDeckCatalogueDownload, false, nullptr);
	ASSERT_EQ(g_nStoreItemCount, 2);
	EXPECT_EQ(s_nCatalogueStoreItemCount, 2);
	EXPECT_TRUE(s_bHasCreatedCatalogueStoreItems);

	const StoreItem& first = g_pStoreItems[0];
	EXPECT_STREQ(first.szIdentifier, "deck.one");
	EXPECT_EQ(first.fCost, 250.0f);
	EXPECT_EQ(first.nState, 0u);
	const StoreItem& bought = g_pStoreItems[1];
	EXPECT_STREQ(bought.szIdentifier, "deck.bought");
	// The entry has itemCost twice, 250 from the helper and 150 from the extra text; the later one
	// counts.
	EXPECT_EQ(bought.fCost, 150.0f);
	EXPECT_EQ(bought.nFlags, 1u);
	// A bought deck starts in state 2, while the unbought deck above starts in state 0.
	EXPECT_EQ(bought.nState, 2u);
	EXPECT_STREQ(bought.szName, "Name deck.bought");
	EXPECT_STREQ(bought.szBrand, "Ours");
	EXPECT_STREQ(bought.szPackIdentifier, "pack.all");
	EXPECT_EQ(std::wstring(bought.wszDescription), L"A deck");
	EXPECT_EQ(std::wstring(bought.priceText.GetChars()), L"SC");
	EXPECT_EQ(bought.ppszFiles, nullptr);
	EXPECT_EQ(bought.szPackName, nullptr);

	// The same catalogue again: nothing new.
	OnCatalogDownloaded(k_szDeckCatalogueDownload, false, nullptr);
	// Identifiers already in the list are skipped, so the rows stay at two. The other count covers
	// only the latest pass and drops from 2 to 0.
	EXPECT_EQ(g_nStoreItemCount, 2);
	EXPECT_EQ(s_nCatalogueStoreItemCount, 0);
	EXPECT_TRUE(s_bHasCreatedCatalogueStoreItems);
}

TEST_F(CatalogueRows, DescriptionsAreWidenedByteByByte)
{
	// Replaces the six characters of "A deck" with six bytes, two of them above 127. The offset is
	// the deck's own opening brace plus the text up to the start of the description; the outer
	// brace is added only afterwards and does not count.
	const std::string sText = "{" + Deck("deck.one", "one", ",\"packIdentifier\":\"p\"").replace(
		std::string("{").size() + std::string("\"itemName\":\"Name deck.one\",\"itemDescription\":\"").size(), 6,
		"Caf\xe9 \x80") + "}";
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal, CatalogueFile(sText)));
	OnCatalogDownloaded(k_szDeckCatalogueDownload, false, nullptr);
	ASSERT_EQ(g_nStoreItemCount, 1);
	// Each byte becomes one wide character of the same value. Sign extension would turn 0xE9 into
	// a different character, and reading the bytes as UTF-8 would not give six characters.
	const std::wstring sWide = {L'C', L'a', L'f', wchar_t(0xE9), L' ', wchar_t(0x80)};
	EXPECT_EQ(std::wstring(g_pStoreItems[0].wszDescription), sWide);
}

TEST_F(CatalogueRows, AFullItemListStillCountsNewDecks)
{
	// The list is declared full and every row gets a distinct name, so neither new deck can be
	// mistaken for one already present.
	g_nStoreItemCount = k_nStoreItemRows;
	for (int32_t n = 0; n < k_nStoreItemRows; ++n)
		std::snprintf(g_pStoreItems[n].szIdentifier, sizeof g_pStoreItems[n].szIdentifier, "row.%d", n);
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal,
		CatalogueFile("{" + WithPack("deck.one", "one") + "," + WithPack("deck.two", "two") + "}")));
	OnCatalogDownloaded(k_szDeckCatalogueDownload, false, nullptr);
	EXPECT_EQ(g_nStoreItemCount, k_nStoreItemRows);
	// Both decks are counted as new although there is no room to store them, so this count can be
	// larger than the number of rows added.
	EXPECT_EQ(s_nCatalogueStoreItemCount, 2);
	EXPECT_EQ(StoreItems_Find("deck.one"), -1);
}

TEST_F(CatalogueRows, TheShippedCopyAnswersLookUpsButMakesNoRows)
{
	ASSERT_TRUE(folders.WriteBundle("res/deck_catalogue_fallback.json", CatalogueFile("{" + WithPack("deck.one", "shipped") + "}")));
	EXPECT_EQ(FileOf("deck.one"), "shipped.pvr");
	OnCatalogDownloaded(k_szDeckCatalogueDownload, false, nullptr);
	EXPECT_EQ(g_nStoreItemCount, 0);
	EXPECT_EQ(s_nCatalogueStoreItemCount, 0);
	// The flag says that a pass has run, not that it made rows.
	EXPECT_TRUE(s_bHasCreatedCatalogueStoreItems);
}

// Catalogue values that would become names or paths outside the rules hide their entry.
struct PathRuleCase
{
	const char* szExtra;   // a key put after the deck's own
	bool bVisible;
};

class CataloguePathRules : public CatalogueRows, public ::testing::WithParamInterface<PathRuleCase>
{
};

// Look-up and row building are checked against the same entry, so that a deck hidden from one
// cannot still appear in the other.
TEST_P(CataloguePathRules, HideTheEntryFromLookUpAndRows)
{
	const PathRuleCase& c = GetParam();
	// The last of a repeated key is the one read.
	const std::string sEntry = WithPack("deck.one", "one", std::string(",") + c.szExtra);
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal, CatalogueFile("{" + sEntry + "}")));
	DeckCatalogueItem item;
	EXPECT_EQ(DeckCatalogue_GetItemForIdentifier("deck.one", item), c.bVisible ? k_nDeckCatalogueDeck : k_nDeckCatalogueNotFound);
	OnCatalogDownloaded(k_szDeckCatalogueDownload, false, nullptr);
	EXPECT_EQ(g_nStoreItemCount, c.bVisible ? 1 : 0);
}

// The refused values climb out of a folder, contain a slash where a plain name belongs, start with
// a dot or a slash, or use a character such as "?". An empty shape is allowed, and a bad video id
// does not hide the deck; it is merely dropped.
INSTANTIATE_TEST_SUITE_P(Cases, CataloguePathRules,
	::testing::Values(PathRuleCase{"\"itemFile\":\"../../options\"", false},
		PathRuleCase{"\"itemShape\":\"boards/wide\"", false}, PathRuleCase{"\"itemThumbnail\":\".hidden\"", false},
		PathRuleCase{"\"itemDownload\":\"/abs/deck\"", false},
		PathRuleCase{"\"itemThumbnailDownload\":\"a/../../b\"", false},
		PathRuleCase{"\"videoThumbnailDownload\":\"v/x?y\"", false}, PathRuleCase{"\"itemShape\":\"wide\"", true},
		PathRuleCase{"\"itemShape\":\"\"", true},
		PathRuleCase{"\"previewVideo\":\"<script>\"", true}));

// Video ids are kept whole or not at all.
TEST_F(CatalogueRows, VideoIdsKeepToTheirAlphabetAndLength)
{
	// The first id uses letters, digits, an underscore and a hyphen and is kept. The 31 letters
	// are all permitted but too many, and the id is emptied instead of being shortened, since a
	// cut id would name another video.
	const std::string sEntry = WithPack("deck.one", "one",
		",\"previewVideo\":\"abc_DEF-123\",\"rewardVideo\":\"" + std::string(31, 'a') + "\"");
	const std::string sBad = WithPack("deck.two", "two", ",\"previewVideo\":\"a&autoplay=1\",\"rewardVideo\":\"\"");
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal, CatalogueFile("{" + sEntry + "," + sBad + "}")));
	DeckCatalogueItem item;
	ASSERT_EQ(DeckCatalogue_GetItemForIdentifier("deck.one", item), k_nDeckCatalogueDeck);
	EXPECT_STREQ(item.szPreviewVideo, "abc_DEF-123");
	EXPECT_STREQ(item.szRewardVideo, "");
	// The deck itself is still found: an unusable video id costs only that field.
	ASSERT_EQ(DeckCatalogue_GetItemForIdentifier("deck.two", item), k_nDeckCatalogueDeck);
	EXPECT_STREQ(item.szPreviewVideo, "");
	EXPECT_STREQ(item.szRewardVideo, "");
}


// The decks of our catalogue source: every entry that names a picture file.
int SourceDeckCount()
{
	// Counts the key in the plain source text instead of parsing it, so the expected number does
	// not depend on the reader being tested.
	const std::string sSource = TempFolders::ReadFile(std::string(ZEMBRA_SOURCE_DIR) + "/content/online/deck_catalogue.json");
	int nDecks = 0;
	for (size_t n = sSource.find("\"itemFile\":"); n != std::string::npos; n = sSource.find("\"itemFile\":", n + 1))
		++nDecks;
	return nDecks;
}

// The catalogue our build makes: the copy the storage serves and the copy the game ships.
TEST_F(CatalogueRows, TheShippedAndServedCataloguesAreUsableAndListTheSameDecks)
{
	const std::string sRes = std::string(TestBuild_BinaryDir()) + "/res/";
	const std::string sServed = TempFolders::ReadFile(sRes + "storage/zembra-brand-decks/deck_catalogue_0002.json");
	const std::string sShipped = TempFolders::ReadFile(sRes + "deck_catalogue_fallback.json");
	// Without this check two empty results would compare as equal and the test would pass with no
	// catalogue at all.
	ASSERT_FALSE(sServed.empty());
	EXPECT_EQ(sServed, sShipped);
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueDownload, sServed));
	EXPECT_TRUE(DeckCatalogue_IsValid(k_szDeckCatalogueDownload));
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueLocal, sShipped));
	EXPECT_TRUE(DeckCatalogue_IsValid(k_szDeckCatalogueLocal));

	OnCatalogDownloaded(k_szDeckCatalogueDownload, true, nullptr);
	// Keeps the next comparison meaningful: if the source could not be read, 0 decks would match 0
	// rows.
	ASSERT_GE(SourceDeckCount(), 3);
	// Equality means that no source deck was refused by the path rules, left without a pack or
	// listed under an identifier already used.
	EXPECT_EQ(s_nCatalogueStoreItemCount, SourceDeckCount());
	DeckCatalogueItem item;
	int nOnTheirOwnBoard = 0;
	bool bEuroBrand = false;
	for (int32_t n = 0; n < g_nStoreItemCount; ++n)
	{
		ASSERT_EQ(DeckCatalogue_GetItemForIdentifier(g_pStoreItems[n].szIdentifier, item), k_nDeckCatalogueDeck);
		nOnTheirOwnBoard += item.szShape[0] != '\0' ? 1 : 0;
		// The source's euro sign arrives as the game's byte 128.
		bEuroBrand = bEuroBrand || std::strchr(item.szBrand, '\x80') != nullptr;
	}
	EXPECT_EQ(nOnTheirOwnBoard, 1);
	EXPECT_TRUE(bEuroBrand);
	// The pack named by a row has to exist in the same catalogue as a pack entry, not as a deck.
	ASSERT_EQ(DeckCatalogue_GetItemForIdentifier(g_pStoreItems[0].szPackIdentifier, item), k_nDeckCataloguePack);
}

// Copies the four bytes out because the offset in a string need not be aligned for a uint32_t. It
// does no range check, so callers first make sure that the file is at least a header long.
uint32_t PvrField(const std::string& sFile, int nOffset)
{
	uint32_t n = 0;
	std::memcpy(&n, sFile.data() + nOffset, sizeof n);
	return n;
}

// How far a picture strays from one colour: the largest spread of any channel.
int ChannelSpread(const unsigned char* pPixels, size_t nPixels, int nStride)
{
	int nSpread = 0;
	for (int c = 0; c < 3; ++c)
	{
		int nLow = 255, nHigh = 0;
		for (size_t i = 0; i < nPixels; ++i)
		{
			nLow = std::min<int>(nLow, pPixels[i * nStride + c]);
			nHigh = std::max<int>(nHigh, pPixels[i * nStride + c]);
		}
		nSpread = std::max(nSpread, nHigh - nLow);
	}
	return nSpread;
}

// Every deck of the built catalogue has its picture and thumbnail band in the storage, where its
// download asks for them: a PVRTC picture with its whole mip chain in a packed file of its own name,
// a sheet of 512 x 162 bands reaching the deck's band, and the files of the board it rides on.
TEST_F(CatalogueRows, TheStorageHoldsEveryDecksPictureAndThumbnailBand)
{
	const std::string sStorage = std::string(TestBuild_BinaryDir()) + "/res/storage/";
	ASSERT_TRUE(folders.WriteDocument(k_szDeckCatalogueDownload,
		TempFolders::ReadFile(sStorage + "zembra-brand-decks/deck_catalogue_0002.json")));
	OnCatalogDownloaded(k_szDeckCatalogueDownload, true, nullptr);
	ASSERT_EQ(s_nCatalogueStoreItemCount, SourceDeckCount());
	for (int32_t n = 0; n < g_nStoreItemCount; ++n)
	{
		DeckCatalogueItem item;
		ASSERT_EQ(DeckCatalogue_GetItemForIdentifier(g_pStoreItems[n].szIdentifier, item), k_nDeckCatalogueDeck);
		SCOPED_TRACE(item.szIdentifier);

		// The download's file, as the game will find it in its documents folder.
		ASSERT_TRUE(folders.WriteDocument(item.szFile, TempFolders::ReadFile(sStorage + item.szDownload)));
		unsigned char* pPayload = nullptr;
		int nPayload = 0;
		ASSERT_TRUE(File::DecrypteFileCreatedWithEncryptionTool(item.szFile, &pPayload, &nPayload)) << item.szDownload;
		// The payload is copied into a string so that the raw buffer can be released at once; a
		// failing ASSERT further down would otherwise leave without freeing it.
		const std::string sPvr(reinterpret_cast<const char*>(pPayload), static_cast<size_t>(nPayload));
		delete[] pPayload;
		ASSERT_GE(sPvr.size(), static_cast<size_t>(k_nPvrHeaderSize)) << item.szDownload;
		const int nWidth = static_cast<int>(PvrField(sPvr, k_nPvrOffsetWidth));
		const int nHeight = static_cast<int>(PvrField(sPvr, k_nPvrOffsetHeight));
		const uint32_t nFlags = PvrField(sPvr, k_nPvrOffsetFlags);
		EXPECT_EQ(nFlags & k_nPvrFormatMask, k_nPvrFormatPvrtc4);
		EXPECT_NE(nFlags & k_nPvrFlagMipMaps, 0u);
		// A power of two has a single bit set, so n & (n - 1) is zero: 256 & 255 gives 0, while
		// 258 & 257 gives 256. The bounds also keep the buffer sizes below reasonable.
		ASSERT_TRUE(nWidth >= 8 && nWidth <= k_nPvrMaxSide && (nWidth & (nWidth - 1)) == 0) << nWidth;
		ASSERT_TRUE(nHeight >= 8 && nHeight <= k_nPvrMaxSide && (nHeight & (nHeight - 1)) == 0) << nHeight;
		int nChain = 0;
		// Adds up the levels until the shorter side would reach zero. A 512 x 128 picture
		// therefore counts 8 levels, the last being 4 x 1.
		for (int w = nWidth, h = nHeight; w > 0 && h > 0; w /= 2, h /= 2)
			nChain += Pvr_LevelSize(w, h, 4);
		EXPECT_EQ(PvrField(sPvr, k_nPvrOffsetDataSize), static_cast<uint32_t>(nChain));
		ASSERT_EQ(sPvr.size(), static_cast<size_t>(k_nPvrHeaderSize + nChain));
		// Holds only the largest level. Using the block type for the vector gives the decoder
		// properly aligned blocks, which a position inside the file string does not guarantee.
		std::vector<AMTC_BLOCK_STRUCT> level(
			static_cast<size_t>(Pvr_LevelSize(nWidth, nHeight, 4)) / sizeof(AMTC_BLOCK_STRUCT));
		std::memcpy(level.data(), sPvr.data() + k_nPvrHeaderSize, level.size() * sizeof(AMTC_BLOCK_STRUCT));
		std::vector<unsigned char> rgba(static_cast<size_t>(nWidth) * nHeight * 4);
		Texture::DecompressPVRTC(level.data(), false, nWidth, nHeight, rgba.data());
		// Channels run from 0 to 255; a spread above 64 rules out a plain fill that compression
		// has merely made slightly uneven.
		EXPECT_GT(ChannelSpread(rgba.data(), rgba.size() / 4, 4), 64) << "a picture, not one colour";

		const std::string sSheet = TempFolders::ReadFile(sStorage + item.szThumbnailDownload);
		Image* pSheet = Image_DecodeJpg(reinterpret_cast<const unsigned char*>(sSheet.data()), sSheet.size(),
			k_nImageFlagKeepSize);
		ASSERT_NE(pSheet, nullptr) << item.szThumbnailDownload;
		EXPECT_EQ(pSheet->nWidth, 512);
		EXPECT_EQ(pSheet->nHeight % 162, 0) << pSheet->nHeight;
		// Bands count from 0, so number 4 needs five bands, 810 rows of pixels.
		EXPECT_GE(pSheet->nHeight, 162 * (item.nThumbnailNumber + 1));
		// EXPECT does not stop the test, so the size is asked again before the pixels are read; a
		// sheet that is too short would otherwise be read past its end.
		if (pSheet->nWidth == 512 && pSheet->nHeight >= 162 * (item.nThumbnailNumber + 1))
		{
			// A band is 82,944 pixels of three bytes, so band 4 starts 995,328 bytes into the
			// sheet.
			const size_t nBand = static_cast<size_t>(512) * 162;
			EXPECT_GT(ChannelSpread(pSheet->pPixels + nBand * 3 * item.nThumbnailNumber, nBand, 3), 64)
				<< "band " << item.nThumbnailNumber << " shows a deck";
		}
		// Between decoding and this call only EXPECT checks are used once the pointer is known to
		// be valid, so the image is released even when one of them fails.
		Image_Free(pSheet);

		// A deck without a shape has no board files of its own, and the loop ends at once. For the
		// others every file name derived from the shape must lead to a non-empty file in the
		// storage.
		for (int i = 0; item.szShape[0] != '\0' && i < Skateboard::k_nNamedBoardFiles; ++i)
		{
			char szName[Skateboard::k_nFileNameSize];
			ASSERT_TRUE(Skateboard::NamedBoardFile(item.szShape, i, szName)) << item.szShape;
			EXPECT_FALSE(TempFolders::ReadFile(sStorage + "zembra-brand-decks/boards/" + szName).empty()) << szName;
		}
	}
}

}
