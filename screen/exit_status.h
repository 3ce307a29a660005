// The statuses every program of the project ends with. A script branches on
// them, so each keeps its number; the README's table lists the same ones.
#pragma once

enum ExitStatus : int {
  // The work ended as the user chose: the form was accepted or abandoned
  // (also --help and --version).
  ExitDone = 0,
  // The target could not be opened, read or written ("Clone error during
  // ...").
  ExitCloneError = 1,
  // A fault while a form was being built ended the program: the same status
  // as a clone error, so a script sees one kind of failure.
  ExitFormFault = 1,
  // Standard output could not be written (--help, --version to a full disk).
  ExitOutputError = 1,
  // A command-line program (veldox-settings ...) failed on a target; the
  // other targets were done.
  ExitTargetFailed = 1,
  // A compare (veldox-settings diff) found differences, as diff(1) says it.
  ExitDiffers = 1,
  // veldox-form: the form was abandoned (Escape); nothing was printed.
  ExitAbandoned = 1,
  // The command line was refused ("Too many paramters"); for the command-line
  // programs also a bad value: then nothing at all was written.
  ExitUsage = 2,
  // veldox-form: the form's description could not be read or holds a
  // fault; nothing was drawn.
  ExitBadDescription = 2,
  // Keys were needed and there is no keyboard to read them from (standard
  // input is no terminal); nothing was written.
  // For veldox-form: there is no terminal (/dev/tty) to draw the form on.
  ExitNoKeyboard = 3,
  // A compare could not read a target (or it holds no block): told apart
  // from a bad value (ExitUsage) so that a script knows which to mend.
  ExitCompareTrouble = 3,
  // veldox-form: the form was ended by Enter in an exit field; the values
  // were printed, the required fields not checked.
  ExitByExitField = 4,
  // Ended by signal n with status ExitSignalBase + n, as a shell reports it;
  // the terminal was restored and nothing was written.
  ExitSignalBase = 128,
  // A Ctrl-Break outside a field (the status of SIGINT).
  ExitBreak = 130,
};

// The status of a program ended by the signal.
constexpr int ExitStatusForSignal(int signo) { return ExitSignalBase + signo; }
