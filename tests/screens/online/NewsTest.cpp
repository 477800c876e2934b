/*
 * Runs the news screen on the UI manager with the server client on a scripted transport. Opening
 * the screen posts a getNews request; a test then answers it with a hand-built binary body or a
 * failure, runs the main queue to deliver the result, and steps the screen so that it reads it.
 * The outcome is checked in the panel's labels, the popup on top, the skipId of the next request
 * and the last-read id. The server state, the news box, that id and the exit flag are globals, so
 * the fixture sets them before each test and resets them afterwards. Two parameterised suites call
 * the screen's static text helpers directly and open no screen.
 */
#include "screens/online/UiFormNews.h"

#include "screens/ScreenFixture.h"
#include "game/progress/GlobalStats.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/MainQueue.h"
#include "protocol/WireWriter.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormPopupMessage.h"
#include "support/FakeTransport.h"
#include "support/HeapCounter.h"
#include "ui/UiControlPanel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// One article of a scripted reply. Answer writes the fields in this order: the id as a 32-bit
// integer, then the three texts, each with its terminator.
struct Article
{
	int32_t nId;
	const char* szTitle;
	const char* szDate;
	const char* szText;
};

// The news screen on the game's UI manager, the server client on a scripted transport, and the
// last article read at 5.
class News : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		VlServer_ResetState();
		VlServer_SetBaseAddress("https://game.invalid");
		// This must be in place before a test opens the screen, because opening it already posts a
		// request.
		VlServer_SetTransport(&transport);
		g_newsBox = NewsBox();
		// With 5 as the mark, a reply holding id 12 counts as news and is saved. The test for
		// articles already read raises the mark to 20, so that the same 12 is old.
		g_globalStats.nLastNewsId = 5;
		UiFormNews::s_bExitToGame = false;
	}

	void TearDown() override
	{
		// The manager goes first, so that no screen is left to use the transport and the globals
		// reset below.
		pManager.reset();
		// The transport is a member of this fixture, so the server client must let go of the
		// pointer before the fixture is destroyed.
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		g_newsBox = NewsBox();
		g_globalStats.nLastNewsId = nLastReadBefore;
		UiFormNews::s_bExitToGame = bExitToGameBefore;
		ScreenFixture::TearDown();
	}

	UiFormNews* OpenNews()
	{
		return static_cast<UiFormNews*>(Open(&FormFactory_News));
	}

	// The bodies of the getNews requests, oldest first.
	std::vector<std::string> Requests() const
	{
		std::vector<std::string> bodies;
		for (const FakeTransport::Started& s : transport.started)
			if (s.request.sUrl.find("/getNews.php") != std::string::npos)
				bodies.push_back(transport.BodyText(s));
		return bodies;
	}
	static std::string SkipId(const std::string& sBody)
	{
		// 7 is the length of "skipId=", so n is where the value begins: "skipId=9&" gives "9". The
		// body must contain the key; if no & follows the value, the rest of the body is returned.
		const size_t n = sBody.find("skipId=") + 7;
		return sBody.substr(n, sBody.find('&', n) - n);
	}

	// The newest request answered with these articles, and a step for the screen to read them.
	void Answer(const std::vector<Article>& articles)
	{
		// The body is an article count followed by the articles. An empty list is therefore just
		// the count 0, which is still a successful reply and not a failure.
		WireWriter w;
		w.WriteI32(int32_t(articles.size()));
		for (const Article& a : articles)
		{
			w.WriteI32(a.nId);
			w.WriteTerminatedText(a.szTitle);
			w.WriteTerminatedText(a.szDate);
			w.WriteTerminatedText(a.szText);
		}
		// Last() is not filtered by script as Requests() is, so the getNews request has to be the
		// latest one started.
		transport.Reply(transport.Last()->id, 200, "application/octet-stream", w.Bytes());
		MainQueue_RunTick();
		Steps(1);
	}
	void Fail()
	{
		transport.Fail(transport.Last()->id, HttpFailure::Transfer);
		MainQueue_RunTick();
		Steps(1);
	}

	// The labels of the list, in the order they were added (the message label included when it
	// is in the list).
	static std::vector<UiControlLabel*> Lines(const UiFormNews& screen)
	{
		std::vector<UiControlLabel*> lines;
		const VL::Array<UiControl*>& children = screen.pPanel->children;
		// Children that are not labels fail the cast and are skipped. An article adds its title,
		// date and text in that order, so without the message label article k begins at index 3k.
		for (int32_t n = 0; n < children.GetCount(); ++n)
			if (auto* pLabel = dynamic_cast<UiControlLabel*>(children[n]))
				lines.push_back(pLabel);
		return lines;
	}

	// The popup keeps its message in its title. The identity check has to come before the cast,
	// and an empty result means that some other form, or none, is on top.
	std::wstring PopupText() const
	{
		UiForm* pTop = pManager->GetTopForm();
		if (pTop == nullptr || pTop->pIdentity != &FormFactory_PopupMessage)
			return L"";
		return Text(static_cast<UiFormZembra*>(pTop)->title.text);
	}
	static std::wstring T(int nTextId) { return Text(g_localisationManager.GetText(nTextId)); }
	// The more button is shown by being a direct child of the screen and hidden by being taken
	// out, so its parent tells which; controls in the list have the panel as parent instead.
	static bool OnScreen(const UiFormNews& screen, const UiControl& control)
	{
		return control.pParent == &screen;
	}

	bool SavedLastRead() const { return std::filesystem::exists(temp.sDocuments + "/globalStats.bin"); }

	FakeTransport transport;
	// Read while the fixture is constructed, which is before SetUp changes the globals, so
	// TearDown can put the earlier values back.
	const int32_t nLastReadBefore = g_globalStats.nLastNewsId;
	const bool bExitToGameBefore = UiFormNews::s_bExitToGame;
};

}   // namespace

