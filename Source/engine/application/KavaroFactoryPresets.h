#pragma once

/** Programs built into the application. */
struct KavaroFactoryPresets
{
    /** The default program as JSON text (UTF-8, NUL-terminated). */
    static const char* const default_program;
};
