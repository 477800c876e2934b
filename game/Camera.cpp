/*
 * Defines the shared camera pointer, null at first, and the camera statics.
 */
#include "game/Camera.h"

Camera* g_pCamera = nullptr;
CameraStatics g_cameraStatics;
