/*
 * Returns the title compiled in through VPN_PROGRAM_TITLE and tells whether it is "Themeditor".
 */
#include "programtitle.h"

#include <cstring>

#ifndef VPN_PROGRAM_TITLE
#error "VPN_PROGRAM_TITLE must name the program's title"
#endif

const char *ProgramTitle::title()
{
    return VPN_PROGRAM_TITLE;
}

bool ProgramTitle::themeEditorMode()
{
    return std::strcmp(VPN_PROGRAM_TITLE, "Themeditor") == 0;
}
