#pragma once

// The user's preferred language as a tag like "fr-FR", "zh-Hans-CN" or "en", taken from the first
// of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set and not empty ("C" and "POSIX" are
// English, as is nothing set at all). Writes at most nSize - 1 characters and a zero.
void Locale_GetPreferredLanguageTag(char* szOut, int nSize);
