#pragma once

// The server login screen. Its item texts name the signed-in accounts and services; whoever
// changes those sets s_bUpdateItemText and the open screen refreshes its texts.
class UiFormServerLogin
{
public:
	static bool s_bUpdateItemText;
};
