#include "media/VideoCapture.h"

#include "platform/Folders.h"
#include "platform/MainQueue.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <lodepng.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <set>

namespace
{

VideoCapture* s_pShared = nullptr;

// An event may wait in the main queue after its capture is gone: it names the capture by address
// and serial, and only a capture still alive under both hears it.
std::mutex s_liveMutex;
std::set<std::pair<const VideoCapture*, uint64_t>> s_live;
std::atomic<uint64_t> s_nNextSerial{1};

struct QueuedEvent
{
	const VideoCapture* pCapture;
	uint64_t nSerial;
	VideoCapture::Event eEvent;
};

// Events wait here, in posting order, each with one call posted to the main queue: what is still
// waiting when the program ends is released with the module. Posted on the main thread only.
std::deque<QueuedEvent>& PendingEvents()
{
	static std::deque<QueuedEvent> s_pending;
	return s_pending;
}

void DeliverEvent(void*)
{
	if (PendingEvents().empty())
		return;
	const QueuedEvent event = PendingEvents().front();
	PendingEvents().pop_front();
	const QueuedEvent* pEvent = &event;
	bool bLive = false;
	{
		std::lock_guard<std::mutex> lock(s_liveMutex);
		bLive = s_live.count({pEvent->pCapture, pEvent->nSerial}) != 0;
	}
	if (bLive)
	{
		if (VideoCaptureDelegate* pDelegate = pEvent->pCapture->GetDelegate())
		{
			switch (pEvent->eEvent)
			{
			case VideoCapture::eEventStarted:
				pDelegate->OnRecordingStarted();
				break;
			case VideoCapture::eEventStopped:
				pDelegate->OnRecordingStopped();
				break;
			case VideoCapture::eEventHidden:
				pDelegate->OnViewHidden();
				break;
			}
		}
	}
}

// LodePNG's deflate is thorough and slow; zlib at its fastest level keeps the writer ahead of 30
// frames a second. LodePNG frees the result with free().
unsigned DeflateFast(unsigned char** ppOut, size_t* pnOut, const unsigned char* pIn, size_t nIn,
	const LodePNGCompressSettings*)
{
	uLongf nBound = compressBound(uLong(nIn));
	unsigned char* pOut = static_cast<unsigned char*>(std::malloc(nBound));
	if (!pOut)
		return 83;   // LodePNG's "memory allocation failed"
	if (compress2(pOut, &nBound, pIn, uLong(nIn), 1) != Z_OK)
	{
		std::free(pOut);
		return 111;   // reported as a failed encode
	}
	*ppOut = pOut;
	*pnOut = nBound;
	return 0;
}

nlohmann::json ToJson(const VideoSessionValue& value)
{
	if (const std::string* ps = std::get_if<std::string>(&value))
		return *ps;
	if (const bool* pb = std::get_if<bool>(&value))
		return *pb;
	return std::get<int64_t>(value);
}

}   // namespace

VideoCapture::VideoCapture()
	: nSerial(s_nNextSerial++)
{
	std::lock_guard<std::mutex> lock(s_liveMutex);
	s_live.insert({this, nSerial});
}

VideoCapture::~VideoCapture()
{
	if (s_pShared == this)
		s_pShared = nullptr;
	std::lock_guard<std::mutex> lock(s_liveMutex);
	s_live.erase({this, nSerial});
}

void VideoCapture::PostEvent(Event eEvent)
{
	PendingEvents().push_back({this, nSerial, eEvent});
	MainQueue_Post(DeliverEvent, nullptr);
}

VideoCapture* VideoCapture_GetShared()
{
	return s_pShared;
}

void VideoCapture_SetShared(VideoCapture* pCapture)
{
	s_pShared = pCapture;
}

LocalVideoCapture::LocalVideoCapture() = default;

LocalVideoCapture::~LocalVideoCapture()
{
	Finalise();
}

bool LocalVideoCapture::Initialise(const std::string& sFolder)
{
	Finalise();
	sRecordingsFolder = sFolder;
	return !sFolder.empty();
}

void LocalVideoCapture::Finalise()
{
	if (bRecording)
	{
		// Shutting down: what was recorded is written, but nobody hears of it any more.
		VideoCaptureDelegate* pKept = GetDelegate();
		SetDelegate(nullptr);
		Stop();
		SetDelegate(pKept);
	}
}

