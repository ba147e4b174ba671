// The one translation hook every user-visible launcher label passes
// through. This launcher speaks English only, so texts come back as given.
#pragma once

// "en".
const char* launcher_i18n_language();
// The text itself; "" for null, never null.
const char* launcher_i18n_text(const char* text);
