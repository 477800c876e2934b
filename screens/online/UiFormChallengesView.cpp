#include "screens/online/UiFormChallengesView.h"

#include "game/frame/Game.h"
#include "game/replay/ReplayCompressed.h"
#include "media/LocalisationManager.h"
#include "online/ChallengeInfo.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "screens/ScreenFactories.h"
#include "screens/UiManager.h"
#include "screens/online/UiFormPopupWaiting.h"
#include "ui/UiControlPanel.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

enum ChallengesViewText : int
{
	eTextBack = 1,
	eTextTitle = 435,
	eTextWon = 436,
	eTextLost = 437,
	eTextOpen = 438,
	eTextNumber = 439,
	eTextNewerVersion = 440,
};

constexpr int k_nBottomButtonWidth = 295;
constexpr int k_nLineCapacity = 128;
constexpr float k_fDimmed = 0.5f;
// Where each of a row's five lines sits below the row's top.
constexpr int k_anLineOffsets[UiFormChallengesView::k_nLinesPerRow] = {50, 80, 110, 140, 170};
constexpr int k_nRowButtonHeight = 160;
// A label squeezes a long text to its width, and a few hundred characters would make a bar. These
// many still read, the title at its full scale, a line at its half one.
constexpr int k_nTitleCharacters = 32;
constexpr int k_nLineTextCharacters = 56;

// The font takes U+0001 and four further code points as a colour (alpha, red, green, blue).
constexpr wchar_t k_szWonColour[] = {0x0001, 0x00FF, 0x0010, 0x00A0, 0x0010, 0};
constexpr wchar_t k_szOpenColour[] = {0x0001, 0x00FF, 0x0050, 0x0050, 0x00A0, 0};
constexpr wchar_t k_szLostColour[] = {0x0001, 0x00FF, 0x0010, 0x00A0, 0x00A0, 0};

const wchar_t* Chars(int nTextId)
{
	const wchar_t* sz = g_localisationManager.GetText(nTextId).GetChars();
	return sz ? sz : L"";
}

void SetLine(UiControlLabel& line, const wchar_t* szText, int x, int y)
{
	line.SetPosition(x, y);
	line.SetSize(590, 92);
	line.text = szText;
	line.nPaddingX = 20;
	line.nPaddingY = 38;
	line.fScaleX = line.fScaleY = 0.5f;
	line.CreateElasticMoverToCurrentX(UiFormZembra::k_nSlideFromLeft, UiFormZembra::k_fSlideSeconds);
}

}   // namespace

bool UiFormChallengesView::s_bWaitingForReplayData = false;

UiFormFactory FormFactory_ChallengesView = {[]() -> UiForm* { return new UiFormChallengesView; }};

UiFormChallengesView::UiFormChallengesView() : UiFormZembra(&FormFactory_ChallengesView, true)
{
	bWaiting = true;
	nRowCount = 0;
	s_bWaitingForReplayData = false;
	SetTitle(g_localisationManager.GetText(eTextTitle));
	AddBackButton(&FormFactory_Challenges);
	AddBottomLeftButton(g_localisationManager.GetText(eTextBack), &FormFactory_Challenges, k_nBottomButtonWidth);
}

WString UiFormChallengesView::WidenMailText(const char* szText, int nMostCharacters)
{
	WString text;
	if (szText == nullptr || szText[0] == 0)
		return text;
	std::wstring wide;
	for (const unsigned char* p = reinterpret_cast<const unsigned char*>(szText); *p != 0; ++p)
	{
		if (int(wide.size()) == nMostCharacters)
		{
			wide += L"...";
			break;
		}
		// Mail comes from other players: a line break would draw over the rows below, and the
		// font's colour codes could make the rest of a line invisible.
		wide.push_back(*p == 0x80 ? wchar_t(0x20AC) : (*p < 0x20 ? L' ' : wchar_t(*p)));
	}
	text = wide.c_str();
	return text;
}

