// resource_ids.h - the ids of the Windows program's resources.
//
// Read by windres for harrowmere.rc and by the C++ code that names them, so it
// holds plain macros only. The launcher passes the bitmap and string ids to
// ShowSplashscreen; the engine's splash builds its window from the dialog
// template and puts the bitmap into the static control.
#pragma once

#define HM_IDI_HARROWMERE 161     // icon group: 128, 96, 72, 64, 48, 32, 24, 16 px
#define HM_IDB_SPLASH 159         // splash picture, 500 x 300, 8 bpp
#define HM_IDS_PRODUCT_NAME 160   // "Harrowmere"
#define HM_IDD_SPLASH 127         // splash dialog template
#define HM_IDC_SPLASH_IMAGE 1002  // the dialog's static bitmap control
