// "name = value" list files (the collector's per-database column files).
#pragma once

// Size of one name or value slot, terminating zero included.
constexpr int kNameValueSlotSize = 500;

// Reads the file at `path` (board path, through RootPath()) into the parallel
// slot arrays `names` and `values`: pair i goes to slot i of both, each text
// zero-terminated, in file order.
// Rules: lines are read in pieces of at most 499 characters (a longer line
// gives a second piece that counts as a line of its own); a line whose first
// character after blanks and tabs is '#' is a comment; a line without '=' is
// skipped; the name runs from the first non-blank to the first '=' with
// trailing blanks and tabs removed (may be empty); the value starts after the
// '=' and the blanks and tabs after it and runs to the line end or a '#', with
// trailing blanks and tabs removed; a carriage return before the line end is
// kept; further '=' belong to the value.
// At most `capacity` pairs are stored: when the file holds more, the rest is
// not read and "Too many name = value pairs in '%s': only the first %d are
// read\n" goes to standard error (the count of stored pairs is returned).
// Returns the number of pairs, or -1 when `names` or `values` is missing or
// the file cannot be opened (with the failure lines on standard error).
int ParseContentFromConfig(char (*names)[kNameValueSlotSize], char (*values)[kNameValueSlotSize],
                           const char* path, int capacity);
