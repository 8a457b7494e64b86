#pragma once
// The number of instance-variable names known; objects made for scripts get
// this many property slots. The code layer's variable tables keep it.
inline int g_nInstanceVariables = 0;
