#pragma once
// The table of named constants: instance keywords, colours, key codes,
// event numbers and the like, then the platform-service constants, the
// constants declared by extension packages and by the game's options.
// Entries are never removed; a later entry with the same name hides an
// earlier one because every lookup runs from the newest entry down.
// Main thread only.

struct RValue;

// Entry i is (const_names[i], const_values[i]); both blocks and every name
// and value are owned by the table.
extern char** const_names;
extern RValue* const_values;
extern int const_numb;

// Appends an entry holding a copy of name and a copy of value (copy rule).
void AddConstant(const char* name, const RValue* value);
// Appends a number constant.
void AddRealConstant(const char* name, double value);
// Appends a string constant holding a copy of text.
void AddStringConstant(const char* name, const char* text);

// 1 when name is a valid constant name (ASCII letter or underscore first,
// then letters, digits and underscores), else 0; 0 for null or empty.
int CheckConstName(const char* name);

// Name to value: an asset of that name first (its index, as a number), then
// the newest constant with exactly that name. value is overwritten without
// being released: it must hold nothing that needs a release. False, with
// value the number -1, when nothing has that name.
bool Code_Constant_Find(const char* name, RValue* value);

// The value of the newest constant whose name equals name ignoring ASCII
// case, or null. Assets are not searched. The value stays owned by the table.
RValue* Code_Constant_Find_IgnoreCase(const char* name);

// Adds a constant declared by the game data (options, extension packages).
// The name is trimmed; an empty or invalid name shows "Constant name %s  is
// not valid." in a message window and gives false. The value text, with
// ASCII blanks around it ignored, gives a number when it is one entirely
// (decimal, or hexadecimal after "0x" or "$", with an optional sign), the
// number 0 when it is empty or null, and otherwise a string holding the text
// unchanged.
bool Code_Constant_Add(const char* name, const char* valueText);

// Adds the game's option constants in order; false at the first failure.
bool Code_Constant_Prepare();

// Adds the base constants, then the platform-service constants.
void INITIALIZE_Code_Constant();
// Releases every name and value and both blocks; the table becomes empty.
void FINALIZE_Code_Constant();
