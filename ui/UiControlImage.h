#pragma once

#include "ui/PackedImageCoords.h"
#include "ui/UiColour.h"
#include "ui/UiControl.h"
#include "ui/UiTexture.h"

class Texture;

// One rectangle of a texture, as a rule of the UI atlas that the renderer has current, drawn in
// the running batch with a colour and an optional rotation. An own texture (a photo, a downloaded
// picture) or a mask texture costs a flush around the quad; a plain atlas image costs one quad.
// The textures are not owned: whoever sets them keeps them alive.
class UiControlImage : public UiControl
{
public:
	UiControlImage();
	UiControlImage(const UiPoint& position, const PackedImageCoords& image);
	UiControlImage(const UiPoint& position, const UiTexture& image);

	void Render() override;

	// Both references (normal and pressed) become the picture; the size stays as it is.
	void SetTexture(const UiTexture& image);
	void SetTexture(const PackedImageCoords& image) { SetTexture(UiTexture::FromAtlas(image)); }
	// The size of the picture: right - left by bottom - top.
	void SetSizeFromTexture();
	// The defaults: empty picture, white, upright, no own or mask texture.
	void Clear();

	// The mask rectangle every image starts with.
	static const UiTexture s_packedImageCoords_test;

	UiTexture pressedImage;
	UiTexture image;
	UiTexture pressedMaskRegion;
	UiTexture maskRegion;
	UiRectangle sourceRect;
	Texture* pOwnTexture = nullptr;
	Texture* pMaskTexture = nullptr;
	UiColour colour;
	float fRotation = 0.0f;   // radians about the centre
	bool bMasked = false;
	bool bPressed = false;    // set by the owning button while it is held
};
