/*
 * Reads the credits file and turns its lines into labels in a scrolling panel. The first letter of
 * a line picks the label's size and the distance to the next one, and the shared cursor carries
 * the position from line to line, so the order in the file is the order on screen. Text is decoded
 * from UTF-8 on the way into a label.
 */
#include "screens/UiFormCredits.h"

#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "platform/TextInput.h"
#include "screens/ResourceLines.h"
#include "screens/ScreenFactories.h"
#include "ui/UiControlPanel.h"

#include <cstdio>
#include <vector>

namespace
{
constexpr int k_nTextBack = 1;
constexpr int k_nTextTitle = 441;
constexpr int k_nLineWidth = 570;
constexpr float k_fHeadingScale = 0.5f;
constexpr float k_fNameScale = 0.9f;
constexpr int k_nHeadingAdvance = 40;
constexpr int k_nNameAdvance = 80;
// The credits are a few dozen short lines.
constexpr int k_nCreditsFileMostBytes = 65536;

// Characters outside the 16-bit range the font draws become '?'.
WString WideText(const std::string& sUtf8)
{
	// UTF-8 never holds more characters than bytes, so this is enough for any line, with one place
	// to spare.
	std::vector<char32_t> codes(sUtf8.size() + 1);
	const int nCount = TextInput_DecodeUtf8(sUtf8.data(), sUtf8.size(), codes.data(), int(codes.size()));
	std::vector<wchar_t> wide;
	wide.reserve(size_t(nCount) + 1);
	// U+00E9 is kept, while U+1F600 lies above 0xffff and becomes a single '?'.
	for (int i = 0; i < nCount; ++i)
		wide.push_back(codes[size_t(i)] <= 0xffff ? wchar_t(codes[size_t(i)]) : L'?');
	// The assignment below gets only a pointer, so the text needs its closing zero.
	wide.push_back(0);
	WString text;
	text = wide.data();
	return text;
}
}

UiFormFactory FormFactory_Credits = {[]() -> UiForm* { return new UiFormCredits; }};

UiFormCredits::UiFormCredits() : UiFormZembra(&FormFactory_Credits, false)
{
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	SetTitle(g_localisationManager.GetText(k_nTextTitle));
	AddBackButton(&FormFactory_HelpAndOptions);
	AddBottomLeftButton(g_localisationManager.GetText(k_nTextBack), &FormFactory_HelpAndOptions, 295);
	AddPanel();

	std::vector<std::string> lines;
	// A failed read is only noted; the screen still opens with its title and its way back.
	if (!ResourceLines_Read(k_szCreditsFileName, k_nCreditsFileMostBytes, lines))
		std::fprintf(stderr, "%s: cannot be read; the credits stay empty\n", k_szCreditsFileName);
	for (size_t i = 0; i < lines.size(); ++i)
	{
		const std::string& sLine = lines[i];
		if (sLine.empty() || sLine[0] == '#')
			continue;
		// The length test guards the look at the second character: a lone "h" ends up in the note
		// below. "h Music" gives the heading "Music".
		if (sLine.size() >= 2 && (sLine[0] == 'h' || sLine[0] == 'n') && sLine[1] == ' ')
			AddCreditLine(sLine.substr(2), sLine[0] == 'h');
		else if (sLine.size() >= 2 && sLine[0] == 'l' && sLine[1] == ' ')
			AddLicenceLine(sLine.substr(2));
		else
			std::fprintf(stderr, "%s line %zu: none of \"h <heading>\", \"n <name>\", \"l <licence>\", skipped\n",
				k_szCreditsFileName, i + 1);
	}

	pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;
}

void UiFormCredits::AddLicenceLine(const std::string& sUtf8)
{
	// A name leaves room for a heading above the next name; a licence takes the upper half of that
	// room, right under the name it belongs to, so that it never reads as the next name's.
	cursor.y -= k_nNameAdvance - k_nHeadingAdvance;
	AddCreditLine(sUtf8, true);
	// A name drawn from cursor 100 leaves it at 180. The licence steps back to 140, is drawn at
	// 190 and advances to 180, and this line makes it 220, which gives the next line its full
	// distance again.
	cursor.y += k_nNameAdvance - k_nHeadingAdvance;
}

// Adds to the current container, so it has to run while that is still the panel. The label sits 50
// below the cursor, and a heading then moves the cursor by 40, a name by 80.
void UiFormCredits::AddCreditLine(const std::string& sUtf8, bool bHeading)
{
	UiControlLabel::ConstructionProperties settings = DefaultLabelStyle(WideText(sUtf8));
	settings.fScaleX = settings.fScaleY = bHeading ? k_fHeadingScale : k_fNameScale;
	UiControlLabel* pLine = new UiControlLabel(settings);
	pLine->SetPosition(cursor.x, cursor.y + 50);
	pLine->SetSize(k_nLineWidth, 92);
	pLine->CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	pContainer->AddManagedControl(*pLine);
	cursor.y += bHeading ? k_nHeadingAdvance : k_nNameAdvance;
}
