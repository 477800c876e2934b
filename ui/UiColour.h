#pragma once

// A colour of UI quads: red, green, blue, alpha in 0..1.
struct UiColour
{
	float r = 1.0f;
	float g = 1.0f;
	float b = 1.0f;
	float a = 1.0f;

	bool operator==(const UiColour&) const = default;

	static const UiColour WHITE;
};

inline const UiColour UiColour::WHITE = {1.0f, 1.0f, 1.0f, 1.0f};
