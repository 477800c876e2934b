#pragma once

#include "ui/VideoOverlay.h"

// The in-game video player: a dimmed overlay over the game with the video's page, opened for a
// video id at a rectangle of framebuffer pixels, closed by the video's end, a tap on Close or
// outside the video, or the game's shut-down. Opening tells the game server the video was viewed.
// Main thread only.

// The overlay's delegate: the page's load and navigation reports and the close taps.
class YouTubeWebViewDelegate : public VideoOverlayDelegate
{
public:
	// The loading label goes.
	void webViewDidFinishLoad() override;
	void webViewDidFailLoadWithError(int nError) override;
	// The page's "callback:" addresses close the overlay and are refused; others are allowed.
	bool webViewShouldStartLoadWithRequest(const char* szAddress) override;
	void close() override;
};

// Ids are the video service's own: up to 32 letters, digits, '_' and '-'. Anything else (it may
// come from the server or a catalogue) would be written into the page's script.
bool YouTube_IsVideoIdValid(const char* szVideoId);

// Opens the overlay for the video; an invalid id is refused before anything happens.
void YouTube_LaunchVideo(int x, int y, int nWidth, int nHeight, const char* szVideoId);
// Takes the overlay down; nothing when it is not up.
void YouTube_CloseView();
// The overlay is up.
bool YouTube_IsViewActive();

// The page file's path: "tmpYT.html" in the application's folder of the caches folder.
std::string YouTube_PagePath();
