#pragma once

#include "ui/UiFormFactory.h"

// The screens the game core opens from play. Each factory makes its screen once that screen
// exists; until then it makes the pass-through screen (UiFormEmpty) under its own identity, so
// leaving play for it returns straight to play.
extern UiFormFactory FormFactory_Main;
extern UiFormFactory FormFactory_Reset;
extern UiFormFactory FormFactory_ReplayEdit;
extern UiFormFactory FormFactory_Missions;
extern UiFormFactory FormFactory_MissionFinished;
extern UiFormFactory FormFactory_MissionIntro;
extern UiFormFactory FormFactory_News;
extern UiFormFactory FormFactory_WorldLoadFail;
extern UiFormFactory FormFactory_ServerFirstLogin;
extern UiFormFactory FormFactory_ChallengeAccept;
extern UiFormFactory FormFactory_ChallengeSend;
extern UiFormFactory FormFactory_TrickBook;
extern UiFormFactory FormFactory_GapBook;
extern UiFormFactory FormFactory_Skateparks;
extern UiFormFactory FormFactory_Customise;
extern UiFormFactory FormFactory_Achievements;
extern UiFormFactory FormFactory_HelpAndOptions;
extern UiFormFactory FormFactory_ServerLogin;
extern UiFormFactory FormFactory_Challenges;
extern UiFormFactory FormFactory_LeaderboardList;
