/*
 * Declares the native functions behind the file operations. Apart from the reset, they share one
 * shape: arguments come in through args, the answer goes out through result, and nothing is
 * returned. Open files and a running search outlast a single call, so opening, using and closing
 * are separate functions that meet in state kept between calls, which File_ClearSlots empties. The
 * declarations say nothing about how many arguments a function takes or of what kind, so a change
 * there goes unnoticed by the compiler and has to be carried through by hand.
 */
#pragma once
// The file built-ins: text and binary files, the older single text file,
// files and folders in the save area, file finding and name texts.
#include "value/rvalue.h"

// A forward declaration is enough because instances are passed here only as pointers; a source
// file that looks inside one needs the full type.
class CInstance;

// Empties the text and binary file slots and the file search (at
// registration; open files of an earlier run are let go unwritten).
void File_ClearSlots();

// One function pointer type fits this function and the rest below, because their parameter lists
// are identical. A definition whose list differs compiles as an overload and leaves the declared
// function undefined at link time. The arguments are read from args[0] up, with argc as their
// number.
void F_FileBinOpen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinRewrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinPosition(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinSeek(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinReadByte(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinWriteByte(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// F_FileTextClose is the one close declared for all four ways of opening a text, this one from a
// string included.
void F_FileTextOpenFromString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenAppend(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextReadString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextReadReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextReadln(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextEof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextEoln(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextWriteString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextWriteReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextWriteln(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// From here to F_FileWriteln the older single-file functions run parallel to the text group above,
// with Text left out of the names. Since the signatures agree, the compiler accepts F_FileClose
// where F_FileTextClose was meant. This group has no counterpart to opening from a string or to
// the end-of-line test.
void F_FileOpenRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileOpenWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileOpenAppend(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileReadString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileReadReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileReadln(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileEof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileWriteString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileWriteReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileWriteln(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileRename(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A search spans several calls, yet the signature has no parameter for its progress, so that has
// to live outside the call until F_FileFindClose.
void F_FileFindFirst(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileAttributes(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenamePath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameDir(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameDrive(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameChangeExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
