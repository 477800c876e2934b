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
UiFormFactory FormFactory_WorldLoadFail = {MakePassThrough<&FormFactory_WorldLoadFail>};
UiFormFactory FormFactory_ServerFirstLogin = {MakePassThrough<&FormFactory_ServerFirstLogin>};
UiFormFactory FormFactory_ChallengeAccept = {MakePassThrough<&FormFactory_ChallengeAccept>};
UiFormFactory FormFactory_ChallengeSend = {MakePassThrough<&FormFactory_ChallengeSend>};
