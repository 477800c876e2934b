/*
 * Opens the window, derives the drawing settings from the device and its GL context, and draws and
 * presents the game's frames. Initialise must succeed before LayoutSubviews, which builds the
 * framebuffers, initialises the game and shows a first frame. From then on PresentBB draws through
 * FrameDriver::Tick, and only while there is focus. When multisampling is on, a frame is drawn
 * into msaaFramebuffer and ResolveMultisample copies it to the window's framebuffer 0; otherwise
 * it is drawn into framebuffer 0 directly.
 */
#include "shell/GLView.h"

#include "game/control/FlickSpeed.h"
#include "game/control/GSensor.h"
#include "game/frame/GameBase.h"
#include "media/FrameBufferObject.h"
#include "media/MatrixStack.h"
#include "media/SoundEngine.h"
#include "media/Texture.h"
#include "platform/DeviceInfo.h"
#include "platform/GLCapabilities.h"
#include "platform/MotionSensors.h"
#include "ui/Keyboard.h"
#include "ui/VideoOverlay.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>

namespace
{

// The most samples the view's multisampled framebuffer uses: enough to take the shimmer off the
// park's edges at a fill cost the slower devices can still pay.
constexpr GLint k_nMaxViewSamples = 2;

// Attachment names of the window's own framebuffer for invalidate and discard.
constexpr GLenum k_nDefaultDepth = 0x1801;    // GL_DEPTH (GL_DEPTH_EXT)

// Compressed texture formats the GPU takes, as recorded in Texture::s_nFlags.
constexpr uint32_t k_nTextureFlagPvrtc = Texture::k_nSupportsPvrtc;
// These values are combined with OR in Texture::s_nFlags, so each needs a bit of its own, apart
// from the PVRTC one.
constexpr uint32_t k_nTextureFlagEtc1 = 2;
constexpr uint32_t k_nTextureFlagAtc = 4;

// The force-touch capability value of a view that has none.
constexpr int64_t k_nForceTouchUnavailable = 1;

}

GLView::GLView() = default;

GLView::~GLView()
{
	Finalise();
}

