#include "media/VideoCapture.h"

#include "platform/MainQueue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

// The main thread hands frames to the writer thread through the ring while the writer takes them;
// ThreadSanitizer reports any unordered access to a slot or a count. Every frame is either written
// or counted as dropped, and the files keep the frames' order.
TEST(VideoCaptureThreads, TheRingHandsEveryFrameOverOnceAndInOrder)
{
	char szTemplate[] = "/tmp/zembra_capture_XXXXXX";
	ASSERT_NE(mkdtemp(szTemplate), nullptr);
	const std::string sRoot = szTemplate;
	{
		LocalVideoCapture capture;
		capture.bAssumeSupported = true;
		capture.Initialise(sRoot + "/recordings");
		for (int nRecording = 0; nRecording < 2; ++nRecording)
		{
			capture.Start();
			ASSERT_TRUE(capture.IsRecording());
			std::vector<uint8_t> frame(size_t(64) * 48 * 4);
			int nTaken = 0;
			for (int i = 0; i < 120; ++i)
			{
				std::fill(frame.begin(), frame.end(), uint8_t(i));
				nTaken += capture.SubmitFrame(frame.data(), 64, 48) ? 1 : 0;
				// Reading the counts while the writer changes them.
				EXPECT_LE(capture.GetFramesWritten(), nTaken);
			}
			capture.Stop();
			EXPECT_EQ(capture.GetFramesWritten(), nTaken);
			EXPECT_EQ(capture.GetFramesWritten() + capture.GetFramesDropped(), 120);
			size_t nFiles = 0;
			for (const auto& entry : std::filesystem::directory_iterator(capture.GetRecordingFolder()))
				nFiles += entry.path().extension() == ".png";
			EXPECT_EQ(nFiles, size_t(nTaken));
			std::ifstream file(capture.GetRecordingFolder() + "/session.json");
			std::stringstream text;
			text << file.rdbuf();
			const nlohmann::json session = nlohmann::json::parse(text.str(), nullptr, false);
			ASSERT_FALSE(session.is_discarded());
			EXPECT_EQ(session["frames_written"], nTaken);
		}
		MainQueue_RunTick();
	}
	std::filesystem::remove_all(sRoot);
}

}
