/*
 * Plays a video by writing a small HTML page around its id and loading that page into the shared
 * g_videoOverlay. YouTube_LaunchVideo checks the id, reports the view to the game server, puts the
 * overlay up, then writes and loads the page. When the video ends, the page navigates to a
 * "callback:" address, which the delegate turns into YouTube_CloseView. Launch and close share the
 * delegate pointer, the active flag and g_bPreventGameTouches.
 */
#include "online/YouTube.h"

#include "game/frame/GameBase.h"
#include "online/OnlineConfig.h"
#include "online/VlServerRequests.h"
#include "platform/Folders.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Owned here: created by YouTube_LaunchVideo, deleted and set back to null by YouTube_CloseView.
YouTubeWebViewDelegate* s_youTubeWebViewDelegate = nullptr;
bool s_bYouTubeViewActive = false;

constexpr size_t k_nLongestVideoId = 32;

// The player's script address comes from the player's own configuration, but it still goes into
// a script element: anything that could end the attribute is refused.
std::string PlayerApiAddress()
{
	const std::string& sAddress = OnlineConfig_GetInstalled().sVideoPlayerApi;
	// One bad character drops the whole address. The cast matters where char is signed: a byte
	// such as 0xC3 would be negative and count as below a space.
	for (char c : sAddress)
		if (c == '\'' || c == '"' || c == '<' || c == '>' || c == '\\' || static_cast<unsigned char>(c) <= ' ')
			return std::string();
	return sAddress;
}

// Both texts go into the script without escaping, so the id must have passed
// YouTube_IsVideoIdValid. The template is a printf format: a literal percent sign added to it has
// to be doubled.
bool WritePage(const std::string& sPath, int nWidth, int nHeight, const char* szVideoId)
{
	FILE* pFile = std::fopen(sPath.c_str(), "w");
	if (!pFile)
		return false;
	std::fprintf(pFile,
		"<html><head><style>body { margin: 0; }</style></head><body>\n"
		"<div id=\"player\"></div>\n"
		"<script>\n"
		"var tag = document.createElement('script');\n"
		"tag.src = '%s';\n"
		"var firstScriptTag = document.getElementsByTagName('script')[0];\n"
		"firstScriptTag.parentNode.insertBefore(tag, firstScriptTag);\n"
		"var player;\n"
		"function onYouTubePlayerAPIReady() {\n"
		"  player = new YT.Player('player', {\n"
		"    width: '%d', height: '%d', videoId: '%s',\n"
		"    playerVars: { 'playsinline': 1, 'rel': 0, 'fs': 0, 'theme': 'dark', 'controls': 0 },\n"
		"    events: { 'onReady': onPlayerReady, 'onStateChange': onPlayerStateChange }\n"
		"  });\n"
		"}\n"
		"function onPlayerReady(event) {}\n"
		"function onPlayerStateChange(event) {\n"
		"  if (event.data == YT.PlayerState.ENDED) {\n"
		"    player.destroy();\n"
		"    window.location = 'callback:closing';\n"
		"  }\n"
		"}\n"
		"</script>\n"
		"</body></html>\n",
		PlayerApiAddress().c_str(), nWidth, nHeight, szVideoId);
	// The error flag is read while the stream still exists. Closing flushes the buffer and can
	// itself fail, on a full disk for instance, so both results count; fclose stands first so that
	// it runs in either case.
	const bool bWritten = std::ferror(pFile) == 0;
	return std::fclose(pFile) == 0 && bWritten;
}

// Fractions are cut off: 101 pixels at a scale of 2 become 50 points.
int ToPoints(int nPixels, double fScale)
{
	return fScale != 1.0 ? int(double(nPixels) / fScale) : nPixels;
}

}   // namespace

void YouTubeWebViewDelegate::webViewDidFinishLoad()
{
	g_videoOverlay.RemoveLoadingLabel();
}

void YouTubeWebViewDelegate::webViewDidFailLoadWithError(int)
{
}

bool YouTubeWebViewDelegate::webViewShouldStartLoadWithRequest(const char* szAddress)
{
	if (szAddress && std::strncmp(szAddress, "callback:", 9) == 0)
	{
		// This deletes the delegate whose method is running, so no member may be touched
		// afterwards.
		YouTube_CloseView();
		return false;
	}
	return true;
}

