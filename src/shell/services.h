#pragma once
// Installs the shell's platform services into the runtime (see
// config/services.h): the runner does it before anything starts.
void Shell_InstallServices();
