#pragma once

#include <cstdint>

// The staged start-up's states, one call per frame through Game::InitialiseUpdate (GameFrame.h).
// Each does its state's work and answers true when the state is done (it then advances), false when
// it must run again next frame. Main thread only.

// Puts the states into the start-up table; the state number and the sub-steps are left as they are.
void StartUp_InstallStates();

// The park a run started from outside asks for (0 to 24), loaded at start-up as if it had been
// played last; -1, the default, leaves the park played last. A park that does not load falls back
// to the first park as in play.
void StartUp_SetFirstPark(int32_t nPark);
int32_t StartUp_FirstParkAsked();

// The start of park nPark's row a run started from outside begins at instead of the first; -1,
// the default, begins at the first. It holds only for that park: a park that falls back to the
// first park begins at the first park's first start, and a start outside the row is ignored.
void StartUp_SetFirstStart(int32_t nPark, int32_t nStart);
// The start to begin park nPark at: the one asked for when it was asked for that park, else 0.
int32_t StartUp_FirstStartOf(int32_t nPark);

// 1: the social glue, the server client with the stored accounts, its first requests and the
// login, the configuration, the replay rings, the physics world, the cloud, the device-wide
// statistics, the move of old park files and the player's statistics.
bool StartUp_ServicesAndRecords();
// 2: one batch of the samples a call; done after the fifth call (StartUpSamples.cpp).
bool StartUp_Samples();
// 3: the picture cache and the UI font (and FreeType), each unless one exists, a call each; the CJK
// font's fallback face a call more, and before its face the pages of its atlas picture a share a
// call where the heap keeps freed pages; the font's background band in any case.
bool StartUp_UiFont();
// 4: the UI manager at the UI's size.
bool StartUp_UiManager();
// 5: the HUD.
bool StartUp_Hud();
// 6: the touch table and the touch effect; the next call the scene target; the third the camera
// and the park overlay.
bool StartUp_TouchesAndCamera();
// 7: the built-in board, a share a call (Skateboard::BuildStep), then with the wear of the board
// slot in use.
bool StartUp_Board();
// 8: the hand, and the board's first place before any park.
bool StartUp_Hand();
// 9: the signage countdown and the load of the park played last.
bool StartUp_ParkLoadStarts();
// 10: one loading step of the park a call (its signage and sky pictures first:
// Game::KeepLoadingWorld); a park that fails gives way to the first park.
bool StartUp_ParkLoading();
// 11, 12: the park's sky cube map and its board reflection cube map.
bool StartUp_FirstSky();
bool StartUp_SecondSky();
// 13: the park's ambience.
bool StartUp_Ambience();
// 14: the board and camera at the park's first start (or the one StartUp_SetFirstStart asked
// for), dropped to the ground.
bool StartUp_BoardPlacement();
// 15: every locked mission unlocked.
bool StartUp_Missions();
// 16, 17: the deck and grip pictures of the board slot in use, from their files or, when those
// are gone, from the pictures folder by their stored addresses.
bool StartUp_DeckPicture();
bool StartUp_GripPicture();
// 18: wheel colour and board slots, the mode start-up ends in, the gifts and deck catalogue
// requests; true.
bool StartUp_Finish();

// After a call of state nState that took fCallMs of wall time: where the heap keeps freed pages, a
// call that left time in its frame touches the heap's next pages for the rest of its share of the
// frame (or PageWarmer's counted share) and gives them back, so that the large blocks of the states
// to come are carved from mapped pages. Never in or after the last state that makes large blocks
// (13); adds no call.
void StartUp_TouchNextPages(int32_t nState, double fCallMs);

// The name of the user's statistics file: "stats_<id>.bin" with the whole 64-bit user id for an id
// of 0 or more (the same name "%d" gives every id below 2^31), else "stats.bin".
void StartUp_StatsFileName(int64_t nUserId, char* szName, int nSize);
