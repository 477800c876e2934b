/*
 * Draws one frame of the in-game HUD on top of the scene. Game::RenderHud opens the Hud's batch,
 * queues the button pictures as quads, writes the challenge or mission lines with the shared UI
 * font and closes the batch; the scrolling tip and the spinner follow with projections of their
 * own. Hud::fHideAmount drives the slide of both buttons and mode texts, so they leave the screen
 * together. An optional listener is told the mode lines and the tip as they are drawn. Apart from
 * button alphas, message settings and the tip's width, game state is read and not changed.
 */
#include "game/frame/Game.h"

#include "board/TrickState.h"
#include "game/frame/GameFrame.h"
#include "game/hud/Hud.h"
#include "game/hud/MedalColours.h"
#include "game/hud/Tips.h"
#include "game/hud/TouchEffect.h"
#include "game/missions/MissionState.h"
#include "media/LocalisationManager.h"
#include "media/MatrixStack.h"
#include "media/Shader.h"
#include "media/Texture.h"
#include "media/WString.h"
#include "online/ChallengeInfo.h"
#include "screens/ScreenFactories.h"
#include "ui/UiFont.h"
#include "ui/UiForm.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"
#include "world/WorldInfo.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdarg>

namespace
{

// Null means nobody listens. The listener is told a line even when there is no font to draw it
// with.
HudTextLineListener s_pfnTextLineListener = nullptr;
void* s_pTextLineListenerUser = nullptr;

// Slides are computed as S - S * cos(fHideAmount * quarter turn): an amount of 0 gives no slide, 1
// gives practically the whole of S, and the movement starts slowly and ends fast.
constexpr float k_fQuarterTurn = 1.570795f;
constexpr float k_fButtonSlide = 80.0f;
// More than the HUD's width of 640, so a left-hand line starting at x 10 ends up at -790 when
// fully hidden.
constexpr float k_fTextSlide = 800.0f;
constexpr float k_fTextScale = 0.6f;
constexpr uint32_t k_nTextColour = 0xffffffffu;
constexpr uint32_t k_nTipColour = 0x5fffffffu;
constexpr int32_t k_anRows[4] = {90, 130, 170, 210};
constexpr int32_t k_nMenuMessageAlpha = 32;
// The atlas the buttons are cut from, when its picture is missing.
constexpr float k_fAtlasWidth = 256.0f;
constexpr float k_fAtlasHeight = 512.0f;
constexpr float k_fSpinnerHalfSize = 40.0f;

constexpr int k_nLineCapacity = 256;

// Ids into the localisation table. Gold, silver and bronze must stay consecutive and in this
// order, because MedalName adds the medal number to eTextGold.
enum TextId
{
	eTextChallenge = 245,
	eTextChallengeRecord = 246,
	eTextChallengeRecordButton = 247,
	eTextTutorial = 248,
	eTextMission = 249,
	eTextProgress = 250,
	eTextTime = 251,
	eTextScore = 252,
	eTextTimeLeft = 253,
	eTextScoreToBeat = 254,
	eTextElapsed = 255,
	eTextGold = 256,
	eTextSilver = 257,
	eTextBronze = 258,
	eTextFollow = 259,
	eTextTricksMatched = 260,
	eTextRepeat = 261,
	eTextTricksRepeated = 262,
	eTextRating = 263,
	eTextRuns = 264,
};

// Turns a missing text into an empty string, so the %ls formats below are not handed a null
// pointer.
const wchar_t* Text(int nId)
{
	const wchar_t* sz = g_localisationManager.GetText(nId).GetChars();
	return sz ? sz : L"";
}

// The medal a value earns against the mission's thresholds: 0 gold, 1 silver, 2 bronze, -1 none.
int Medal(bool bGold, bool bSilver, bool bBronze)
{
	// The best medal is tested first, since a value that earns gold normally meets the silver and
	// bronze conditions too.
	return bGold ? 0 : (bSilver ? 1 : (bBronze ? 2 : -1));
}

// Anything other than 0 or 1 comes out as bronze, -1 included, so callers test for "no medal"
// first.
const wchar_t* MedalColour(int nMedal)
{
	return nMedal == 0 ? k_szGoldColour : (nMedal == 1 ? k_szSilverColour : k_szBronzeColour);
}

// Needs a medal of 0 to 2; -1 would land on id 255, the elapsed-time text.
const wchar_t* MedalName(int nMedal)
{
	return Text(eTextGold + nMedal);
}

struct TimeParts
{
	int nMinutes, nSeconds, nHundredths;
};

TimeParts Split(float t)
{
	// Parts are cut off, not rounded: 75.25 seconds gives 1 minute, 15 seconds and 7525 % 100 = 25
	// hundredths. Minutes do not roll over into hours.
	return {int(t) / 60, int(t) % 60, int(t * 100.0f) % 100};
}

// A rating tenth of a score: whole and first decimal of v.
void WholeAndTenth(float v, int& nWhole, int& nTenth)
{
	// The tenth is cut off as well: 7.25 gives 7 and int(2.5) = 2, shown as 7.2.
	nWhole = int(v);
	nTenth = int((v - float(nWhole)) * 10.0f);
}

// The mode texts go through one font batch and one reused line buffer.
class ModeTexts
{
public:
	// x is the left margin of 10 already moved by the slide; lines placed from x leave to the
	// left.
	ModeTexts(UiFont* pFontIn, int32_t nSlideIn) : pFont(pFontIn), nSlide(nSlideIn), x(10 - nSlideIn) {}

