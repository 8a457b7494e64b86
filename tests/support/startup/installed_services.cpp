// Compiled into every test executable: the shell's platform services are
// installed before any test starts, as the runner installs them at launch,
// so a test that starts the runtime by its parts sees the same built-in
// table, constants and variables as a game does.
#include "shell/services.h"

namespace {

const bool g_installed = [] {
    Shell_InstallServices();
    return true;
}();

}  // namespace
