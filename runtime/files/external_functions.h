// Functions of external shared libraries that a program declares, bound when
// the program starts.
#pragma once

#include <cstdint>

// One declared function: the program's own function pointer, which the binding
// sets. A table ends with an entry whose library is null.
struct DeclaredFunction {
    const char* library;  // as declared: "x.dll" (tried as "libx.so", then "x.so"), "libm.so.6", a path
    const char* entry;    // the exported name
    void** function;      // the address of the program's function pointer
};

// Loads every library the table names (each once) and sets each function
// pointer to its entry. A library or entry that cannot be found gives the log
// line "DECLARE module not found: NAME" or "DECLARE entry not found: NAME"
// (also to an attached debugger; a library once, in table order), and the
// pointer is set to DeclaredFunctionStub. A table that is not empty first logs
// "Delay load DLLs". Libraries stay loaded until the process ends.
void BindDeclaredFunctions(const DeclaredFunction* table);

// What an unbound function calls: sets the last error 8 and ends the program.
// (While the end is already under way it returns 0.)
intptr_t DeclaredFunctionStub();
