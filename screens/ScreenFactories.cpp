#include "screens/ScreenFactories.h"

#include "screens/UiFormEmpty.h"

namespace
{

template <UiFormFactory* pIdentity> UiForm* MakePassThrough()
{
	return new UiFormEmpty(pIdentity);
}

}

UiFormFactory FormFactory_Main = {MakePassThrough<&FormFactory_Main>};
UiFormFactory FormFactory_Reset = {MakePassThrough<&FormFactory_Reset>};
UiFormFactory FormFactory_ReplayEdit = {MakePassThrough<&FormFactory_ReplayEdit>};
UiFormFactory FormFactory_Missions = {MakePassThrough<&FormFactory_Missions>};
UiFormFactory FormFactory_MissionFinished = {MakePassThrough<&FormFactory_MissionFinished>};
UiFormFactory FormFactory_MissionIntro = {MakePassThrough<&FormFactory_MissionIntro>};
UiFormFactory FormFactory_News = {MakePassThrough<&FormFactory_News>};
UiFormFactory FormFactory_ServerFirstLogin = {MakePassThrough<&FormFactory_ServerFirstLogin>};
UiFormFactory FormFactory_ChallengeAccept = {MakePassThrough<&FormFactory_ChallengeAccept>};
UiFormFactory FormFactory_ChallengeSend = {MakePassThrough<&FormFactory_ChallengeSend>};
UiFormFactory FormFactory_TrickBook = {MakePassThrough<&FormFactory_TrickBook>};
UiFormFactory FormFactory_GapBook = {MakePassThrough<&FormFactory_GapBook>};
UiFormFactory FormFactory_Skateparks = {MakePassThrough<&FormFactory_Skateparks>};
UiFormFactory FormFactory_Customise = {MakePassThrough<&FormFactory_Customise>};
UiFormFactory FormFactory_Achievements = {MakePassThrough<&FormFactory_Achievements>};
UiFormFactory FormFactory_HelpAndOptions = {MakePassThrough<&FormFactory_HelpAndOptions>};
UiFormFactory FormFactory_ServerLogin = {MakePassThrough<&FormFactory_ServerLogin>};
UiFormFactory FormFactory_Challenges = {MakePassThrough<&FormFactory_Challenges>};
UiFormFactory FormFactory_LeaderboardList = {MakePassThrough<&FormFactory_LeaderboardList>};
