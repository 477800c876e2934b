#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"
#include "media/Shader.h"
#include "media/Texture.h"
#include "media/VertexBuffer.h"
#include "media/WString.h"

struct PackedImageCoords;

// The markers laid in the park: each a square with the marker icon dropped onto the ground, and a
// label that floats above it, turns towards the camera and, while its marker is the lit one, flies
// to a fixed spot near the top left of the view. Game owns the one overlay (made in start-up),
// fills it with Game::WorldOverlayInitialise and drives it from its frame: it sets bShown, steps
// Update in play, fades it in the menus, and reads pLitMarker and fBrightestLevel for the alert
// button.
//
// The vertex storage (80 vertices, 4 a marker), the index list (120, 6 a marker) and the pool of
// 20 markers are made once; adding and drawing allocate nothing but the labels' text copies.
// Main thread, GL context current.
class WorldOverlay : public VertexBuffer
{
public:
	enum ElementType : int32_t
	{
		eElementMission = 1,   // user: the mission's index in the park's list
		eElementPlain = 2,     // lights up without raising the alert button
		eElementVideo = 5,     // user: the video challenge's record
	};

	struct Element
	{
		float fAlpha = 0.0f;                // 0 to 1, how lit the marker is
		VL::Vec3 v3Position;
		VL::Vec3 v3Facing;                  // unit, horizontal: the way the label faces
		WString text;
		ElementType eKind = eElementPlain;
		void* pUser = nullptr;
		Element* pNext = nullptr;
		Element** ppLink = nullptr;         // the pointer that points at this element
	};

	static constexpr int k_nMaxMarkers = 20;
	static constexpr int k_nMaxVertices = 4 * k_nMaxMarkers;
	static constexpr int k_nMaxIndices = 6 * k_nMaxMarkers;
	// Labels this long are a mistake somewhere upstream; they are still shown.
	static constexpr uint32_t k_nLongText = 1001;

	WorldOverlay();
	~WorldOverlay();
	WorldOverlay(const WorldOverlay&) = delete;
	WorldOverlay& operator=(const WorldOverlay&) = delete;

	// Every marker back to the pool, hidden, unlit.
	void Clear();

	// A marker at v3Position, its square turned by fAngle (radians) about the vertical, its corners
	// dropped onto the park within 40 units below them. Nothing when the pool or the storage is
	// full.
	void AddElement(const VL::Vec3& v3Position, float fAngle, const WString& text, ElementType eKind, void* pUser,
		const PackedImageCoords& icon);

	// One fixed step of play: the overall fade follows bShown, the lit marker brightens (faster
	// while the board stands nearly still) and the others dim.
	void Update(float fDt);

	// Where a marker's label goes for a camera (rows right, up, back; then the eye), as the
	// floating-text pass places it: a pure function of the marker and the camera.
	struct LabelPlacement
	{
		bool bCandidate = false;        // may become the lit marker (while shown)
		float fDistance = 0.0f;         // from the camera
		float fBrightness = 0.0f;       // drawn only above 0
		float pfTransform[16] = {};     // multiplies the current matrix: label rows, scaled, and place
	};
	static LabelPlacement PlaceLabel(const Element& element, const VL::MFrame& camera, bool bShown);

	// The squares, whether shown or not, in every frame that draws the park.
	void RenderGroundOverlay();
	// The labels, while the fade is above 0, and the choice of the lit marker. Their facing chases
	// the view once for each of the nRefreshes 60 Hz refreshes of real time since the last drawing.
	void RenderFloatingTextOverlay(int32_t nRefreshes = 1);

	Texture iconTexture;                // "hud.png"
	ShaderObject shaderBinding;         // the cached program's identifiers
	Shader* pShader = nullptr;
	GLint nZOffsetLocation = -1;        // u_fZOffset
	GLint nZClampLocation = -1;         // u_fZClamp
	GLint nMinZOffsetLocation = -1;     // u_fMinZOffset
	uint16_t* pnIndices = nullptr;
	int32_t nMarkerCapacity = k_nMaxMarkers;
	int32_t nIndexCapacity = k_nMaxIndices;
	int32_t nIndices = 0;
	int32_t nVertices = 0;
	uint8_t bShown = 0;
	float fFade = 0.0f;
	Element* pPool = nullptr;
	Element* pFreeList = nullptr;
	Element* pUsedList = nullptr;
	float fBrightestLevel = 0.0f;       // highest alpha of the markers other than plain ones
	Element* pLitMarker = nullptr;

	// Draw calls the two passes have made (the ground's one draw, one per label); whoever counts
	// clears it.
	static int s_nDrawCalls;

private:
	static void Unlink(Element* pElement);
	static void PushFront(Element*& pHead, Element* pElement);
	void DrawLabel(const Element& element, const float* pfTransform, float fOpacity);
};
