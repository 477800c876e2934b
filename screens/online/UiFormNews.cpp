/*
 * Fetches news articles in batches and stacks them as labels down a scrolling panel. StartRequest
 * posts a request that carries the last shown id and sets bWaiting; Update then polls the shared
 * post state, animates the message label while it is in progress, and handles the outcome once.
 * The panel cursor ties the parts together: AddArticle moves it down, and ResetMessageLabel places
 * the message just below it. The highest id shown is kept in the global stats, which are saved
 * when it rises.
 */
#include "screens/online/UiFormNews.h"

#include "game/frame/Game.h"
#include "game/progress/GlobalStats.h"
#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiManager.h"
#include "screens/UiMessage.h"
#include "ui/UiControlPanel.h"
#include "ui/UiRenderer.h"

#include <cmath>
#include <cstring>

bool UiFormNews::s_bExitToGame = false;

namespace
{

enum NewsText : int
{
	eTextBack = 1,
	eTextContinue = 412,
	eTextMore = 1307,
	eTextNoMore = 1308,
	eTextNoNews = 1309,
	eTextFailed = 1310,
	eTextWaiting = 1311,
};

constexpr int k_nBottomButtonWidth = 295;
constexpr int k_nRowWidth = 570;
constexpr int k_nRowHeight = 92;
constexpr int k_nRowGap = 50;
constexpr int k_nArticleGap = 30;
constexpr int k_nScrollMargin = 200;
constexpr float k_fTitleScale = 0.9f;
constexpr float k_fTextScale = 0.6f;
constexpr float k_fWrapSeconds = 4.0f;

void SetRect(UiControl& control, int x, int y, int w, int h)
{
	control.SetPosition(x, y);
	control.SetSize(w, h);
}

// The state belongs to the request type, not to this screen, so it also reports requests started
// elsewhere; bWaiting marks the screen's own.
bool IsNewsRequestRunning()
{
	return g_postStateDataArray[eVlServerPost_GetNews].eState == eVlServerPostState_InProgress;
}

}   // namespace

UiFormFactory FormFactory_News = {[]() -> UiForm* { return new UiFormNews; }};

UiFormNews::UiFormNews() : UiFormZembra(&FormFactory_News, true)
{
	// Index n holds the text with n dots, so the result of WaitingDots serves directly as the
	// index.
	for (int n = 0; n <= k_nMaxDots; ++n)
	{
		waitingTexts[n] = Text(eTextWaiting);
		for (int d = 0; d < n; ++d)
			waitingTexts[n] += L".";
	}
	SetTitle(WString(L"NEWS"));
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	AddBackButton(OnExitNews);
	AddBottomLeftButton(Text(s_bExitToGame ? eTextContinue : eTextBack), OnExitNews, k_nBottomButtonWidth);

	SetRect(moreButton, nX + k_nBottomButtonWidth, UiRenderer::GetInstance().nUiHeight - nBottomInset,
		k_nBottomButtonWidth, k_nRowHeight);
	UiControlLabel::ConstructionProperties caption = DefaultLabelStyle(Text(eTextMore));
	caption.fScaleX = caption.fScaleY = k_fTitleScale;
	moreButton.SetLabel(caption);
	moreButton.pfnClicked = OnMoreStub;
	moreButton.pUser = this;
	AddControl(moreButton);
	moreButton.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);

	AddPanel();
	SetRect(messageLabel, cursor.x, cursor.y + k_nRowGap, k_nRowWidth, k_nRowHeight);
	messageLabel.nPaddingX = 20;
	messageLabel.nPaddingY = 38;
	messageLabel.fScaleX = messageLabel.fScaleY = k_fTitleScale;
	messageLabel.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	pPanel->AddControl(messageLabel);
	pPanel->SetScrollExtents(0, 0, 0, cursor.y + k_nScrollMargin);

	if (!IsNewsRequestRunning())
		StartRequest();
}

void UiFormNews::StartRequest()
{
	ResetMessageLabel();
	bWaiting = true;
	VlServer_PostGetNews(nSkipId);
}

int UiFormNews::WaitingDots(float fTimer)
{
	// Without this a timer of 0 would give ceil(0) - 1 = -1, a negative index into waitingTexts.
	if (fTimer <= 1.0f)
		return 0;
	// 2.3 s gives 3 - 1 = 2 dots and exactly 2.0 s still gives 1. The limit below catches timers
	// past 4 s, where 4.5 would give 4.
	const int nDots = int(std::ceil(fTimer)) - 1;
	return nDots < k_nMaxDots ? nDots : k_nMaxDots;
}

std::string UiFormNews::CleanArticleText(const char* szText)
{
	if (std::strchr(szText, '<') == nullptr)
		return szText;
	std::string sClean;
	for (const char* p = szText; *p != 0;)
	{
		if (*p == '<')
		{
			const char* pEnd = std::strchr(p, '>');
			// A tag that is never closed drops the rest of the text: "Hi <b" becomes "Hi ".
			if (pEnd == nullptr)
				break;
			p = pEnd + 1;
		}
		else if (std::strncmp(p, "&lt;", 4) == 0)
		{
			// The output is not scanned again, so once a text is being cleaned "&lt;b&gt;" ends up
			// as a visible "<b>" and is not dropped as a tag.
			sClean += '<';
			p += 4;
		}
		else if (std::strncmp(p, "&gt;", 4) == 0)
		{
			sClean += '>';
			p += 4;
		}
		else
		{
			sClean += *p++;
		}
	}
	return sClean;
}

