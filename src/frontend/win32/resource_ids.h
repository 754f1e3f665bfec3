// The identifiers of the station's resources, shared by vistaro.rc and the program's code. The
// resource compiler reads the preprocessor only, so they are macros.
#pragma once

// The station's icon (16, 24, 32, 48 and 256 pixels), for the window's class and caption.
#define VISTARO_IDI_STATION 128
