#include "runtime/files/data_pack.h"

void ReleaseResolver(DataPackResolver&) {}
