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
