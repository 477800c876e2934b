#include "online/StoragePaths.h"

#include "board/Skateboard.h"
#include "game/board/PictureFile.h"
#include "game/frame/OptionsFile.h"
#include "game/progress/GameGifts.h"
#include "game/progress/SavedScoreFile.h"
#include "game/progress/SessionFile.h"
#include "online/DeckCatalogue.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Every file the game keeps in the documents folder, named by the game's own naming code where it
// has one: none may ever be created by a download, whatever folder the download claims to be from.
std::vector<std::string> SaveFileNames()
{
	std::vector<std::string> names = {k_szOptionsFileName, k_szSessionFile, "globalStats.bin", k_szDeckCatalogueLocal,
		"gc_G1234.bin", "tmpStatsKey.bin", "tmpStatsKeyLoad.bin", "tmpStatsKeySave.bin", "tmpStatsKey.bin_bak",
		"tmpStatsKeySave.bin_bak", "signage_universal.jpg.tmp"};
	for (const char* szStats : {"stats.bin", "stats_5.bin", "stats_2147483647.bin"})
		for (const char* szSuffix : {"", "_rev0", "_rev1", "_bck", "_rev0_damaged1", "_rev1_damaged8"})
			names.push_back(std::string(szStats) + szSuffix);
	for (int64_t nUser : {int64_t(-1), int64_t(5), int64_t(123456789012)})
	{
		char szGifts[64];
		CreditedGifts_FileName(nUser, szGifts, int(sizeof(szGifts)));
		names.push_back(szGifts);
		for (PictureKind eKind : {ePictureDeck, ePictureGrip})
		{
			for (int nSlot : {0, 1, 9, 12})
			{
				char szPicture[k_nPictureFileNameSize];
				PictureFile_Name(eKind, nUser, nSlot, szPicture);
				names.push_back(szPicture);
			}
		}
		for (int nSlot : {0, 3, 9})
		{
			char szWear[Skateboard::k_nFileNameSize];
			Skateboard::WearFileName(int(nUser), nSlot, szWear);
			names.push_back(szWear);
		}
		char szScore[k_nSavedScoreNameSize];
		if (SavedScoreFile_RelativeName(nUser, 1, 2, 0, szScore, sizeof(szScore)))
			names.push_back(szScore);
	}
	for (PictureKind eKind : {ePictureDeck, ePictureGrip})
		names.push_back(PictureFile_SharedName(eKind));
	char szScoreFile[k_nSavedScoreNameSize];
	if (SavedScoreFile_FileName(0, 3, 1, szScoreFile, sizeof(szScoreFile)))
		names.push_back(szScoreFile);
	return names;
}

// The folders of every kind of download, and a path of no kind.
const char* const k_apszFolders[] = {"zembra-brand-decks/boards/", "zembra-brand-decks/decks/", "zembra-brand-decks/thumbs/",
	"zembra-brand-decks/", "zembra-raw-files/signage/", "elsewhere/"};

TEST(StoragePaths, NoSaveFileIsEverADownloadTarget)
{
	const std::vector<std::string> names = SaveFileNames();
	ASSERT_GT(names.size(), 60u);
	for (const std::string& sName : names)
	{
		EXPECT_FALSE(StoragePath_IsLocalName(sName.c_str())) << sName;
		for (const char* szFolder : k_apszFolders)
		{
			const std::string sRemote = szFolder + sName;
			// Named by the remote path, or given as the local name of a download of any kind.
			EXPECT_FALSE(StoragePath_IsDownloadTarget(sRemote.c_str(), sName.c_str())) << sRemote;
			EXPECT_FALSE(StoragePath_IsDownloadTarget((std::string(szFolder) + "x.jpg").c_str(), sName.c_str()))
				<< szFolder << " as " << sName;
		}
	}
}

struct TargetCase
{
	const char* szName;
	const char* szRemotePath;
	const char* szLocalName;
	bool bAllowed;
};

