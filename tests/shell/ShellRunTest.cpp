#include "game/frame/GameBase.h"
#include "media/FrameBufferObject.h"
#include "media/Texture.h"
#include "online/VlCloud.h"
#include "online/YouTube.h"
#include "platform/AppEvents.h"
#include "platform/GLCapabilities.h"
#include "platform/MainQueue.h"
#include "platform/QuitSignal.h"
#include "shell/DeviceSettings.h"
#include "shell/FramePause.h"
#include "shell/Shell.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"

#include "RecordingGame.h"
#include "support/CaseName.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

using Calls = std::vector<std::string>;

namespace
{

// A small window keeps llvmpipe fast.
GLView::Options SmallView()
{
	GLView::Options options;
	options.nWidth = 64;
	options.nHeight = 96;
	return options;
}

// llvmpipe keeps two small allocations from its first multisample resolve; they become
// unreachable, and LeakSanitizer reports them, only when the driver is unloaded as the last
// display closes. The process's headless context keeps the driver loaded for the whole run.
class ShellRunTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

std::string TempPath(const char* szName)
{
	return ::testing::TempDir() + "shell_" + std::to_string(getpid()) + "_" + szName;
}

}

TEST_F(ShellRunTest, RunsSixtyFramesSavesTheLastAsPngAndTerminates)
{
	// The run's view draws with the same driver as the test's own context.
	const char* szRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
	const std::string sRenderer = szRenderer ? szRenderer : "";
	RecordingGame game;
	game.bClear = true;
	game.fClear[0] = 1.0f;
	game.fClear[1] = 0.5f;
	game.fClear[2] = 0.25f;

	ShellRunOptions options;
	options.view = SmallView();
	options.nFrames = 60;
	options.sSavePng = TempPath("sixty.png");
	options.pfnOnRunEnd = [](int nFramesRun, void* pUser) {
		static_cast<RecordingGame*>(pUser)->Record("RunEnd " + std::to_string(nFramesRun));
	};
	options.pRunEndUser = &game;
	ASSERT_EQ(Shell_Run(&game, options), 0);

	Calls expected{"Initialise", "Update 33", "Render", "Wake"};
	for (int i = 0; i < 60; ++i)
	{
		expected.push_back("Update 16");
		expected.push_back("Render");
	}
	expected.push_back("RunEnd 60");
	expected.push_back("Sleep");
	expected.push_back("Terminate");
	expected.push_back("Finalise");
	EXPECT_EQ(game.calls, expected);

	EXPECT_EQ(game.nFramebufferWidth, 64);
	EXPECT_EQ(game.nFramebufferHeight, 96);
	// This machine is an unknown model: the top class, unless its GL renderer draws in software.
	EXPECT_EQ(game.nPerformanceClass, GLCapabilities_IsSoftwareRenderer(sRenderer.c_str()) ? 1 : 4) << sRenderer;
	EXPECT_EQ(game.bHighEnd, 1);
	// The shell hands the game its render scale: reduced only where the renderer draws in software.
	EXPECT_EQ(game.fRenderScale, GLCapabilities_IsSoftwareRenderer(sRenderer.c_str()) ? k_fSoftwareRenderScale : 1.0f)
		<< sRenderer;

	std::vector<unsigned char> pixels;
	unsigned nWidth = 0;
	unsigned nHeight = 0;
	ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, options.sSavePng), 0u);
	ASSERT_EQ(nWidth, 64u);
	ASSERT_EQ(nHeight, 96u);
	for (size_t i : {size_t(0), size_t(64 * 48 + 32), size_t(64 * 96 - 1)})
	{
		EXPECT_NEAR(pixels[i * 4 + 0], 255, 1) << "pixel " << i;
		EXPECT_NEAR(pixels[i * 4 + 1], 128, 1) << "pixel " << i;
		EXPECT_NEAR(pixels[i * 4 + 2], 64, 1) << "pixel " << i;
		EXPECT_EQ(pixels[i * 4 + 3], 255) << "pixel " << i;
	}
	remove(options.sSavePng.c_str());
}

