#include "ScreenFixture.h"

#include "game/BoardOnGround.h"
#include "game/camera/Camera.h"
#include "game/camera/StartPlacement.h"
#include "game/missions/SessionMarker.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormReset.h"
#include "world/WorldInfo.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr int k_nSetMarker = 1398;
constexpr int k_nResetMarker = 1400;
constexpr int k_nResetPosition = 1448;

bool SameBits(const VL::Vec3& a, const VL::Vec3& b)
{
	return std::memcmp(&a, &b, sizeof(VL::Vec3)) == 0;
}

// The reset menu over the game's board on flat ground, with a camera of its own.
class UiFormResetTest : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		ASSERT_TRUE(BoardOnGround_Create(pWorld, pGround, pBody));
		g_pCamera = &camera;
		camera.transform.v3Translation = VL::Vec3(1.5f, 4.0f, 9.25f);
	}

	void TearDown() override
	{
		g_pCamera = nullptr;
		BoardOnGround_Destroy(pWorld, pGround, pBody);
		g_bCustomSessionMarker = false;
		g_sessionMarker = SessionMarker();
		ScreenFixture::TearDown();
	}

	UiFormReset* OpenMenu() { return static_cast<UiFormReset*>(Open(&FormFactory_Reset)); }

	// The board on a 30 degree slope, heading a little to the side, with the camera behind it (a
	// board facing the camera is turned round by the respawn).
	void StandOnSlope()
	{
		VL::Mat33 m33Slope, m33Heading;
		m33Slope.SetRotation(VL::Vec3(1.0f, 0.0f, 0.0f), 0.5235988f);
		m33Heading.SetRotation(VL::Vec3(0.0f, 1.0f, 0.0f), 0.3f);
		VL::MFrame frame;
		frame.m33Rotation = m33Heading * m33Slope;
		frame.v3Translation = VL::Vec3(12.0f, 3.5f, -7.0f);
		pBody->SetFrame(frame);
		camera.transform.v3Translation = frame.v3Translation - frame.m33Rotation[2] * 10.0f + VL::Vec3(0.0f, 3.0f, 0.0f);
	}

	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
	Camera camera;
};

}

TEST_F(UiFormResetTest, RowsStandUnderTheTitleWithTheResetPositionRowApart)
{
	UiFormReset* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(pMenu->setMarker.button.nY, 170);
	EXPECT_EQ(pMenu->resetMarker.button.nY, 290);
	EXPECT_EQ(pMenu->resetPosition.button.nY, 460);
	EXPECT_EQ(pMenu->resetPosition.description.nY, 510);
	EXPECT_EQ(pMenu->pPanel, nullptr);
	EXPECT_EQ(FindButton(k_nSetMarker), &pMenu->setMarker.button);
	EXPECT_EQ(FindButton(k_nResetMarker), &pMenu->resetMarker.button);
	EXPECT_EQ(FindButton(k_nResetPosition), &pMenu->resetPosition.button);
}

TEST_F(UiFormResetTest, TheMarkerStandsUpStraightWhereTheBoardIs)
{
	StandOnSlope();
	ASSERT_NE(OpenMenu(), nullptr);
	Tap(*FindButton(k_nSetMarker));
	ASSERT_TRUE(g_bCustomSessionMarker);
	const VL::MFrame& marker = g_sessionMarker.boardFrame;
	EXPECT_TRUE(SameBits(marker.m33Rotation[0], pBody->frame.m33Rotation[0]));
	EXPECT_TRUE(SameBits(marker.m33Rotation[2], pBody->frame.m33Rotation[2]));
	EXPECT_TRUE(SameBits(marker.m33Rotation[1], VL::Vec3(0.0f, 1.0f, 0.0f)));
	EXPECT_TRUE(SameBits(marker.v3Translation, pBody->frame.v3Translation));
	EXPECT_TRUE(SameBits(g_sessionMarker.v3CameraPosition, camera.transform.v3Translation));
}

