#pragma once

// The files a downloaded park is made of, as its download list names them, without folders.

// Park 2's files, null-ended. Older versions of the game kept them among the caches; start-up moves
// any it still finds there into the support folder.
extern const char* const g_pszFiles_skatepark02[];
