#pragma once
// The "#" line breaks of games in the older data format: their texts mark a
// line break with "#" and a literal "#" with a backslash before it.
// Main thread only (reads the data format flag).

// Converts text in place and returns its length in characters. In games of
// the newer data format (g_isOrvex) the text is left as it is. Otherwise
// each "#" becomes a line feed, except right after a backslash, which it
// replaces (so "\#" becomes "#" and counts as one character). Null gives 0.
// The text never grows; a malformed character at its very end that would
// take more bytes written back than it had is dropped.
int String_Replace_Hash(char* text);
