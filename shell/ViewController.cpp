/*
 * Maps orientation codes to ViewRotation. The two functions differ on an unknown orientation: the
 * first resets ViewRotation to 0 and agrees, the second refuses it and leaves ViewRotation alone.
 */
#include "shell/ViewController.h"

#include "platform/AppEvents.h"

bool ViewController_ShouldAutorotate(int nDeviceOrientation)
{
	if (nDeviceOrientation == eDeviceOrientation_Unknown || nDeviceOrientation == eDeviceOrientation_Portrait)
		ViewRotation = 0;
	else if (nDeviceOrientation == eDeviceOrientation_PortraitUpsideDown)
		ViewRotation = 1;
	return true;
}

bool ViewController_ShouldAutorotateToInterfaceOrientation(int nOrientation)
{
	if (nOrientation == eDeviceOrientation_PortraitUpsideDown)
	{
		ViewRotation = 1;
		return true;
	}
	if (nOrientation == eDeviceOrientation_Portrait)
	{
		ViewRotation = 0;
		return true;
	}
	return false;
}
