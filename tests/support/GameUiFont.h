#pragma once

// The game's Latin UI font (Liberation Sans at 50 on font_00.png) from the build's res/, for tests
// that lay text out with real measures. Header only: the programs that include it link ui.

#include "media/Font.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "ui/UiFont.h"

#include <memory>

// Points the folders at a temporary documents folder and the build's resources, and makes the font.
inline std::unique_ptr<UiFont> GameUiFont_Make(const TempFolders& temp)
{
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
	if (!Font::InitialiseFreeType())
		return nullptr;
	auto pFont = std::make_unique<UiFont>("LiberationSansRegular.ttf", 50, "font_00.png", Font::eFontTexture_LuminanceAlpha, "");
	pFont->SetAtlasMargins(0, 0, 0, 71);
	return pFont;
}
