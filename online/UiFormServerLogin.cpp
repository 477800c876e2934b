/*
 * Defines the text refresh flag, which starts out as false.
 */
#include "online/UiFormServerLogin.h"

bool UiFormServerLogin::s_bUpdateItemText = false;
