#include "media/VideoCapture.h"

#include "platform/MainQueue.h"
#include "support/GLTest.h"
#include "support/HeapCounter.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>
#include <lodepng.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{

struct HeardEvents : VideoCaptureDelegate
{
	std::vector<VideoCapture::Event> events;
	void OnRecordingStarted() override { events.push_back(VideoCapture::eEventStarted); }
	void OnRecordingStopped() override { events.push_back(VideoCapture::eEventStopped); }
	void OnViewHidden() override { events.push_back(VideoCapture::eEventHidden); }
};

std::vector<std::string> PngFiles(const std::string& sFolder)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(sFolder))
		if (entry.path().extension() == ".png")
			names.push_back(entry.path().string());
	std::sort(names.begin(), names.end());
	return names;
}

// Up to two seconds for the writer to have written n frames.
void WaitForWriter(const LocalVideoCapture& capture, int nFrames)
{
	for (int i = 0; i < 200 && capture.GetFramesWritten() < nFrames; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

nlohmann::json ReadSession(const std::string& sFolder)
{
	std::ifstream file(sFolder + "/session.json");
	std::stringstream text;
	text << file.rdbuf();
	return nlohmann::json::parse(text.str(), nullptr, false);
}

// A recording of the 64 x 96 target.
class Capture : public GLTest
{
public:
	Capture() : GLTest(64, 96) {}

protected:
	void SetUp() override
	{
		GLTest::SetUp();
		capture.Initialise(folders.sDocuments + "/recordings");
		capture.SetDelegate(&heard);
	}
	void TearDown() override
	{
		capture.Finalise();
		MainQueue_RunTick();
		GLTest::TearDown();
	}

	TempFolders folders;
	LocalVideoCapture capture;
	HeardEvents heard;
};

TEST_F(Capture, EverySecondFrameIsWrittenAtHalfSizeWithTheSessionBeside)
{
	ASSERT_TRUE(capture.IsSupported());
	capture.Start();
	ASSERT_TRUE(capture.IsRecording());
	glClearColor(0.2f, 0.6f, 0.4f, 1.0f);
	for (int i = 0; i < 60; ++i)
	{
		glClear(GL_COLOR_BUFFER_BIT);
		capture.SnapshotFrame();
		// At the game's pace the writer keeps up: a frame's time lies between two snapshots.
		WaitForWriter(capture, (i + 2) / 2);
	}
	capture.MergeSessionData("skatepark", std::string("Warehouse"));
	capture.Stop();
	capture.MergeSessionData("user_id", std::string("3000000000"));
	EXPECT_FALSE(capture.IsRecording());

	const std::vector<std::string> files = PngFiles(capture.GetRecordingFolder());
	ASSERT_EQ(files.size(), 30u);
	for (const std::string& sFile : files)
	{
		std::vector<unsigned char> pixels;
		unsigned nWidth = 0;
		unsigned nHeight = 0;
		ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, sFile), 0u) << sFile;
		ASSERT_EQ(nWidth, 32u);
		ASSERT_EQ(nHeight, 48u);
		for (size_t p = 0; p < pixels.size(); p += 4)
		{
			ASSERT_TRUE(PixelNear(Rgba{pixels[p], pixels[p + 1], pixels[p + 2], pixels[p + 3]}, Rgba{51, 153, 102, 255}, 2))
				<< sFile << " pixel " << p / 4;
		}
	}
	const nlohmann::json session = ReadSession(capture.GetRecordingFolder());
	ASSERT_FALSE(session.is_discarded());
	EXPECT_EQ(session["frames_written"], 30);
	EXPECT_EQ(session["frames_dropped"], 0);
	EXPECT_EQ(session["frame_rate"], 30);
	EXPECT_EQ(session["metadata"]["skatepark"], "Warehouse");
	EXPECT_EQ(session["metadata"]["user_id"], "3000000000") << "metadata merged after the stop joins its recording";

	EXPECT_TRUE(heard.events.empty()) << "events come from the main queue";
	MainQueue_RunTick();
	EXPECT_EQ(heard.events, (std::vector<VideoCapture::Event>{VideoCapture::eEventStarted, VideoCapture::eEventStopped}));
}

