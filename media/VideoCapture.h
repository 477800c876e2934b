#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

// Gameplay video recording: the game's frames while a recording runs, the session's metadata,
// and the views that would show the last recording or the community. The game calls it from the
// main thread; its events (started, stopped, view hidden) reach the delegate from the main queue.
// VideoCapture is the small interface the game uses; LocalVideoCapture records here, and tests put
// a scripted one in its place.

using VideoSessionValue = std::variant<std::string, bool, int64_t>;

class VideoCaptureDelegate
{
public:
	virtual ~VideoCaptureDelegate() = default;
	virtual void OnRecordingStarted() {}
	virtual void OnRecordingStopped() {}
	virtual void OnViewHidden() {}
};

class VideoCapture
{
public:
	enum Event
	{
		eEventStarted,
		eEventStopped,
		eEventHidden,
	};

	VideoCapture();
	virtual ~VideoCapture();
	VideoCapture(const VideoCapture&) = delete;
	VideoCapture& operator=(const VideoCapture&) = delete;

	virtual bool IsSupported() const = 0;
	virtual void Start() = 0;
	virtual void Stop() = 0;
	virtual bool IsRecording() const = 0;
	// Called once per finished frame while recording, with that frame's framebuffer bound.
	virtual void SnapshotFrame() = 0;
	virtual void MergeSessionData(const std::string& sKey, const VideoSessionValue& value) = 0;
	virtual void PlayLastRecording() = 0;
	virtual void ShowCommunity() = 0;

	void SetDelegate(VideoCaptureDelegate* pDelegateIn) { pDelegate = pDelegateIn; }
	VideoCaptureDelegate* GetDelegate() const { return pDelegate; }

	// Hands the event to the delegate from the main queue; an event for a capture that is gone by
	// then is dropped.
	void PostEvent(Event eEvent);

private:
	VideoCaptureDelegate* pDelegate = nullptr;
	uint64_t nSerial = 0;
};

// The recording library's shared instance; null when there is none. Not owned.
VideoCapture* VideoCapture_GetShared();
void VideoCapture_SetShared(VideoCapture* pCapture);

// Records here: every second snapshot (30 frames a second at 60 Hz) reads the bound framebuffer
// into a ring of buffers; one writer thread halves each frame and writes it as a PNG file into a
// folder of its own per recording; a frame that finds the ring full is dropped and counted. Stop
// writes what is left, then "session.json" (the metadata, the frames written and dropped, the
// frame rate). A stop with no recording running still reports stopped, so that whoever asked is
// never left waiting. A recording stops by itself after k_fMaxSeconds of frames. There is nothing to
// play back or share here: the player and community views report hidden at the next tick.
class LocalVideoCapture : public VideoCapture
{
public:
	static constexpr int k_nRingSize = 8;
	static constexpr int k_nSnapshotsPerSecond = 60;
	static constexpr int k_nFramesPerSecond = 30;
	static constexpr float k_fMaxSeconds = 130.0f;

	LocalVideoCapture();
	~LocalVideoCapture() override;

	// The folder that gets one folder per recording (made, private, at the first recording).
	bool Initialise(const std::string& sRecordingsFolder);
	void Finalise();

	bool IsSupported() const override;
	void Start() override;
	void Stop() override;
	bool IsRecording() const override { return bRecording; }
	void SnapshotFrame() override;
	void MergeSessionData(const std::string& sKey, const VideoSessionValue& value) override;
	void PlayLastRecording() override;
	void ShowCommunity() override;

	// A frame of RGBA rows from the bottom (as GL reads them) handed to the writer; false (and
	// counted as dropped) when the ring is full. SnapshotFrame's second half, open for the thread
	// tests and benchmarks.
	bool SubmitFrame(const uint8_t* pRgba, int nWidth, int nHeight);

	// The folder of the current or last recording ("" before the first).
	const std::string& GetRecordingFolder() const { return sRecordingFolder; }
	int GetFramesWritten() const;
	int GetFramesDropped() const;
	// Ignores the GL context check (thread tests and benchmarks feed frames by SubmitFrame).
	bool bAssumeSupported = false;

private:
	struct Slot
	{
		std::vector<uint8_t> pixels;
		int nWidth = 0;
		int nHeight = 0;
		int nFrame = 0;
		bool bFull = false;
	};

	bool AcquireSlot(int* pnSlot);
	void CommitSlot(int nSlot, int nWidth, int nHeight);
	void WriterLoop();
	void WriteFrame(const Slot& slot, std::vector<uint8_t>& half, std::vector<uint8_t>& png);
	void WriteSession();

	std::string sRecordingsFolder;
	std::string sRecordingFolder;
	bool bRecording = false;
	int nSnapshots = 0;
	std::map<std::string, VideoSessionValue> metadata;

	// Shared with the writer thread.
	mutable std::mutex mutex;
	std::condition_variable wake;
	Slot aSlots[k_nRingSize];
	int nNextFrame = 0;       // the number of the next frame handed over
	int nNextToWrite = 0;     // the frame the writer takes next, so files keep the frames' order
	int nFramesWritten = 0;
	int nFramesDropped = 0;
	bool bStopWriter = false;
	std::thread writer;
};
