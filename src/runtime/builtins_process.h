#pragma once
// The file area: its registration, and the process and environment
// built-ins (execute_program, execute_shell, parameter_count,
// parameter_string, environment_get_variable).
void InitFileFunctions();
