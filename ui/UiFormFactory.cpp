/*
 * Defines the factory without a creator, recognised by its address.
 */
#include "ui/UiFormFactory.h"

UiFormFactory FormFactory_Invalid = {nullptr};
