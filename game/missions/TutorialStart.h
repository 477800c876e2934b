#pragma once

class Game;

// The first park's tutorial, started from play once the camera has settled (two seconds into the
// run): g_bGoIntoTutorialWhenCameraSettles opens the next unpassed tutorial's intro at once,
// g_bResumeTutorial moves on past the tutorials passed meanwhile and fades into the next one.
// Tutorials the player went past unpassed count as skipped; with none left the tutorial is done
// for this run (g_bTutorialCompleteThisRun). Other parks only settle that mark.
void TutorialStart_Step(Game& game);
