#pragma once
// Find-by-name of every kind of asset that game code can name. Each gives
// the index of the asset with that exact name, or -1 when there is none.
// The bodies live with the subsystem that owns each kind.

int Sprite_Find(const char* name);
int Sound_Find(const char* name);
int Object_Find(const char* name);
int Audio_Find(const char* name);
int Background_Find(const char* name);
int Path_Find(const char* name);
int Font_Find(const char* name);
int TimeLine_Find(const char* name);
int Script_Find(const char* name);
int Room_Find(const char* name);
int Shader_Find(const char* name);
