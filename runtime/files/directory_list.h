// Listing the current directory into a text array, and the wildcard match
// that picks its files.
#pragma once

#include <cstdint>

#include "runtime/values/basic_array.h"
#include "runtime/values/string_value.h"

// Fills result (one dimension) with the current directory's directories, "."
// and ".." included and whatever the pattern, then its files that match the
// pattern; each group sorted ignoring ASCII case. Answers files + 65536 x
// directories (a double, so that many directories cannot overflow it). A
// directory that cannot be read gives an empty array and 0.
double ListDirectory(TextView pattern, BasicArray<BasicString>& result);

// "*.*" matches every name. Otherwise '*' matches any run of characters (none
// too), '?' any one character but '.', and every other character itself in
// either ASCII case; the whole name must be matched.
bool WildcardMatch(TextView pattern, TextView name);
