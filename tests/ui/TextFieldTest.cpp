#include "ui/TextField.h"

#include "UiTestManager.h"
#include "support/GLTest.h"
#include "support/GameUiFont.h"
#include "ui/Keyboard.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// A 320 x 480-point view drawn 1:1 into the target, over a red picture.
class TextFieldDrawTest : public GLTest
{
public:
	TextFieldDrawTest() : GLTest(320, 480) {}

protected:
	void SetUp() override
	{
		GLTest::SetUp();
		UiRenderer::GetInstance().nUiWidth = 640;
		UiRenderer::GetInstance().nUiHeight = 960;
		Keyboard_SetViewSize(320.0f, 480.0f);
		g_textBox = TextField();
		glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	}

	void TearDown() override
	{
		Keyboard_RemoveTextbox();
		g_textBox = TextField();
		GLTest::TearDown();
	}

	// A pixel by its view point, from the top.
	Rgba At(int x, int y) const { return ReadPixel(x, 479 - y); }

	static constexpr Rgba k_red = {255, 0, 0, 255};
	static constexpr Rgba k_white = {255, 255, 255, 255};
	static constexpr Rgba k_black = {0, 0, 0, 255};
};

}

TEST_F(TextFieldDrawTest, AnOpaqueFieldIsWhiteInsideAndBorderedAtItsEdge)
{
	// Default place: (12.25, 447.5, 295.5, 27.5) points.
	Keyboard_Start();
	Keyboard_DrawTextbox();
	EXPECT_TRUE(PixelNear(At(160, 461), k_white));
	EXPECT_TRUE(PixelNear(At(12, 461), k_black));
	EXPECT_TRUE(PixelNear(At(307, 461), k_black));
	EXPECT_TRUE(PixelNear(At(160, 448), k_black));
	EXPECT_TRUE(PixelNear(At(160, 474), k_black));
	EXPECT_TRUE(PixelNear(At(160, 446), k_red)) << "nothing above the frame";
	EXPECT_TRUE(PixelNear(At(10, 461), k_red));
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextFieldDrawTest, AFieldAtHalfAlphaBlendsOverThePicture)
{
	Keyboard_Start();
	g_textBox.fAlpha = 0.5f;
	Keyboard_DrawTextbox();
	EXPECT_TRUE(PixelNear(At(160, 461), Rgba{255, 128, 128, 191}, 8));
}

TEST_F(TextFieldDrawTest, ATransparentFieldAndAFieldInNoViewLeaveThePictureAlone)
{
	Keyboard_Start();
	g_textBox.bOpaque = false;
	g_textBox.bBorder = false;
	g_textBox.background.a = 0.0f;
	Keyboard_DrawTextbox();
	EXPECT_TRUE(PixelNear(At(160, 461), k_red));
	EXPECT_TRUE(PixelNear(At(13, 461), k_red));

	Keyboard_Start();
	Keyboard_RemoveTextbox();
	Keyboard_DrawTextbox();
	EXPECT_TRUE(PixelNear(At(160, 461), k_red));
	EXPECT_TRUE(PixelNear(At(13, 461), k_red));
}

TEST_F(TextFieldDrawTest, ALiftedFieldIsDrawnWhereItWasMoved)
{
	Keyboard_Start();
	g_textBox.SetTranslation(0.0f, -216.0f);
	Keyboard_DrawTextbox();
	EXPECT_TRUE(PixelNear(At(160, 461), k_red));
	EXPECT_TRUE(PixelNear(At(160, 461 - 216), k_white));
	EXPECT_TRUE(Keyboard_OnPress(160.0f, 461.0f - 216.0f));
	Keyboard_EndEditing();
}

TEST_F(TextFieldDrawTest, WithAUiFontTheTextIsDrawnInTheFieldInOneFontBatch)
{
	TempFolders temp;
	std::unique_ptr<UiFont> pFont = GameUiFont_Make(temp);
	ASSERT_TRUE(pFont);
	{
		UiTestManager manager(pFont.get());
		Keyboard_Start();
		g_textBox.text = U"WWWWWW";
		// Twice: the first draw puts the glyphs into the atlas.
		Keyboard_DrawTextbox();
		pFont->UpdateCache();
		Keyboard_DrawTextbox();
		EXPECT_EQ(manager.nFontFlushes, 2);
		EXPECT_EQ(pFont->bInBatch, 1) << "the UI's font batch is open again";
		int nDark = 0;
		for (int x = 16; x < 120; ++x)
			nDark += At(x, 461).r < 100 ? 1 : 0;
		EXPECT_GT(nDark, 5) << "letters left of the middle";
		EXPECT_TRUE(PixelNear(At(300, 461), k_white)) << "the short text leaves the right end empty";
	}
}

// A name longer than the field stays inside its frame, as a native field keeps it: while the player
// types, the end (where the caret is) shows; otherwise the start. Its letters used to run over the
// screen on both sides of a centred field.
TEST_F(TextFieldDrawTest, ATextLongerThanTheFieldStaysInsideItsFrame)
{
	TempFolders temp;
	std::unique_ptr<UiFont> pFont = GameUiFont_Make(temp);
	ASSERT_TRUE(pFont);
	UiTestManager manager(pFont.get());
	// Wide letters first, then dots, which leave the middle row of the field white.
	const std::u32string sText = std::u32string(30, U'W') + std::u32string(30, U'.');
	const struct
	{
		int nAlignment;
		bool bEditing;
		bool bEndShows;
	} cases[] = {
		{TextField::eAlign_Left, false, false},
		{TextField::eAlign_Left, true, true},
		{TextField::eAlign_Centre, false, false},
		{TextField::eAlign_Centre, true, true},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "alignment " << c.nAlignment << (c.bEditing ? ", editing" : ""));
		glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		Keyboard_Start();
		g_textBox.text = sText;
		g_textBox.nAlignment = c.nAlignment;
		g_textBox.bEditing = c.bEditing;
		// Twice: the first draw puts the glyphs into the atlas.
		Keyboard_DrawTextbox();
		pFont->UpdateCache();
		glClear(GL_COLOR_BUFFER_BIT);
		Keyboard_DrawTextbox();

		// The frame spans 12.25 to 307.75 points.
		for (int x : {0, 4, 8, 11, 309, 312, 316, 319})
			EXPECT_TRUE(PixelNear(At(x, 461), k_red)) << "letters outside the frame at x " << x;
		int nDarkAtTheRight = 0;
		for (int x = 240; x < 290; ++x)
		{
			const Rgba pixel = At(x, 461);
			nDarkAtTheRight += pixel.r < 100 && pixel.b < 100 ? 1 : 0;
		}
		if (c.bEndShows)
			EXPECT_EQ(nDarkAtTheRight, 0) << "the dots at the text's end fill the right of the field";
		else
			EXPECT_GT(nDarkAtTheRight, 5) << "the wide letters of the text's start fill the field";
	}
	Keyboard_EndEditing();
}
