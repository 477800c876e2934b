#pragma once

// A test that plays runs on the game as demorec plays them: a current GL context, the game's replay
// rings made afresh (a run records into them, and the previous test's recording must not leak into
// the next), and the folders a downloadable park was installed into forgotten afterwards.

#include "game/replay/Replay.h"
#include "platform/Folders.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

class DemonstrationPlayTest : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Replay_FinaliseBuffers();
		ASSERT_TRUE(Replay_InitialiseBuffers());
	}

	void TearDown() override
	{
		Replay_FinaliseBuffers();
		Folders_Reset();
		GLTest::TearDown();
	}
};
