// Running other programs without a shell.
//
// The daemons run a few programs (logrotate, the board's scripts, snmpget,
// reboot). They are started from an argument vector, never through a shell, so
// that no value can change what the command does.
#pragma once

#include <map>
#include <string>
#include <vector>

// Runs argv[0] with the arguments argv[1..] and waits for it to end.
// - An absolute program path goes through RootPath(); a bare name is looked up
//   in PATH. A relative path with a slash is used as it is. A path RootPath()
//   refuses is not run (-1, errno ENOENT).
// - The child gets the default signal dispositions and an empty signal mask
//   (the daemons block signals for their signal thread), and inherits standard
//   input, output and error.
// Returns the program's exit status (0..255), 128 + the signal number when the
// program was ended by a signal, or -1 when it could not be started (empty
// argv, program missing or not executable).
int RunCommand(const std::vector<std::string>& argv);

// The same, with the program's standard output collected into *output
// (standard error stays inherited). The entries of `env` are added to the
// program's environment (replacing any of the same name) and to no one
// else's. The result is that of RunCommand.
int RunCommandCapture(const std::vector<std::string>& argv, std::string* output,
                      const std::map<std::string, std::string>& env = {});

// Starts argv as RunCommand does, with standard output and error on
// /dev/null, and returns as soon as the program runs, without waiting for it
// (a board action such as a reboot goes on in the background). The child is
// reaped by a thread of its own when it ends, so it never lingers as a zombie.
// Returns 0 when the program was started, -1 when it could not be (empty
// argv, program missing or not executable).
int RunCommandDetached(const std::vector<std::string>& argv);

// "mkdir -p" without a shell: mkdir(2) with mode 0755 on each level of
// RootPath(path); a level that already exists is fine. Returns 0 when the whole
// path exists as a directory afterwards, -1 otherwise (errno tells why).
int MakeDirectories(const std::string& path);
