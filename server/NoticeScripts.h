#pragma once
// The scripts of what the operator hands out and what the game reports: news, gifts, assets, video
// challenges, session times, daily activity and video views.
#include "server/ScriptContext.h"

void NoticeScripts_GetNews(ScriptContext& ctx);
void NoticeScripts_GetAllGifts(ScriptContext& ctx);
void NoticeScripts_RevokeGift(ScriptContext& ctx);
void NoticeScripts_GetAssetInfo(ScriptContext& ctx);
void NoticeScripts_GetVideoChallenges(ScriptContext& ctx);
void NoticeScripts_PostSessionTimes(ScriptContext& ctx);
void NoticeScripts_Dau(ScriptContext& ctx);
void NoticeScripts_VideoViewed(ScriptContext& ctx);
