#pragma once

#include <cstdint>

#include "media/Font.h"
#include "media/VertexBufferTemplate.h"
#include "ui/PackedImageCoords.h"

class Shader;
class Sound;
class Texture;
class UiFont;
struct TouchPanel;

// Message flag bits.
constexpr uint32_t k_nHudMessageSticky = 0x1;      // held half way across until its group is closed
constexpr uint32_t k_nHudMessageHighlight = 0x2;   // drawn red
constexpr uint32_t k_nHudMessagePinned = 0x4;      // stays below the later messages of its group

// One text message of the HUD's stack.
struct HudMessage
{
	uint32_t nFlags = 0;
	int32_t nGroup = 0;     // the message group current when it was added
	int32_t nOffsetX = 0;   // -(drawn width) / 2, to centre it
	float fFit = 1.0f;      // below 1 for a text wider than the HUD: drawn that much smaller to fit
	wchar_t szText[65] = {};   // at most 64 characters and the terminator
	float fAge = 0.0f;      // seconds since it was added
	int32_t nY = 0;         // HUD units below the message base line
	int32_t nPendingSlide = 0;   // HUD units it still has to move down
	Sound* pSound = nullptr;     // played once, when the age passes fSoundTime
	float fSoundTime = 0.0f;
};

// One vertex of the HUD's quad batches: HUD units, texture coordinates and unnormalised colour
// bytes in the order red, green, blue, alpha.
struct HudVertex
{
	float x, y;
	float u, v;
	uint8_t anColour[4];
};
static_assert(sizeof(HudVertex) == VertexLayout<8497u>::nStride, "the HUD vertex is the batches' layout");

// Button flag bits.
constexpr uint32_t k_nHudButtonNoHitTest = 0x1;
constexpr uint32_t k_nHudButtonHeld = 0x2;
constexpr uint32_t k_nHudButtonWasHeld = 0x4;
constexpr uint32_t k_nHudButtonLeft = 0x10;
constexpr uint32_t k_nHudButtonRight = 0x20;
constexpr uint32_t k_nHudButtonCentreX = 0x30;
constexpr uint32_t k_nHudButtonTop = 0x40;
constexpr uint32_t k_nHudButtonBottom = 0x80;
constexpr uint32_t k_nHudButtonCentreY = 0xc0;
constexpr uint32_t k_nHudButtonPulsing = 0x100;
constexpr uint32_t k_nHudButtonHidden = 0x200;
constexpr uint32_t k_nHudButtonClicked = 0x2000;
constexpr uint32_t k_nHudButtonPressedDown = 0x4000;
constexpr uint32_t k_nHudButtonNotDrawn = 0x8000;

// The edge a button leaves by while the HUD hides.
enum HudButtonSide : int32_t
{
	eHudButtonSideTop = 0,
	eHudButtonSideBottom = 1,
	eHudButtonSideLeft = 2,
	eHudButtonSideRight = 3,
};

// One image button of the HUD atlas.
struct HudButton
{
	int32_t eSide = eHudButtonSideTop;
	uint32_t nFlags = k_nHudButtonLeft | k_nHudButtonTop;
	uint32_t nTouchMask = 0;   // bit t while touch slot t holds the button
	float fImageLeft = 0.0f;   // atlas texels
	float fImageTop = 0.0f;
	float fImageRight = 0.0f;
	float fImageBottom = 0.0f;
	float fX = 0.0f;           // HUD units, read through the anchor bits
	float fY = 0.0f;
	float fRadius = 0.0f;      // half the unscaled image width after a hit test
	float fAlpha = 1.0f;       // 0..1; above 2 fully opaque

	float GetImageWidth() const { return fImageRight - fImageLeft; }
	float GetImageHeight() const { return fImageBottom - fImageTop; }
	// The centre in HUD units at the given scale, from the position and the anchor.
	float GetCentreX(float fScale) const;
	float GetCentreY(float fScale) const;
};

// The game's eleven buttons (g_ppHudButtons).
enum HudButtonId : int32_t
{
	eHudButtonPause = 0,
	eHudButtonCamera = 1,
	eHudButtonRewind = 2,
	eHudButtonReset = 3,
	eHudButtonRecord = 4,
	eHudButtonSkip = 5,
	eHudButtonSlowMo = 6,
	eHudButtonSpinCam = 7,
	eHudButtonInstantReplay = 8,
	eHudButtonJoint = 9,       // between slow motion and spin camera: presses both
	eHudButtonAlert = 10,
	eHudButtonCount = 11,
};

// The in-game overlay: a stack of up to 8 short messages that slide in from the left, stop in the
// middle and slide out to the right, and up to 32 image buttons hit-tested against the touch table.
// Messages belong to groups: a run, a park or a mission opens a new group, and what the old group
// pinned or held lets go.
class Hud
{
public:
	static constexpr int k_nMaxMessages = 8;
	static constexpr int k_nMaxButtons = 32;
	static constexpr int k_nMaxVertices = 1024;
	static constexpr int k_nVertexBuffers = 4;

	// Appends a button with flags 0x50 (left and top edges) at (x, y); null, adding nothing, once
	// the table holds 32 (its pointers never move).
	HudButton* AddButton(const PackedImageCoords& image, int x, int y, int);

