#pragma once

class Game;

// The friend challenge's clock, the first stage of every play step in a challenge (game type 1),
// stood still while the start countdown runs. Waiting for Record, the Record button starts the
// sender's run; a running run ends when its clock passes the challenge's duration, and the
// receiver's run is judged there against the challenger's score (a tie loses). Both ends open the
// challenge screen. Nothing in other game types.
void GameChallenge_Step(Game& game);
