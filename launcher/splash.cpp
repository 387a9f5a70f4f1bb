// splash.cpp - the icon and the splash screen.
#include "launcher/splash.h"

void ShowIconAndSplash(RunState& state) {
    state.icon = static_cast<HICON>(LoadImageA(state.instance, MAKEINTRESOURCEA(kIconGroupId),
                                               IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    ShowSplashscreen(state.instance, kSplashBitmapId, kProductNameStringId, state.icon);
}
