// Targets a program must refuse without harm: missing, a link to nothing, a
// directory, FIFO, device, socket, no permission, a running executable,
// empty, too short, no tag, the tag only at 0, a block cut short. Every
// program that opens targets is run over the same list, each with the
// message it gives for each.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

struct HostileTarget {
  const char* Name;
  // Makes the target in the folder and returns its path. A running
  // executable sets *running to the process to kill afterwards.
  std::function<std::string(const TempDir&, pid_t* running)> Make;
  bool AsNobody;  // permissions matter: run the program as nobody
};

const std::vector<HostileTarget>& HostileTargets();

// The causes, by target name, that a command-line program gives when it
// cannot open a target for writing, for the targets where the file itself
// is the trouble (cli's messages; a program adds the others).
const std::map<std::string, std::string>& HostileOpenCauses();

// What a target looked like: its kind, bytes (regular files), size, blocks
// and modification time; and the names in its folder.
struct TargetSnapshot {
  bool Exists = false;
  mode_t Mode = 0;
  std::int64_t Size = 0, Blocks = 0, Mtime = 0;
  std::vector<std::uint8_t> Bytes;
  std::vector<std::string> Folder;
  bool operator==(const TargetSnapshot&) const = default;
};
TargetSnapshot TakeSnapshot(const std::string& path, const std::string& folder,
                            bool withBytes = true);

// Sets the target's times (not a link's target's) to an old date, so that
// any touch shows.
void AgeTarget(const std::string& path);

struct ChildRun {
  ChildResult Result;
  std::string Out;
  std::string Err;
};

// Runs the program (a path in the build folder) with args in a child,
// stdin from /dev/null, stdout and stderr to pipes, within the limit (under
// memcheck stretched). As nobody it runs from a copy nobody can reach.
ChildRun RunProgramInChild(const std::string& program, const std::vector<std::string>& args,
                           bool asNobody,
                           std::chrono::milliseconds limit = std::chrono::seconds(10));

// One run of a program on a fresh copy of a hostile target: the target is
// made in a folder of its own and aged, the program run on it in a child
// (as nobody where the target says so) with argsFor(target), and a running
// target stopped afterwards. Unchanged: the target and its folder are as
// they were.
struct HostileRun {
  std::string Target;
  ChildRun Run;
  bool Unchanged = false;
};
HostileRun RunOnHostileTarget(
    const HostileTarget& target, const std::string& program,
    const std::function<std::vector<std::string>(const std::string&)>& argsFor,
    std::chrono::milliseconds limit = std::chrono::seconds(10));
