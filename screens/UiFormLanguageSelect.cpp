/*
 * Lists the languages the player can switch to and passes a confirmed choice to the game. A click
 * delivers only the button, so the handler finds the language by comparing the caption with the
 * row texts, keeps it in a static member and asks for confirmation. A yes marks the change as
 * pending in g_game and closes the screens; the switch itself is not made here.
 */
#include "screens/UiFormLanguageSelect.h"

#include "game/frame/Game.h"
#include "game/sound/GameSounds.h"
#include "media/File.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "ui/UiControlPanel.h"
#include "ui/UiManagerBase.h"

#include <cwchar>

namespace
{
constexpr int k_nTextBack = 1;
constexpr int k_nTextTitle = 1730;
constexpr int k_nTextQuestion = 1732;

// One language with the text ids of its caption and description. Captions must differ from each
// other, since a click is matched to its row by caption alone.
struct LanguageRow
{
	LocalisationManager::Language eLanguage;
	int nCaption;
	int nDescription;
};

// In screen order, which is also the order captions are compared in.
constexpr LanguageRow k_aRows[UiFormLanguageSelect::k_nRows] = {
	{LocalisationManager::eLanguageEnglish, 1708, 1719},
	{LocalisationManager::eLanguageFrench, 1709, 1720},
	{LocalisationManager::eLanguageGerman, 1710, 1721},
	{LocalisationManager::eLanguageIndonesian, 1711, 1722},
	{LocalisationManager::eLanguageJapanese, 1712, 1723},
	{LocalisationManager::eLanguageKorean, 1713, 1724},
	{LocalisationManager::eLanguagePortuguese, 1714, 1725},
	{LocalisationManager::eLanguageRussian, 1715, 1726},
	{LocalisationManager::eLanguageSpanish, 1716, 1727},
	{LocalisationManager::eLanguageSimplifiedChinese, 1717, 1728},
	{LocalisationManager::eLanguageTraditionalChinese, 1718, 1729},
};

// The file opens where the manager's SetLanguage looks for it (documents folder, then bundle): a
// slot without a name, or whose file is missing, would only ever show English.
bool LanguageFileOpens(LocalisationManager::Language eSlot)
{
	const char* szName = g_localisationManager.aszFileNames[eSlot];
	File file;
	// The name is tested first, so Load is not called for a slot without one.
	return szName[0] != '\0' && file.Load(szName, File::eModeRead, File::eLocationDocumentsThenResources);
}

bool SameText(const WString& a, const WString& b)
{
	// Equal lengths are required first, which keeps the comparison from reading past the end of
	// the shorter text.
	return a.GetLength() == b.GetLength() &&
		std::wmemcmp(a.GetChars(), b.GetChars(), a.GetLength()) == 0;
}
}

LocalisationManager::Language UiFormLanguageSelect::m_langSelected = LocalisationManager::eLanguageEnglish;

UiFormFactory FormFactory_LanguageSelect = {[]() -> UiForm* { return new UiFormLanguageSelect; }};

UiFormLanguageSelect::UiFormLanguageSelect() : UiFormZembra(&FormFactory_LanguageSelect, false)
{
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	AddBackButton(&FormFactory_Options);
	AddBottomLeftButton(Text(k_nTextBack), &FormFactory_Options, 295);
	SetTitle(Text(k_nTextTitle));
	AddPanel();

	for (int i = 0; i < k_nRows; ++i)
	{
		const LanguageRow& row = k_aRows[i];
		// A skipped language leaves its entry in aRows unused, so the index stays the same as in
		// k_aRows.
		if (row.eLanguage == g_localisationManager.eLanguage || !LanguageFileOpens(row.eLanguage))
			continue;
		AddTextButtonWithDefaultStyle(aRows[i], Text(row.nCaption), OnSelectLanguageButtonClicked, Text(row.nDescription));
	}

	pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;
}

void UiFormLanguageSelect::OnSelectLanguageButtonClicked(UiControlButton* pButton)
{
	if (pButton == nullptr || pButton->pCaption == nullptr)
		return;
	// A copy: the caption's text may borrow from the table that a change would replace.
	WString caption;
	caption = pButton->pCaption->text.GetChars();
	for (const LanguageRow& row : k_aRows)
	{
		// Both sides come from the texts now in use, so the match works in whichever language the
		// menu is shown.
		if (SameText(caption, Text(row.nCaption)))
		{
			m_langSelected = row.eLanguage;
			break;
		}
	}
	// The callback gets no user data, so m_langSelected has to be set before the question opens.
	UiFormPopupYesOrNo_AreYouSure(Text(k_nTextQuestion), OnConfirmLanguageChange, nullptr, false);
}

void UiFormLanguageSelect::OnConfirmLanguageChange(bool bYes, void*)
{
	// After a no, m_langSelected keeps the clicked language, but nothing is pending and the game's
	// language stays as it is.
	if (!bYes)
		return;
	g_game.bLanguageChangePending = 1;
	g_game.nPendingLanguage = m_langSelected;
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, Game_Resume, false);
}