TEST_F(News, OpensAskingForTheFirstArticlesWithAWaitingText)
{
	UiFormNews* pScreen = OpenNews();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(Text(pScreen->title.text), L"NEWS");
	ASSERT_EQ(Requests().size(), 1u);
	EXPECT_EQ(SkipId(Requests()[0]), "0");
	EXPECT_NE(Requests()[0].find("&maxNews=5&"), std::string::npos);
	EXPECT_TRUE(pScreen->bWaiting);
	EXPECT_EQ(pScreen->messageLabel.pParent, pScreen->pPanel);

	// 1.4 + 0.2 = 1.6 s is past the first second, so one dot shows. Below, 3.9 + 0.2 = 4.1 s wraps
	// to 0.1 s and the dots are gone again.
	pScreen->fWaitingTimer = 1.4f;
	pScreen->Update(0.2f);
	EXPECT_EQ(Text(pScreen->messageLabel.text), T(1311) + L".");
	pScreen->fWaitingTimer = 3.9f;
	pScreen->Update(0.2f);
	EXPECT_NEAR(pScreen->fWaitingTimer, 0.1f, 1e-5f) << "the timer wraps after 4 s";
	EXPECT_EQ(Text(pScreen->messageLabel.text), T(1311));
}

struct DotsCase
{
	float fTimer;
	int nDots;
};

class NewsWaitingDots : public ::testing::TestWithParam<DotsCase>
{
};

TEST_P(NewsWaitingDots, OnePerSecondBegunAfterTheFirst)
{
	EXPECT_EQ(UiFormNews::WaitingDots(GetParam().fTimer), GetParam().nDots) << GetParam().fTimer;
}

INSTANTIATE_TEST_SUITE_P(Timers, NewsWaitingDots, ::testing::Values(
	DotsCase{0.0f, 0}, DotsCase{0.5f, 0}, DotsCase{1.0f, 0}, DotsCase{1.5f, 1}, DotsCase{2.0f, 1},
	DotsCase{2.5f, 2}, DotsCase{3.5f, 3}, DotsCase{4.0f, 3}));

struct CleanCase
{
	const char* szText;
	const char* szShown;
};

class NewsArticleText : public ::testing::TestWithParam<CleanCase>
{
};

TEST_P(NewsArticleText, DropsTagsAndReadsEntitiesOnlyInMarkup)
{
	EXPECT_EQ(UiFormNews::CleanArticleText(GetParam().szText), GetParam().szShown);
}

// Without a tag the text is left alone, so "&lt;" stays as written. With one, entities are read,
// but the brackets they yield are not taken for tags: "&lt;b&gt;" ends up as a visible "<b>". An
// unclosed tag drops the rest of the text, and a lone ">" is kept.
INSTANTIATE_TEST_SUITE_P(Texts, NewsArticleText, ::testing::Values(
	CleanCase{"Plain text", "Plain text"},
	CleanCase{"a &lt; b &gt; c", "a &lt; b &gt; c"},
	CleanCase{"<b>Bold</b> &lt;3 &gt;", "Bold <3 >"},
	CleanCase{"&lt;b&gt; is <i>a tag</i>", "<b> is a tag"},
	CleanCase{"cut <b", "cut "},
	CleanCase{"1 > 0 <br>ok", "1 > 0 ok"}));

