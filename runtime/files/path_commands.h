// File and directory commands on names. Programs may separate with '/' or '\'.
// None of them ends the program: a failure answers 0 or an empty text.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

// 1 when the name exists and is not a directory (a link counts as what it
// leads to; a broken link as missing), else 0.
int32_t IsFile(TextView name);
// 1 when the name exists and is a directory, else 0.
int32_t IsDirectory(TextView name);
// 1 when the directory was made; 0 when it exists already or its parent does not.
int32_t MakeDirectory(TextView name);
// Turns every '\' of the text into '/' in place; the text's length.
int32_t SlashPath(BasicString& path);
// Removes the name itself, never what it holds or leads to: a symbolic link
// goes as a link, a directory only when it is empty. 1 when removed, else 0.
int32_t DeletePath(TextView name);
// The current directory, always ending in '/'; empty when the OS cannot tell.
BasicString CurrentDirectory();
// 1 with the last error 0 when the directory became current; else 0 with
// code 3 ("no such file").
int32_t ChangeDirectory(TextView name);
