// The driver's script format: one command per line; blank lines and lines starting with '#' are
// skipped. Arguments are separated by spaces; an argument with spaces is written in double quotes
// (\" and \\ inside), except the last one, which takes the rest of the line when not quoted.
//
//   wait SECONDS                      advance the clock (frames of 1/60 s)
//   frames COUNT                      advance whole frames
//   tap PATH                          tap the centre of a node
//   tap-at X Y                        tap a design-frame point
//   drag DX DY SECONDS PATH           drag from a node's centre by (DX, DY) design units
//   drag-at X Y DX DY SECONDS         drag from a point
//   type TEXT                         type into the focused input field
//   key NAME                          backspace, delete, enter, escape, back, left, right, home, end
//   expect-text PATH TEXT             the label at PATH reads TEXT exactly (PATH quoted if it has spaces)
//   expect-exists PATH / expect-missing PATH
//   wait-for TIMEOUT PATH             advance until PATH names one active node
//   wait-text TIMEOUT PATH TEXT       advance until the label at PATH reads TEXT
//   dump FILE                         the tree as JSON ("-" prints it)
//   tree [PATH]                       print the tree, or the subtree at PATH, as JSON
//   find PATH                         print what the node is (found or not, never fails)
//   text PATH                         the label at PATH
//   time                              the virtual clock and frame count
//   screenshot FILE                   the current frame as PNG
//   echo TEXT                         print TEXT
//
// The same lines drive a session (engine/driver/driver_session.h), one JSON answer per line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Splits `line` into at most `arity` arguments after the command (the last takes the rest of the
// line). The command is element 0. An empty vector for a blank or comment line; nullopt on a quoting
// error, described in `error`.
std::optional<std::vector<std::string>> TokenizeScriptLine(std::string_view line, size_t arity,
                                                           std::string* error);
// The command word of a line ("" for blank or comment lines).
std::string ScriptCommand(std::string_view line);

}  // namespace engine
