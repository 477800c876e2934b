#include "screens/ScreenFactories.h"

UiFormFactory FormFactory_MissionIntro = {nullptr};
UiFormFactory FormFactory_ChallengeAccept = {nullptr};
UiFormFactory FormFactory_ChallengeSend = {nullptr};
