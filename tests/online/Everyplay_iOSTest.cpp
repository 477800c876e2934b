/*
 * Drives the recording glue with a scripted library and checks what the glue asks of it. Events
 * the script posts take effect only when MainQueue_RunTick runs, so a test acts, runs a tick and
 * then reads the globals or the list of calls; some tests call the finished callback directly and
 * need no tick. The callbacks, record time, restart count and waiting flag are globals shared with
 * the glue, which is why the fixture installs it before a test and removes it afterwards. The last
 * two tests do without the fixture: one formats user ids, the other makes and releases the glue
 * itself.
 */
#include "online/Everyplay_iOS.h"

#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "online/VlServer.h"
#include "platform/MainQueue.h"
#include "support/TempFolders.h"
#include "support/VideoGlue.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The recording library as a script: what the game asked of it, in order.
class ScriptedCapture : public VideoCapture
{
public:
	bool IsSupported() const override { return true; }
	void Start() override
	{
		calls.push_back("start");
		// Set at once, while the event waits in the main queue: IsRecording is already true before
		// the started callback has run.
		bRecording = true;
		PostEvent(eEventStarted);
	}
	void Stop() override
	{
		calls.push_back("stop");
		bRecording = false;
		PostEvent(eEventStopped);
	}
	bool IsRecording() const override { return bRecording; }
	void SnapshotFrame() override { calls.push_back("snapshot"); }
	void MergeSessionData(const std::string& sKey, const VideoSessionValue& value) override
	{
		calls.push_back("merge " + sKey);
		// The value is kept beside its key because the call list holds the key alone. Tests read
		// it with std::get, which throws if the glue sent another type.
		metadata.push_back({sKey, value});
	}
	void PlayLastRecording() override
	{
		calls.push_back("play");
		// Posted straight away, as if the player closed the view at once.
		PostEvent(eEventHidden);
	}
	void ShowCommunity() override { calls.push_back("community"); }

	// The library stopping by itself.
	void StopsByItself()
	{
		// Leaves no "stop" in the calls, so a stop the library made can be told from one the game
		// asked for.
		bRecording = false;
		PostEvent(eEventStopped);
	}

	bool bRecording = false;
	std::vector<std::string> calls;
	std::vector<std::pair<std::string, VideoSessionValue>> metadata;
};

// The glue with the scripted library, and the editor's three callbacks registered as it does.
class VideoGlue : public ::testing::Test
{
protected:
	void SetUp() override
	{
		VideoGlue_Install(capture);
		g_fnEveryplayRecordingStartedCallback = EveryplayRecordingStartedCallback;
		g_fnEveryplayRecordingFinishedCallback = EveryplayRecordingFinishedCallback;
		g_fnEveryplayHiddenCallback = EveryplayHiddenCallback;
		nSavedUserId = VlServer_nUserId;
		nSavedWorld = g_eCurrentWorld;
		bSavedRealistic = g_realism.bRealistic;
		bSavedGlitches = g_bCheatGlitches;
	}
	void TearDown() override
	{
		// Runs what is still queued while the glue, the callbacks and the capture exist, so no
		// event of this test is left for the next.
		MainQueue_RunTick();
		VideoGlue_Remove();
		g_fnEveryplayRecordingStartedCallback = nullptr;
		g_fnEveryplayRecordingFinishedCallback = nullptr;
		g_fnEveryplayHiddenCallback = nullptr;
		VlServer_nUserId = nSavedUserId;
		g_eCurrentWorld = nSavedWorld;
		g_realism.bRealistic = bSavedRealistic;
		g_bCheatGlitches = bSavedGlitches;
	}

	ScriptedCapture capture;
	int64_t nSavedUserId = -1;
	int32_t nSavedWorld = 0;
	bool bSavedRealistic = false;
	bool bSavedGlitches = false;
};

TEST_F(VideoGlue, AStartedRecordingDelaysTheReplay)
{
	Everyplay_GetCapture()->Start();
	EXPECT_EQ(g_fVideoRecordDelay, 0.0f) << "the event comes from the main queue";
	MainQueue_RunTick();
	EXPECT_EQ(g_fVideoRecordDelay, k_fVideoRecordStartDelay);
}

