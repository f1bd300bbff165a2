// What the starter asks of the system; starter_win32.cpp and starter_posix.cpp answer it.
#pragma once

#include "starter/starter_text.h"

namespace starter {

// The program's own file path; false when the system cannot give all of it.
bool own_program_path(Text<Char, kOwnPathCap>& out);

// Up to kLineCap - 1 bytes from the start of the file, so a NUL always fits after them; 0 when
// it cannot be opened or read. The buffer travels with its size, so that the C library's
// checked read (_FORTIFY_SOURCE) can see it.
size_t read_file_start(const Char* path, char (&bytes)[kLineCap]);

// The UTF-8 text as the system's own text; false when it cannot be converted or does not fit.
bool from_utf8(const char* text, size_t size, Text<Char, kLocationCap>& out);

// Environment references expanded; false when that fails or does not fit.
bool expand_environment(const Char* text, Text<Char, kBuildCap>& out);

bool path_exists(const Char* path);

// Starts the launcher without waiting for it: no inherited handles, this environment, the work
// folder as its current folder. command_line is the whole line (Windows reads it; it may be
// changed), argument the part after the quoted path. On failure *error holds the system's code.
bool start_launcher(const Char* launcher, Char* command_line, const Char* argument,
                    const Char* work_folder, uint32_t* error);

// Tells the user about a failure (a message box on Windows, standard error elsewhere).
void show_error(const Char* text);

// The whole program: finds the launcher and starts it. Returns the exit code.
int run_starter();

}  // namespace starter