TEST_F(News, ArticlesAreListedAndTheNewestIdIsRead)
{
	UiFormNews* pScreen = OpenNews();
	ASSERT_NE(pScreen, nullptr);
	// The first article takes the place of the waiting text, so the label's position is noted
	// before the reply moves it.
	const int nTop = pScreen->messageLabel.nY;
	Answer({{12, "Park opens", "1 May", "<b>Come</b> &lt;3"}, {9, "Older", "30 April", "Words"}});
	EXPECT_FALSE(pScreen->bWaiting);
	EXPECT_EQ(pScreen->nShownCount, 2);
	// The two ids come from opposite ends of the reply: the next request skips from the last
	// article, 9, while the read mark takes the newest, 12.
	EXPECT_EQ(pScreen->nSkipId, 9);
	EXPECT_EQ(g_globalStats.nLastNewsId, 12);
	EXPECT_TRUE(SavedLastRead());
	EXPECT_EQ(pScreen->messageLabel.pParent, nullptr) << "the waiting text leaves the list";
	EXPECT_TRUE(OnScreen(*pScreen, pScreen->moreButton));

	const std::vector<UiControlLabel*> lines = Lines(*pScreen);
	ASSERT_EQ(lines.size(), 6u);
	EXPECT_EQ(Text(lines[0]->text), L"Park opens");
	EXPECT_EQ(Text(lines[1]->text), L"1 May");
	EXPECT_EQ(Text(lines[2]->text), L"Come <3");
	EXPECT_EQ(lines[0]->nY, nTop);
	EXPECT_EQ(lines[1]->nY, nTop + 50);
	EXPECT_EQ(lines[2]->nY, nTop + 100);
	// Only the article text wraps, so its height depends on the words. The next article has to be
	// placed from that height and not at a fixed step.
	EXPECT_EQ(lines[3]->nY, lines[2]->nY + lines[2]->nHeight + 30) << "articles 30 units apart";
	const float afScales[] = {0.9f, 0.6f, 0.6f};
	for (int n = 0; n < 3; ++n)
	{
		EXPECT_EQ(lines[n]->fScaleY, afScales[n]) << n;
		EXPECT_EQ(lines[n]->nWidth, 570) << n;
		EXPECT_EQ(lines[n]->bWrapped, n == 2 ? 1 : 0) << n;
	}

	Tap(pScreen->moreButton);
	ASSERT_EQ(Requests().size(), 2u);
	EXPECT_EQ(SkipId(Requests()[1]), "9");
	EXPECT_EQ(pScreen->messageLabel.nY, lines[5]->nY + lines[5]->nHeight + 30) << "below the last article";
}

TEST_F(News, ArticlesAlreadyReadSaveNothing)
{
	g_globalStats.nLastNewsId = 20;
	UiFormNews* pScreen = OpenNews();
	ASSERT_NE(pScreen, nullptr);
	Answer({{12, "T", "D", "X"}});
	EXPECT_EQ(pScreen->nShownCount, 1);
	EXPECT_EQ(g_globalStats.nLastNewsId, 20);
	EXPECT_FALSE(SavedLastRead());
}

TEST_F(News, AnEmptyFirstReplySaysThereIsNoNews)
{
	UiFormNews* pScreen = OpenNews();
	ASSERT_NE(pScreen, nullptr);
	Answer({});
	EXPECT_FALSE(OnScreen(*pScreen, pScreen->moreButton));
	EXPECT_EQ(pScreen->messageLabel.pParent, pScreen->pPanel);
	EXPECT_EQ(Text(pScreen->messageLabel.text), T(1309));
	EXPECT_EQ(PopupText(), L"");
}

// The same empty reply is told in two ways: with nothing listed the message stands in the list
// itself, but with articles already shown it comes as a popup and the list stays.
TEST_F(News, AnEmptyLaterReplySaysThereIsNoMore)
{
	UiFormNews* pScreen = OpenNews();
	ASSERT_NE(pScreen, nullptr);
	Answer({{7, "T", "D", "X"}});
	Tap(pScreen->moreButton);
	Answer({});
	EXPECT_FALSE(OnScreen(*pScreen, pScreen->moreButton));
	EXPECT_EQ(PopupText(), T(1308));
	EXPECT_EQ(pScreen->nShownCount, 1);
}