class StorageTargets : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P(StorageTargets, OnlyTheNamesEachKindMakesInItsOwnFolder)
{
	const TargetCase& c = GetParam();
	EXPECT_EQ(StoragePath_IsDownloadTarget(c.szRemotePath, c.szLocalName), c.bAllowed);
}

INSTANTIATE_TEST_SUITE_P(Cases, StorageTargets,
	::testing::Values(TargetCase{"deck picture", "zembra-brand-decks/boards/tidewater_kelp.pvr", "tidewater_kelp.pvr", true},
		TargetCase{"deck picture of the decks", "zembra-brand-decks/decks/kestrel_deck_dive.pvr", "kestrel_deck_dive.pvr", true},
		TargetCase{"thumbnail", "zembra-brand-decks/thumbs/tidewater_sheet.jpg", "tidewater_sheet.jpg", true},
		TargetCase{"signage picture", "zembra-raw-files/signage/signage_universal.jpg", "signage_universal.jpg", true},
		TargetCase{"signage picture as a PNG", "zembra-raw-files/signage/signage_universal.png", "signage_universal.png", true},
		// A picture from anywhere else could bring anything under the name of another deck's
		// picture, or of the signage's.
		TargetCase{"the signage's name from elsewhere", "elsewhere/signage_universal.jpg", "signage_universal.jpg", false},
		TargetCase{"the signage's name from the brand decks", "zembra-brand-decks/signage_universal.jpg",
			"signage_universal.jpg", false},
		TargetCase{"a deck picture from a sub-folder", "zembra-brand-decks/decks/x/kestrel_deck_dive.pvr",
			"kestrel_deck_dive.pvr", false},
		TargetCase{"a deck picture from another bucket", "other-bucket/decks/kestrel_deck_dive.pvr", "kestrel_deck_dive.pvr",
			false},
		TargetCase{"a picture of the signage's bucket elsewhere", "zembra-raw-files/x.jpg", "x.jpg", false},
		TargetCase{"board model", "zembra-brand-decks/boards/tidewater_deck.bin", "tidewater_deck.bin", true},
		TargetCase{"board collision", "zembra-brand-decks/boards/t2_collision.bin", "t2_collision.bin", true},
		TargetCase{"board model from the signage", "zembra-raw-files/signage/tidewater_deck.bin", "tidewater_deck.bin", false},
		TargetCase{"board model from a sub-folder", "zembra-brand-decks/boards/x/t_deck.bin", "t_deck.bin", false},
		TargetCase{"a board file without a board", "zembra-brand-decks/boards/_deck.bin", "_deck.bin", false},
		TargetCase{"signage mesh", "zembra-raw-files/signage/skatepark02_signage.bin", "skatepark02_signage.bin", true},
		TargetCase{"signage mesh from the boards", "zembra-brand-decks/boards/skatepark02_signage.bin",
			"skatepark02_signage.bin", false},
		TargetCase{"catalogue", "zembra-brand-decks/deck_catalogue_0002.json", "deck_catalogue_download.json", true},
		TargetCase{"catalogue from elsewhere", "zembra-raw-files/signage/deck_catalogue_0002.json",
			"deck_catalogue_download.json", false},
		TargetCase{"catalogue under its own remote name", "zembra-brand-decks/deck_catalogue_0002.json",
			"deck_catalogue_0002.json", false},
		TargetCase{"a picture as the catalogue", "zembra-brand-decks/deck.png", "deck_catalogue_download.json", false},
		TargetCase{"any other data", "zembra-brand-decks/boards/notes.bin", "notes.bin", false},
		TargetCase{"a hidden picture", "zembra-brand-decks/thumbs/.x.jpg", ".x.jpg", false},
		TargetCase{"a path out", "zembra-brand-decks/thumbs/x.jpg", "../x.jpg", false},
		TargetCase{"no local name", "zembra-brand-decks/thumbs/x.jpg", nullptr, false},
		TargetCase{"no remote path", nullptr, "x.jpg", false}),
	CaseName());

}
