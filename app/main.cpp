// MZAexport: converts animated MZW models into MZA text animation files.
#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "Usage: mzaexport --batch SOURCE TARGET [--shrink shrink|shrinkv|shrinkn] [--scale FACTOR] [--frames N]\n"
    "       mzaexport --help | --version\n"
    "\n"
    "Converts the animated model SOURCE.mzw into the MZA text animation TARGET.mza.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("mzaexport %s\n", MZ_VERSION);
        return 0;
    }
    const bool help = argc > 1 && std::strcmp(argv[1], "--help") == 0;
    std::fputs(kUsage, help ? stdout : stderr);
    std::fputs("The converter's export is not built yet.\n", help ? stdout : stderr);
    return help ? 0 : 2;
}
