/*
 * Drives a video-challenge reply from its wire bytes to the markers on the world overlay. The
 * fixture puts a scripted transport under the server client and a fresh overlay in the game's
 * global state; a helper then posts the request, answers it and runs the main queue once. Results
 * are read from the overlay's used list and texture coordinates, and from the global challenge
 * list that the markers point into. A second group calls the completion callback directly, to
 * check when it must add nothing.
 */
#include "online/VlServerPostCompleteCallback.h"

#include "game/frame/Game.h"
#include "game/park/WorldOverlay.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/Folders.h"
#include "platform/MainQueue.h"
#include "protocol/WireWriter.h"
#include "support/FakeTransport.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "ui/PackedImageCoords.h"
#include "ui/PackedImageCoords.inc"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// One record of the scripted reply. It has no position, because Answer derives x from the record's
// index.
struct Challenge
{
	int32_t nPark;
	const char* szTitle;
	const char* szTag;
};

// The game's world overlay in park 3 (no park loaded: markers keep their heights), the server
// client on a scripted transport with the game's reply callback, and video challenges to answer.
class VideoMarkers : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		VlServer_ResetState();
		VlServer_SetBaseAddress("https://game.invalid");
		VlServer_SetTransport(&transport);
		g_vlServerPostCompleteCallback = VlServerPostCompleteCallback;
		pOverlay = new WorldOverlay();
		g_game.pWorldOverlay = pOverlay;
		nWorldBefore = g_eCurrentWorld;
		g_eCurrentWorld = 3;
	}

	void TearDown() override
	{
		// Cleared before the delete so that the game never holds a dangling pointer. The delete
		// uses the fixture's own pointer, since a test may already have nulled the global one.
		g_game.pWorldOverlay = nullptr;
		delete pOverlay;
		g_eCurrentWorld = nWorldBefore;
		// The list is global and one test writes to it directly, so its items would otherwise
		// carry over.
		g_videoChallengeList = VideoChallengeList();
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		Folders_Reset();
		GLTest::TearDown();
	}

	// Asks for the park's challenges and answers with these, as the server would.
	void Answer(const std::vector<Challenge>& challenges)
	{
		// A failure here returns from this helper only, not from the calling test.
		ASSERT_TRUE(VlServer_PostGetVideoChallenges(3));
		WireWriter w;
		w.WriteI32(1);
		w.WriteI32(int32_t(challenges.size()));
		int n = 0;
		for (const Challenge& c : challenges)
		{
			w.WriteI32(c.nPark);
			w.WriteI32(1000 * n);   // x, y, z and the angle in thousandths
			w.WriteI32(2000);
			w.WriteI32(-3000);
			w.WriteI32(500);
			w.WriteTerminatedText(c.szTitle);
			w.WriteTerminatedText(c.szTag);
			w.WriteTerminatedText("vid");
			++n;
		}
		transport.Reply(transport.Last()->id, 200, "application/octet-stream", w.Bytes());
		MainQueue_RunTick();
	}

	// The markers oldest first (the overlay keeps the newest at its head).
	std::vector<const WorldOverlay::Element*> Markers() const
	{
		std::vector<const WorldOverlay::Element*> markers;
		// Inserting at the front reverses the head-first list: C, B, A comes out as A, B, C.
		for (const WorldOverlay::Element* p = pOverlay->pUsedList; p; p = p->pNext)
			markers.insert(markers.begin(), p);
		return markers;
	}

	// The icon the n-th marker's square shows: its first corner's texture coordinates.
	std::pair<float, float> IconCorner(int n) const
	{
		// A square takes four corners, so marker 2 starts at corner 8.
		const float* pfUV = reinterpret_cast<const float*>(pOverlay->texCoord.pData + 4 * n * pOverlay->texCoord.nStride);
		return {pfUV[0], pfUV[1]};
	}
	// Turns the icon's pixel position into a fraction of the texture size; the tests compare the
	// result for exact equality.
	std::pair<float, float> Expected(const PackedImageCoords& icon) const
	{
		return {float(icon.nLeft) / float(pOverlay->iconTexture.nWidth),
			float(icon.nTop) / float(pOverlay->iconTexture.nHeight)};
	}

	TempFolders temp;
	FakeTransport transport;
	WorldOverlay* pOverlay = nullptr;
	int32_t nWorldBefore = -1;
};

}   // namespace

