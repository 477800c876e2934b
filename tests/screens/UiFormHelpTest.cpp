#include "ScreenFixture.h"

#include "LanguageTables.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormHelp.h"
#include "ui/UiControlImage.h"

#include <string>
#include <vector>

namespace
{

// What the help page holds, top to bottom: a heading, a paragraph, or a HUD button's picture.
struct HelpItem
{
	char cKind;   // 'H', 'T' or 'I'
	int nTextId;  // 0 for a picture
};

const std::vector<HelpItem> k_aContent = {{'H', 456}, {'T', 458}, {'T', 1742}, {'H', 459}, {'T', 460}, {'T', 461}, {'T', 462},
	{'T', 463}, {'H', 464}, {'T', 465}, {'I', 0}, {'T', 466}, {'I', 0}, {'T', 467}, {'I', 0}, {'T', 468}, {'I', 0},
	{'T', 469}, {'T', 470}, {'H', 311}, {'T', 471}, {'H', 472}, {'T', 473}};

class UiFormHelpTest : public ScreenFixture
{
protected:
	UiFormHelp* OpenHelp() { return static_cast<UiFormHelp*>(Open(&FormFactory_Help)); }

	static int Extent(const UiFormZembra& screen)
	{
		return screen.pPanel->scrollMaximumOffset.y + screen.pPanel->nHeight;
	}

	// The panel's control showing the text.
	static const UiControlLabel* Label(const UiFormZembra& screen, int nTextId)
	{
		for (UiControl* pChild : screen.pPanel->children)
		{
			auto* pLabel = dynamic_cast<UiControlLabel*>(pChild);
			if (pLabel && ShowsText(*pLabel, nTextId))
				return pLabel;
		}
		return nullptr;
	}
};

}

// Headings 50 apart from what follows, paragraphs as tall as their text and 10 apart, each
// picture beside the first line of the paragraph after it.
TEST_F(UiFormHelpTest, ThePageIsLaidOutUnderTheCursor)
{
	UiFormHelp* pHelp = OpenHelp();
	ASSERT_NE(pHelp, nullptr);
	EXPECT_NE(FindLabel(455), nullptr);
	const auto& children = pHelp->pPanel->children;
	ASSERT_EQ(children.GetCount(), int(k_aContent.size()));
	int y = 15;
	int nPictures = 0;
	for (size_t i = 0; i < k_aContent.size(); ++i)
	{
		const HelpItem& item = k_aContent[i];
		UiControl* pControl = children[int(i)];
		EXPECT_EQ(pControl->nX, item.cKind == 'I' ? 40 : 30) << "item " << i;
		if (item.cKind == 'I')
		{
			auto* pImage = dynamic_cast<UiControlImage*>(pControl);
			ASSERT_NE(pImage, nullptr) << "item " << i;
			EXPECT_EQ(pImage->nY, y + 54) << "item " << i;
			EXPECT_EQ(pImage->nWidth, 64);
			EXPECT_EQ(pImage->nHeight, 64);
			EXPECT_FLOAT_EQ(pImage->fAlpha, 0.85f);
			++nPictures;
			continue;
		}
		auto* pLabel = dynamic_cast<UiControlLabel*>(pControl);
		ASSERT_NE(pLabel, nullptr) << "item " << i;
		EXPECT_TRUE(ShowsText(*pLabel, item.nTextId)) << "item " << i;
		EXPECT_FALSE(pLabel->text.IsEmpty()) << "text " << item.nTextId;
		EXPECT_EQ(pLabel->nY, y + 50) << "text " << item.nTextId;
		EXPECT_EQ(pLabel->nWidth, 570);
		EXPECT_EQ(pLabel->nPaddingX, 20);
		EXPECT_EQ(pLabel->nPaddingY, 38);
		if (item.cKind == 'H')
		{
			EXPECT_EQ(pLabel->fScaleY, 0.8f);
			EXPECT_EQ(pLabel->nHeight, 92);
			y += 50;
		}
		else
		{
			EXPECT_EQ(pLabel->fScaleY, 0.6f);
			EXPECT_EQ(pLabel->bWrapped, 1);
			// As tall as its text: wrapped lines plus the padding, never the default row height.
			UiControlLabel fitted = UiControlLabel();
			fitted.text = pLabel->text;
			fitted.fScaleX = fitted.fScaleY = 0.6f;
			fitted.bWrapped = 1;
			fitted.nPaddingX = 20;
			fitted.nPaddingY = 38;
			fitted.SetSize(570, 0);
			fitted.ResizeHeightForText();
			EXPECT_EQ(pLabel->nHeight, fitted.nHeight) << "text " << item.nTextId;
			EXPECT_GT(pLabel->nHeight, 38) << "text " << item.nTextId;
			y += pLabel->nHeight + 10;
		}
	}
	EXPECT_EQ(nPictures, 4);
	EXPECT_EQ(Extent(*pHelp), y + 200);
}

// A translation whose first paragraph is longer pushes everything below it down by exactly the
// paragraph's growth.
TEST_F(UiFormHelpTest, ALongerParagraphPushesTheRestDown)
{
	// Both tables from the same source, so that only the one paragraph differs.
	ASSERT_TRUE(LanguageTables_Pack(temp, "english"));
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
	UiFormHelp* pShort = OpenHelp();
	ASSERT_NE(pShort, nullptr);
	const UiControlLabel* pParagraph = Label(*pShort, 458);
	ASSERT_NE(pParagraph, nullptr);
	const int nShortHeight = pParagraph->nHeight;
	const int nHeading = Label(*pShort, 459)->nY;
	const int nLast = Label(*pShort, 473)->nY;
	const int nExtent = Extent(*pShort);
	const std::string sLonger = "Your fingers are your feet: one on the tail or the nose pops the board, and a flick "
								"sends it flipping. Fingers on the deck steer it, grab it in the air and stomp it "
								"down onto rails. The board does what a real board would do with the push you give "
								"it, so small pushes make small tricks and big pushes big ones.";

	ASSERT_TRUE(LanguageTables_Pack(temp, "english", {{458, sLonger}}));
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
	pManager->TransitionToForm(&FormFactory_Invalid, nullptr, false);
	Steps(40);
	UiFormHelp* pLong = OpenHelp();
	ASSERT_NE(pLong, nullptr);
	const int nGrowth = Label(*pLong, 458)->nHeight - nShortHeight;
	EXPECT_GE(nGrowth, 2 * 20) << "the test text must wrap to more lines";
	EXPECT_EQ(Label(*pLong, 459)->nY - nHeading, nGrowth);
	EXPECT_EQ(Label(*pLong, 473)->nY - nLast, nGrowth);
	EXPECT_EQ(Extent(*pLong) - nExtent, nGrowth);
}