void YouTubeWebViewDelegate::close()
{
	YouTube_CloseView();
}

bool YouTube_IsVideoIdValid(const char* szVideoId)
{
	if (!szVideoId)
		return false;
	const size_t nLength = std::strlen(szVideoId);
	if (nLength == 0 || nLength > k_nLongestVideoId)
		return false;
	// Plain ASCII ranges do not depend on the locale, and they keep out quotes and backslashes,
	// which could end the id's string in the page's script.
	for (size_t i = 0; i < nLength; ++i)
	{
		const char c = szVideoId[i];
		const bool bAllowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
		if (!bAllowed)
			return false;
	}
	return true;
}

// An empty result means there is no caches folder; callers must treat it as a failure.
std::string YouTube_PagePath()
{
	const std::string sCaches = Folders_GetCaches();
	if (sCaches.empty())
		return std::string();
	return sCaches + "/" + Folders_GetBundleIdentifier() + "/tmpYT.html";
}

void YouTube_LaunchVideo(int x, int y, int nWidth, int nHeight, const char* szVideoId)
{
	if (!YouTube_IsVideoIdValid(szVideoId))
	{
		std::fprintf(stderr, "video: a video id that is not the service's was refused\n");
		return;
	}
	VlServer_PostVideoViewed(szVideoId);

	// The frame is inset by one pixel on each side before scaling: a width of 640 at scale 2 gives
	// 638 / 2 = 319 points.
	const double fScale = g_videoOverlay.GetScale();
	const int nFrameX = ToPoints(x + 1, fScale);
	const int nFrameY = ToPoints(y + 1, fScale);
	const int nFrameWidth = ToPoints(nWidth - 2, fScale);
	const int nFrameHeight = ToPoints(nHeight - 2, fScale);

	// The delegate and views are made only if absent, so a launch while the overlay is up reuses
	// them and just loads another page.
	if (!s_youTubeWebViewDelegate)
		s_youTubeWebViewDelegate = new YouTubeWebViewDelegate();
	g_videoOverlay.pDelegate = s_youTubeWebViewDelegate;
	if (!g_videoOverlay.bBlockingView)
		g_videoOverlay.MakeBlockingView();
	if (!g_videoOverlay.bWebView)
		g_videoOverlay.MakeWebView(float(nFrameX), float(nFrameY), float(nFrameWidth), float(nFrameHeight));
	if (!s_bYouTubeViewActive)
		g_videoOverlay.Show();

	const std::string sPath = YouTube_PagePath();
	const std::string sFolder = sPath.empty() ? std::string() : sPath.substr(0, sPath.rfind('/'));
	// The order matters: the folder must exist before the page can be opened for writing. Mode
	// 0700 keeps it to the current user.
	if (sPath.empty() || !Folders_CreateAll(sFolder.c_str(), 0700) || !WritePage(sPath, nFrameWidth, nFrameHeight, szVideoId))
	{
		std::fprintf(stderr, "video: the video page cannot be written\n");
		// The views were already put up: take them down again.
		s_bYouTubeViewActive = true;
		// Returns at once unless the active flag is set, which is why it is raised just above.
		YouTube_CloseView();
		return;
	}
	g_videoOverlay.LoadPage(sPath, szVideoId);
	g_bPreventGameTouches = 1;
	s_bYouTubeViewActive = true;
}

void YouTube_CloseView()
{
	if (!s_bYouTubeViewActive)
		return;
	// The state is reset before the views come down, so a nested call finds the flag cleared and
	// returns instead of deleting twice.
	g_bPreventGameTouches = 0;
	s_bYouTubeViewActive = false;
	if (g_videoOverlay.bBlockingView)
	{
		// Detached before the delete below, so the overlay is not left with a pointer to a freed
		// delegate.
		g_videoOverlay.pDelegate = nullptr;
		g_videoOverlay.Remove();
	}
	delete s_youTubeWebViewDelegate;
	s_youTubeWebViewDelegate = nullptr;
}

bool YouTube_IsViewActive()
{
	return s_bYouTubeViewActive;
}