bool GLView::Initialise(GameBase* pGameIn, const Options& options)
{
	// Clears away an earlier window and its framebuffers. It also sets pGame to null, so the new
	// game must be stored after it.
	Finalise();
	pGame = pGameIn;

	// Put back to plain values before the window is opened, so that a failure below does not leave
	// these four with an earlier view's settings.
	ScreenScale = 1.0;
	animationFrameInterval = 1;
	multisampleFramebufferSupported = 0;
	discardFramebufferSupported = 0;

	if (!window.Initialise(options.szTitle, options.nWidth, options.nHeight, options.bHighDensity))
		return false;

	char szMachine[256];
	DeviceInfo_GetMachineName(szMachine, sizeof(szMachine));
	const char* szVersion = DeviceInfo_GetSystemVersion();
	int nDrawableWidth = 0;
	window.GetDrawableSize(&nDrawableWidth, nullptr);
	// Drawable pixels per view point: 1500 pixels across 750 points give 2.0. An unknown or zero
	// width gives 1.0 and avoids a division by zero.
	const double fNativeScale =
		options.nWidth > 0 && nDrawableWidth > 0 ? double(nDrawableWidth) / double(options.nWidth) : 1.0;

	settings = DeviceSettings_FromModel(szMachine, szVersion, fNativeScale, DeviceInfo_IsTabletIdiom());
	// Comes after the model's settings because it overrides some of them, and after
	// window.Initialise because glGetString needs a current context.
	DeviceSettings_ApplyRenderer(settings, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
	discardFramebufferSupported = settings.bDiscardFramebuffer;
	ScreenScale = settings.fScreenScale;
	multisampleFramebufferSupported = settings.bMultisample;
	ipad = settings.bTablet;
	if (pGame)
	{
		pGame->bHighEnd = settings.bHighEnd;
		pGame->nPerformanceClass = settings.nPerformanceClass;
		pGame->fRenderScale = settings.fRenderScale;
		// Only a tablet changes the device kind; otherwise the game keeps the value it had.
		if (settings.bTablet)
			pGame->nDeviceKind = k_nDeviceKindTablet;
	}

	MatrixStack_Reset();

	// Collected afresh for this context, so no format bit from an earlier one remains.
	Texture::s_nFlags = 0;
	if (isExtensionSupported("GL_IMG_texture_compression_pvrtc"))
		Texture::s_nFlags |= k_nTextureFlagPvrtc;
	if (isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture") ||
		isExtensionSupported("OES_compressed_ETC1_RGB8_texture"))
		Texture::s_nFlags |= k_nTextureFlagEtc1;
	if (isExtensionSupported("GL_ATI_texture_compression_atitc") || isExtensionSupported("ATI_texture_compression_atitc") ||
		isExtensionSupported("GL_AMD_compressed_ATC_texture") || isExtensionSupported("AMD_compressed_ATC_texture"))
		Texture::s_nFlags |= k_nTextureFlagAtc;

	// Rows of texture data are read as tightly packed. With GL's default alignment of 4, an RGB
	// row 5 pixels wide would be taken as 16 bytes instead of 15, and the rows after it would
	// shift.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

	g_bIOSVersion5AndUp = DeviceSettings_IsVersionAtLeast(szVersion, "4.0");
	g_bGameCenterShowAuthenticationNotificationOnMultiTask = !DeviceSettings_IsVersionAtLeast(szVersion, "6.0");
	g_bIsiOS9OrLater = DeviceSettings_IsVersionAtLeast(szVersion, "9.0");
	if (g_bIsiOS9OrLater)
		g_forceTouchCapability = k_nForceTouchUnavailable;

	// 0 discards nothing, 1 uses the core call of ES 3, and 2 uses the extension's function.
	// Method 2 is chosen only when that function was found, and Discard relies on this when it
	// calls the pointer without a test.
	nDiscardMethod = 0;
	pfnDiscardFramebufferEXT = nullptr;
	if (GLCapabilities_GetMajorVersion() >= 3)
		nDiscardMethod = 1;
	else if (GLCapabilities_IsExtensionSupported("GL_EXT_discard_framebuffer"))
	{
		pfnDiscardFramebufferEXT = reinterpret_cast<void (*)(GLenum, GLsizei, const GLenum*)>(
			GLCapabilities_GetProcAddress("glDiscardFramebufferEXT"));
		nDiscardMethod = pfnDiscardFramebufferEXT ? 2 : 0;
	}

	// The text field and the video overlay live in the view's points.
	Keyboard_SetViewSize(float(options.nWidth), float(options.nHeight));
	VideoOverlay_SetView(float(options.nWidth), float(options.nHeight), ScreenScale);

	touchInput.SetGame(pGame);
	touchInput.SetScale(ScreenScale);
	// The pops read a flick by the distance it would carry a finger across a phone's screen.
	FlickSpeed_SetViewWidth(float(options.nWidth));
	frameDriver.Initialise(pGame, &touchInput);
	// Frames and the looping sounds wait for the first activation.
	g_bHasFocus.store(false, std::memory_order_relaxed);
	return true;
}

void GLView::Finalise()
{
	// bStartup is set by LayoutSubviews, which is also where the sensors are started, so a view
	// that was never laid out has none to stop.
	if (bStartup)
	{
		MotionSensors_Stop();
		g_gsensor.bGyroscopeInUse = 0;
		g_gsensor.bAccelerometerInUse = 0;
	}
	// The GL objects must be deleted while their context is current, so this comes before the
	// window is finalised.
	if (window.MakeCurrent())
		DestroyFramebuffer();
	window.Finalise();
	bStartup = false;
	pGame = nullptr;
}

bool GLView::CreateFramebuffer()
{
	if (!window.MakeCurrent())
		return false;

	// The window's own framebuffer (name 0) backs the view and is what is presented; it brings
	// its depth buffer with it.
	window.GetDrawableSize(&framebufferWidth, &framebufferHeight);
	// The game gets the size here, before LayoutSubviews calls its Initialise.
	if (pGame)
	{
		pGame->nFramebufferWidth = framebufferWidth;
		pGame->nFramebufferHeight = framebufferHeight;
	}

	// Multisampled renderbuffers and their resolve are ES 3 core; a context without them draws
	// single-sampled rather than not at all.
	bool bWantMultisample = multisampleFramebufferSupported && GLCapabilities_GetMajorVersion() >= 3;
	GLint nSamples = 0;
	if (bWantMultisample)
	{
		GLint nMaxSamples = 0;
		glGetIntegerv(GL_MAX_SAMPLES, &nMaxSamples);
		// A driver limit of 4 gives 2 samples. A limit of 1 gives 1, which the next line turns
		// into single-sampled drawing.
		nSamples = std::min(nMaxSamples, k_nMaxViewSamples);
		bWantMultisample = nSamples > 1;
	}

	if (!bWantMultisample)
	{
		msaaFramebuffer = 0;
		msaaColorbuffer = 0;
		bMultisampled = false;
		g_resolveFramebuffer = 0;
	}
	else
	{
		glGenFramebuffers(1, &msaaFramebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
		glGenRenderbuffers(1, &msaaColorbuffer);
		glBindRenderbuffer(GL_RENDERBUFFER, msaaColorbuffer);
		glRenderbufferStorageMultisample(GL_RENDERBUFFER, nSamples, GL_RGBA8, framebufferWidth, framebufferHeight);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColorbuffer);
		glGenRenderbuffers(1, &depthbuffer);
		glBindRenderbuffer(GL_RENDERBUFFER, depthbuffer);
		// The depth buffer needs the same sample count and size as the colour buffer: GL treats a
		// framebuffer with mixed sample counts as incomplete.
		glRenderbufferStorageMultisample(
			GL_RENDERBUFFER, nSamples, GL_DEPTH_COMPONENT16, framebufferWidth, framebufferHeight);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthbuffer);
		if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
		{
			fprintf(stderr, "GLView: the multisampled framebuffer is incomplete\n");
			// Frees the objects generated so far and sets their names back to 0.
			DestroyFramebuffer();
			return false;
		}
		bMultisampled = true;
		g_resolveFramebuffer = msaaFramebuffer;
	}

	// Binds the window's framebuffer for the check below and leaves it bound, which single-sampled
	// drawing depends on.
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
	{
		fprintf(stderr, "GLView: the window's framebuffer is incomplete\n");
		DestroyFramebuffer();
		return false;
	}
	return true;
}