void UiFormChallengesView::BuildRows()
{
	AddPanel();
	cursor.y += 40;
	const ChallengeMailBox& mail = g_challengeMailBox;
	nRowCount = mail.nCount < 0 ? 0 : (mail.nCount > k_nMaxRows ? k_nMaxRows : mail.nCount);
	for (int i = 0; i < nRowCount; ++i)
	{
		const ChallengeMailItem& item = mail.items[i];
		Row& row = rows[i];
		const WString name = WidenMailText(item.szOtherUserName, k_nLineTextCharacters);
		const WString date = WidenMailText(item.szDate, k_nLineTextCharacters);
		const WString message = WidenMailText(item.szMessage, k_nLineTextCharacters);

		wchar_t aszLines[k_nLinesPerRow][k_nLineCapacity];
		kwprintf(aszLines[0], k_nLineCapacity, item.nDirection == 0 ? L"From: %ls" : L"To: %ls",
			name.GetChars() ? name.GetChars() : L"");
		kwprintf(aszLines[1], k_nLineCapacity, L"Date: %ls", date.GetChars() ? date.GetChars() : L"");
		const wchar_t* szColour = item.nResult > 0 ? k_szWonColour : (item.nResult == 0 ? k_szOpenColour : k_szLostColour);
		const int nStatusText = item.nResult > 0 ? eTextWon : (item.nResult == 0 ? eTextOpen : eTextLost);
		kwprintf(aszLines[2], k_nLineCapacity, L"Status: %ls%ls", szColour, Chars(nStatusText));
		// The magnitude of the result: a beaten challenge's reports, or an open one's attempts.
		// Spelled out here: the wide formatter reads an int, and the magnitude of the lowest one
		// is no int.
		const long long nMagnitude = item.nResult < 0 ? -static_cast<long long>(item.nResult) : item.nResult;
		char szMagnitude[24];
		std::snprintf(szMagnitude, sizeof(szMagnitude), "%lld", nMagnitude);
		kwprintf(aszLines[3], k_nLineCapacity, L"%ls%s", Chars(eTextNumber), szMagnitude);
		kwprintf(aszLines[4], k_nLineCapacity, L"Message: %ls", message.GetChars() ? message.GetChars() : L"");

		for (int k = 0; k < k_nLinesPerRow; ++k)
		{
			SetLine(row.lines[k], aszLines[k], cursor.x, cursor.y + k_anLineOffsets[k]);
			pContainer->AddControl(row.lines[k]);
		}

		AddTextButtonWithDefaultStyle(row.button, WidenMailText(item.szTitle, k_nTitleCharacters), OnDoChallenge);
		row.button.nHeight = k_nRowButtonHeight;
		if (item.nDirection == 0 && item.nResult < 1)
		{
			row.button.pUser = this;
		}
		else
		{
			row.button.pUser = nullptr;
			if (row.button.pCaption)
				SetControlAlpha(*row.button.pCaption, k_fDimmed);
		}
		row.nChallengeId = std::strtoll(item.szChallengeId, nullptr, 10);
		row.nPark = item.nPark;
		cursor.y += 120;
	}
	if (pPanel)
		pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;
}

void UiFormChallengesView::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	if (bWaiting)
	{
		const int32_t eState = g_postStateDataArray[eVlServerPost_GetChallenges].eState;
		if (eState == eVlServerPostState_Failed)
		{
			bWaiting = false;
		}
		else if (eState == eVlServerPostState_Done)
		{
			bWaiting = false;
			BuildRows();
		}
	}
	if (s_bWaitingForReplayData && g_pUiManagerBase && g_pUiManagerBase->GetTopForm() == this)
	{
		const ReplayCompressedHeader* pHeader = g_compressed.pBlock;
		if (pHeader && pHeader->nVersion > k_nReplayCompressedVersion && g_pUiManager)
			g_pUiManager->DoPopupMessage(g_localisationManager.GetText(eTextNewerVersion), nullptr, nullptr);
		s_bWaitingForReplayData = false;
	}
}

void UiFormChallengesView::OnDoChallenge(UiControlButton* pButton)
{
	UiFormChallengesView* pScreen = pButton ? static_cast<UiFormChallengesView*>(pButton->pUser) : nullptr;
	if (pScreen == nullptr)
		return;
	int nRow = -1;
	for (int i = 0; i < pScreen->nRowCount; ++i)
	{
		if (&pScreen->rows[i].button == pButton)
		{
			nRow = i;
			break;
		}
	}
	if (nRow < 0)
		return;
	g_game.BackupPlayerPosition();
	g_challenge.nChallengeId = pScreen->rows[nRow].nChallengeId;
	g_challenge.nPark = pScreen->rows[nRow].nPark;
	// A fetch the player stopped waiting for still runs: its reply would fill this challenge
	// with another challenge's run and score.
	VlServer_CancelPost(&g_postStateDataArray[eVlServerPost_GetChallenge]);
	// Without a login nothing is asked: the popup tells of the failure at once instead of waiting
	// for a reply that never comes.
	if (!VlServer_PostGetChallenge(g_challenge.nChallengeId))
	{
		VlServerPost& slot = g_postStateDataArray[eVlServerPost_GetChallenge];
		if (slot.eState != eVlServerPostState_InProgress)
			slot.eState = eVlServerPostState_Failed;
	}
	s_bWaitingForReplayData = true;
	if (g_pUiManager && g_pUiManager->CanOpenPopup())
		g_pUiManager->OpenPopup(&FormFactory_PopupDownloadingChallenge);
}