TEST_F(VideoGlue, AStopTooEarlyRestartsOnceThenTheNextStopFinishes)
{
	capture.Start();
	MainQueue_RunTick();
	// 0.6 is too early for a recording with no restarts yet, so the stop starts it again.
	g_fVideoRecordTime = 0.6f;
	capture.StopsByItself();
	MainQueue_RunTick();
	EXPECT_TRUE(g_bNotReadyToEndRecording);
	EXPECT_EQ(g_nVideoRecordingRestartCount, 1);
	EXPECT_EQ(capture.calls, (std::vector<std::string>{"start", "start"}));
	EXPECT_TRUE(capture.IsRecording());

	// Delivers the restart's own started event first, so that the second stop is handled in a tick
	// of its own.
	MainQueue_RunTick();
	capture.StopsByItself();
	MainQueue_RunTick();
	// Back at zero, so a later recording gets its own single restart.
	EXPECT_EQ(g_nVideoRecordingRestartCount, 0);
	EXPECT_EQ(capture.calls, (std::vector<std::string>{"start", "start", "merge skatepark", "merge realistic", "merge glitch",
								 "merge skatepark_id", "merge user_id", "play"}));
}

struct StopCase
{
	int32_t nRestartCount;
	float fRecordTime;
	bool bRestarts;
};

class StopRule : public VideoGlue, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopRule, RestartsOnlyAFreshRecordingThatStoppedTooEarly)
{
	g_nVideoRecordingRestartCount = GetParam().nRestartCount;
	g_fVideoRecordTime = GetParam().fRecordTime;
	// Called directly, without a tick: the outcome rests on the two globals set above.
	EveryplayRecordingFinishedCallback(nullptr);
	const bool bRestarted = !capture.calls.empty() && capture.calls[0] == "start";
	EXPECT_EQ(bRestarted, GetParam().bRestarts);
	// Reading back() needs at least one call, which holds because a case either restarts or ends
	// with "play".
	EXPECT_EQ(capture.calls.back() == "play", !GetParam().bRestarts);
}

// With a count of 0 the limit lies above 0.6 and no higher than 1.0. NaN restarts too, which a
// plain "time < limit" would not give, since such a comparison with NaN is false. A count other
// than 0 finishes however short the time, as 1 with 0.2 and 10 with 0.5 show.
INSTANTIATE_TEST_SUITE_P(Cases, StopRule,
	::testing::Values(StopCase{0, 0.6f, true}, StopCase{0, std::nanf(""), true}, StopCase{0, 1.0f, false},
		StopCase{10, 2.0f, false}, StopCase{10, 0.5f, false}, StopCase{1, 0.2f, false}));

TEST_F(VideoGlue, TheMetadataNamesTheParkTheOptionsAndTheUser)
{
	g_eCurrentWorld = 2;
	g_realism.bRealistic = true;
	g_bCheatGlitches = false;
	// Above 2147483647, so an id cut to 32 bits would not come out as the same text.
	VlServer_nUserId = 3000000000LL;
	g_nVideoRecordingRestartCount = k_nVideoRecordingEndedByEditor;
	g_fVideoRecordTime = 2.0f;
	EveryplayRecordingFinishedCallback(nullptr);
	ASSERT_EQ(capture.metadata.size(), 5u);
	EXPECT_EQ(capture.metadata[0].first, "skatepark");
	// The park goes out twice: its display name comes first, its index 2 follows as the fourth
	// entry.
	EXPECT_EQ(std::get<std::string>(capture.metadata[0].second), g_pWorldInfo[2].szDisplayName);
	EXPECT_EQ(std::get<bool>(capture.metadata[1].second), true);
	EXPECT_EQ(std::get<bool>(capture.metadata[2].second), false);
	EXPECT_EQ(std::get<int64_t>(capture.metadata[3].second), 2);
	EXPECT_EQ(capture.metadata[4].first, "user_id");
	EXPECT_EQ(std::get<std::string>(capture.metadata[4].second), "3000000000");

	capture.metadata.clear();
	VlServer_nUserId = -1;
	g_fVideoRecordTime = 2.0f;
	EveryplayRecordingFinishedCallback(nullptr);
	ASSERT_EQ(capture.metadata.size(), 5u);
	EXPECT_EQ(std::get<std::string>(capture.metadata[4].second), "") << "logged out";
}

