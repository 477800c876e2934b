#pragma once

// The medal colours as the font's colour codes: character 1, then alpha factor, blue, green and
// red. Character 2 ends such a colour and returns to the text's own. The HUD and the mission
// screens print medals with the same codes, so a medal looks the same wherever it is named.
inline constexpr wchar_t k_szGoldColour[] = {1, 247, 107, 221, 232, 0};
inline constexpr wchar_t k_szSilverColour[] = {1, 247, 170, 170, 170, 0};
inline constexpr wchar_t k_szBronzeColour[] = {1, 247, 87, 157, 200, 0};
inline constexpr wchar_t k_szColourEnd[] = {2, 0};
