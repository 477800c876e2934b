#pragma once

#include "media/WString.h"
#include "screens/UiFormZembra.h"

#include <cstdint>
#include <string>

struct NewsItem;

// The news screen: the server's short articles, newest first, five per request, with More for
// the next five. Play opens it when the server has an article the player has not read. While a
// request of its own runs it shows an animated waiting text at the end of the list; an empty or
// failed reply says so.
class UiFormNews : public UiFormZembra
{
public:
	// Builds the screen and, unless a news request is already running (start-up's or a wake's,
	// which this screen then does not wait for), asks for the first five articles.
	UiFormNews();

	// While its request runs: the waiting text. When it ends: the articles below those shown.
	void Update(float fDt) override;
	// Slides out, plays the close sound, and forgets where it was opened from.
	void OnClose() override;

	// Takes the message label out of the list and puts it back, empty, below the last article.
	void ResetMessageLabel();

	// The back and bottom-left buttons: back to play or to the main menu.
	static void OnExitNews(UiControlButton* pButton);
	// Asks for the next five articles, unless a news request is running.
	static void OnMoreStub(UiControlButton* pButton);

	// The waiting text's dots for a timer of 0 to 4 s: none in the first second, then one per
	// second begun.
	static int WaitingDots(float fTimer);
	// An article's text as shown: when it holds markup ("<"), tags are dropped and the "&lt;"
	// and "&gt;" entities become the characters; a text without "<" stays as it is.
	static std::string CleanArticleText(const char* szText);

	// Leaving the screen returns to play rather than to the main menu.
	static bool s_bExitToGame;

	static constexpr int k_nMaxDots = 3;
	// The waiting text with 0 to 3 dots, made once so the label can show them without copying.
	WString waitingTexts[k_nMaxDots + 1];
	UiControlLabel messageLabel;
	UiControlButton moreButton;
	int32_t nShownCount = 0;
	int32_t nSkipId = 0;   // the last article shown; the next request starts after it
	bool bWaiting = false;
	float fWaitingTimer = 0.0f;

private:
	void AddArticle(const NewsItem& item);
	void StartRequest();
};