TEST_F(VideoGlue, TheHiddenViewLetsTheEditorTakeInputAgain)
{
	g_bWaitingForVideoUi = true;
	capture.PlayLastRecording();
	// Still waiting: the hidden event is queued but has not been delivered.
	EXPECT_TRUE(g_bWaitingForVideoUi);
	MainQueue_RunTick();
	EXPECT_FALSE(g_bWaitingForVideoUi);
}

TEST_F(VideoGlue, WithoutTheGlueNothingStartsStopsOrRestarts)
{
	delete g_everyplayiOS;
	// Cleared by hand after the delete, so that VideoGlue_Remove in TearDown does not meet a
	// dangling pointer.
	g_everyplayiOS = nullptr;
	EXPECT_EQ(Everyplay_GetCapture(), nullptr);
	g_fVideoRecordTime = 0.2f;
	EveryplayRecordingFinishedCallback(nullptr);
	// The early stop is counted as a restart even though there is no capture to start.
	EXPECT_EQ(g_nVideoRecordingRestartCount, 1);
	EXPECT_TRUE(capture.calls.empty());
	g_fVideoRecordTime = 3.0f;
	EveryplayRecordingFinishedCallback(nullptr);
	EXPECT_TRUE(capture.calls.empty());
}

TEST_F(VideoGlue, EventsWithNoEditorOpenFindNullCallbacksAndDoNothing)
{
	g_fnEveryplayRecordingStartedCallback = nullptr;
	g_fnEveryplayRecordingFinishedCallback = nullptr;
	g_fnEveryplayHiddenCallback = nullptr;
	g_bWaitingForVideoUi = true;
	// Early enough to restart if a callback were registered, so the count of 0 and the single
	// "start" show that none ran.
	g_fVideoRecordTime = 0.1f;
	capture.Start();
	capture.StopsByItself();
	capture.PlayLastRecording();
	MainQueue_RunTick();
	EXPECT_EQ(g_fVideoRecordDelay, 0.0f);
	EXPECT_EQ(g_nVideoRecordingRestartCount, 0);
	EXPECT_TRUE(g_bWaitingForVideoUi);
	EXPECT_EQ(capture.calls, (std::vector<std::string>{"start", "play"}));
}

TEST(VideoGlueUserId, IsTheWholeSixtyFourBitNumber)
{
	// Room for the longest 64-bit number: 19 digits, a sign and the terminator make 21.
	char szText[24];
	Everyplay_UserIdText(3000000000LL, szText, sizeof(szText));
	EXPECT_STREQ(szText, "3000000000");
	Everyplay_UserIdText(-1, szText, sizeof(szText));
	EXPECT_STREQ(szText, "");
	Everyplay_UserIdText(INT64_MAX, szText, sizeof(szText));
	EXPECT_STREQ(szText, "9223372036854775807");
}

TEST(VideoGlueLifetime, InitialiseMakesTheDelegateAndTheRecorderFinaliseReleasesThem)
{
	TempFolders folders;
	// Needs every earlier test to have removed its glue, since a second Initialise is refused.
	ASSERT_EQ(g_everyplayiOS, nullptr);
	EXPECT_TRUE(Everyplay_Initialise());
	EXPECT_NE(g_everyplayiOS, nullptr);
	ASSERT_NE(VideoCapture_GetShared(), nullptr);
	EXPECT_EQ(VideoCapture_GetShared()->GetDelegate(), g_everyplayiOS);
	EXPECT_FALSE(Everyplay_Initialise()) << "made once";
	Everyplay_Finalise();
	EXPECT_EQ(g_everyplayiOS, nullptr);
	EXPECT_EQ(VideoCapture_GetShared(), nullptr);
}

}