TEST_F(ShellRunTest, ReplaysATouchScriptWithTheTapHoldBack)
{
	RecordingGame game;
	ShellRunOptions options;
	options.view = SmallView();
	options.nFrames = 4;
	std::string sError;
	// A 10 ms tap, then a short drag whose release comes 20 ms after its press. Frames are 16.7 ms
	// apart.
	ASSERT_TRUE(TouchScript_Parse("0 down 1 10 20\n"
								  "10 up 1 11 21\n"
								  "40 down 2 30 40\n"
								  "45 move 2 31 41\n"
								  "60 up 2 32 42\n",
		&options.touchScript, &sError))
		<< sError;
	ASSERT_EQ(Shell_Run(&game, options), 0);

	const Calls expected{"Initialise", "Update 33", "Render", "Wake",
		// frame 1 at 16.7 ms: the press is heard, its release held back
		"Pressed 10 20 0 -1", "Update 16", "Render",
		// frame 2 at 33.3 ms: more than 17 ms since the press
		"Released 11 21 0 -1", "Update 16", "Render",
		// frame 3 at 50 ms: the freed slot 0 again
		"Pressed 30 40 0 -1", "Moved 31 41 0 -1", "Update 16", "Render",
		// frame 4 at 66.7 ms
		"Released 32 42 0 -1", "Update 16", "Render", "Sleep", "Terminate", "Finalise"};
	EXPECT_EQ(game.calls, expected);
}

TEST_F(ShellRunTest, ShellEventsFollowTheLifecycleOrder)
{
	RecordingGame game;
	Shell shell;
	Texture::s_nFlags = 0xFF;
	ASSERT_TRUE(shell.Initialise(&game, SmallView()));
	EXPECT_EQ(Texture::s_nFlags & (Texture::k_nSupportsPvrtc | 4u), 0u) << "Mesa has neither PVRTC nor ATC";
	EXPECT_EQ(ScreenScale, 1.0);
	// This machine's model multisamples, but not on a renderer that stores every sample on the CPU.
	const bool bSoftware =
		GLCapabilities_IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
	EXPECT_EQ(shell.view.IsMultisampled(), !bSoftware);
	EXPECT_EQ(g_resolveFramebuffer != 0u, !bSoftware);
	// The rest of the lifecycle draws into the multisampled framebuffer and resolves it, as a GPU's does.
	multisampleFramebufferSupported = 1;
	shell.view.DestroyFramebuffer();
	ASSERT_TRUE(shell.view.CreateFramebuffer());
	EXPECT_TRUE(shell.view.IsMultisampled());
	EXPECT_NE(g_resolveFramebuffer, 0u);

	AppEvent event;
	event.eType = eAppEvent_TouchBegan;
	event.nTouchId = 5;
	shell.HandleEvent(event, 0.0);
	event.eType = eAppEvent_FocusGained;   // already active: heard once only
	shell.HandleEvent(event, 0.0);
	event.eType = eAppEvent_Minimised;     // resigns first, and cancels the held touch
	shell.HandleEvent(event, 0.0);
	EXPECT_FALSE(shell.view.DrawFrame(1.0, 0.0)) << "no frames without focus";
	event.eType = eAppEvent_FocusLost;
	shell.HandleEvent(event, 0.0);
	event.eType = eAppEvent_FocusGained;
	shell.HandleEvent(event, 0.0);
	EXPECT_TRUE(shell.view.DrawFrame(1.0, 0.0));
	shell.view.Present();
	event.eType = eAppEvent_Quit;
	shell.HandleEvent(event, 0.0);
	EXPECT_TRUE(shell.bQuit);
	shell.Finalise();

	// Quitting while active goes to the background first, so what a sleep keeps is kept at exit.
	const Calls expected{"Initialise", "Update 33", "Render", "Wake", "Pressed 0 0 0 -1", "Clear", "Sleep", "Wake",
		"Update 16", "Render", "Sleep", "Terminate", "Finalise"};
	EXPECT_EQ(game.calls, expected);
}

// The seconds left before the grace for a stuck frame ends the process; 0 when it is not running.
double GraceSecondsLeft()
{
	itimerval timer{};
	getitimer(ITIMER_REAL, &timer);
	return double(timer.it_value.tv_sec) + double(timer.it_value.tv_usec) / 1e6;
}

// A game that sends itself SIGTERM in its nth render (the first is the start-up's, before the
// frame loop) and notes the grace left then.
class SignalledGame : public RecordingGame
{
public:
	void Render() override
	{
		RecordingGame::Render();
		if (++nRenders == nSignalAtRender)
		{
			raise(SIGTERM);
			fGraceAtSignal = GraceSecondsLeft();
		}
	}
	int nSignalAtRender = 0;
	int nRenders = 0;
	double fGraceAtSignal = -1.0;
};

struct QuitSignalCase
{
	const char* szName;
	int nSignalAtRender;
	bool bGraceAtSignal;   // a frame under way ends the process itself if it never returns
};

