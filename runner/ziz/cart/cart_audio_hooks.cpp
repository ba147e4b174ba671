#include "cart/hw_cart.h"

// None of the built boards carries a sound chip yet.
double hw_cart_audio_level() { return 0.0; }

bool hw_cart_famicom_only() {
    switch (hw_cart.mapper) {
        case 19:
        case 20:
        case 24:
        case 26:
        case 85:
            return true;
        default:
            return false;
    }
}
