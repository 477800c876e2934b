/*
 * Builds the interface font for each of eight languages and checks what the language changes: the
 * bottom margin, the line-break flag and whether a fallback font is attached. The fixture supplies
 * a GL context, the folders to load from and an initialised FreeType, all in place before a font
 * is made.
 */
#include "game/hud/MakeGameUiFont.h"
#include "media/Font.h"
#include "media/LocalisationManager.h"
#include "platform/Folders.h"
#include "support/CaseName.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "ui/UiFont.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

struct UiFontCase
{
	const char* szName;
	int32_t nLanguage;
	bool bCjk;
};

// GoogleTest finds this by argument type and prints the name in failures instead of the raw bytes.
void PrintTo(const UiFontCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class MakeGameUiFontTest : public GLTest, public ::testing::WithParamInterface<UiFontCase>
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		ASSERT_TRUE(Font::InitialiseFreeType());
	}
	void TearDown() override
	{
		Folders_Reset();
		GLTest::TearDown();
	}

	TempFolders temp;
};

}

TEST_P(MakeGameUiFontTest, ChoosesTheFaceAtlasAndLineBreaksByLanguage)
{
	const UiFontCase& c = GetParam();
	EXPECT_EQ(MakeGameUiFont_IsCjk(c.nLanguage), c.bCjk);
	// The test owns the returned font; as a local it is destroyed before TearDown ends the GL
	// fixture.
	std::unique_ptr<UiFont> pFont(MakeGameUiFont(c.nLanguage));
	ASSERT_NE(pFont, nullptr);
	EXPECT_TRUE(pFont->IsLoaded());
	EXPECT_EQ(pFont->nOptions & Font::k_nOptionBackground, Font::k_nOptionBackground);
	EXPECT_EQ(pFont->nMarginBottom, c.bCjk ? 142 : 71);
	EXPECT_EQ(pFont->bLineBreak, c.bCjk ? 1 : 0);
	// Fatal on purpose: the CJK branch below dereferences the fallback.
	ASSERT_EQ(pFont->pFallback != nullptr, c.bCjk);
	// Liberation serves the Latin letters in every language; only the CJK fallback has kana.
	EXPECT_TRUE(pFont->HasCharacter('A'));
	// U+3042 is a hiragana letter, so the main font must lack it even for Japanese and leave it to
	// the fallback.
	EXPECT_FALSE(pFont->HasCharacter(0x3042));
	if (c.bCjk)
	{
		EXPECT_TRUE(pFont->pFallback->HasCharacter(0x3042));
		EXPECT_EQ(pFont->pFallback->nMarginBottom, 142);
	}
}

INSTANTIATE_TEST_SUITE_P(Languages, MakeGameUiFontTest,
	::testing::Values(UiFontCase{"English", LocalisationManager::eLanguageEnglish, false},
		UiFontCase{"French", LocalisationManager::eLanguageFrench, false},
		UiFontCase{"Portuguese", LocalisationManager::eLanguagePortuguese, false},
		UiFontCase{"Russian", LocalisationManager::eLanguageRussian, false},
		UiFontCase{"SimplifiedChinese", LocalisationManager::eLanguageSimplifiedChinese, true},
		UiFontCase{"TraditionalChinese", LocalisationManager::eLanguageTraditionalChinese, true},
		UiFontCase{"Japanese", LocalisationManager::eLanguageJapanese, true},
		UiFontCase{"Korean", LocalisationManager::eLanguageKorean, true}),
	CaseName());