class ShellRunQuitSignal : public ShellRunTest, public ::testing::WithParamInterface<QuitSignalCase> {};

// A quit signal ends the run at the next look between frames, the ordinary way. Only a frame has
// the grace that ends a process stuck in it: the start-up and the ordinary end (the report and the
// progress written) have no deadline, however long a busy machine makes them.
TEST_P(ShellRunQuitSignal, EndsTheRunTheOrdinaryWayWithAGraceOnlyForFrames)
{
	struct Installed
	{
		Installed() { QuitSignal_Install(); }
		~Installed() { QuitSignal_Uninstall(); }
	} installed;
	SignalledGame game;
	game.nSignalAtRender = GetParam().nSignalAtRender;
	ShellRunOptions options;
	options.view = SmallView();
	options.nFrames = 1000000;
	double fGraceAtRunEnd = -1.0;
	options.pfnOnRunEnd = [](int, void* pUser) { *static_cast<double*>(pUser) = GraceSecondsLeft(); };
	options.pRunEndUser = &fGraceAtRunEnd;
	EXPECT_EQ(Shell_Run(&game, options), 0);
	EXPECT_TRUE(QuitSignal_Requested());
	EXPECT_EQ(game.fGraceAtSignal > 0.0, GetParam().bGraceAtSignal) << game.fGraceAtSignal;
	EXPECT_EQ(fGraceAtRunEnd, 0.0);
	EXPECT_EQ(GraceSecondsLeft(), 0.0);
	EXPECT_EQ(game.nRenders, std::max(1, game.nSignalAtRender)) << "frames drawn after the signal";
	ASSERT_FALSE(game.calls.empty());
	EXPECT_EQ(game.calls.back(), "Finalise");
}

INSTANTIATE_TEST_SUITE_P(Moments, ShellRunQuitSignal, ::testing::Values(
	QuitSignalCase{"in the start-up", 1, false},
	QuitSignalCase{"in a frame", 3, true}), CaseName());

TEST_F(ShellRunTest, QuittingWhileMinimisedSleepsOnlyOnce)
{
	RecordingGame game;
	Shell shell;
	ASSERT_TRUE(shell.Initialise(&game, SmallView()));
	AppEvent event;
	event.eType = eAppEvent_Minimised;
	shell.HandleEvent(event, 0.0);
	event.eType = eAppEvent_Quit;
	shell.HandleEvent(event, 0.0);
	shell.Finalise();
	shell.Finalise();
	EXPECT_EQ(game.calls, (Calls{"Initialise", "Update 33", "Render", "Wake", "Sleep", "Terminate", "Finalise"}));
}

TEST_F(ShellRunTest, APausedFrameShowsThePreviousImageAgain)
{
	RecordingGame game;
	game.bClear = true;
	game.fClear[0] = 1.0f;
	Shell shell;
	ASSERT_TRUE(shell.Initialise(&game, SmallView()));
	const size_t nCentre = (size_t(96 / 2) * 64 + 32) * 4;
	auto CentreIs = [&](uint8_t nRed, uint8_t nGreen) {
		const std::vector<uint8_t> pixels = shell.view.ReadImage();
		return pixels.size() == size_t(64 * 96 * 4) && pixels[nCentre] == nRed && pixels[nCentre + 1] == nGreen;
	};
	ASSERT_TRUE(shell.view.DrawFrame(1.0, 0.0));
	EXPECT_TRUE(CentreIs(255, 0));
	shell.view.Present();
	game.Take();

	// The game would now draw green, but neither pause lets it.
	game.fClear[0] = 0.0f;
	game.fClear[1] = 1.0f;
	for (uint8_t* pbPause : {&g_bPauseForGameCenterAuthentication, &VlCloud_bPauseWhileWaitingForApproval})
	{
		*pbPause = 1;
		EXPECT_TRUE(shell.view.DrawFrame(1.02, 0.0)) << "a paused frame is still presented";
		EXPECT_TRUE(CentreIs(255, 0)) << "the previous image, not a new one";
		shell.view.Present();
		*pbPause = 0;
	}
	g_nNumTicksPaused = 0;
	EXPECT_TRUE(game.Take().empty());

	ASSERT_TRUE(shell.view.DrawFrame(1.04, 0.0));
	EXPECT_TRUE(CentreIs(0, 255));
	shell.view.Present();
	shell.Finalise();
}

