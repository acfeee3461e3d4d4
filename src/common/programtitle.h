#pragma once

// The title of the running program, fixed when the program is linked.
//
// The client and the theme editor are built from the same libraries; they
// differ only in this one small object file (programtitle.cpp), compiled once
// per title. Every program and test gets the configured product title from
// the vpn_title library; the theme editor links its own copy compiled with
// "Themeditor", which the linker takes before it looks into that library.
namespace ProgramTitle {
// The title shown to the user and used for the program's own names
// (single-instance key, data folder).
const char *title();
// True exactly for the program whose title is "Themeditor".
bool themeEditorMode();
} // namespace ProgramTitle
