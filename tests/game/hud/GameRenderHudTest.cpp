/*
 * Draws the whole HUD through g_game.RenderHud() and checks what comes out by three routes: the
 * vertices left in the HUD's quad batch, pixels read back from the target, and text lines caught
 * by a listener into s_lines. The fixture fills the global game, HUD, tip and mission state before
 * a test and resets it afterwards, so a test sets only the globals it is about and then renders a
 * frame. Lines pile up over frames, so s_lines is cleared before a second frame is compared. Texts
 * and mission limits are read from the game's own tables, while positions and colours are written
 * out as numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/hud/Tips.h"
#include "game/missions/MissionState.h"
#include "game/replay/GameSlowMotion.h"
#include "media/MatrixStack.h"
#include "media/Texture.h"
#include "online/ChallengeInfo.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormPopupMessage.h"
#include "support/EnglishTexts.h"
#include "support/GLTest.h"
#include "support/GameUiFont.h"
#include "support/HeapCounter.h"
#include "support/ParkMissions.h"
#include "support/TestBuild.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiForm.h"
#include "ui/UiRenderer.h"
#include "ui/UiTestManager.h"
#include "world/WorldInfo.h"

// The HUD drawn over a 64 x 96 target (a 640 x 960 HUD at a tenth) with the game's buttons, atlas,
// font and English texts; the text lines are caught by the HUD's line listener.
namespace
{

// One line as the listener received it. The defaulted equality lets a test compare a whole frame's
// lines as a vector.
struct TextLine
{
	int x, y;
	std::wstring sText;
	uint32_t nColour;
	bool operator==(const TextLine&) const = default;
};

// Lets a failed comparison print a readable line. Hex is switched back to decimal because the
// setting would otherwise stick to the stream and change later numbers.
std::ostream& operator<<(std::ostream& out, const TextLine& line)
{
	std::string s;
	// Some lines carry control characters such as 0x01 and 0x02; these, and anything beyond ASCII,
	// print as '?'.
	for (wchar_t c : line.sText)
		s += c >= 32 && c < 127 ? char(c) : '?';
	return out << "(" << line.x << ", " << line.y << ") \"" << s << "\" " << std::hex << line.nColour << std::dec;
}

// Stands outside the fixture because the listener is a lambda without captures and can reach only
// statics and globals.
std::vector<TextLine> s_lines;

class HudDrawing : public GLTest
{
public:
	HudDrawing() : GLTest(64, 96) {}

protected:
	void SetUp() override
	{
		GLTest::SetUp();
		pFont = GameUiFont_Make(temp);
		ASSERT_TRUE(pFont);
		EnglishTexts_Load(temp);
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		// A borrowed pointer: pFont keeps ownership, so TearDown must null this before it resets
		// the font.
		g_pUiFont = pFont.get();
		UiRenderer& renderer = UiRenderer::GetInstance();
		// The UI is 640 x 960 units over 64 x 96 pixels, so one pixel covers ten units; the pixel
		// positions in the tests rest on this.
		renderer.nUiWidth = 640;
		renderer.nUiHeight = 960;
		g_game.nFramebufferWidth = 64;
		g_game.nFramebufferHeight = 96;
		g_game.fHudTransparency = 1.0f;
		g_game.bShowSpinCamButton = 1;
		g_game.bShowSlowMoButton = 1;
		// Mode 1 puts the spin-camera and slow-motion buttons on the left side, centred at x 32;
		// the slide test counts on that place.
		g_game.nGrabMode = 1;
		g_game.pShaderVertexColour = new Shader;
		// A separate Shader record filled from the cached one, so that TearDown can delete this
		// record by itself.
		g_game.pShaderVertexColour->CopyFrom(
			Shader::GetCachedShader("", "shaders/xyz_uv_color.vert", "", "shaders/xyz_uv_color.frag"));
		ASSERT_TRUE(g_game.InitialiseHud());
		ASSERT_NE(g_textureHud.nId, Texture::k_nNoTexture);
		// Messages an earlier run of play left would crowd the ones a test adds.
		g_hud.nMessageCount = 0;
		// 0 shows the HUD in its resting place; 1 slides it fully away.
		g_hud.fHideAmount = 0.0f;
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		g_tips.bEnabled = 0;
		s_lines.clear();
		Hud_SetTextLineListener([](int x, int y, const wchar_t* sz, uint32_t c, void*) { s_lines.push_back({x, y, sz, c}); },
			nullptr);
	}
	void TearDown() override
	{
		Hud_SetTextLineListener(nullptr, nullptr);
		// Comes before the assignment below, which overwrites the HUD's pointers, pQuadBatch among
		// them.
		g_hud.FinaliseDrawing();
		g_hud = Hud();
		g_textureHud.Release();
		// These entries point into g_hud.buttons, so they are dropped together with the HUD they
		// describe.
		for (HudButton*& pButton : g_ppHudButtons)
			pButton = nullptr;
		Shader_DeleteRecord(g_game.pShaderVertexColour);
		g_pUiFont = nullptr;
		pFont.reset();
		// FreeType is shut down only after the font is gone, since a face must not outlive its
		// library.
		Font::DeinitialiseFreeType();
		g_game.nFramebufferWidth = 0;
		g_game.nFramebufferHeight = 0;
		g_game.bShowTouchTrails = 0;
		g_eGameMode = eGameModeStartUp;
		g_eGameType = eGameTypeFreeSkate;
		g_challenge = ChallengeInfo();
		g_missionState = MissionState();
		g_eCurrentWorld = -1;
		g_nScore = 0;
		g_slsScoring = StreetLeagueScoring();
		g_tips = Tips();
		g_spinner.bVisible = 0;
		GLTest::TearDown();
	}
	// The quad batch's vertices of the last drawing, six a button.
	const HudVertex& Vertex(int n) const { return reinterpret_cast<const HudVertex*>(g_hud.pQuadBatch->pVertexData)[n]; }
	static std::wstring Text(int nId) { return g_localisationManager.GetText(nId).GetChars(); }

	TempFolders temp;
	std::unique_ptr<UiFont> pFont;
};

// The slow-motion button's picture at start-up: "off" only while the automatic slow motion is
// enabled and switched off.
TEST_F(HudDrawing, TheSlowMotionButtonStartsWithThePictureOfTheAutomaticSlowMotion)
{
	struct Case
	{
		bool bEnabled, bAuto, bOnPicture;
	};
	// TearDown does not touch these two globals, so the test saves them and puts them back itself.
	const bool bOldEnabled = g_bAutoSlowMotoinEnabled;
	const bool bOldAuto = g_bAutoSlowMo;
	for (const Case& c : {Case{false, false, true}, Case{false, true, true}, Case{true, false, false},
			 Case{true, true, true}})
	{
		g_bAutoSlowMotoinEnabled = c.bEnabled;
		g_bAutoSlowMo = c.bAuto;
		// The picture is picked while the buttons are created, so the HUD is initialised anew for
		// each case; no frame needs drawing.
		ASSERT_TRUE(g_game.InitialiseHud());
		const PackedImageCoords& expected =
			c.bOnPicture ? g_packedImageCoords_hudButtonSlowMoOn : g_packedImageCoords_hudButtonSlowMoOff;
		EXPECT_EQ(g_ppHudButtons[eHudButtonSlowMo]->fImageTop, float(expected.nTop))
			<< "enabled " << c.bEnabled << ", on " << c.bAuto;
	}
	g_bAutoSlowMotoinEnabled = bOldEnabled;
	g_bAutoSlowMo = bOldAuto;
}

TEST_F(HudDrawing, ButtonsSlideAwayAsTheHudHides)
{
	// Drawn in table order: pause, rewind, camera, instant replay, reset, skip, slow motion, spin.
	g_game.RenderHud();
	// All eight shown buttons go into one batch and so into one draw call.
	EXPECT_EQ(g_hud.nDrawCalls, 1);
	EXPECT_EQ(Vertex(0).x, 8.0f);     // pause: x centre 40, 64 wide
	EXPECT_EQ(Vertex(0).y, 5.0f);
	EXPECT_EQ(Vertex(1).x, Vertex(0).x) << "the top-left corner twice";
	// Vertex 0 is the top-left corner and vertex 5 the bottom-right, so their difference is the
	// drawn size: 72 - 8 = 64.
	EXPECT_EQ(Vertex(5).x, 72.0f);
	EXPECT_EQ(Vertex(5).y, 69.0f);
	// Texture coordinates are fractions of a 256 x 512 atlas: the pause picture starts 128 down
	// and is 64 wide.
	EXPECT_FLOAT_EQ(Vertex(0).u, 0.0f);
	EXPECT_FLOAT_EQ(Vertex(0).v, 128.0f / 512.0f);
	EXPECT_FLOAT_EQ(Vertex(5).u, 64.0f / 256.0f);
	// Skip rests below the screen: its top edge at 955.
	EXPECT_EQ(Vertex(5 * 6).y, 955.0f);

	// Fully hidden moves a button 80 units towards its own direction: pause goes from y 5 to -75,
	// skip from 955 to 875.
	g_hud.fHideAmount = 1.0f;
	g_game.RenderHud();
	EXPECT_NEAR(Vertex(0).y, 5.0f - 80.0f, 1e-3f) << "top buttons go up";
	EXPECT_NEAR(Vertex(5 * 6).y, 955.0f - 80.0f, 1e-3f) << "the skip button comes up into view";
	// Slow motion stands half its picture in from the left edge (centre 32, 64 wide).
	EXPECT_NEAR(Vertex(6 * 6).x, 32.0f - 32.0f - 80.0f, 1e-3f) << "side buttons go out";
	// The slide is added to the vertices only. Were it written into fY, the buttons would drift
	// further with each frame.
	EXPECT_EQ(g_hud.buttons[0].fY, 5.0f) << "the places themselves stay";
}

TEST_F(HudDrawing, ButtonColoursFollowTheTransparencyTheHoldAndThePulse)
{
	HudButton& alert = *g_ppHudButtons[eHudButtonAlert];
	alert.nFlags &= ~k_nHudButtonHidden;
	g_game.fHudTransparency = 0.5f;
	g_ppHudButtons[eHudButtonRewind]->nFlags |= k_nHudButtonHeld;
	g_hud.fClock = 0.0f;
	g_game.RenderHud();
	// Alpha is the transparency times 128, so 0.5 gives 64. The colour 0x80 is the neutral value
	// that leaves the atlas as it is.
	EXPECT_EQ(Vertex(0).anColour[3], 64);
	EXPECT_EQ(Vertex(0).anColour[0], 0x80);
	// Vertex 6 begins the second drawn button, rewind. Holding changes its colour but not its
	// alpha.
	EXPECT_EQ(Vertex(6).anColour[0], 0xff) << "held: white";
	EXPECT_EQ(Vertex(6).anColour[3], 64);
	// The alert, last, keeps its own alpha and pulses: 64 x 1.125 at clock 0, about its centre.
	const int nAlert = 8 * 6;
	// Hidden and undrawn buttons take no vertices, so the alert follows the eight shown ones
	// directly. Its alpha of 100 is far beyond the byte's range and ends at 255.
	EXPECT_EQ(Vertex(nAlert).anColour[3], 0xff);
	EXPECT_FLOAT_EQ(Vertex(nAlert + 5).x - Vertex(nAlert).x, 72.0f);
	// 64 x 1.125 is 72, so half of it, 36, lies on either side of the centre at x 60.
	EXPECT_FLOAT_EQ(Vertex(nAlert).x, 60.0f - 36.0f);
	EXPECT_EQ(alert.fAlpha, 100.0f);
	// Rendering writes the game's transparency into an ordinary button's fAlpha, but leaves the
	// alert's own value alone.
	EXPECT_EQ(g_hud.buttons[0].fAlpha, 0.5f);

	g_game.fHudTransparency = 1.0f;
	g_game.RenderHud();
	EXPECT_EQ(Vertex(0).anColour[3], 0x80);
}

TEST_F(HudDrawing, AButtonShowsTheAtlasAndBrightensWhileHeldAndTheStateIsPutBack)
{
	// An atlas of one opaque grey, so that the colour's scale shows.
	std::vector<uint8_t> pixels(256 * 512 * 4, 100);
	for (size_t i = 3; i < pixels.size(); i += 4)
		pixels[i] = 255;
	Texture grey;
	// The same size as the real atlas, so the buttons' texture coordinates stay valid.
	grey.CreateTexture(Texture::Properties(), GL_RGBA, 256, 512, pixels.data());
	g_hud.pTexture = &grey;
	// Both are switched on so that the checks at the end can tell whether drawing restored them.
	glEnable(GL_DEPTH_TEST);
	glEnable(GL_CULL_FACE);
	const int nProjection = MatrixStack_GetTopIndex(eMatrixStack_Projection);
	const int nModelView = MatrixStack_GetTopIndex(eMatrixStack_ModelView);
	// The pause button's middle: HUD (40..50, 30..40) is pixel (4, 92).
	g_game.RenderHud();
	// ReadPixel counts rows from the bottom: HUD y 30..40 is the fourth row from the top, 95 - 3 =
	// 92.
	EXPECT_TRUE(PixelNear(ReadPixel(4, 92), Rgba{100, 100, 100, 255}, 3)) << "128 shows the atlas as it is";
	glClear(GL_COLOR_BUFFER_BIT);
	g_ppHudButtons[eHudButtonPause]->nFlags |= k_nHudButtonHeld;
	g_game.RenderHud();
	// 100 x 255 / 128 is about 199.
	EXPECT_TRUE(PixelNear(ReadPixel(4, 92), Rgba{199, 199, 199, 255}, 3)) << "255 nearly doubles it";
	// The HUD must stop pointing at the local texture before that texture is released.
	g_hud.pTexture = &g_textureHud;
	grey.Release();

	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	GLint nProgram = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
	EXPECT_EQ(nProgram, 0);
	GLboolean bDepthWrites = GL_FALSE;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &bDepthWrites);
	EXPECT_EQ(bDepthWrites, GL_TRUE);
	EXPECT_EQ(MatrixStack_GetMode(), eMatrixStack_ModelView);
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_Projection), nProjection);
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_ModelView), nModelView);
}

// The expected lines come from a function, not a ready vector: parameters are built before SetUp
// loads the English texts, so the lookup has to wait until the test runs.
struct ChallengeCase
{
	int32_t eState;
	std::vector<TextLine> (*pfnLines)();
};

class HudChallengeTexts : public HudDrawing, public ::testing::WithParamInterface<ChallengeCase>
{
};

TEST_P(HudChallengeTexts, FollowTheChallengeState)
{
	g_eGameType = eGameTypeChallenge;
	g_challenge.eState = GetParam().eState;
	g_challenge.fDuration = 10.0f;
	// 2.5 of 10 seconds have passed, so the states that show a clock read 7.500000.
	g_challenge.fClock = 2.5f;
	g_challenge.nScoreToBeat = 4000;
	g_nScore = 1234;
	g_game.RenderHud();
	EXPECT_EQ(s_lines, GetParam().pfnLines());
}

// A free function, because the parameter lambdas below are not members of the fixture and cannot
// reach its protected Text.
std::wstring T(int nId)
{
	return g_localisationManager.GetText(nId).GetChars();
}

INSTANTIATE_TEST_SUITE_P(States, HudChallengeTexts,
	::testing::Values(
		ChallengeCase{0, [] {
			return std::vector<TextLine>{{10, 90, T(245), 0xffffffff},
				{10, 130, T(246) + L" \x01\xF7\x01\x01\xFFO\x02 " + T(247), 0xffffffff}};
		}},
		ChallengeCase{1, [] {
			return std::vector<TextLine>{{10, 90, T(245), 0xffffffff}, {10, 130, T(251) + L": 7.500000", 0xffffffff},
				{10, 170, T(252) + L": 1234", 0xffffffff}};
		}},
		ChallengeCase{2, [] { return std::vector<TextLine>{}; }},
		ChallengeCase{3, [] { return std::vector<TextLine>{}; }},
		ChallengeCase{4, [] {
			// Lines are 40 units apart starting at y 90. This state puts the score to beat, 4000,
			// above the player's own 1234.
			return std::vector<TextLine>{{10, 90, T(245), 0xffffffff}, {10, 130, T(253) + L": 7.500000", 0xffffffff},
				{10, 170, T(254) + L": 4000", 0xffffffff}, {10, 210, T(252) + L": 1234", 0xffffffff}};
		}}));

class HudMissionTexts : public HudDrawing
{
protected:
	// Makes the first mission found of this type the current one and returns its record, so that
	// tests work from the mission's own limits. It uses EXPECT because gtest's ASSERT macros need
	// a function returning void.
	const MissionInfo& Start(MissionType eType)
	{
		int w = -1;
		int i = -1;
		EXPECT_TRUE(ParkMissions_Find(eType, w, i)) << eType;
		g_eGameType = eGameTypeMission;
		g_eCurrentWorld = w;
		g_missionState.nMission = i;
		// A street-league run of an earlier test would leave its line ratings on the HUD.
		g_slsScoring = StreetLeagueScoring();
		return g_pWorldInfo[w].pMissionList[i];
	}
	// Types up to 4 are headed by text 248, later ones by 249; the mission's own name follows.
	static std::wstring Title(const MissionInfo& m) { return T(int(m.eType) <= 4 ? 248 : 249) + L": " + T(m.nId); }
	static std::wstring Gold() { return std::wstring(L"\x01\xF7\x6B\xDD\xE8") + L"(" + T(256) + L")\x02"; }
};

TEST_F(HudMissionTexts, ACountAgainstTheClockShowsItsMedalBesideTheTime)
{
	const MissionInfo& m = Start(eMissionTrickCount);
	g_missionState.nObjectiveCount = 3;
	// Here less time is better: 4.5 seconds under the gold limit earns the gold mark.
	g_missionState.fMissionTime = float(m.nGold) - 4.5f;
	g_game.RenderHud();
	ASSERT_EQ(s_lines.size(), 3u);
	EXPECT_EQ(s_lines[0], (TextLine{10, 90, Title(m), 0xffffffff}));
	wchar_t sz[64];
	swprintf(sz, 64, L": 3 of %d", m.nRequiredCount);
	EXPECT_EQ(s_lines[1].sText, T(250) + sz);
	const float t = g_missionState.fMissionTime;
	// Minutes, seconds and hundredths, cut off and not rounded: 65.5 seconds reads 01:05:50. The
	// two trailing spaces are there with or without a medal.
	swprintf(sz, 64, L": %02d:%02d:%02d  ", int(t) / 60, int(t) % 60, int(t * 100.0f) % 100);
	EXPECT_EQ(s_lines[2], (TextLine{10, 170, T(255) + sz + Gold(), 0xffffffff}));

	// At the bronze time the time stands alone.
	g_missionState.fMissionTime = float(m.nBronze);
	s_lines.clear();
	g_game.RenderHud();
	const float b = g_missionState.fMissionTime;
	swprintf(sz, 64, L": %02d:%02d:%02d  ", int(b) / 60, int(b) % 60, int(b * 100.0f) % 100);
	EXPECT_EQ(s_lines[2].sText, T(255) + sz);
	// Nothing outside play.
	g_eGameMode = eGameModeMenus;
	s_lines.clear();
	g_game.RenderHud();
	EXPECT_TRUE(s_lines.empty());
}

TEST_F(HudMissionTexts, AScoreMissionShowsScoreAndTimeLeft)
{
	const MissionInfo& m = Start(eMissionScore);
	// One point short of bronze, so the score stands without a medal.
	g_nScore = m.nBronze - 1;
	g_missionState.fMissionTime = 5.25f;
	g_game.RenderHud();
	ASSERT_EQ(s_lines.size(), 3u);
	EXPECT_EQ(s_lines[1], (TextLine{10, 130, L"Score: " + std::to_wstring(g_nScore), 0xffffffff}));
	// fMissionTime counts up, and the line shows what remains of the limit. It shares row 130 with
	// the score, at x 340.
	const float t = m.fTimeLimit - 5.25f;
	wchar_t sz[64];
	swprintf(sz, 64, L"Time: %02d:%02d:%02d", int(t) / 60, int(t) % 60, int(t * 100.0f) % 100);
	EXPECT_EQ(s_lines[2], (TextLine{340, 130, sz, 0xffffffff}));

	// For scores the limit is inclusive: exactly the gold score earns the mark, unlike the times
	// above.
	g_nScore = m.nGold;
	s_lines.clear();
	g_game.RenderHud();
	EXPECT_EQ(s_lines[1].sText, T(252) + L": " + std::to_wstring(m.nGold) + L"  " + Gold());
}

TEST_F(HudMissionTexts, AStreetLeagueRunShowsItsRatingsAndPlaceholders)
{
	const MissionInfo& m = Start(eMissionStreetLeague);
	g_game.RenderHud();
	ASSERT_EQ(s_lines.size(), 4u);
	EXPECT_EQ(s_lines[2].sText, T(264) + L":    -.-    -.-    -.-    -.-");
	EXPECT_EQ(s_lines[2].y, 130);
	// The time is right-aligned, ending 15 units short of the 640 edge, and the width is measured
	// on a text of zeros.
	const int nTimeWidth = Hud_MeasureText(pFont.get(), 0.6f, L"Time: 00:00:00").width;
	EXPECT_EQ(s_lines[3].x, 640 - 15 - nTimeWidth);

	g_slsScoring.nLines = 1;
	g_slsScoring.pnLineScores[0] = 1000;
	s_lines.clear();
	g_game.RenderHud();
	// The spacing is part of the check: four spaces before a placeholder while nothing is rated,
	// three once a run is, and two before a rating. A score of 1000 rates 7.9.
	EXPECT_EQ(s_lines[2].sText, T(264) + L":  7.9   -.-   -.-   -.-");
	// A count beyond the record reads four runs, no more.
	g_slsScoring.nLines = 9;
	s_lines.clear();
	g_game.RenderHud();
	// Lines two to four still hold their reset scores, which rate 1.0 once the count includes
	// them.
	EXPECT_EQ(s_lines[2].sText, T(264) + L":  7.9  1.0  1.0  1.0");
	(void)m;
}

TEST_F(HudMissionTexts, MatchedTricksShowOnlyWithGhostTricksAndAMissionOutsideTheListShowsNothing)
{
	for (MissionType eType : {eMissionFollowLeader, eMissionRepeatGhost})
	{
		Start(eType);
		g_missionState.nGhostTricks = 0;
		s_lines.clear();
		g_game.RenderHud();
		EXPECT_EQ(s_lines.size(), 2u) << eType;
		g_missionState.nGhostTricks = 4;
		// 3 of 4 tricks matched gives 75%. With no ghost tricks the line is left out, so the share
		// is never taken of zero.
		g_missionState.fMatchedTricks = 3.0f;
		s_lines.clear();
		g_game.RenderHud();
		ASSERT_EQ(s_lines.size(), 3u) << eType;
		EXPECT_EQ(s_lines[2].sText, T(eType == eMissionFollowLeader ? 260 : 262) + L": 75%");
	}
	// An index past the end of the world's mission list must give no text at all, not even a
	// title.
	g_missionState.nMission = 1000;
	s_lines.clear();
	g_game.RenderHud();
	EXPECT_TRUE(s_lines.empty());
}

// Every mission's texts stand inside the screen, with the ghost's tricks all matched and a four
// digit score, the longest they grow.
TEST_F(HudMissionTexts, EveryMissionsTextsFitInsideTheScreen)
{
	for (MissionType eType : {eMissionPush, eMissionSteer, eMissionOllie, eMissionTrickCount, eMissionGrindCount,
			 eMissionScore, eMissionFollowLeader, eMissionRepeatGhost, eMissionStreetLeague})
	{
		const MissionInfo& m = Start(eType);
		g_missionState.nGhostTricks = 4;
		g_missionState.fMatchedTricks = 4.0f;
		g_missionState.nObjectiveCount = m.nRequiredCount;
		g_nScore = 9999;
		s_lines.clear();
		g_game.RenderHud();
		// Without this an empty frame would pass, as the loop below would have nothing to measure.
		ASSERT_FALSE(s_lines.empty()) << eType;
		for (const TextLine& line : s_lines)
		{
			// 0.6 has to be the scale the HUD draws these lines with, or the measured width means
			// nothing.
			const int nRight = line.x + Hud_MeasureText(pFont.get(), 0.6f, line.sText.c_str()).width;
			EXPECT_LE(nRight, 640) << eType << ": " << std::string(line.sText.begin(), line.sText.end());
		}
	}
}

TEST_F(HudMissionTexts, TheBusiestFrameAllocatesNothingOfItsOwn)
{
	if (!HeapCounter_OwnAvailable())
		GTEST_SKIP() << "no AddressSanitizer allocation stacks in this build: own allocations cannot be told apart";
	// A trick count against the clock with its medal, eight messages, the tips line, the hold
	// spinner and every button; nobody listens to the lines, as in the game.
	const MissionInfo& m = Start(eMissionTrickCount);
	g_missionState.nObjectiveCount = 3;
	g_missionState.fMissionTime = float(m.nGold) - 4.5f;
	g_hud.ApplyMessagesOption(true);
	for (int i = 0; i < Hud::k_nMaxMessages; ++i)
		ASSERT_GE(g_hud.AddMessage(L"Kickflip to Manual + 250", 0, nullptr, 0.0f), 0) << i;
	g_tips.bEnabled = 1;
	g_tips.nTip = 3;
	g_tips.fX = 20.0f;
	g_spinner.bVisible = 1;
	g_spinner.fProgress = 0.5f;
	// The listener copies each line into s_lines, and those copies would be counted as
	// allocations.
	Hud_SetTextLineListener(nullptr, nullptr);
	// Ten frames run first, so that whatever is set up on first use is in place before counting
	// starts.
	for (int i = 0; i < 10; ++i)
	{
		g_hud.Update();
		g_game.RenderHud();
	}
	ASSERT_EQ(g_hud.nMessageCount, Hud::k_nMaxMessages);

	HeapCounter_StartOwn();
	for (int i = 0; i < 20; ++i)
	{
		g_hud.Update();
		g_game.RenderHud();
	}
	const int nOwn = HeapCounter_StopOwn();
	EXPECT_EQ(nOwn, 0) << HeapCounter_DescribeOwn(0);
	EXPECT_EQ(g_hud.nMessageCount, Hud::k_nMaxMessages) << "the messages were on screen all along";
}

TEST_F(HudDrawing, TheModeTextsSlideOutWithTheHud)
{
	g_eGameType = eGameTypeChallenge;
	g_hud.fHideAmount = 1.0f;
	g_game.RenderHud();
	ASSERT_FALSE(s_lines.empty());
	// The texts move 799 units left, more than the HUD's width of 640, while the buttons move only
	// 80.
	EXPECT_EQ(s_lines[0].x, 10 - 799);
}

TEST_F(HudDrawing, MessagesFadeInTheMenusUnlessTheRunsOwnScreenIsOnTop)
{
	UiTestManager manager;
	g_eGameMode = eGameModeMenus;
	g_game.RenderHud();
	// With the menus up the messages drop to alpha 32, unless the top screen is the mission intro
	// or the challenge accept form.
	EXPECT_EQ(g_hud.nMessageAlpha, 32) << "no screen";
	for (UiFormFactory* pFactory : {&FormFactory_MissionIntro, &FormFactory_ChallengeAccept, &FormFactory_Invalid})
	{
		// The test owns the form: taking it off the stack does not delete it.
		UiForm* pForm = new UiForm(pFactory);
		manager.formStack.Append(pForm);
		g_game.RenderHud();
		EXPECT_EQ(g_hud.nMessageAlpha, pFactory == &FormFactory_Invalid ? 32 : 255);
		manager.formStack.RemoveLast();
		delete pForm;
	}
	// The mode is still the menus here; the replay type alone brings the messages back to full
	// alpha.
	g_eGameType = eGameTypeReplay;
	g_game.RenderHud();
	EXPECT_EQ(g_hud.nMessageAlpha, 255);
	g_eGameType = eGameTypeFreeSkate;
	g_eGameMode = eGameModePlay;
	g_game.RenderHud();
	EXPECT_EQ(g_hud.nMessageAlpha, 255);
	EXPECT_EQ(g_hud.fMessageFontScale, 0.6f);
}

TEST_F(HudDrawing, TheTipsLineSitsOnTheBottomEdgeAndKeepsItsWidth)
{
	g_tips.bEnabled = 1;
	g_tips.nTip = 3;
	g_tips.fX = 20.0f;
	g_game.RenderHud();
	ASSERT_EQ(s_lines.size(), 1u);
	// The tip is laid out in framebuffer pixels, not HUD units, so the 0.6 scale shrinks with the
	// target: 96 x 0.6 / 960 = 0.06.
	const float fScale = 96.0f * 0.6f / 960.0f;
	const Font::Rect size = Hud_MeasureText(pFont.get(), fScale, Text(223).c_str());
	// The top is placed so that the measured height ends 5 pixels past the bottom edge at 96.
	EXPECT_EQ(s_lines[0], (TextLine{20, int(96.0f + 5.0f - float(size.height)), Text(223), 0x5fffffffu}));
	EXPECT_EQ(g_tips.nTextWidth, size.width);
	EXPECT_GT(size.width, 0);
}

// The first-login screen's bottom buttons stand on the tips line: no tip runs under them, nor under
// its privacy page, nor under a popup over either; any other screen leaves the tip where it is.
TEST_F(HudDrawing, NoTipRunsUnderTheFirstLoginScreen)
{
	UiTestManager manager;
	g_eGameMode = eGameModeMenus;
	g_tips.bEnabled = 1;
	g_tips.nTip = 3;
	g_tips.fX = 20.0f;
	const struct
	{
		std::vector<UiFormFactory*> stack;   // bottom to top
		bool bTip;
	} cases[] = {
		{{&FormFactory_ServerFirstLogin}, false},
		{{&FormFactory_PrivacyStatement}, false},
		{{&FormFactory_ServerFirstLogin, &FormFactory_PopupMessage}, false},
		{{&FormFactory_Main}, true},
		{{&FormFactory_ServerLogin}, true},
		{{}, true},
	};
	for (const auto& c : cases)
	{
		for (UiFormFactory* pFactory : c.stack)
			manager.formStack.Append(new UiForm(pFactory));
		s_lines.clear();
		g_game.RenderHud();
		EXPECT_EQ(s_lines.size(), c.bTip ? 1u : 0u) << c.stack.size() << " screens";
		// The forms were created with new above, so each is deleted here, from the top down,
		// leaving the stack empty for the next case.
		while (manager.formStack.GetCount() > 0)
		{
			delete manager.formStack[manager.formStack.GetCount() - 1];
			manager.formStack.RemoveLast();
		}
	}
	// The tip is only left undrawn, not cleared, so it can show again once the screen has gone.
	EXPECT_EQ(g_tips.nTip, 3) << "the tip itself stays";
}

TEST_F(HudDrawing, TheHoldSpinnerFadesInWithItsProgress)
{
	// An opaque white atlas: the spinner's pixels show its alpha over the black target.
	std::vector<uint8_t> pixels(256 * 512 * 4, 255);
	Texture white;
	white.CreateTexture(Texture::Properties(), GL_RGBA, 256, 512, pixels.data());
	g_hud.pTexture = &white;
	// With every button hidden, only the spinner can colour the pixels read below.
	for (HudButton& button : g_hud.buttons)
		button.nFlags |= k_nHudButtonHidden;
	g_spinner.bVisible = 1;
	g_spinner.nX = 320;
	g_spinner.nY = 480;
	// Two layers of alpha 127 (progress 0.25) cover 1 - (128 / 255)^2 of the black; alpha 255
	// (progress 0.6) covers it all.
	struct Case { float fProgress; int nLevel; int nAlpha; };
	// At alpha 127 the colour is 255 x (1 - 0.252), about 191. The target's alpha is blended by
	// the same factors, from 1 to 0.75 to 0.625, which is 159.
	for (const Case& c : {Case{0.25f, 191, 159}, Case{0.6f, 255, 255}})
	{
		glClear(GL_COLOR_BUFFER_BIT);
		g_spinner.fProgress = c.fProgress;
		g_game.RenderHud();
		EXPECT_TRUE(PixelNear(ReadPixel(32, 48), Rgba{uint8_t(c.nLevel), uint8_t(c.nLevel), uint8_t(c.nLevel), uint8_t(c.nAlpha)}, 4))
			<< c.fProgress;
		// 40 units either side of its centre and no further.
		EXPECT_TRUE(PixelNear(ReadPixel(32 + 5, 48), Rgba{0, 0, 0, 255}, 2)) << c.fProgress;
		// 40 units are 4 pixels, so a pixel 5 away from the centre must still be the cleared
		// black.
		EXPECT_TRUE(PixelNear(ReadPixel(32, 48 + 5), Rgba{0, 0, 0, 255}, 2)) << c.fProgress;
	}
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	g_hud.pTexture = &g_textureHud;
	white.Release();
}

}
