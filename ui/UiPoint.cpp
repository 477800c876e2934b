/*
 * Builds a point and, through GetInstance, the renderer on first use.
 */
#include "ui/UiPoint.h"

#include "ui/UiRenderer.h"

UiPoint::UiPoint(int xIn, int yIn)
	: x(xIn), y(yIn)
{
	UiRenderer::GetInstance();
}
