#include "game/GameStartUpFixture.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/StartUp.h"
#include "game/hud/Hud.h"
#include "game/hud/MakeGameUiFont.h"
#include "game/missions/CheckPoint.h"
#include "media/LocalisationManager.h"
#include "screens/UiManager.h"
#include "ui/UiFont.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

namespace
{

// The game started to play on the first park, as the shell runs it.
class LanguageChange : public GameStartUp
{
protected:
	void SetUp() override
	{
		GameStartUp::SetUp();
		g_game.Initialise();
		g_nFirstUpdate = 3;
		g_startUpStates.s_nInitialiseUpdateState = 1;
		for (int i = 0; i < 3000 && g_nFirstUpdate != 0; ++i)
			g_game.Update(16);
		ASSERT_EQ(g_nFirstUpdate, 0);
		ASSERT_EQ(g_eGameMode, eGameModePlay);
	}
	void TearDown() override
	{
		g_game.bLanguageChangePending = 0;
		g_game.nLanguage = -1;
		g_game.Finalise();
		g_startUpStates = StartUpStates();
		g_nFirstUpdate = 3;
		g_eGameMode = eGameModeStartUp;
		g_eCurrentWorld = -1;
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		GameStartUp::TearDown();
	}
};

}

TEST_F(LanguageChange, JapaneseTakesTheCjkFontAndStartsAgainAtTheFirstCheckpoint)
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	ASSERT_NE(pBody, nullptr);
	const VL::Vec3 v3First = g_firstCheckPointTransfrom.v3Translation;
	VL::MFrame moved = pBody->frame;
	moved.v3Translation += VL::Vec3(3.0f, 0.0f, 3.0f);
	pBody->SetFrame(moved);
	// A checkpoint taken far away in the park is forgotten.
	g_checkPointTransfrom.v3Translation = VL::Vec3(100.0f, 5.0f, 100.0f);
	g_fReadySetGoTime = 2.0f;
	g_bSoundLoopsOff = false;

	g_game.nPendingLanguage = 8;
	g_game.bLanguageChangePending = 1;
	g_game.Update(16);

	EXPECT_EQ(g_game.bLanguageChangePending, 0);
	EXPECT_EQ(g_game.nLanguage, 8);
	g_game.nLanguage = -1;
	ASSERT_TRUE(OptionsFile_Read());
	EXPECT_EQ(g_game.nLanguage, 8) << "saved in the options";
	ASSERT_NE(g_pUiFont, nullptr);
	// The new font may sit where the freed one was (a Release allocator reuses the block at once),
	// so its configuration, not its address, shows that it was made again.
	EXPECT_EQ(static_cast<Font*>(g_pUiFont), g_pFont);
	EXPECT_EQ(g_pUiFont->nMarginBottom, 142) << "the CJK configuration";
	ASSERT_NE(g_pUiFont->pFallback, nullptr);
	EXPECT_TRUE(g_pUiFont->pFallback->HasCharacter(0x3042));
	EXPECT_EQ(g_pUiFont->nOptions & Font::k_nOptionBackground, Font::k_nOptionBackground);
	EXPECT_EQ(g_pUiManager->pDefaultFont, g_pUiFont);
	EXPECT_EQ(g_hud.pMessageFont, g_pUiFont);
	EXPECT_EQ(g_checkPointTransfrom.v3Translation, v3First) << "the first checkpoint again";
	// The respawn puts the board at the park's start nearest to it: the first one, 4 units away.
	const VL::Vec3 v3Start = g_pWorldInfo[0].pStartPositions[0].v3Position;
	EXPECT_LT((g_pDynamicObjectSkateboard->frame.v3Translation - v3Start).Length(), 0.5f);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_EQ(g_fReadySetGoTime, 0.0f);
	EXPECT_TRUE(g_bSoundLoopsOff);
}
