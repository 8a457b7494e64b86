#include "world/path.h"

#include "code/asset_find.h"

// Pending: paths are being built. The table stays empty.
PathPoint g_wayPoint = {0.0f, 0.0f, 1.0f};

CPath::CPath() = default;
CPath::~CPath() = default;
void CPath::Free(CPath* path) { delete path; }
void CPath::Clear() {}
void CPath::Assign(const CPath*) {}
void CPath::Append(const CPath*) {}
void CPath::SetKind(int) {}
void CPath::SetClosed(bool) {}
void CPath::SetPrecision(int) {}
PathPoint* CPath::GetPoint(int) { return &g_wayPoint; }
int CPath::AddPoint(float, float, float) { return -1; }
void CPath::InsertPoint(int, float, float, float) {}
void CPath::ChangePoint(int, float, float, float) {}
void CPath::DeletePoint(int) {}
void CPath::Reverse() {}
void CPath::Shift(float, float) {}
void CPath::Mirror() {}
void CPath::Flip() {}
void CPath::Rotate(float) {}
void CPath::Scale(float, float) {}
void CPath::Center(float* cx, float* cy) const { *cx = 0; *cy = 0; }
void CPath::GetPosition(float, float* x, float* y, float* speed) const { *x = 0; *y = 0; *speed = 0; }
float CPath::XPosition(float) const { return 0; }
float CPath::YPosition(float) const { return 0; }
float CPath::Speed(float) const { return 0; }
void CPath::Draw(float, float, bool) const {}
void CPath::LoadFromChunk(const QXPath*, const uint8_t*) {}
bool CPath::LoadFromStream(CStream*) { return false; }

void INITIALIZE_Path() {}
void Path_Init() {}
void Path_Quit() {}
bool Path_Load(unsigned char*, unsigned, unsigned char*) { return true; }
bool Path_Load(CStream*) { return false; }
int Path_Number() { return 0; }
bool Path_Exists(int) { return false; }
const char* Path_Name(int) { return "<undefined>"; }
CPath* Path_Data(int) { return nullptr; }
int Path_Add() { return -1; }
bool Path_Delete(int) { return false; }
int Path_Duplicate(int) { return -1; }
bool Path_Assign(int, int) { return false; }
int Path_Find(const char*) { return -1; }
