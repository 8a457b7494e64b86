#pragma once
// Start-up and shutdown of the file support (save area, bundle files) and
// of the file built-ins.

void INITIALIZE_Support_File();
void FINALIZE_Support_File();
// Closes the files the file built-ins still hold open.
void FINALIZE_Function_File();