	// Closes the current message group: the group number grows by 1 and every live message of the
	// groups up to the old number loses its pinned bit.
	void NewMessageGroup();
	// The HUD-messages option applied: on enables messages; off closes the group and disables them,
	// so that nothing already queued stays pinned and nothing new is added.
	void ApplyMessagesOption(bool bShowMessages);
	// Queues a message of at most 64 characters, playing pSound fDelay seconds after it has come to
	// the middle; the group it joined, or -1 when messages are off or 8 are live.
	int AddMessage(const wchar_t* szText, int nFlags, Sound* pSound, float fDelay);
	// Replaces the text of the newest live message when it belongs to group nGroup (a running
	// message such as a combo's score), cut to 64 characters and centred again with the message
	// font at its scale; false, nothing changed, otherwise.
	bool ReplaceNewestMessageText(int32_t nGroup, const wchar_t* szText);

	// One 0.016 s step of the clock, the hiding and the messages (the argument is not read).
	void Update(float = 0.016f);
	// One hit-test step of the buttons against the touch table (the float is not read).
	void UpdateButtons(const TouchPanel& panel, float = 0.016f);
	// The joint area's coupling, part of the button actions: a newly pressed joint area presses
	// the slow-motion and spin-camera buttons, and either of them newly pressed presses the area.
	void CoupleJointArea();

	// The GL side: the quad batch of 1024 vertices in four buffers and the HUD shader's record.
	// False when the batch cannot be made. The batch has static storage, so that a HUD record may
	// be copied and replaced freely; the game's shut-down finalises it.
	bool InitialiseDrawing();
	void FinaliseDrawing();
	// Bracket the HUD's drawing: its projection in HUD units, the quad batch, then the messages
	// and the batch drawn over them (the argument is not read).
	void RenderBegin();
	void RenderEnd(bool = false);
	// Queues one button-atlas quad (six vertices joining the strip); false, dropping it, when it
	// would pass the batch's 1024 vertices.
	bool AddQuad(float fLeft, float fTop, float fRight, float fBottom, float u0, float v0, float u1, float v1,
		uint32_t nColour);

	HudButton buttons[k_nMaxButtons];
	int32_t nButtonCount = 0;
	UiFont* pMessageFont = nullptr;         // null until the fonts are made
	Texture* pTexture = nullptr;            // the button atlas
	int32_t nMessageCount = 0;              // live messages, oldest first
	HudMessage messages[k_nMaxMessages];
	float fButtonScale = 1.0f;
	int32_t nVertexCount = 0;
	VertexBufferTemplate<8497u>* pQuadBatch = nullptr;   // the one batch, once made
	Shader* pShader = nullptr;              // this HUD's record of the x2 colour program
	float fWidth = 640.0f;                  // HUD units
	float fHeight = 960.0f;
	float fHideAmount = 1.0f;               // 0 shown, 1 hidden
	float fHideRate = 2.0f;                 // per second
	int32_t nHideDirection = 0;             // 1 hiding, 0 showing, others hold
	float fMessageSoundVolume = 0.5f;
	float fMessageFontScale = 1.0f;
	int32_t nMessageAlpha = 255;
	int32_t nMessageGroup = 0;
	uint8_t bMessagesEnabled = 1;
	float fClock = 0.0f;                    // seconds of HUD time
	int32_t nDrawCalls = 0;                 // draw calls of the last RenderEnd's batch (0 or 1)

private:
	void UpdateMessages();
	// Centres a message of the measured width, drawn smaller when it would not fit the HUD.
	void CentreMessage(HudMessage& message, int32_t nTextWidth) const;
};

extern Hud g_hud;
// The eleven buttons of the game (HudButtonId), null until the HUD is set up.
extern HudButton* g_ppHudButtons[eHudButtonCount];
extern Texture g_textureHud;

// The progress ring shown at the HUD centre while the reset button is held.
struct HoldSpinner
{
	int32_t nX = 0;
	int32_t nY = 0;
	float fProgress = 0.0f;
	PackedImageCoords spinnerImage;
	PackedImageCoords backgroundImage;
	uint8_t bVisible = 0;
};
extern HoldSpinner g_spinner;

// Adds the game's eleven buttons to an empty HUD in their table order with their anchors, start
// flags and places (the spin-camera group is placed by Game::SetGrabAndSpinButtonPos), and points
// g_ppHudButtons at them; bSlowMoOnImage picks the slow-motion button's "on" picture. False when
// the table has no room.
bool Hud_CreateGameButtons(Hud& hud, bool bSlowMoOnImage);

// The size of a text in pFont at a scale, the font's own scale kept; empty without a font (before
// start-up makes the fonts).
Font::Rect Hud_MeasureText(UiFont* pFont, float fScale, const wchar_t* szText);

// The factor a message of the measured width is drawn at so that, centred, it keeps a margin from
// both sides of a HUD of the given width: 1 for a text that fits.
float Hud_MessageFit(float fHudWidth, int32_t nTextWidth);

// Which touch slots hold a game button (bit n for slot n); 0 before the HUD is set up.
uint32_t Hud_GetButtonTouchMask(int nButton);

// Told of every mode-text line and tips line the HUD drawing queues: its position, text and colour
// (a test aid). Null (the default) tells no one.
using HudTextLineListener = void (*)(int x, int y, const wchar_t* szText, uint32_t nColour, void* pUser);
void Hud_SetTextLineListener(HudTextLineListener pfnListener, void* pUser);

// Told of every message asked for, shown or not (a test aid). Null (the default) tells no one.
using HudMessageListener = void (*)(const wchar_t* szText, int nFlags, void* pUser);
void Hud_SetMessageListener(HudMessageListener pfnListener, void* pUser);
