// Short notices for the player (a title and a one-sentence body) raised
// below the frontend, by the game layer. The window installs a sink that
// puts them on screen; until it does, and in headless runs, they go nowhere.
#pragma once

using ZizToastSink = void (*)(const char* title, const char* body);

// Sends toasts to sink from now on; null sends them nowhere again. Returns
// the sink that was installed before.
ZizToastSink ziz_toast_set_sink(ZizToastSink sink);

// Hands one toast to the installed sink; either text may be null.
void ziz_toast_show(const char* title, const char* body);

// Unlock cards of the game's achievements (a title, a description and the
// points), raised below the frontend like the toasts. The window's in-game
// menu shows them with their sound; a null title drops the cards queued
// there and their sound. Without a sink they go nowhere.
using ZizCardSink = void (*)(const char* title, const char* description, int points);
ZizCardSink ziz_card_set_sink(ZizCardSink sink);
void ziz_card_show(const char* title, const char* description, int points);
