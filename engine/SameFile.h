#pragma once

#include <string>

// Whether two paths name one file: the same device and inode, through any link
// (symbolic or hard), relative part or spelling. When neither exists yet, they
// are compared by their folders' real paths and their own names; an existing
// file and a name that resolves to nothing are never one file.
//
// Asked before an output is opened for writing: opening the input for writing
// would truncate it before it was read. Any thread.
bool namesSameFile(const std::string& a, const std::string& b);