bool LocalVideoCapture::IsSupported() const
{
	return bAssumeSupported || eglGetCurrentContext() != EGL_NO_CONTEXT;
}

void LocalVideoCapture::Start()
{
	if (bRecording || !IsSupported() || sRecordingsFolder.empty())
		return;
	char szStamp[32];
	const std::time_t now = std::time(nullptr);
	std::tm local = {};
	localtime_r(&now, &local);
	std::strftime(szStamp, sizeof(szStamp), "%Y%m%d-%H%M%S", &local);
	// Two recordings in one second get folders of their own.
	std::string sFolder = sRecordingsFolder + "/" + szStamp;
	for (int n = 2; Folders_Exists(sFolder.c_str()); ++n)
		sFolder = sRecordingsFolder + "/" + szStamp + "-" + std::to_string(n);
	if (!Folders_CreateAll(sFolder.c_str(), 0700))
	{
		std::fprintf(stderr, "video: cannot make the recording's folder\n");
		return;
	}
	sRecordingFolder = sFolder;
	metadata.clear();
	nSnapshots = 0;
	{
		std::lock_guard<std::mutex> lock(mutex);
		for (Slot& slot : aSlots)
			slot.bFull = false;
		nNextFrame = 0;
		nNextToWrite = 0;
		nFramesWritten = 0;
		nFramesDropped = 0;
		bStopWriter = false;
	}
	writer = std::thread(&LocalVideoCapture::WriterLoop, this);
	bRecording = true;
	PostEvent(eEventStarted);
}

void LocalVideoCapture::Stop()
{
	// Every stop is answered: the replay editor waits for the report (and the view after it) also
	// when nothing was recording, because the start failed or the recording ended by itself.
	if (!bRecording)
	{
		PostEvent(eEventStopped);
		return;
	}
	{
		std::lock_guard<std::mutex> lock(mutex);
		bStopWriter = true;
	}
	wake.notify_all();
	writer.join();
	bRecording = false;
	WriteSession();
	PostEvent(eEventStopped);
}

bool LocalVideoCapture::AcquireSlot(int* pnSlot)
{
	std::lock_guard<std::mutex> lock(mutex);
	const int nSlot = nNextFrame % k_nRingSize;
	if (aSlots[nSlot].bFull)
	{
		++nFramesDropped;
		return false;
	}
	*pnSlot = nSlot;
	return true;
}

void LocalVideoCapture::CommitSlot(int nSlot, int nWidth, int nHeight)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		Slot& slot = aSlots[nSlot];
		slot.nWidth = nWidth;
		slot.nHeight = nHeight;
		slot.nFrame = nNextFrame++;
		slot.bFull = true;
	}
	wake.notify_one();
}

void LocalVideoCapture::SnapshotFrame()
{
	if (!bRecording)
		return;
	const int nSnapshot = nSnapshots++;
	if (nSnapshot >= int(k_fMaxSeconds * k_nSnapshotsPerSecond))
	{
		Stop();
		return;
	}
	if (nSnapshot % (k_nSnapshotsPerSecond / k_nFramesPerSecond) != 0)
		return;
	GLint aViewport[4] = {0, 0, 0, 0};
	glGetIntegerv(GL_VIEWPORT, aViewport);
	const int nWidth = aViewport[2];
	const int nHeight = aViewport[3];
	if (nWidth < 2 || nHeight < 2)
		return;
	int nSlot = 0;
	if (!AcquireSlot(&nSlot))
		return;
	// The slot is not full, so the writer leaves it alone; its buffer only grows when the size does.
	Slot& slot = aSlots[nSlot];
	slot.pixels.resize(size_t(nWidth) * size_t(nHeight) * 4);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glReadPixels(aViewport[0], aViewport[1], nWidth, nHeight, GL_RGBA, GL_UNSIGNED_BYTE, slot.pixels.data());
	CommitSlot(nSlot, nWidth, nHeight);
}

bool LocalVideoCapture::SubmitFrame(const uint8_t* pRgba, int nWidth, int nHeight)
{
	if (!bRecording || !pRgba || nWidth < 2 || nHeight < 2)
		return false;
	int nSlot = 0;
	if (!AcquireSlot(&nSlot))
		return false;
	Slot& slot = aSlots[nSlot];
	slot.pixels.assign(pRgba, pRgba + size_t(nWidth) * size_t(nHeight) * 4);
	CommitSlot(nSlot, nWidth, nHeight);
	return true;
}

