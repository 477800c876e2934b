/*
 * Defines the back screen pointer, which starts out as null.
 */
#include "online/UiFormServerFirstLogin.h"

UiFormFactory* UiFormServerFirstLogin::m_pBackForm = nullptr;