// Each name is tested and then zeroed, so a second call deletes nothing. g_resolveFramebuffer is
// cleared as well, so that it does not go on naming a deleted framebuffer.
void GLView::DestroyFramebuffer()
{
	if (msaaFramebuffer)
	{
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glDeleteFramebuffers(1, &msaaFramebuffer);
		msaaFramebuffer = 0;
	}
	if (msaaColorbuffer)
	{
		glDeleteRenderbuffers(1, &msaaColorbuffer);
		msaaColorbuffer = 0;
	}
	if (depthbuffer)
	{
		glDeleteRenderbuffers(1, &depthbuffer);
		depthbuffer = 0;
	}
	bMultisampled = false;
	g_resolveFramebuffer = 0;
}

// Tells the driver that the attachments' contents are no longer needed, which can spare a
// tile-based GPU from writing them to memory. With method 0 it does nothing.
void GLView::Discard(GLenum nTarget, GLsizei nCount, const GLenum* pnAttachments) const
{
	if (nDiscardMethod == 1)
		glInvalidateFramebuffer(nTarget, nCount, pnAttachments);
	else if (nDiscardMethod == 2)
		pfnDiscardFramebufferEXT(nTarget, nCount, pnAttachments);
}

void GLView::ResolveMultisample(bool bDiscardDepthFirst)
{
	static const GLenum s_nDepth[] = {GL_DEPTH_ATTACHMENT};
	static const GLenum s_nColour[] = {GL_COLOR_ATTACHMENT0};
	static const GLenum s_nBoth[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};

	glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFramebuffer);
	// Only colour is copied below, so depth can be given up before the blit. Colour has to wait
	// until the blit has read it.
	if (bDiscardDepthFirst)
		Discard(GL_READ_FRAMEBUFFER, 1, s_nDepth);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
	// Both rectangles are the same because ES 3 does not allow a multisampled blit to scale or
	// move the image.
	glBlitFramebuffer(0, 0, framebufferWidth, framebufferHeight, 0, 0, framebufferWidth, framebufferHeight,
		GL_COLOR_BUFFER_BIT, GL_NEAREST);
	if (bDiscardDepthFirst)
		Discard(GL_READ_FRAMEBUFFER, 1, s_nColour);
	else
		Discard(GL_READ_FRAMEBUFFER, 2, s_nBoth);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GLView::LayoutSubviews()
{
	// Later layouts return here, so the framebuffers and the game are set up once until Finalise
	// clears bStartup.
	if (bStartup)
		return;
	bStartup = true;
	window.MakeCurrent();
	DestroyFramebuffer();
	CreateFramebuffer();

	if (pGame)
		pGame->Initialise();

	if (bMultisampled)
	{
		glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
		if (pGame)
		{
			// The first frame goes straight to the game and not through FrameDriver::Tick, which
			// would refuse it because focus has not been given yet.
			pGame->Update(FrameDriver::k_nFirstFrameMs);
			pGame->Render();
		}
		Keyboard_DrawTextbox();
		VideoOverlay_Draw();
		ResolveMultisample(false);
	}
	else
	{
		if (pGame)
		{
			pGame->Update(FrameDriver::k_nFirstFrameMs);
			pGame->Render();
		}
		Keyboard_DrawTextbox();
		VideoOverlay_Draw();
		if (discardFramebufferSupported)
		{
			// For the window's own framebuffer GL expects GL_DEPTH here; GL_DEPTH_ATTACHMENT is
			// for framebuffer objects.
			const GLenum nDepth = k_nDefaultDepth;
			Discard(GL_FRAMEBUFFER, 1, &nDepth);
		}
	}
	Present();

	SetVSync(true);

	if (MotionSensors_Start())
	{
		g_gsensor.bGyroscopeInUse = MotionSensors_IsGyroscopeActive();
		// The accelerometer counts as in use only when the gyroscope is not active, so the two
		// flags are not both set.
		g_gsensor.bAccelerometerInUse = !g_gsensor.bGyroscopeInUse && MotionSensors_IsAccelerometerActive();
	}
}

