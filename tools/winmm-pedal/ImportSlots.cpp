// The framework's code linked into the stand-in calls WinMM functions through import
// slots (__imp_<name>), as it would call Windows' winmm. The slots point at the stand-in's
// own functions, so that nothing is taken from another winmm.dll: one for each WinMM function
// of the stand-in's exports (Exports.h).
#include "tools/winmm-pedal/Exports.h"
#include "tools/winmm-pedal/WinMm.h"

#define PIVLEN_IMPORT_SLOT(name)                                                                   \
    extern decltype(&name) __imp_##name;                                                           \
    decltype(&name) __imp_##name = &name;

extern "C"
{

    PIVLEN_WINMM_FUNCTIONS(PIVLEN_IMPORT_SLOT)

} // extern "C"

#undef PIVLEN_IMPORT_SLOT