TEST_F(Capture, TheFilesKeepTheFramesOrderAndTheRightWayUp)
{
	capture.Start();
	// The bottom half red, the top half blue, in GL's rows; a file's first rows are the top.
	glEnable(GL_SCISSOR_TEST);
	for (int i = 0; i < 4; ++i)
	{
		glScissor(0, 0, 64, 48);
		glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		glScissor(0, 48, 64, 48);
		glClearColor(0.0f, 0.0f, float(i) / 4.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		capture.SnapshotFrame();
		capture.SnapshotFrame();
	}
	glDisable(GL_SCISSOR_TEST);
	capture.Stop();
	const std::vector<std::string> files = PngFiles(capture.GetRecordingFolder());
	ASSERT_EQ(files.size(), 4u);
	for (int i = 0; i < 4; ++i)
	{
		std::vector<unsigned char> pixels;
		unsigned nWidth = 0;
		unsigned nHeight = 0;
		ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, files[size_t(i)]), 0u);
		EXPECT_NEAR(pixels[2], i * 64, 2) << "top row is the blue of frame " << i;
		EXPECT_EQ(pixels[(nHeight - 1) * nWidth * 4], 255) << "bottom row is red";
	}
}

TEST_F(Capture, NothingIsTakenWhileNotRecordingAndTheViewsReportHiddenAtTheNextTick)
{
	if (HeapCounter_Available())
	{
		HeapCounter_Start();
		for (int i = 0; i < 100; ++i)
			capture.SnapshotFrame();
		EXPECT_EQ(HeapCounter_Stop(), 0) << "a frame without a recording allocates nothing";
	}
	capture.SnapshotFrame();
	EXPECT_EQ(capture.GetFramesWritten() + capture.GetFramesDropped(), 0);
	EXPECT_EQ(capture.GetRecordingFolder(), "");
	capture.Stop();
	capture.PlayLastRecording();
	capture.ShowCommunity();
	EXPECT_TRUE(heard.events.empty());
	MainQueue_RunTick();
	// A stop with nothing recording is still answered, and writes nothing.
	EXPECT_EQ(heard.events, (std::vector<VideoCapture::Event>{VideoCapture::eEventStopped, VideoCapture::eEventHidden,
								VideoCapture::eEventHidden}));
	EXPECT_EQ(capture.GetRecordingFolder(), "");
}

// A recording whose folder cannot be made never starts, and says nothing; the stop asked of it
// afterwards is answered all the same, so that the asker is not left waiting.
TEST_F(Capture, AStartThatCannotMakeItsFolderStillHasItsStopAnswered)
{
	ASSERT_TRUE(TempFolders::WriteFile(folders.sDocuments + "/blocked", "a file where a folder would be"));
	capture.Initialise(folders.sDocuments + "/blocked/recordings");
	capture.Start();
	EXPECT_FALSE(capture.IsRecording());
	MainQueue_RunTick();
	EXPECT_TRUE(heard.events.empty()) << "no start to report";
	capture.Stop();
	MainQueue_RunTick();
	EXPECT_EQ(heard.events, (std::vector<VideoCapture::Event>{VideoCapture::eEventStopped}));
}

TEST_F(Capture, ARecordingStopsByItselfAfterItsLongestTime)
{
	capture.Start();
	const int nLongest = int(LocalVideoCapture::k_fMaxSeconds * LocalVideoCapture::k_nSnapshotsPerSecond);
	// Only the last snapshots need the frame: the others are counted.
	glViewport(0, 0, 0, 0);
	for (int i = 0; i < nLongest; ++i)
		capture.SnapshotFrame();
	EXPECT_TRUE(capture.IsRecording());
	capture.SnapshotFrame();
	EXPECT_FALSE(capture.IsRecording());
	glViewport(0, 0, 64, 96);
}

TEST(VideoCaptureEvents, AnEventForACaptureThatIsGoneIsDropped)
{
	HeardEvents heard;
	{
		LocalVideoCapture capture;
		capture.SetDelegate(&heard);
		capture.PlayLastRecording();
	}
	MainQueue_RunTick();
	EXPECT_TRUE(heard.events.empty());
}

TEST(VideoCaptureRing, AFullRingDropsAndCountsTheFrame)
{
	TempFolders folders;
	LocalVideoCapture capture;
	capture.bAssumeSupported = true;
	capture.Initialise(folders.sDocuments + "/recordings");
	capture.Start();
	std::vector<uint8_t> frame(size_t(512) * 512 * 4, 0x40);
	int nTaken = 0;
	for (int i = 0; i < 200; ++i)
		nTaken += capture.SubmitFrame(frame.data(), 512, 512) ? 1 : 0;
	capture.Stop();
	EXPECT_EQ(capture.GetFramesWritten(), nTaken);
	EXPECT_EQ(capture.GetFramesDropped(), 200 - nTaken);
	EXPECT_GT(capture.GetFramesDropped(), 0) << "the writer cannot keep up with frames handed over at once";
	EXPECT_FALSE(capture.SubmitFrame(frame.data(), 512, 512)) << "stopped";
	MainQueue_RunTick();
}

}
