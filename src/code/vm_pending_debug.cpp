// Placeholder bodies until the debug loop, breakpoints, source lines, the write buffer and the load check exist.
#include <cstdarg>
#include "code/vm.h"
#include "code/vm_buffer.h"
#include "code/vm_handlers.h"
#include "code/vm_validate.h"
// Defines the stepping state and breakpoint table, and answers debug queries with fixed values.
// Setting or clearing a breakpoint leaves the table alone, and execution goes through the release
// path.
int64_t g_InstructionCount = 0;
int g_DebugStepType = -1;
bool g_DoSingleStep = false;
const char* g_SingleStepCurrentScript = nullptr;
int g_SingleStepCurrentLine = 0;
int g_SingleStepRetCount = 0;
VMBreakpoint VM::m_breakpoints[VM::kBreakpointEntries];
void VM::Init() {}
void VM::Quit() {}
// The bool is ignored; the frame and result pointer go straight to ExecRelease.
void VM::ExecDebug(VMExec& frame, RValue* result, bool) { ExecRelease(frame, result); }
void VM::SetBreakpoint(unsigned int*, unsigned int, unsigned char*) {}
void VM::ClearBreakpoint(unsigned int*) {}
void VM::ResetBreakpoints() {}
// Null even after SetBreakpoint with the same address, since that stores nothing.
VMBreakpoint* VM::GetBreakpoint(unsigned int*) { return nullptr; }
void VM::WriteBreakpointsToMemory() {}
void VM::ClearBreakpointsFromMemory() {}
VMDebugInfo* VM::DebugInfo(VMBuffer*, int) { return nullptr; }
// The text is a string literal, so callers must not free it.
const char* VM::DebugLine(VMDebugInfo*, const char*) { return "<unknown source line>"; }
int VM::DebugLineNumber(VMDebugInfo*, const char*, char**) { return -1; }
uint8_t* DoBreak(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
// Only the capacity number is kept; the base gets a null buffer, so the destructor has nothing to
// free.
VMWriteBuffer::VMWriteBuffer(int capacity) : VMBuffer(nullptr, 0, 0, 0), m_capacity(capacity) {}
VMWriteBuffer::~VMWriteBuffer() {}
void VMWriteBuffer::Reserve(int) {}
void VMWriteBuffer::Add(int, ...) {}
void VMWriteBuffer::AddVal(double) {}
void VMWriteBuffer::AddVal(float) {}
void VMWriteBuffer::AddVal(int) {}
void VMWriteBuffer::AddVal(long long) {}
void VMWriteBuffer::AddVal(bool) {}
// Accepts every stream unread and leaves the string as passed in.
bool VM_CheckStream(const uint8_t*, int32_t, int32_t, std::string&) { return true; }