	// The arguments must match the format, as with printf. The result replaces the previous line
	// in szLine.
	void Line(int32_t nX, int32_t nY, const wchar_t* szFormat, ...)
	{
		va_list args;
		va_start(args, szFormat);
		Format(szFormat, args);
		va_end(args);
		Draw(nX, nY);
	}

	int32_t Width(const wchar_t* szText) const { return pFont ? pFont->GetTextWidth(szText) : 0; }

	void Challenge(float fWidth);
	void Mission(float fWidth);

private:
	void Format(const wchar_t* szFormat, va_list args)
	{
		vkwprintf(szLine, k_nLineCapacity, szFormat, args);
	}
	void Draw(int32_t nX, int32_t nY)
	{
		// The listener gets a pointer to the reused buffer, so the text holds only until the next
		// line is formatted; a listener that keeps it has to copy it.
		if (s_pfnTextLineListener)
			s_pfnTextLineListener(nX, nY, szLine, k_nTextColour, s_pTextLineListenerUser);
		if (pFont)
			pFont->DrawString(UiPoint(nX, nY), szLine, k_nTextColour, nullptr, -1, 0);
	}

	UiFont* pFont;
	// Kept beside x for lines on the right half, which add it and so leave to the right.
	int32_t nSlide;
	int32_t x;
	wchar_t szLine[k_nLineCapacity] = {};
};

// Prints for the new, recording and playing states; in other states nothing is drawn. The width is
// not needed, as the lines all start at the left margin.
void ModeTexts::Challenge(float)
{
	const ChallengeInfo& c = g_challenge;
	// Counts down: a 30 second challenge with its clock at 12 shows 18, both while recording and
	// while playing.
	const float fLeft = c.fDuration - c.fClock;
	switch (c.eState)
	{
	case eChallengeNew:
		Line(x, k_anRows[0], L"%ls", Text(eTextChallenge));
		// The record button's picture in the middle of the line: a red "O".
		Line(x, k_anRows[1], L"%ls \x01\xF7\x01\x01\xFFO\x02 %ls", Text(eTextChallengeRecord),
			Text(eTextChallengeRecordButton));
		break;
	case eChallengeRecording:
		Line(x, k_anRows[0], L"%ls", Text(eTextChallenge));
		Line(x, k_anRows[1], L"%ls: %f", Text(eTextTime), double(fLeft));
		Line(x, k_anRows[2], L"%ls: %d", Text(eTextScore), g_nScore);
		break;
	case eChallengePlaying:
		Line(x, k_anRows[0], L"%ls", Text(eTextChallenge));
		Line(x, k_anRows[1], L"%ls: %f", Text(eTextTimeLeft), double(fLeft));
		Line(x, k_anRows[2], L"%ls: %d", Text(eTextScoreToBeat), c.nScoreToBeat);
		Line(x, k_anRows[3], L"%ls: %d", Text(eTextScore), g_nScore);
		break;
	default:
		break;
	}
}

void ModeTexts::Mission(float fWidth)
{
	// A mission outside the park's list has no texts.
	if (g_eCurrentWorld < 0 || g_eCurrentWorld >= k_nNumWorlds)
		return;
	const WorldInfo& park = g_pWorldInfo[g_eCurrentWorld];
	const MissionState& state = g_missionState;
	// The mission number indexes the park's list below, so a missing list or a number outside it
	// ends here.
	if (!park.pMissionList || state.nMission < 0 || state.nMission >= park.nNumMissions)
		return;
	const MissionInfo& m = park.pMissionList[state.nMission];
	const int32_t nWidth = int32_t(fWidth);
	const int nType = int(m.eType);
	// The title depends on the order of the mission type enum: types up to and including
	// eMissionKickflip are headed as tutorials, later ones as missions. A new type's place in the
	// enum decides its heading.
	Line(x, k_anRows[0], L"%ls: %ls", Text(nType <= eMissionKickflip ? eTextTutorial : eTextMission), Text(m.nId));

	const float fElapsed = state.fMissionTime;
	// Push and steer missions show this percentage as it is, while the follow and repeat missions
	// show 100 minus it: an fFollowError of 0.25 reads as 25% in the first and 75% in the second.
	const int nProgress = int(state.fFollowError * 100.0f);
	// Also guards the division below: with no ghost tricks there is nothing to divide by, and the
	// matched line is left out.
	const bool bGhost = state.nGhostTricks >= 1;
	const int nMatched = bGhost ? int(state.fMatchedTricks / float(state.nGhostTricks) * 100.0f) : 0;
	switch (m.eType)
	{
	case eMissionPush:
	case eMissionSteer:
		Line(x, k_anRows[1], L"%ls: %d%%", Text(eTextProgress), nProgress);
		break;
	case eMissionOllie:
	case eMissionShoveIt:
	case eMissionKickflip:
		Line(x, k_anRows[1], L"%ls: %d of %d", Text(eTextProgress), state.nObjectiveCount, m.nRequiredCount);
		break;
	case eMissionTrickCount:
	case eMissionGrindCount:
	{
		Line(x, k_anRows[1], L"%ls: %d of %d", Text(eTextProgress), state.nObjectiveCount, m.nRequiredCount);
		const TimeParts t = Split(fElapsed);
		// Here less time is better and the limit itself does not count: with gold at 30 and silver
		// at 45, a time of exactly 30.0 is silver.
		const int nMedal = Medal(fElapsed < float(m.nGold), fElapsed < float(m.nSilver), fElapsed < float(m.nBronze));
		if (nMedal >= 0)
			Line(x, k_anRows[2], L"%ls: %02d:%02d:%02d  %ls(%ls)\x02", Text(eTextElapsed), t.nMinutes, t.nSeconds,
				t.nHundredths, MedalColour(nMedal), MedalName(nMedal));
		else
			Line(x, k_anRows[2], L"%ls: %02d:%02d:%02d  ", Text(eTextElapsed), t.nMinutes, t.nSeconds, t.nHundredths);
		break;
	}
	case eMissionScore:
	{
		// For scores more is better and the threshold itself counts, so a score equal to nGold
		// earns gold.
		const int nMedal = Medal(g_nScore >= m.nGold, g_nScore >= m.nSilver, g_nScore >= m.nBronze);
		if (nMedal >= 0)
			Line(x, k_anRows[1], L"%ls: %d  %ls(%ls)\x02", Text(eTextScore), g_nScore, MedalColour(nMedal),
				MedalName(nMedal));
		else
			Line(x, k_anRows[1], L"%ls: %d", L"Score", g_nScore);
		const TimeParts t = Split(m.fTimeLimit - fElapsed);
		// Begins 20 past the middle, at 340 on a 640 wide HUD, and adds the slide, so it leaves to
		// the right while the score leaves to the left.
		Line(nSlide + nWidth / 2 + 20, k_anRows[1], L"%ls: %02d:%02d:%02d", L"Time", t.nMinutes, t.nSeconds,
			t.nHundredths);
		break;
	}
	case eMissionFollowLeader:
		Line(x, k_anRows[1], L"%ls: %d%%", Text(eTextFollow), 100 - nProgress);
		if (bGhost)
			Line(nWidth - 200, k_anRows[1], L"%ls: %d%%", Text(eTextTricksMatched), nMatched);
		break;
	case eMissionRepeatGhost:
		Line(x + nWidth / 2, k_anRows[1], L"%ls: %d%%", Text(eTextRepeat), 100 - nProgress);
		if (bGhost)
			Line(x, k_anRows[1], L"%ls: %d%%", Text(eTextTricksRepeated), nMatched);
		break;
	case eMissionStreetLeague:
	{
		int nWhole = 0;
		int nTenth = 0;
		// A thousand points make one rating point: 7250 is shown as 7.2.
		WholeAndTenth(float(g_nScore) * 0.001f, nWhole, nTenth);
		const int nMedal = Medal(g_nScore >= m.nGold, g_nScore >= m.nSilver, g_nScore >= m.nBronze);
		if (nMedal >= 0)
			Line(x, k_anRows[2], L"%ls: %d.%d  %ls(%ls)\x02", Text(eTextRating), nWhole, nTenth, MedalColour(nMedal),
				MedalName(nMedal));
		else
			Line(x, k_anRows[2], L"%ls: %d.%d", Text(eTextRating), nWhole, nTenth);

		// A run count outside 0 to 4 is held to it, so no run is read past the record.
		const StreetLeagueScoring& runs = g_slsScoring;
		const int nRuns = runs.nLines < 0 ? 0 : (runs.nLines > 4 ? 4 : runs.nLines);
		// Two numbers per run, whole and tenth; the entries of runs not yet made stay 0 and are
		// not printed.
		int an[8] = {};
		// The curve turns a run's points into a rating that starts at 1 and levels off towards 10:
		// 0 points give 1.0, and 1000 give 1 + 9 * (1 - 0.223) = 7.99, shown as 7.9.
		for (int i = 0; i < nRuns; ++i)
			WholeAndTenth(1.0f + 9.0f * (1.0f - std::exp(-0.0015f * float(runs.pnLineScores[i]))), an[2 * i], an[2 * i + 1]);
		// Indexed by the number of runs. Row n reads n pairs of numbers and writes dashes for the
		// rest, so the eight arguments below can be passed whatever the count is.
		static const wchar_t* const k_aszRuns[5] = {
			L"%ls:    -.-    -.-    -.-    -.-",
			L"%ls:  %d.%d   -.-   -.-   -.-",
			L"%ls:  %d.%d  %d.%d   -.-   -.-",
			L"%ls:  %d.%d  %d.%d  %d.%d   -.-",
			L"%ls:  %d.%d  %d.%d  %d.%d  %d.%d",
		};
		Line(x, k_anRows[1], k_aszRuns[nRuns], Text(eTextRuns), an[0], an[1], an[2], an[3], an[4], an[5], an[6], an[7]);

		const TimeParts t = Split(m.fTimeLimit - fElapsed);
		// Right-aligned by the width of a fixed sample rather than of the text itself, so the line
		// does not shift as its digits change.
		Line(nWidth + nSlide - 15 - Width(L"Time: 00:00:00"), k_anRows[2], L"%ls: %02d:%02d:%02d", Text(eTextElapsed),
			t.nMinutes, t.nSeconds, t.nHundredths);
		break;
	}
	default:
		break;
	}
}

// The HUD's messages fade in the menus, except over the screens that show the run itself.
int32_t MessageAlpha()
{
	// A replay keeps its messages at full strength even while a menu is open.
	if (g_eGameMode != eGameModeMenus || g_eGameType == eGameTypeReplay)
		return 255;
	// Just the topmost form counts; forms are told apart by the address of their factory.
	const UiForm* pTop = g_pUiManagerBase ? g_pUiManagerBase->GetTopForm() : nullptr;
	if (pTop && (pTop->pIdentity == &FormFactory_ChallengeAccept || pTop->pIdentity == &FormFactory_MissionIntro
			|| pTop->pIdentity == &FormFactory_ChallengeSend))
		return 255;
	return k_nMenuMessageAlpha;
}

void QueueButtons(Hud& hud, float fHudTransparency)
{
	// The count is held to the array's size, so neither loop reads past the buttons.
	const int nCount = hud.nButtonCount < Hud::k_nMaxButtons ? hud.nButtonCount : Hud::k_nMaxButtons;
	// The alert keeps the alpha it was created with, so it does not fade with the rest of the HUD.
	for (int b = 0; b < nCount; ++b)
		if (&hud.buttons[b] != g_ppHudButtons[eHudButtonAlert])
			hud.buttons[b].fAlpha = fHudTransparency;

	// Image edges are in atlas pixels and are divided by the atlas size for texture coordinates;
	// the fallback size keeps the divisor from being zero when there is no picture.
	const bool bAtlas = hud.pTexture && hud.pTexture->nWidth > 0 && hud.pTexture->nHeight > 0;
	const float fAtlasWidth = bAtlas ? float(hud.pTexture->nWidth) : k_fAtlasWidth;
	const float fAtlasHeight = bAtlas ? float(hud.pTexture->nHeight) : k_fAtlasHeight;
	// Half hidden gives 80 - 80 * 0.707, about 23 units.
	const float fSlide = k_fButtonSlide - k_fButtonSlide * std::cos(hud.fHideAmount * k_fQuarterTurn);
	// Swings between 0.875 and 1.125 of the normal size, once every 2 * pi / 5, or about 1.26,
	// units of the HUD's clock.
	const float fPulse = 1.0f + 0.125f * std::cos(hud.fClock * 5.0f);
	for (int b = 0; b < nCount; ++b)
	{
		const HudButton& button = hud.buttons[b];
		if (button.nFlags & (k_nHudButtonHidden | k_nHudButtonNotDrawn))
			continue;
		float x = button.fX;
		float y = button.fY;
		// A button moves towards the side it belongs to; one with none of these three sides goes
		// up.
		switch (button.eSide)
		{
		case eHudButtonSideRight: x += fSlide; break;
		case eHudButtonSideLeft: x -= fSlide; break;
		case eHudButtonSideBottom: y += fSlide; break;
		default: y -= fSlide; break;
		}
		// Normal full strength is 0x80, not 0xff: an alpha of 0.5 gives 64, and 1 to 2 gives 128.
		// Values above 2 ask for 0xff, which is how the alert with its alpha of 100 gets there.
		uint32_t nAlpha = button.fAlpha >= 1.0f ? 0x80u : uint32_t(int(button.fAlpha * 128.0f));
		if (button.fAlpha > 2.0f)
			nAlpha = 0xffu;
		// A held button is drawn with a white tint instead of mid grey, which marks it as pressed.
		const uint32_t nColour = (nAlpha << 24) | (button.nFlags & k_nHudButtonHeld ? 0xffffffu : 0x808080u);
		float w = button.GetImageWidth() * hud.fButtonScale;
		float h = button.GetImageHeight() * hud.fButtonScale;
		// The size is changed before the anchoring below, so a centred button pulses about its
		// centre instead of growing from a corner.
		if (button.nFlags & k_nHudButtonPulsing)
		{
			w *= fPulse;
			h *= fPulse;
		}
		// The centre flag doubles as the mask of the horizontal anchor, so the right flag has to
		// be one of its bits for its case to match. The vertical anchor below works the same way.
		switch (button.nFlags & k_nHudButtonCentreX)
		{
		case k_nHudButtonCentreX: x -= 0.5f * w; break;
		case k_nHudButtonRight: x -= w; break;
		default: break;
		}
		switch (button.nFlags & k_nHudButtonCentreY)
		{
		case k_nHudButtonCentreY: y -= 0.5f * h; break;
		case k_nHudButtonBottom: y -= h; break;
		default: break;
		}
		hud.AddQuad(x, y, x + w, y + h, button.fImageLeft / fAtlasWidth, button.fImageTop / fAtlasHeight,
			button.fImageRight / fAtlasWidth, button.fImageBottom / fAtlasHeight, nColour);
	}
}

void DrawModeTexts(const Hud& hud)
{
	UiFont* pFont = g_pUiFont;
	if (pFont)
	{
		pFont->Begin();
		pFont->fScaleX = pFont->fScaleY = k_fTextScale;
	}
	const int32_t nSlide = int32_t(k_fTextSlide - k_fTextSlide * std::cos(hud.fHideAmount * k_fQuarterTurn));
	ModeTexts texts(pFont, nSlide);
	// Challenge lines are drawn in whatever mode the game is in, mission lines just during play.
	if (g_eGameType == eGameTypeChallenge)
		texts.Challenge(hud.fWidth);
	else if (g_eGameType == eGameTypeMission && g_eGameMode == eGameModePlay)
		texts.Mission(hud.fWidth);
	if (pFont)
	{
		// The font is shared with the rest of the UI, so the scale goes back to 1.
		pFont->fScaleX = pFont->fScaleY = 1.0f;
		pFont->End();
	}
}

// Leaves nMode as the current matrix mode and one more matrix on its stack. Calls come in pairs,
// projection and model-view, which PopBoth undoes.
void PushIdentity(unsigned int nMode)
{
	MatrixStack_MatrixMode(nMode);
	MatrixStack_PushMatrix();
	MatrixStack_LoadIdentity();
}

void PopBoth()
{
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_PopMatrix();
	// Model-view is popped last, so it is the mode left current for whoever draws next.
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PopMatrix();
}

// The first-login screen and its privacy page are the first thing a new player reads, and their
// bottom buttons stand on the very line the tips scroll along: a tip running under Continue read as
// part of the button. The tip goes on stepping and shows again once they are gone.
bool IsFirstLoginOpen()
{
	const UiManagerBase* pManager = g_pUiManagerBase;
	if (!pManager)
		return false;
	// The whole stack is searched, not just its top, so another form opened over these screens
	// does not bring the tip back.
	for (int32_t i = 0; i < pManager->formStack.GetCount(); ++i)
	{
		const UiFormFactory* pIdentity = pManager->formStack[i]->pIdentity;
		if (pIdentity == &FormFactory_ServerFirstLogin || pIdentity == &FormFactory_PrivacyStatement)
			return true;
	}
	return false;
}

void DrawTipsLine(const Game& game)
{
	Tips& tips = g_tips;
	UiFont* pFont = g_pUiFont;
	const int32_t nUiHeight = UiRenderer::GetInstance().nUiHeight;
	// The tip number indexes the id table and the UI height is a divisor below, so both are
	// checked here.
	if (!tips.bEnabled || tips.nTip < 0 || tips.nTip >= Tips::k_nNumTips || game.nFramebufferHeight <= 0 || nUiHeight <= 0)
		return;
	if (IsFirstLoginOpen())
		return;
	const float fHeight = float(game.nFramebufferHeight);
	PushIdentity(k_nMatrixModeProjection);
	// Unlike the mode texts, the tip is laid out in framebuffer pixels, with y running down from
	// the top.
	MatrixStack_Orthof(0.0f, float(game.nFramebufferWidth), fHeight, 0.0f, -1.0f, 1.0f);
	PushIdentity(k_nMatrixModeModelView);
	glDisable(GL_DEPTH_TEST);
	// Converts the text scale from UI units to pixels: a 1280 high framebuffer with a UI height of
	// 960 gives 1280 * 0.6 / 960 = 0.8.
	const float fScale = fHeight * k_fTextScale / float(nUiHeight);
	const wchar_t* szTip = Text(g_szTipsId[tips.nTip]);
	const Font::Rect size = Hud_MeasureText(pFont, fScale, szTip);
	// Stored in framebuffer pixels, the unit of tips.fX; it keeps its old value on frames that
	// return early above.
	tips.nTextWidth = size.width;
	const int32_t x = int32_t(tips.fX);
	// A tip 30 high on a 1280 high screen is placed at y 1255, 5 pixels lower than its height
	// alone would put it.
	const int32_t y = int32_t(fHeight + 5.0f - float(size.height));
	if (s_pfnTextLineListener)
		s_pfnTextLineListener(x, y, szTip, k_nTipColour, s_pTextLineListenerUser);
	if (pFont)
	{
		pFont->Begin();
		pFont->fScaleX = pFont->fScaleY = fScale;
		pFont->DrawString(UiPoint(x, y), szTip, k_nTipColour, nullptr, -1, 0);
		pFont->End();
		pFont->fScaleX = pFont->fScaleY = 1.0f;
	}
	glEnable(GL_DEPTH_TEST);
	PopBoth();
}

void DrawSpinnerImage(const Shader& shader, const PackedImageCoords& image, float fDegrees, uint8_t nAlpha,
	float fAtlasWidth, float fAtlasHeight)
{
	// Starts again from identity because both spinner pictures share the one matrix DrawSpinner
	// pushed; otherwise the second would add to the first's position.
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_LoadIdentity();
	float* m = MatrixStack_GetCurrentTop();
	// Elements 12 and 13 are the x and y translation of a column-major matrix. They are set before
	// the rotation, so the picture turns about its own centre and not about the screen's corner.
	m[12] = float(g_spinner.nX);
	m[13] = float(g_spinner.nY);
	if (fDegrees != 0.0f)
		MatrixStack_Rotatef(fDegrees, 0.0f, 0.0f, 1.0f);
	float afMvp[16];
	MatrixStack_ModelViewProjection(afMvp);
	glUniformMatrix4fv(shader.nModelViewProjectionLocation, 1, GL_FALSE, afMvp);
	const float s = k_fSpinnerHalfSize;
	const float l = float(image.nLeft) / fAtlasWidth;
	const float r = float(image.nRight) / fAtlasWidth;
	const float t = float(image.nTop) / fAtlasHeight;
	const float b = float(image.nBottom) / fAtlasHeight;
	const HudVertex vertices[4] = {
		{-s, -s, l, t, {255, 255, 255, nAlpha}},
		{s, -s, r, t, {255, 255, 255, nAlpha}},
		{s, s, r, b, {255, 255, 255, nAlpha}},
		{-s, s, l, b, {255, 255, 255, nAlpha}},
	};
	const uint16_t anIndices[4] = {3, 2, 1, 0};
	// The pointers lead to the local array, which works because glDrawElements reads client memory
	// before it returns. Colour bytes are not normalised, so the shader receives them as 0 to 255.
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(HudVertex), &vertices[0].x);
	glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(HudVertex), &vertices[0].u);
	glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(HudVertex), vertices[0].anColour);
	glDrawElements(GL_TRIANGLE_FAN, 4, GL_UNSIGNED_SHORT, anIndices);
}

