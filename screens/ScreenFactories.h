#pragma once

#include "ui/UiFormFactory.h"

#include <cstdint>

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
extern UiFormFactory FormFactory_ChallengesView;
extern UiFormFactory FormFactory_ChallengeIntro;
extern UiFormFactory FormFactory_TrickBook;
extern UiFormFactory FormFactory_GapBook;
extern UiFormFactory FormFactory_Skateparks;
extern UiFormFactory FormFactory_Customise;
extern UiFormFactory FormFactory_SkateboardSelect;
extern UiFormFactory FormFactory_WheelColour;
extern UiFormFactory FormFactory_BoardCustomisation;
extern UiFormFactory FormFactory_PicturePicker;
extern UiFormFactory FormFactory_PurchaseDeck;
extern UiFormFactory FormFactory_Achievements;
extern UiFormFactory FormFactory_HelpAndOptions;
extern UiFormFactory FormFactory_ServerLogin;
extern UiFormFactory FormFactory_ServerAccounts;
extern UiFormFactory FormFactory_Challenges;
extern UiFormFactory FormFactory_LeaderboardList;
extern UiFormFactory FormFactory_Leaderboard;
extern UiFormFactory FormFactory_ReplayScore;
extern UiFormFactory FormFactory_Help;
extern UiFormFactory FormFactory_Options;
extern UiFormFactory FormFactory_Credits;
extern UiFormFactory FormFactory_LanguageSelect;
extern UiFormFactory FormFactory_PrivacyStatement;

// The name a screen's identity goes by in a run's report ("Main", "Reset", "PopupMessage"); null
// for a factory without one.
const char* ScreenFactories_GetName(const UiFormFactory* pFactory);

// Every screen the game constructs notes its identity here (the game's screen base does it). The
// newest k_nScreenRingSize are kept in a fixed ring, so noting never allocates.
constexpr int32_t k_nScreenRingSize = 64;
void ScreenFactories_NoteConstructed(const UiFormFactory* pFactory);
// Screens noted since the start (or the last clear), the oldest ones the ring lost included.
int32_t ScreenFactories_GetNotedTotal();
// The kept identities, oldest first: n from 0 to min(total, ring size) - 1; null outside.
const UiFormFactory* ScreenFactories_GetNoted(int32_t n);
void ScreenFactories_ClearNoted();
