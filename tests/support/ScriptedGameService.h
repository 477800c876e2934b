#pragma once

#include "platform/GameService.h"
#include "platform/MainQueue.h"

#include <string>

// The game service's sign-in as a script: installed for the object's lifetime in place of the
// stand-in's own, it reports only what the test tells it to, through the same main-queue path.
// The service and the queue are fresh when it comes and when it goes.
class ScriptedGameService : public GameServiceAuthenticator
{
public:
	ScriptedGameService()
	{
		GameService_Reset();
		GameService_SetAuthenticator(this);
	}
	~ScriptedGameService() override
	{
		GameService_SetAuthenticator(nullptr);
		GameService_Reset();
		MainQueue_RunTick();
	}
	ScriptedGameService(const ScriptedGameService&) = delete;
	ScriptedGameService& operator=(const ScriptedGameService&) = delete;

	void Start() override { ++nStarts; }
	void AnswerLoginView(bool bYes) override { nAnswers += bYes ? 1 : 100; }
	void OpenServiceApp() override { ++nServiceAppOpened; }

	// The scripted reports.
	void ShowsView(const char* szPlayer = "local")
	{
		GameServiceLoginView view{szPlayer};
		GameService_PostReport(&view, k_nGameServiceErrorNone);
	}
	void Cancels() { GameService_PostReport(nullptr, k_nGameServiceErrorCancelled); }
	void SignsIn() { GameService_PostReport(nullptr, k_nGameServiceErrorNone); }
	void IsInProgress() { GameService_PostReport(nullptr, k_nGameServiceErrorInProgress); }

	// Runs the main queue until what the reports queued has run too.
	static void Deliver()
	{
		for (int i = 0; i < 4; ++i)
			MainQueue_RunTick();
	}

	int nStarts = 0;
	int nAnswers = 0;   // yes counts 1, no 100
	int nServiceAppOpened = 0;
};
