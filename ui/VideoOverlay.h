#pragma once

#include <cstdint>
#include <string>

// The in-game video player's look and touch handling, in the view's points over the finished
// picture (like the text field). It stands in for the platform's dimming view, web view and the
// two close buttons: a black layer at half alpha over the whole view, the video's rectangle (black,
// a 1-point light grey border) holding "Loading Video" until its page has loaded and then the
// video's id (nothing plays here), and a "Close" button just below the rectangle's lower-left
// corner. The page "loads" at the next main-queue tick. Main thread only.

// The web view's delegate: the in-game video player's glue.
class VideoOverlayDelegate
{
public:
	virtual ~VideoOverlayDelegate() = default;
	virtual void webViewDidFinishLoad() = 0;
	virtual void webViewDidFailLoadWithError(int nError) = 0;
	// False refuses the navigation.
	virtual bool webViewShouldStartLoadWithRequest(const char* szAddress) = 0;
	// A tap on Close or outside the video.
	virtual void close() = 0;
};

class VideoOverlay
{
public:
	// The view's size in points and its pixels per point, told by the view.
	void SetView(float fWidth, float fHeight, double fScale);
	double GetScale() const { return fScale; }

	// The platform views: made, and shown on the root view.
	void MakeBlockingView() { bBlockingView = true; }
	void MakeWebView(float x, float y, float fWidth, float fHeight);
	void Show() { bShown = true; }
	// Everything taken down, as after the last release.
	void Remove();

	// Loads a page file for a video: the "finished" report follows at the next tick.
	void LoadPage(const std::string& sPath, const char* szVideoId);
	// The page asks to go to an address; the delegate may refuse it. True when it went.
	bool Navigate(const char* szAddress);
	void RemoveLoadingLabel() { bLoadingLabel = false; }

	// Touches in view points. A press while shown is the overlay's (true), with its release; a tap
	// on Close or outside the video asks the delegate to close; a tap inside does nothing.
	bool OnPress(float x, float y);
	bool OnRelease(float x, float y);
	bool OwnsTouches() const { return bShown; }

	void Draw();

	bool IsCloseAt(float x, float y) const;
	bool IsInsideVideo(float x, float y) const;

	VideoOverlayDelegate* pDelegate = nullptr;
	bool bBlockingView = false;
	bool bWebView = false;
	bool bShown = false;
	bool bLoadingLabel = false;
	bool bPageLoaded = false;
	float fFrameX = 0.0f;     // the video's rectangle, points
	float fFrameY = 0.0f;
	float fFrameWidth = 0.0f;
	float fFrameHeight = 0.0f;
	std::string sPagePath;
	char szVideoId[40] = {};
	bool bClosePressed = false;
	// Diagnostics: draw calls the last Draw made.
	uint32_t nDrawCalls = 0;

private:
	enum PressTarget
	{
		eTarget_None,
		eTarget_Close,
		eTarget_Outside,
		eTarget_Inside,
	};
	PressTarget TargetAt(float x, float y) const;

	float fViewWidth = 0.0f;
	float fViewHeight = 0.0f;
	double fScale = 1.0;
	uint32_t nPageGeneration = 0;   // a load report for an older page is dropped
	PressTarget ePressed = eTarget_None;
	wchar_t szLabel[40] = {};       // the rectangle's text, kept so drawing allocates nothing
};

extern VideoOverlay g_videoOverlay;

// Button geometry, points.
constexpr float k_fVideoCloseWidth = 100.0f;
constexpr float k_fVideoCloseHeight = 40.0f;

// The shell's calls: the view's size and scale, the touch route, and the drawing over the frame.
void VideoOverlay_SetView(float fWidth, float fHeight, double fScale);
bool VideoOverlay_OnPress(float x, float y);
bool VideoOverlay_OnRelease(float x, float y);
void VideoOverlay_Draw();
