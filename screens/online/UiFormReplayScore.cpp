#include "screens/online/UiFormReplayScore.h"

#include "board/BoardContactRecords.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "online/VlServerReplies.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

enum ReplayScoreText : int
{
	eTextBack = 1,
	eTextTitle = 1439,
};

constexpr int k_nBottomButtonWidth = 295;
constexpr int k_nLineStep = 50;

void OnBack(UiControlButton*)
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Leaderboard, nullptr, false);
}

// The replayed run's trick messages stack down from their base line at 960/2560 of the HUD's
// width, a line of 350/256 of a message's height each, and draw at full strength over the screens
// while a replay plays: the labels go below the lowest line they can reach, where no message
// covers the name and score.
constexpr int k_nMessagesBaseLineNumerator = 960;
constexpr int k_nMessagesBaseLineDenominator = 2560;
constexpr int k_nMessageLine256ths = 350;
constexpr float k_fMessageScale = 0.6f;
constexpr int k_nLabelPaddingY = 38;

int BelowTheMessages()
{
	UiFont* pFont = g_hud.pMessageFont;
	if (pFont == nullptr && g_pUiManagerBase)
		pFont = g_pUiManagerBase->GetDefaultFont();
	const int nBaseLine = int(g_hud.fWidth) * k_nMessagesBaseLineNumerator / k_nMessagesBaseLineDenominator;
	if (pFont == nullptr)
		return nBaseLine;
	// The tallest one line of a message can be: capitals, descenders and the bar.
	const int nHeight = Hud_MeasureText(pFont, k_fMessageScale, L"Agjpy|").height;
	return nBaseLine + (Hud::k_nMaxMessages - 1) * ((nHeight * k_nMessageLine256ths) >> 8) + nHeight;
}

VL::Vec3 Vec3Of(const float (&af)[3])
{
	return VL::Vec3(af[0], af[1], af[2]);
}

// Decodes the fetched reply into the replay rings; false when it is no playable block. The reply's
// own length bounds the decoder.
bool DecodeFetchedReplay(ReplayCompressedHeader& header)
{
	std::vector<uint8_t>& reply = g_leaderboardUserData;
	if (reply.size() < sizeof(ReplayCompressedHeader))
		return false;
	std::memcpy(&header, reply.data(), sizeof(header));
	return Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(reply.data()), reply.size()) != 0;
}

}   // namespace

UiFormFactory FormFactory_ReplayScore = {[]() -> UiForm* { return new UiFormReplayScore; }};

int32_t UiFormReplayScore::s_nScore = 0;
int32_t UiFormReplayScore::s_nScoreType = 0;
WString UiFormReplayScore::s_strName;
WString UiFormReplayScore::s_strLeaderboard;

UiFormReplayScore::UiFormReplayScore() : UiFormZembra(&FormFactory_ReplayScore, true)
{
	WString title = Text(eTextTitle);
	if (!s_strLeaderboard.IsEmpty())
	{
		title += L": ";
		title += s_strLeaderboard;
	}
	SetTitle(title);
	AddBackButton(OnBack);
	AddBottomLeftButton(Text(eTextBack), OnBack, k_nBottomButtonWidth);
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;

	if (!s_strName.IsEmpty())
	{
		cursor.y = std::max(cursor.y, BelowTheMessages() - k_nLabelPaddingY);
		UiControlLabel* apLabels[2] = {&nameLabel, &scoreLabel};
		for (UiControlLabel* pLabel : apLabels)
		{
			if (pLabel == &scoreLabel && s_nScore < 0)
				break;
			pLabel->SetPosition(cursor.x, cursor.y);
			pLabel->SetSize(500, 92);
			pLabel->nPaddingX = 20;
			pLabel->nPaddingY = k_nLabelPaddingY;
			pLabel->fScaleX = pLabel->fScaleY = pLabel == &nameLabel ? 1.0f : 0.5f;
			pLabel->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
			AddControl(*pLabel);
			cursor.y += k_nLineStep;
		}
		nameLabel.text = s_strName;
		wchar_t szScore[64];
		if (s_nScoreType == 1)
			kwprintf(szScore, 64, L"%.1f", double(float(s_nScore) * 0.001f));
		else
			kwprintf(szScore, 64, L"%d", s_nScore);
		scoreLabel.text = szScore;
	}

	// Every replay start marks the run's clock again; the position is kept only for the first
	// replay in a row, so leaving puts the player back where play stopped.
	g_game.BackupRunClock();
	for (int32_t& nCount : g_pnCollidedCount)
		nCount = 0;
	ReplayCompressedHeader header{};
	if (DecodeFetchedReplay(header))
	{
		if (g_eGameType != eGameTypeReplay)
			g_game.BackupPlayerPosition();
		g_v3ReplayStartPos = Vec3Of(header.afStartPosition);
		g_eaReplayStartAngles = VL::EulerAngles(header.afStartAngles[0], header.afStartAngles[1],
			header.afStartAngles[2]);
		g_v3ReplayStartCamPos = Vec3Of(header.afStartCameraPosition);
		g_eGameType = eGameTypeReplay;
		Replay::Restart();
		g_hud.NewMessageGroup();
	}
	g_bSoundLoopsOff = true;
}

UiFormReplayScore::~UiFormReplayScore()
{
	s_nScore = 0;
	s_strName = WString();
	s_strLeaderboard = WString();
	g_game.StopSoundLoops();
}
