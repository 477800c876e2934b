#pragma once

#include "ui/UiFormFactory.h"

// The identities of the later screens, which the game compares with the screen on top. Each
// factory makes its screen once that screen exists; until then it makes none.
extern UiFormFactory FormFactory_MissionIntro;
extern UiFormFactory FormFactory_ChallengeAccept;
extern UiFormFactory FormFactory_ChallengeSend;
