#pragma once

class Game;

// The friend challenge's clock, the first stage of every play step in a challenge (game type 1),
// stood still while the start countdown runs. Waiting for Record, the Record button starts the
// sender's run; a running run ends when its clock passes the challenge's duration, and the
// receiver's run is judged there against the challenger's score (a tie loses). Both ends open the
// challenge screen. Nothing in other game types.
void GameChallenge_Step(Game& game);

// Transition callbacks of the challenge screens, on g_game. Starting a received challenge reports
// the attempt as not won first, then runs it from the challenger's start against the ghost.
void Game_StartChallengePlay();
// Runs the challenge again from its start: a received challenge after its result counts a respawn
// and reports the new attempt; the sender records again.
void Game_ChallengeSendRetry();

// The challenge's start pose: the board still at the start frame, and the camera at the start's
// camera position looking at the start unless the two lie too close to tell a direction.
void GameChallenge_PlaceAtStart();