void LocalVideoCapture::WriterLoop()
{
	std::vector<uint8_t> half;
	std::vector<uint8_t> png;
	std::unique_lock<std::mutex> lock(mutex);
	for (;;)
	{
		Slot& slot = aSlots[nNextToWrite % k_nRingSize];
		wake.wait(lock, [&] { return slot.bFull || bStopWriter; });
		if (!slot.bFull)
			return;
		lock.unlock();
		WriteFrame(slot, half, png);
		lock.lock();
		slot.bFull = false;
		++nNextToWrite;
		++nFramesWritten;
	}
}

void LocalVideoCapture::WriteFrame(const Slot& slot, std::vector<uint8_t>& half, std::vector<uint8_t>& png)
{
	// Half size, each pixel the mean of a 2 x 2 block, rows turned top first.
	const int nHalfWidth = slot.nWidth / 2;
	const int nHalfHeight = slot.nHeight / 2;
	half.resize(size_t(nHalfWidth) * size_t(nHalfHeight) * 4);
	const size_t nStride = size_t(slot.nWidth) * 4;
	for (int y = 0; y < nHalfHeight; ++y)
	{
		const uint8_t* pRow0 = slot.pixels.data() + size_t(2 * y) * nStride;
		const uint8_t* pRow1 = pRow0 + nStride;
		uint8_t* pOut = half.data() + size_t(nHalfHeight - 1 - y) * size_t(nHalfWidth) * 4;
		for (int x = 0; x < nHalfWidth; ++x)
		{
			for (int c = 0; c < 4; ++c)
			{
				const int nSum = pRow0[8 * x + c] + pRow0[8 * x + 4 + c] + pRow1[8 * x + c] + pRow1[8 * x + 4 + c];
				pOut[4 * x + c] = uint8_t((nSum + 2) / 4);
			}
		}
	}
	lodepng::State state;
	state.encoder.zlibsettings.custom_zlib = DeflateFast;
	state.encoder.auto_convert = 0;
	state.info_raw.colortype = LCT_RGBA;
	state.info_png.color.colortype = LCT_RGBA;
	png.clear();
	if (lodepng::encode(png, half.data(), unsigned(nHalfWidth), unsigned(nHalfHeight), state) != 0)
		return;
	char szName[32];
	std::snprintf(szName, sizeof(szName), "/frame_%05d.png", slot.nFrame);
	const std::string sPath = sRecordingFolder + szName;
	if (FILE* pFile = std::fopen(sPath.c_str(), "wb"))
	{
		std::fwrite(png.data(), 1, png.size(), pFile);
		std::fclose(pFile);
	}
}

void LocalVideoCapture::WriteSession()
{
	if (sRecordingFolder.empty())
		return;
	nlohmann::json session;
	nlohmann::json merged = nlohmann::json::object();
	for (const auto& [sKey, value] : metadata)
		merged[sKey] = ToJson(value);
	session["metadata"] = merged;
	session["frames_written"] = GetFramesWritten();
	session["frames_dropped"] = GetFramesDropped();
	session["frame_rate"] = k_nFramesPerSecond;
	const std::string sPath = sRecordingFolder + "/session.json";
	const std::string sTemporary = sPath + ".tmp";
	{
		std::ofstream file(sTemporary, std::ios::trunc);
		file << session.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) << '\n';
		if (!file.flush())
		{
			std::fprintf(stderr, "video: cannot write the session's file\n");
			return;
		}
	}
	std::rename(sTemporary.c_str(), sPath.c_str());
}

void LocalVideoCapture::MergeSessionData(const std::string& sKey, const VideoSessionValue& value)
{
	metadata[sKey] = value;
	// Metadata merged after the recording stopped belongs to that recording.
	if (!bRecording)
		WriteSession();
}

void LocalVideoCapture::PlayLastRecording()
{
	PostEvent(eEventHidden);
}

void LocalVideoCapture::ShowCommunity()
{
	PostEvent(eEventHidden);
}

int LocalVideoCapture::GetFramesWritten() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return nFramesWritten;
}

int LocalVideoCapture::GetFramesDropped() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return nFramesDropped;
}