void UiFormNews::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	if (!bWaiting)
		return;
	const int32_t eState = g_postStateDataArray[eVlServerPost_GetNews].eState;
	if (eState == eVlServerPostState_InProgress)
	{
		fWaitingTimer += fDt;
		if (fWaitingTimer > k_fWrapSeconds)
			fWaitingTimer -= k_fWrapSeconds;
		// Shared, not copied: the waiting frame allocates nothing.
		const WString& text = waitingTexts[WaitingDots(fWaitingTimer)];
		// The label points into waitingTexts, so those strings must not change while it is shown.
		// They are declared before the label and therefore destroyed after it.
		messageLabel.text = WString::Constant(text.GetChars(), text.GetLength());
		return;
	}
	// Cleared before the outcome is handled, so that later frames do not add the same articles
	// again.
	bWaiting = false;
	const bool bDone = eState == eVlServerPostState_Done;
	// A failed request leaves the news box as an earlier reply filled it: nothing is added twice.
	const int nArticles = !bDone ? 0 : (g_newsBox.nCount < k_nNewsMax ? g_newsBox.nCount : k_nNewsMax);
	// AddArticle may raise this id for several items; comparing before and after the loop saves
	// the stats once per batch at most.
	const int32_t nLastReadBefore = g_globalStats.nLastNewsId;
	for (int i = 0; i < nArticles; ++i)
		AddArticle(g_newsBox.items[i]);
	if (g_globalStats.nLastNewsId != nLastReadBefore)
		g_globalStats.Save();
	if (messageLabel.pParent == pPanel)
		pPanel->RemoveControl(messageLabel);

	// After a failure the More button stays and nSkipId is unchanged, so the next tap asks for the
	// same articles.
	if (!bDone)
	{
		UiMessage_Show(eTextFailed);
		return;
	}
	if (nArticles > 0)
		return;
	// An empty reply means there is nothing further to ask for, so the button goes. The text then
	// depends on whether earlier replies brought articles.
	RemoveControl(moreButton);
	if (nShownCount == 0)
	{
		ResetMessageLabel();
		messageLabel.text = Text(eTextNoNews);
	}
	else
	{
		UiMessage_Show(eTextNoMore);
	}
}

// Adds title, date and wrapped text, each k_nRowGap below the cursor. From a cursor at 100 they
// land at 150, 200 and 250; a text 300 high ends at 550 and leaves the cursor at 530, so the next
// title at 580 sits k_nArticleGap below it.
void UiFormNews::AddArticle(const NewsItem& item)
{
	const bool bOpenNow = nState != eState_New;
	auto addLine = [&](const WString& text, float fScale, bool bWrapped) {
		UiControlLabel::ConstructionProperties settings = DefaultLabelStyle(text);
		settings.fScaleX = settings.fScaleY = fScale;
		settings.bWrapped = bWrapped ? 1 : 0;
		UiControlLabel* pLine = new UiControlLabel(settings);
		SetRect(*pLine, cursor.x, cursor.y + k_nRowGap, k_nRowWidth, k_nRowHeight);
		// Measured before the line is returned, because the caller moves the cursor by the text's
		// height.
		if (bWrapped)
			pLine->ResizeHeightForText();
		pPanel->AddManagedControl(*pLine);
		pLine->CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
		// Articles come after the screen opened: they slide in on their own.
		if (bOpenNow)
			pLine->ExecuteAnimators(false, false);
		return pLine;
	};
	addLine(WString(item.szTitle), k_fTitleScale, false);
	cursor.y += k_nRowGap;
	addLine(WString(item.szDate), k_fTextScale, false);
	cursor.y += k_nRowGap;
	const UiControlLabel* pText = addLine(WString(CleanArticleText(item.szText).c_str()), k_fTextScale, true);
	cursor.y += pText->nHeight;
	pPanel->SetScrollExtents(0, 0, 0, cursor.y + k_nScrollMargin);
	cursor.y += k_nArticleGap;

	++nShownCount;
	// This follows the last item added, while the saved id below can only rise: with the newest
	// first, the first item raises it and the older ones leave it alone.
	nSkipId = item.nId;
	if (item.nId > g_globalStats.nLastNewsId)
		g_globalStats.nLastNewsId = item.nId;
}

void UiFormNews::ResetMessageLabel()
{
	if (messageLabel.pParent == pPanel)
		pPanel->RemoveControl(messageLabel);
	SetRect(messageLabel, cursor.x, cursor.y + k_nRowGap, k_nRowWidth, k_nRowHeight);
	messageLabel.text = WString();
	// Leaves with the screen from where it now stands.
	messageLabel.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	pPanel->AddControl(messageLabel);
}

void UiFormNews::OnMoreStub(UiControlButton* pButton)
{
	auto* pScreen = pButton ? static_cast<UiFormNews*>(pButton->pUser) : nullptr;
	// A tap during a running news request is dropped, not queued.
	if (pScreen == nullptr || IsNewsRequestRunning())
		return;
	pScreen->StartRequest();
}

void UiFormNews::OnExitNews(UiControlButton*)
{
	if (!g_pUiManagerBase)
		return;
	if (s_bExitToGame)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, Game_Resume, false);
	else
		g_pUiManagerBase->TransitionToForm(&FormFactory_Main, nullptr, false);
}

void UiFormNews::OnClose()
{
	UiFormZembra::OnClose();
	// The flag is static and outlives the screen. If it stayed set, the next opening from the main
	// menu would show Continue and lead back to play.
	s_bExitToGame = false;
}