TEST_F(UiFormResetTest, TheSetRowDimsWhileTheBoardStandsExactlyOnTheMarker)
{
	UiFormReset* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(Alpha(pMenu->setMarker.button), 1.0f);
	Tap(pMenu->setMarker.button);
	Steps(1);
	EXPECT_EQ(Alpha(pMenu->setMarker.button), 0.5f);
	EXPECT_EQ(Alpha(pMenu->resetMarker.button), 1.0f);
	VL::MFrame moved = pBody->frame;
	moved.v3Translation.x += 0.001f;
	pBody->SetFrame(moved);
	Steps(1);
	EXPECT_EQ(Alpha(pMenu->setMarker.button), 1.0f);
	for (const UiControlLabel* pLabel : {&pMenu->setMarker.description, &pMenu->resetMarker.description})
		EXPECT_EQ(pLabel->fAlpha, 1.0f);
}

TEST_F(UiFormResetTest, WithoutAMarkerTheResetRowIsDimmedAndStillClears)
{
	UiFormReset* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	Steps(1);
	EXPECT_EQ(Alpha(pMenu->resetMarker.button), 0.5f);
	EXPECT_EQ(pMenu->resetMarker.description.fAlpha, 1.0f);
	Tap(pMenu->resetMarker.button);
	EXPECT_FALSE(g_bCustomSessionMarker);

	Tap(pMenu->setMarker.button);
	ASSERT_TRUE(g_bCustomSessionMarker);
	Tap(pMenu->resetMarker.button);
	EXPECT_FALSE(g_bCustomSessionMarker);
}

TEST_F(UiFormResetTest, ResetPositionResumesPlayOnTheMarker)
{
	StandOnSlope();
	UiFormReset* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	Tap(pMenu->setMarker.button);
	const VL::MFrame marker = g_sessionMarker.boardFrame;
	VL::MFrame away = pBody->frame;
	away.v3Translation = VL::Vec3(-40.0f, 2.0f, 30.0f);
	pBody->SetFrame(away);
	pBody->v3Velocity = VL::Vec3(3.0f, 0.0f, 1.0f);
	g_eGameMode = eGameModeMenus;

	Tap(pMenu->resetPosition.button);
	Steps(60);
	EXPECT_EQ(pManager->GetTopForm(), nullptr);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_TRUE(SameBits(pBody->frame.v3Translation, marker.v3Translation));
	for (int nRow = 0; nRow < 3; ++nRow)
		EXPECT_TRUE(SameBits(pBody->frame.m33Rotation[nRow], marker.m33Rotation[nRow])) << nRow;
	EXPECT_TRUE(SameBits(pBody->v3Velocity, VL::Vec3()));
	EXPECT_TRUE(SameBits(pBody->v3AngularVelocity, VL::Vec3()));
}

// Without a marker the respawn's own rule applies: the first park's start nearest the board.
TEST_F(UiFormResetTest, ResetPositionWithoutAMarkerGoesToTheNearestStart)
{
	const int32_t nWorldBefore = g_eCurrentWorld;
	g_eCurrentWorld = 0;
	const WorldInfo& park = g_pWorldInfo[0];
	ASSERT_GE(park.nNumStartPositions, 2);
	const VL::Vec3 v3NearSecond = park.pStartPositions[1].v3Position + VL::Vec3(0.5f, 0.0f, 0.5f);
	ASSERT_EQ(StartPlacement_NearestStart(park.pStartPositions, park.nNumStartPositions, v3NearSecond, false), 1);
	VL::MFrame frame;
	frame.v3Translation = v3NearSecond;
	pBody->SetFrame(frame);
	camera.transform.v3Translation = v3NearSecond + VL::Vec3(0.0f, 3.0f, 10.0f);
	UiFormReset* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	Tap(pMenu->resetPosition.button);
	Steps(60);
	g_eCurrentWorld = nWorldBefore;
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	const VL::Vec3 v3Start = StartPlacement_StartFrame(park.pStartPositions[1]).v3Translation;
	EXPECT_TRUE(SameBits(pBody->frame.v3Translation, v3Start));
	EXPECT_FALSE(g_bCustomSessionMarker);
}

TEST_F(UiFormResetTest, BackResumesPlay)
{
	g_eGameMode = eGameModeMenus;
	ASSERT_NE(OpenMenu(), nullptr);
	Tap(*FindButton(1));
	Steps(60);
	EXPECT_EQ(pManager->GetTopForm(), nullptr);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}