TEST_F(ShellRunTest, TheTextFieldTakesItsOwnTouchesAndAPressElsewhereEndsEditingFirst)
{
	RecordingGame game;
	Shell shell;
	ASSERT_TRUE(shell.Initialise(&game, SmallView()));
	// The launch made the field, in no view.
	EXPECT_FLOAT_EQ(g_textBox.fX, 24.5f);
	EXPECT_FLOAT_EQ(g_textBox.fY, 450.0f);
	EXPECT_FLOAT_EQ(g_textBox.fWidth, 270.0f);
	EXPECT_FLOAT_EQ(g_textBox.fHeight, 30.0f);
	EXPECT_EQ(g_textBox.nAlignment, TextField::eAlign_Centre);
	EXPECT_TRUE(g_textBox.bBorder);
	EXPECT_EQ(g_textBox.background, UiColour::WHITE);
	EXPECT_EQ(g_textBox.hint, U"Search Friends\n");
	EXPECT_FALSE(g_textBox.bInView);
	game.Take();

	g_textBox.fX = 10.0f;
	g_textBox.fY = 10.0f;
	g_textBox.fWidth = 40.0f;
	g_textBox.fHeight = 20.0f;
	g_textBox.bInView = true;
	g_bKeyboardAutoClose = 1;

	AppEvent event;
	event.nTouchId = 7;
	event.fX = 20.0f;
	event.fY = 20.0f;
	for (AppEventType eType : {eAppEvent_TouchBegan, eAppEvent_TouchMoved, eAppEvent_TouchEnded})
	{
		event.eType = eType;
		shell.HandleEvent(event, 100.0);
	}
	EXPECT_TRUE(g_textBox.bEditing);
	EXPECT_EQ(AppleHack_bKeyboardUp, 1);

	AppEvent typed;
	typed.eType = eAppEvent_Text;
	typed.nTextLength = 2;
	typed.text[0] = U'h';
	typed.text[1] = U'i';
	shell.HandleEvent(typed, 120.0);
	typed.eType = eAppEvent_Key;
	typed.nKey = eAppKey_Backspace;
	shell.HandleEvent(typed, 130.0);
	EXPECT_EQ(g_textBox.text, U"h");

	event.eType = eAppEvent_TouchBegan;
	event.nTouchId = 8;
	event.fX = 30.0f;
	event.fY = 60.0f;
	shell.HandleEvent(event, 200.0);
	EXPECT_FALSE(g_textBox.bEditing);
	EXPECT_EQ(AppleHack_bKeyboardUp, 0);
	EXPECT_TRUE(g_textBox.bInView) << "auto close keeps the field";
	EXPECT_EQ(game.Take(), Calls{"Pressed 30 60 0 -1"});

	Keyboard_RemoveTextbox();
	shell.Finalise();
}

TEST_F(ShellRunTest, TheVideoOverlayTakesTouchesBeforeTheGameUntilItCloses)
{
	TempFolders folders;
	RecordingGame game;
	Shell shell;
	ASSERT_TRUE(shell.Initialise(&game, SmallView()));
	YouTube_LaunchVideo(2, 10, 40, 40, "abc123");
	ASSERT_TRUE(YouTube_IsViewActive());
	game.Take();

	AppEvent event;
	event.nTouchId = 3;
	auto Touches = [&game] {
		std::vector<std::string> touches;
		for (const std::string& sCall : game.Take())
			if (sCall.rfind("Pressed", 0) == 0 || sCall.rfind("Moved", 0) == 0 || sCall.rfind("Released", 0) == 0)
				touches.push_back(sCall);
		return touches;
	};
	auto Tap = [&](float x, float y, double fMs) {
		event.fX = x;
		event.fY = y;
		for (AppEventType eType : {eAppEvent_TouchBegan, eAppEvent_TouchMoved, eAppEvent_TouchEnded})
		{
			event.eType = eType;
			shell.HandleEvent(event, fMs);
		}
		shell.view.DrawFrame(fMs / 1000.0, fMs + 100.0);
	};
	Tap(20.0f, 20.0f, 100.0);
	EXPECT_TRUE(YouTube_IsViewActive()) << "a tap on the video does nothing";
	EXPECT_TRUE(Touches().empty()) << "and never reaches the game";
	Tap(60.0f, 5.0f, 400.0);
	EXPECT_FALSE(YouTube_IsViewActive());
	EXPECT_TRUE(Touches().empty());
	EXPECT_EQ(g_bPreventGameTouches, 0);
	Tap(60.0f, 5.0f, 700.0);
	EXPECT_FALSE(Touches().empty()) << "touches reach the game again";
	shell.Finalise();
	MainQueue_RunTick();
}
