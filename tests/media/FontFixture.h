#pragma once

#include "media/Font.h"
#include "media/MatrixStack.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <memory>

// Fonts read the game's own resources: LiberationSansRegular.ttf, DroidSansFallback.ttf and the
// atlas pictures font_00.png (512 square) and font_01.png (1024 square), from the build's res/.
class FontTest : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		ASSERT_TRUE(Font::InitialiseFreeType());
	}

	static std::unique_ptr<Font> Make(const char* szFile = "LiberationSansRegular.ttf", const char* szAtlas = "font_00.png",
		Font::FontTextureType eType = Font::eFontTexture_LuminanceAlpha)
	{
		auto pFont = std::make_unique<Font>(szAtlas, eType);
		EXPECT_TRUE(pFont->LoadFontFile(szFile, 50));
		return pFont;
	}

	// Draws once to queue the glyphs, rasterises them, and draws again into the batch.
	static void DrawWarm(Font& font, const char* szText, unsigned int nColour, int nWrap = 0)
	{
		font.DrawString(0, 0, szText, nColour, nullptr, nWrap, 0);
		font.UpdateCache();
		font.nBatchVertices = 0;
		font.DrawString(0, 0, szText, nColour, nullptr, nWrap, 0);
	}

	// Screen units are the target's pixels, y downwards from the top-left corner.
	static void SetPixelProjection(int nWidth, int nHeight)
	{
		MatrixStack_Reset();
		MatrixStack_MatrixMode(k_nMatrixModeProjection);
		MatrixStack_Orthof(0.0f, float(nWidth), float(nHeight), 0.0f, -1.0f, 1.0f);
		MatrixStack_MatrixMode(k_nMatrixModeModelView);
	}

	TempFolders temp;
};

