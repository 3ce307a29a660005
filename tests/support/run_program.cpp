/*
 * Runs a built program through the shell, with its input and both outputs held in files of a
 * scratch folder, and reads them back with the exit status.
 */
#include "tests/support/run_program.h"

#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/tmux.h"

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const std::vector<std::string>& env) {
  TempDir io;
  WriteBytes(io.File("in"), std::vector<std::uint8_t>(input.begin(), input.end()));
  // With no words in env, env(1) simply runs the command that follows.
  std::string line =
      "env" + ShellArgs(env) + ShellArgs(InstallerCommand(args, VELDOX_BINARY_DIR "/" + program));
  line += " <" + ShellQuote(io.File("in")) + " >" + ShellQuote(io.File("out")) + " 2>" +
          ShellQuote(io.File("err"));
  ProgramRun run;
  // Standard output goes to the file, so RunCapture returns no text here and only the status
  // counts.
  RunCapture(line, &run.Status);
  auto out = ReadBytes(io.File("out"));
  auto err = ReadBytes(io.File("err"));
  run.Out.assign(out.begin(), out.end());
  run.Err.assign(err.begin(), err.end());
  return run;
}

ProgramRun RunSettingsProgram(const std::vector<std::string>& args, const std::string& input,
                              const std::vector<std::string>& env) {
  return RunProgram("veldox-settings", args, input, env);
}