void DrawSpinner(const Game& game, const Hud& hud)
{
	if (!g_spinner.bVisible || !game.pShaderVertexColour)
		return;
	const Shader& shader = *game.pShaderVertexColour;
	PushIdentity(k_nMatrixModeProjection);
	const float fW = float(int32_t(hud.fWidth));
	const float fH = float(int32_t(hud.fHeight));
	// An empty side falls back to 1, as an orthographic range of zero would divide by zero; the
	// HUD's height is 0 when the framebuffer's width is unknown.
	MatrixStack_Orthof(0.0f, fW > 0.0f ? fW : 1.0f, fH > 0.0f ? fH : 1.0f, 0.0f, -1.0f, 1.0f);
	PushIdentity(k_nMatrixModeModelView);
	glUseProgram(shader.nProgram);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glDepthMask(GL_FALSE);
	const bool bAtlas = hud.pTexture && hud.pTexture->nId != Texture::k_nNoTexture;
	glBindTexture(GL_TEXTURE_2D, bAtlas ? hud.pTexture->nId : 0);
	const float fAtlasWidth = bAtlas && hud.pTexture->nWidth > 0 ? float(hud.pTexture->nWidth) : k_fAtlasWidth;
	const float fAtlasHeight = bAtlas && hud.pTexture->nHeight > 0 ? float(hud.pTexture->nHeight) : k_fAtlasHeight;
	// With a buffer bound, GL would take the vertex and index pointers as offsets into it instead
	// of as addresses.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glEnableVertexAttribArray(0);
	glEnableVertexAttribArray(1);
	glEnableVertexAttribArray(2);
	// Fades in over the first half of the progress: 0.25 gives 127, 0.5 gives 255, and beyond that
	// it is held at 255.
	const int nAlpha = int(g_spinner.fProgress * 510.0f);
	const uint8_t nByte = uint8_t(nAlpha > 255 ? 255 : (nAlpha < 0 ? 0 : nAlpha));
	DrawSpinnerImage(shader, g_spinner.backgroundImage, 0.0f, nByte, fAtlasWidth, fAtlasHeight);
	// The turn runs from -20 degrees at progress 0 through 160 at 0.5 to 340 at 1, while the
	// background stays still.
	DrawSpinnerImage(shader, g_spinner.spinnerImage, g_spinner.fProgress * 360.0f - 20.0f, nByte, fAtlasWidth,
		fAtlasHeight);
	glDisableVertexAttribArray(0);
	glDisableVertexAttribArray(1);
	glDisableVertexAttribArray(2);
	glBindTexture(GL_TEXTURE_2D, 0);
	glUseProgram(0);
	// These are fixed values, not the ones found on entry: depth test and depth writes on, culling
	// and blending off.
	glEnable(GL_DEPTH_TEST);
	glDepthMask(GL_TRUE);
	glDisable(GL_CULL_FACE);
	glDisable(GL_BLEND);
	PopBoth();
}

}

// Passing null stops the reports. pUser is handed back untouched, so what it points to must live
// as long as the listener is set.
void Hud_SetTextLineListener(HudTextLineListener pfnListener, void* pUser)
{
	s_pfnTextLineListener = pfnListener;
	s_pTextLineListenerUser = pUser;
}

void Game::RenderHud()
{
	Hud& hud = g_hud;
	hud.RenderBegin();
	if (bShowTouchTrails && pTouchEffect)
		pTouchEffect->Render();
	QueueButtons(hud, fHudTransparency);
	hud.nMessageAlpha = MessageAlpha();
	DrawModeTexts(hud);
	hud.fMessageFontScale = k_fTextScale;
	hud.RenderEnd();
	// Drawn after the batch is closed, because the tip and the spinner change matrices and GL
	// state for themselves.
	DrawTipsLine(*this);
	DrawSpinner(*this, hud);
}
