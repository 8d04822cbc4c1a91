// What a command on a project did, so that callers switch on a name rather
// than on a number whose meaning changes from function to function.
#pragma once

namespace kestrion {

enum class EditResult {
  Done,
  Declined,    // the user said No or cancelled
  Refused,     // a rule or a failure stopped it; the reason was shown or logged
  Unchanged,   // nothing to do: the values were already those
};

// Done, or nothing needed doing: a dialog that applied it may close.
inline bool Applied(EditResult result) { return result == EditResult::Done || result == EditResult::Unchanged; }

}  // namespace kestrion
