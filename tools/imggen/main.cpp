// imggen: makes the game's procedural pictures, as PNG or JPEG chosen by the output name.
//
//   imggen <kind> <width> <height> <out.png|out.jpg> [seed] [face]
//   imggen --recipe <recipe.txt> <output folder>
//   imggen hud <hud_atlas.txt> <hud.png> <PackedImageCoords.inc>
//
// Kinds: pattern, concrete, wood, deck, asphalt, steel, painted, railpaint, roof, crowd, markings, fence,
// sky (face 0-4), cube
// (face 0-5), loadscreen, spot, boardshadow, banner (signage), banneralpha, fontatlas, flat (the seed is the colour, hexadecimal RRGGBB, or
// RRGGBBAA for a PNG with that alpha). A recipe holds one
// picture a line with the same fields, the file name first; '#' starts a comment. The same
// arguments always give the same bytes.
#include "FontPictures.h"
#include "HudAtlas.h"
#include "PictureFile.h"
#include "Pictures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

bool EndsWith(const std::string& s, const char* szEnd)
{
	const size_t n = strlen(szEnd);
	return s.size() >= n && s.compare(s.size() - n, n, szEnd) == 0;
}

bool ParseInt(const char* sz, long nMin, long nMax, int nBase, long* pnValue)
{
	char* pEnd = nullptr;
	const long n = strtol(sz, &pEnd, nBase);
	if (!*sz || *pEnd || n < nMin || n > nMax)
		return false;
	*pnValue = n;
	return true;
}

// Makes one picture from its fields: kind, width, height, output, optional seed and face.
bool Make(int nArgs, const char* const* pszArgs)
{
	if (nArgs < 4 || nArgs > 6)
	{
		fprintf(stderr, "imggen: expected <kind> <width> <height> <output> [seed] [face]\n");
		return false;
	}
	const std::string kind = pszArgs[0];
	long nWidth = 0, nHeight = 0, nSeed = 1, nFace = 0;
	if (!ParseInt(pszArgs[1], 1, 4096, 10, &nWidth) || !ParseInt(pszArgs[2], 1, 4096, 10, &nHeight))
	{
		fprintf(stderr, "imggen: width and height must be 1 to 4096\n");
		return false;
	}
	const int nSeedBase = kind == "flat" ? 16 : 10;
	if (nArgs > 4 && !ParseInt(pszArgs[4], 0, 0xFFFFFFFFL, nSeedBase, &nSeed))
	{
		fprintf(stderr, "imggen: bad seed '%s'\n", pszArgs[4]);
		return false;
	}
	if (nArgs > 5 && !ParseInt(pszArgs[5], 0, kind == "cube" ? 5 : 4, 10, &nFace))
	{
		fprintf(stderr, "imggen: bad face '%s'\n", pszArgs[5]);
		return false;
	}

	const int w = static_cast<int>(nWidth), h = static_cast<int>(nHeight);
	const uint32_t nSeed32 = static_cast<uint32_t>(nSeed);
	Picture picture;
	if (kind == "pattern")
		picture = Picture_TestPattern(w, h);
	else if (kind == "concrete")
		picture = Picture_Concrete(w, h, nSeed32);
	else if (kind == "wood")
		picture = Picture_Wood(w, h, nSeed32);
	else if (kind == "deck")
		picture = Picture_Deck(w, h, nSeed32);
	else if (kind == "asphalt")
		picture = Picture_Asphalt(w, h, nSeed32);
	else if (kind == "steel")
		picture = Picture_Steel(w, h, nSeed32);
	else if (kind == "painted")
		picture = Picture_PaintedConcrete(w, h, nSeed32);
	else if (kind == "railpaint")
		picture = Picture_PaintedSteel(w, h, nSeed32);
	else if (kind == "roof")
		picture = Picture_Roof(w, h, nSeed32);
	else if (kind == "crowd")
		picture = Picture_Crowd(w, h, nSeed32);
	else if (kind == "brick")
		picture = Picture_Brick(w, h, nSeed32);
	else if (kind == "grass")
		picture = Picture_Grass(w, h, nSeed32);
	else if (kind == "paving")
		picture = Picture_Paving(w, h, nSeed32);
	else if (kind == "markings")
		picture = Picture_Markings(w, h, nSeed32);
	else if (kind == "fence")
		picture = Picture_Fence(w, h, nSeed32);
	else if (kind == "sky")
		picture = Picture_Sky(w, h, nSeed32, static_cast<int>(nFace));
	else if (kind == "cube")
		picture = Picture_CubeFace(w, h, nSeed32, static_cast<int>(nFace));
	else if (kind == "loadscreen")
		picture = Picture_LoadScreen(w, h, nSeed32);
	else if (kind == "spot")
		picture = Picture_Spot(w, h);
	else if (kind == "boardshadow")
		picture = Picture_BoardShadow(w, h);
	else if (kind == "banner")
		picture = Picture_SignageBanner(w, h, nSeed32);
	else if (kind == "banneralpha")
		picture = Picture_SignageAlpha(w, h);
	else if (kind == "fontatlas")
		picture = Picture_FontAtlas(w, h, nSeed32);
	else if (kind == "flat")
	{
		// Eight digits give the alpha too (RRGGBBAA, PNG only).
		const bool bAlpha = nArgs > 4 && strlen(pszArgs[4]) == 8;
		const uint32_t nColour = nArgs > 4 ? (bAlpha ? nSeed32 >> 8 : nSeed32) : 0xFFFFFF;
		picture = Picture_Flat(w, h, nColour, EndsWith(pszArgs[3], ".png") ? 4 : 3,
			bAlpha ? static_cast<uint8_t>(nSeed32 & 255) : 255);
	}
	else
	{
		fprintf(stderr, "imggen: unknown kind '%s'\n", kind.c_str());
		return false;
	}
	return Picture_WriteFile(picture, pszArgs[3]);
}