bool GLView::DrawFrame(double fMediaTime, double fWallMs)
{
	// Tested before any GL call, so a view without focus leaves the bindings and the image alone.
	// It also means that the result of Tick below needs no check.
	if (!frameDriver.HasFocus())
		return false;

	// ResolveMultisample ends with framebuffer 0 bound, so the multisampled one must be bound
	// again for each frame.
	if (bMultisampled)
		glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
	frameDriver.Tick(fMediaTime, fWallMs);

	if (bMultisampled)
		ResolveMultisample(true);
	else if (discardFramebufferSupported)
	{
		const GLenum nDepth = k_nDefaultDepth;
		Discard(GL_FRAMEBUFFER, 1, &nDepth);
	}
	return true;
}

void GLView::Present()
{
	window.Present();
}

void GLView::PresentBB(double fMediaTime, double fWallMs)
{
	if (DrawFrame(fMediaTime, fWallMs))
		Present();
}

std::vector<uint8_t> GLView::ReadImage() const
{
	std::vector<uint8_t> pixels;
	// The size is known only after CreateFramebuffer has run; before that the result is an empty
	// vector.
	if (framebufferWidth <= 0 || framebufferHeight <= 0)
		return pixels;
	const size_t nRowBytes = size_t(framebufferWidth) * 4;
	std::vector<uint8_t> bottomUp(nRowBytes * size_t(framebufferHeight));
	// The current binding is saved and put back after the read, so a capture does not redirect
	// later drawing.
	GLint nPrevious = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nPrevious);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, framebufferWidth, framebufferHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(nPrevious));

	pixels.resize(bottomUp.size());
	// GL returns the bottom row first, so the rows are turned over: at a height of 480, output row
	// 0 comes from row 479 and output row 479 from row 0.
	for (int y = 0; y < framebufferHeight; ++y)
		std::copy_n(&bottomUp[size_t(framebufferHeight - 1 - y) * nRowBytes], nRowBytes, &pixels[size_t(y) * nRowBytes]);
	return pixels;
}
