#pragma once

#include "media/WString.h"

// Cleans names the game shows or sends: every occurrence of a black-listed word, in any letter
// case, is overwritten character for character, unless it lies inside an occurrence of a
// white-listed word (so harmless words that contain a black word survive). The lists come from
// "badwords.txt" and "goodwords.txt" (documents folder first, then the bundle): one word a line,
// each line ended by LF (optionally CR LF); byte 0x80 stands for the euro sign.

extern WString* LanguageFilter_pstrBlackList;
extern int LanguageFilter_nBlackListCount;
extern WString* LanguageFilter_pstrWhiteList;
extern int LanguageFilter_nWhiteListCount;

// Loads both lists, replacing any loaded before. A missing file leaves its list empty.
void LanguageFilter_Initialise();

// Frees both lists.
void LanguageFilter_Finalise();

// Filters a zero-terminated byte string in place (null and empty stay as they are). Replaced
// characters become '-' whatever the character argument.
void LanguageFilter_ReplaceWithCharacter(char* szText, char cReplacement);

// Filters a wide string and assigns the result back to it; replaced characters become '-'.
void LanguageFilter_ReplaceWithCharacter(WString& text, wchar_t cReplacement);