TEST_F(News, AFailedRequestKeepsTheListAndMoreWorks)
{
	UiFormNews* pScreen = OpenNews();
	ASSERT_NE(pScreen, nullptr);
	Answer({{7, "T", "D", "X"}});
	Tap(pScreen->moreButton);
	Fail();
	EXPECT_EQ(PopupText(), T(1310));
	EXPECT_EQ(pScreen->nShownCount, 1) << "the earlier reply's articles are not shown again";
	EXPECT_EQ(Lines(*pScreen).size(), 3u);
	EXPECT_TRUE(OnScreen(*pScreen, pScreen->moreButton));
	// The popup is on top, so the button's handler is called directly. The failed request did not
	// move the skip id, so the retry asks from 7 again.
	UiFormNews::OnMoreStub(&pScreen->moreButton);
	ASSERT_EQ(Requests().size(), 3u);
	EXPECT_EQ(SkipId(Requests()[2]), "7");
}

TEST_F(News, ARequestAlreadyRunningIsNotWaitedFor)
{
	ASSERT_TRUE(VlServer_PostGetNews(0));   // start-up's
	UiFormNews* pScreen = OpenNews();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(Requests().size(), 1u);
	EXPECT_FALSE(pScreen->bWaiting);
	EXPECT_EQ(Text(pScreen->messageLabel.text), L"");

	UiFormNews::OnMoreStub(&pScreen->moreButton);
	EXPECT_EQ(Requests().size(), 1u) << "not while it runs";
	// This reply belongs to the request made before the screen opened. The screen is not waiting
	// for it and lists nothing, so its own first request still starts from 0.
	Answer({{7, "T", "D", "X"}});
	EXPECT_EQ(pScreen->nShownCount, 0);
	Tap(pScreen->moreButton);
	ASSERT_EQ(Requests().size(), 2u);
	EXPECT_EQ(SkipId(Requests()[1]), "0");
}

struct ExitCase
{
	const char* szName;
	bool bFromPlay;
	int nCaption;
	UiFormFactory* pNext;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages in
// place of its raw bytes.
void PrintTo(const ExitCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// News already derives from the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class NewsExit : public News, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(NewsExit, LeavesForWhereItWasOpenedFrom)
{
	const ExitCase& c = GetParam();
	// Set after SetUp has cleared it and before the screen opens, because the button's caption
	// already depends on it at that point.
	UiFormNews::s_bExitToGame = c.bFromPlay;
	UiFormNews* pScreen = OpenNews();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_NE(pScreen->pBottomLeftButton, nullptr);
	EXPECT_EQ(Text(pScreen->pBottomLeftButton->pCaption->text), T(c.nCaption));
	Tap(*pScreen->pBottomLeftButton);
	// From play there is no next screen: the pending factory is the invalid one and Game_Resume is
	// handed over as the transition. From the main menu it is the other way round, a factory and
	// no transition.
	EXPECT_EQ(pManager->pPendingFactory, c.pNext);
	EXPECT_EQ(pManager->pfnTransition, c.bFromPlay ? &Game_Resume : nullptr);
	// The manager closes it at its next step; resuming play is not this screen's part.
	pScreen->OnClose();
	EXPECT_FALSE(UiFormNews::s_bExitToGame) << "forgotten as the screen closes";
}

INSTANTIATE_TEST_SUITE_P(Openers, NewsExit, ::testing::Values(
	ExitCase{"from play", true, 412, &FormFactory_Invalid},
	ExitCase{"from the main menu", false, 1, &FormFactory_Main}));

TEST_F(News, AWaitingFrameAllocatesNothing)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "no allocation hook in this build";
	UiFormNews* pScreen = OpenNews();
	ASSERT_NE(pScreen, nullptr);
	pScreen->Update(1.2f);   // the first dot
	HeapCounter_Start();
	// 250 steps of 0.016 s make 4 s, one full turn of the waiting timer, so the dot changes and
	// the wrap fall within the counted frames.
	for (int n = 0; n < 250; ++n)
		pScreen->Update(0.016f);
	const int nAllocations = HeapCounter_Stop();
	EXPECT_EQ(nAllocations, 0);
	// Shows that the counted frames were waiting ones; a screen that had stopped waiting would
	// make the zero meaningless.
	EXPECT_TRUE(pScreen->bWaiting);
}