TEST_F(VideoMarkers, EachChallengeOfTheParkBecomesAMarkerWithItsBrandIcon)
{
	Answer({{3, "Plain", "scx"}, {3, "Cruz", "sc"}, {4, "Elsewhere", "sc"}, {3, "League \x80", "sls"},
		{3, "Untagged", ""}});
	ASSERT_EQ(g_postStateDataArray[eVlServerPost_GetVideoChallenges].eState, eVlServerPostState_Done);
	const std::vector<const WorldOverlay::Element*> markers = Markers();
	ASSERT_EQ(markers.size(), 4u) << "the other park's challenge gets none";
	// Item 2 belongs to park 4, so the markers go from item 1 straight to item 3.
	const int anItems[] = {0, 1, 3, 4};
	for (int n = 0; n < 4; ++n)
	{
		EXPECT_EQ(markers[n]->eKind, WorldOverlay::eElementVideo) << n;
		EXPECT_EQ(markers[n]->pUser, &g_videoChallengeList.items[anItems[n]]) << n;
	}
	// Marker 2 is item 3, whose x was sent as 1000 * 3 thousandths.
	const VL::Vec3 v3Third = markers[2]->v3Position;
	EXPECT_NEAR(v3Third.x, 3.0f, 1e-5f) << "the item's own place";
	EXPECT_NEAR(v3Third.y, 2.0f, 1e-5f);
	EXPECT_NEAR(v3Third.z, -3.0f, 1e-5f);
	// Byte 0x80 is the euro sign in Windows-1252.
	EXPECT_EQ(std::wstring(markers[2]->text.GetChars()), L"League \u20AC");
	EXPECT_EQ(IconCorner(0), Expected(g_packedImageCoords_tag)) << "\"scx\" only begins like a brand";
	EXPECT_EQ(IconCorner(1), Expected(g_packedImageCoords_santaCruz));
	EXPECT_EQ(IconCorner(2), Expected(g_packedImageCoords_sls_shield));
	EXPECT_EQ(IconCorner(3), Expected(g_packedImageCoords_tag));
}

struct IgnoredCase
{
	const char* szName;
	VlServerPostType eType;
	VlServerPostState eState;
	bool bOverlay;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes.
void PrintTo(const IgnoredCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class VideoMarkersIgnored : public VideoMarkers, public ::testing::WithParamInterface<IgnoredCase>
{
};

TEST_P(VideoMarkersIgnored, AddNothing)
{
	const IgnoredCase& c = GetParam();
	// One challenge in the current park, so a marker would appear if the callback went ahead.
	g_videoChallengeList.nCount = 1;
	g_videoChallengeList.items[0].nPark = 3;
	// The fixture's pOverlay stays valid, so the check below can still read its list.
	if (!c.bOverlay)
		g_game.pWorldOverlay = nullptr;
	VlServerPostCompleteCallback(c.eType, c.eState, nullptr);
	EXPECT_EQ(pOverlay->pUsedList, nullptr);
}

// Each case breaks one condition of the accepted call and keeps the other two.
INSTANTIATE_TEST_SUITE_P(Replies, VideoMarkersIgnored, ::testing::Values(
	IgnoredCase{"failed", eVlServerPost_GetVideoChallenges, eVlServerPostState_Failed, true},
	IgnoredCase{"another request", eVlServerPost_GetNews, eVlServerPostState_Done, true},
	IgnoredCase{"no overlay", eVlServerPost_GetVideoChallenges, eVlServerPostState_Done, false}));

TEST_F(VideoMarkers, AnEmptyListAddsNothing)
{
	Answer({});
	EXPECT_EQ(pOverlay->pUsedList, nullptr);
}
