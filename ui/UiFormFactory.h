#pragma once

class UiForm;

// How a screen is made: one function without arguments that returns the new screen. Every screen
// has one global factory whose address is also the screen's identity (the UI manager and back
// buttons compare them); FormFactory_Invalid stands for "no screen".
struct UiFormFactory
{
	UiForm* (*pfnCreate)() = nullptr;
};

extern UiFormFactory FormFactory_Invalid;
