#pragma once

#include <cstdint>

// What the device model says about drawing, decided once when the GL view is created.
struct DeviceSettings
{
	double fScreenScale = 1.0;      // framebuffer pixels per view point
	bool bTablet = false;           // by the model table or by the tablet idiom
	int nPerformanceClass = 4;      // 1 (slowest) to 4
	bool bMultisample = false;
	bool bHighEnd = false;
	bool bDiscardFramebuffer = false;   // the system can drop framebuffer contents (4.0 and later)
	bool bColourRGBA8 = false;          // else RGB565
	float fRenderScale = 1.0f;          // the game's render scale: the 3-D scene's resolution, 1 = full
};

// The render scale on a software renderer: the scene's buffer at half the window a side (a quarter
// of the pixels), each of its pixels shown as a block of 2 x 2, with the HUD and screens drawn over
// it at full resolution. The cost of a frame there is its pixels' texture reads, and the scaling
// back up reads one texel a window pixel rather than four.
constexpr float k_fSoftwareRenderScale = 0.5f;

// The settings of a device from its machine name (the `machine` field of uname), its system
// version ("4.3.1"), the main screen's native scale and whether it reports the tablet idiom.
// Pure: the same arguments always give the same settings.
DeviceSettings DeviceSettings_FromModel(const char* szMachine, const char* szSystemVersion, double fNativeScale,
	bool bTabletIdiom);

// The settings on the GL renderer named szRenderer (GL_RENDERER): a software renderer (as
// GLCapabilities_IsSoftwareRenderer tells it) gets the slowest devices' class, whose park and board
// shaders fetch no cube-map reflection and no specular partner, draws single-sampled and draws the
// scene at k_fSoftwareRenderScale; any other renderer leaves the model's settings alone.
void DeviceSettings_ApplyRenderer(DeviceSettings& settings, const char* szRenderer);

// True when szVersion does not compare lower than szAtLeast, digit runs compared as numbers and a
// text that is a prefix of the other being the lower ("6" is lower than "6.0").
bool DeviceSettings_IsVersionAtLeast(const char* szVersion, const char* szAtLeast);

// The settings the rest of the program reads, set once by the GL view's creation.
extern double ScreenScale;
extern uint8_t ipad;
extern uint8_t multisampleFramebufferSupported;
extern uint8_t discardFramebufferSupported;
extern int animationFrameInterval;

// System version flags: 4.0 or later (read by the game-service layer), older than 6.0, 5.1, 6.0,
// 7.0 and 9.0 or later. The 5.0.1 flag lives with the file locations, which read it.
extern uint8_t g_bIOSVersion5AndUp;
extern uint8_t g_bGameCenterShowAuthenticationNotificationOnMultiTask;
extern uint8_t g_bIsiOS5_1OrLater;
extern uint8_t g_bIsiOS6OrLater;
extern uint8_t g_bIsiOS7OrLater;
extern uint8_t g_bIsiOS9OrLater;

// Force-touch capability of the view: 2 when available (never on this platform's mice and
// touch screens, whose events carry no force).
extern int64_t g_forceTouchCapability;
constexpr int64_t k_nForceTouchAvailable = 2;