bool RunRecipe(const char* szRecipe, const std::string& folder)
{
	FILE* pFile = fopen(szRecipe, "r");
	if (!pFile)
	{
		fprintf(stderr, "imggen: cannot open %s\n", szRecipe);
		return false;
	}
	bool bOk = true;
	char szLine[512];
	int nLine = 0;
	while (fgets(szLine, sizeof szLine, pFile))
	{
		++nLine;
		if (char* pHash = strchr(szLine, '#'))
			*pHash = 0;
		const char* pszFields[7];
		int nFields = 0;
		for (char* pToken = strtok(szLine, " \t\r\n"); pToken && nFields < 7; pToken = strtok(nullptr, " \t\r\n"))
			pszFields[nFields++] = pToken;
		if (nFields == 0)
			continue;
		// The recipe names the file first; it must be a bare name inside the output folder.
		const std::string name = pszFields[0];
		if (nFields < 4 || nFields > 6 || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name[0] == '.')
		{
			fprintf(stderr, "imggen: %s:%d: expected <name> <kind> <width> <height> [seed] [face]\n", szRecipe, nLine);
			bOk = false;
			continue;
		}
		const std::string path = folder + "/" + name;
		const char* pszArgs[6] = {pszFields[1], pszFields[2], pszFields[3], path.c_str(),
			nFields > 4 ? pszFields[4] : nullptr, nFields > 5 ? pszFields[5] : nullptr};
		if (!Make(nFields, pszArgs))
			bOk = false;
	}
	fclose(pFile);
	return bOk;
}

}

int main(int nArgs, char** pszArgs)
{
	if (nArgs == 5 && strcmp(pszArgs[1], "hud") == 0)
		return HudAtlas_Make(pszArgs[2], pszArgs[3], pszArgs[4]) ? 0 : 1;
	if (nArgs == 4 && strcmp(pszArgs[1], "--recipe") == 0)
		return RunRecipe(pszArgs[2], pszArgs[3]) ? 0 : 1;
	return Make(nArgs - 1, pszArgs + 1) ? 0 : 1;
}
